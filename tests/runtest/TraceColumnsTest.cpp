// The reduction of a trace to pixel columns: it must cover exactly the pixels of the full polyline,
// segment by segment, whatever the density of the samples.
#include "TraceColumns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>

namespace {

using Pixel = std::pair<int64_t, int64_t>; // column, row

// The line rule, pixel by pixel: a shallow segment takes the nearest row in each of its columns, a
// steep one the nearest column in each of its rows, distances measured from the segment's left end and
// halves rounded away from it.
void RasteriseSegment(int64_t x0, int64_t y0, int64_t x1, int64_t y1, std::set<Pixel>& pixels)
{
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int64_t dx = x1 - x0;
    const int64_t rise = std::llabs(y1 - y0);
    const int64_t direction = y1 >= y0 ? 1 : -1;
    if (dx == 0 && rise == 0) {
        pixels.insert({x0, y0});
    } else if (rise <= dx) {
        for (int64_t k = 0; k <= dx; ++k)
            pixels.insert({x0 + k, y0 + direction * ((2 * k * rise + dx) / (2 * dx))});
    } else {
        for (int64_t t = 0; t <= rise; ++t)
            pixels.insert({x0 + (2 * t * dx + rise) / (2 * rise), y0 + direction * t});
    }
}

std::set<Pixel> Polyline(const std::vector<Pixel>& vertices)
{
    std::set<Pixel> pixels;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Pixel& from = vertices[i == 0 ? 0 : i - 1];
        RasteriseSegment(from.first, from.second, vertices[i].first, vertices[i].second, pixels);
    }
    return pixels;
}

std::set<Pixel> Covered(const TraceColumns& columns)
{
    std::set<Pixel> pixels;
    for (size_t i = 0; i < columns.Spans().size(); ++i) {
        const ColumnSpan& span = columns.Spans()[i];
        for (int64_t row = span.top; row <= span.bottom; ++row)
            pixels.insert({columns.FirstColumn() + int64_t(i), row});
    }
    return pixels;
}

std::set<Pixel> WithinColumns(const std::set<Pixel>& pixels, int64_t first, int64_t last)
{
    std::set<Pixel> kept;
    for (const Pixel& pixel : pixels) {
        if (pixel.first >= first && pixel.first <= last)
            kept.insert(pixel);
    }
    return kept;
}

// A capture as the oscilloscope maps it: `samples` points spread over `width` columns from column 10,
// a sine with noise of the given amplitude in rows.
std::vector<Pixel> Capture(uint32_t seed, int samples, int width, double amplitude, double noise)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> jitter(0, noise);
    std::vector<Pixel> vertices;
    for (int i = 0; i < samples; ++i) {
        const double x = 10 + std::trunc(double(i) * width / samples);
        const double y = 150 - std::trunc(amplitude * std::sin(i * 0.02) + jitter(random));
        vertices.emplace_back(int64_t(x), int64_t(y));
    }
    return vertices;
}

TEST(TraceColumns, SpansCoverExactlyThePixelsOfTheFullPolyline)
{
    struct Case
    {
        const char* what;
        int samples;
        int width;
        double amplitude;
        double noise;
    };
    const Case cases[] = {
        {"2048 samples over 532 columns", 2048, 532, 100, 2},
        {"dense noise", 2048, 300, 20, 40},
        {"zoomed in: 40 samples over 600 columns", 40, 600, 120, 5},
        {"steep and shallow mixed", 300, 640, 140, 15},
        {"flat", 500, 500, 0, 0},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 5; ++seed) {
            const std::vector<Pixel> vertices = Capture(seed, c.samples, c.width, c.amplitude, c.noise);
            TraceColumns columns(0, 1000);
            for (const Pixel& vertex : vertices)
                columns.AddVertex(double(vertex.first), double(vertex.second));
            EXPECT_EQ(Covered(columns), Polyline(vertices)) << c.what << ", seed " << seed;
        }
    }
}

TEST(TraceColumns, OnlyTheKeptColumnsAreStoredRowsAreCutWhenDrawn)
{
    const std::vector<Pixel> vertices = Capture(7, 400, 600, 400, 10); // reaches rows far above and below
    TraceColumns columns(100, 350);
    for (const Pixel& vertex : vertices)
        columns.AddVertex(double(vertex.first), double(vertex.second));
    EXPECT_EQ(columns.Spans().size(), 251u);
    EXPECT_EQ(Covered(columns), WithinColumns(Polyline(vertices), 100, 350));
}

TEST(TraceColumns, SingleVertexIsADotAndANonFiniteVertexBreaksTheLine)
{
    TraceColumns columns(0, 20);
    columns.AddVertex(5, 7);
    EXPECT_EQ(Covered(columns), (std::set<Pixel>{{5, 7}}));
    columns.AddVertex(NAN, 0);
    columns.AddVertex(10, 30);
    columns.AddVertex(12, 30);
    EXPECT_EQ(Covered(columns), (std::set<Pixel>{{5, 7}, {10, 30}, {11, 30}, {12, 30}}));
}

TEST(TraceColumns, VerticesFarOutsideKeepTheVisibleSlope)
{
    // Zoomed deep into a capture, the neighbours of a visible sample lie far beyond the plot; what shows
    // of the segments must still follow them.
    struct Case
    {
        double farX, farY;
    };
    for (const Case c : {Case{1e12, 3e11}, Case{4e9, -4e9}, Case{1e300, 1e300}, Case{50, 1e15}}) {
        TraceColumns columns(0, 200);
        columns.AddVertex(40, 100);
        columns.AddVertex(c.farX, c.farY);
        const double slope = (c.farY - 100) / (c.farX - 40);
        for (int x = 41; x <= 200; ++x) {
            const ColumnSpan& span = columns.Spans()[size_t(x)];
            const double expected = 100 + slope * (x - 40);
            if (std::fabs(expected) > 1e6)
                break;
            ASSERT_FALSE(span.IsEmpty()) << c.farX << ", column " << x;
            EXPECT_LE(span.top, std::ceil(expected + std::max(1.0, std::fabs(slope) / 2)) + 1) << x;
            EXPECT_GE(span.bottom, std::floor(expected - std::max(1.0, std::fabs(slope) / 2)) - 1) << x;
        }
    }
}

} // namespace
