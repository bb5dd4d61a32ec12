/*
 * Gives the oscilloscope tests their shared setup. A gtest global environment opens the built
 * database and loads the language texts once before the tests, then resets them afterwards.
 * CaptureOf packs sample vectors, one per channel, into a single buffer with each channel in its
 * own block. TestScope prepares channels, zoom and frame and lays the view out again after each
 * change. It keeps the last ScopeFrame, so each layout builds on the one before, and Projection,
 * Plot and ZoomIn all work on the plot laid out last.
 */
#include "ScopeTestSupport.h"
#include "BuiltDatabase.h"

#include "CADO.h"
#include "CLanguageManager.h"
#include "Database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class DatabaseEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // When ASSERT fails here it returns from SetUp, so the language texts are never loaded.
        ASSERT_TRUE(BuiltDatabase().IsConnectionOpen()) << "the built DATA.db could not be opened";
        CLanguageManager::Load(BuiltDatabase());
    }
    void TearDown() override { CLanguageManager::ResetForTesting(); }
};

} // namespace

void RegisterDatabaseEnvironment()
{
    // gtest takes ownership of the environment, and each call registers one more.
    testing::AddGlobalTestEnvironment(new DatabaseEnvironment);
}

CapturedSamples CaptureOf(const std::array<uint16_t, 4>& codes,
                          const std::vector<std::vector<int16_t>>& samples)
{
    // The longest channel sets n, and every carried channel gets a block of that length.
    size_t n = 0;
    for (const std::vector<int16_t>& channel : samples)
        n = std::max(n, channel.size());
    CapturedSamples capture;
    capture.samplesPerChannel = int(n);
    // Channel k owns entries k·n to (k+1)·n − 1. Two channels of 200 samples make 800 entries,
    // with channel 2 starting at 200. A channel shorter than n keeps value-initialised entries
    // after its samples.
    capture.samples.resize(4 * n);
    for (size_t k = 0; k < 4; ++k) {
        // A channel with no samples, or beyond the vectors given, gets code 0 whatever codes
        // holds.
        const bool carried = k < samples.size() && !samples[k].empty();
        capture.block.channelCodes[k] = carried ? codes[k] : 0;
        if (carried)
            std::copy(samples[k].begin(), samples[k].end(), capture.samples.begin() + ptrdiff_t(k * n));
    }
    return capture;
}

TestScope::TestScope(std::vector<uint32_t> codes, int points, int64_t timeSpanMs, double range)
{
    channels.SetUnitTitle(QStringLiteral("ms"));
    for (int channel = 1; channel <= ScopeChannels::kChannelCount; ++channel) {
        // Channels past the end of codes get code 0.
        channels.SetChannelCode(channel, size_t(channel) <= codes.size() ? codes[size_t(channel - 1)] : 0);
        channels.SetChannelVisible(channel, true);
        channels.SetChannelRange(channel, -range, range);
    }
    channels.SetIndexRange(0, points);
    channels.SetPointCount(uint16_t(points));
    channels.SetTimeRange(0, timeSpanMs);
    channels.ClearTraces();
    LayOut();
}

void TestScope::Show(const std::vector<std::vector<int16_t>>& samples)
{
    std::array<uint16_t, 4> codes{};
    // The capture takes the codes the constructor set, not new ones.
    for (int channel = 1; channel <= 4; ++channel)
        codes[size_t(channel - 1)] = uint16_t(channels.ChannelCode(channel));
    channels.ShowCapture(std::make_shared<const CapturedSamples>(CaptureOf(codes, samples)));
    LayOut();
}

const ScopeFrame& TestScope::LayOut(QSize client)
{
    // The previous frame goes in, and the result replaces it, so Projection and Plot follow this
    // layout.
    frame = LayOutScope(channels, Shown(), zoom.Level(), FixedPitchMeasure(), client, frame);
    return frame;
}

ZoomOutcome TestScope::ZoomIn(int x1, int y1, int x2, int y2)
{
    return zoom.ZoomIn(QRect(QPoint(x1, y1), QPoint(x2, y2)), Projection(), channels.TimePerSample());
}
