// Loads the images from the resources linked into a program, as the main
// window does, and the logo from where the pages look for it.

#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Each corner is compared to this colour with QColor equality, so every channel must match
// exactly; a face whose corner is off by one step in any channel fails.
const QColor kPanel(206, 237, 250);
// The two languages and five pages give 10 parameter sets, and each set is checked in all three
// states, which makes 30 images in all.
constexpr std::array kPages{"connect", "params", "runtest", "alarms", "info"};
constexpr std::array kLanguages{"en", "zh"};
constexpr std::array kStates{"normal", "hover", "pressed"};

QImage loadFace(const char* language, const char* page, const char* state)
{
    // For example, ("en", "connect", "hover") loads ":/faces/en_connect_hover.png". A missing
    // resource gives a null QImage rather than an error.
    return QImage(QStringLiteral(":/faces/%1_%2_%3.png").arg(language, page, state));
}

struct FaceSet
{
    const char* language;
    const char* page;
};

// gtest calls this to print the parameter in failure output; without it the struct would be shown
// as raw bytes.
void PrintTo(const FaceSet& set, std::ostream* out)
{
    *out << set.language << "_" << set.page;
}

std::vector<FaceSet> allFaceSets()
{
    // Languages form the outer loop, so the order is en_connect … en_info, then zh_connect …
    // zh_info.
    std::vector<FaceSet> sets;
    for (const char* language : kLanguages)
        for (const char* page : kPages)
            sets.push_back({language, page});
    return sets;
}

class NavigationFaces : public testing::TestWithParam<FaceSet>
{
};

TEST_P(NavigationFaces, EveryStateIsAnOpaqueFaceOnThePanelColour)
{
    const FaceSet set = GetParam();
    for (const char* state : kStates) {
        // Failures inside the loop then name the state that failed.
        SCOPED_TRACE(state);
        const QImage face = loadFace(set.language, set.page, state);
        // A missing face ends the test here, because size and pixel checks on a null image would
        // only add noise.
        ASSERT_FALSE(face.isNull());
        EXPECT_EQ(face.size(), QSize(106, 85));
        EXPECT_FALSE(face.hasAlphaChannel());
        // The corners lie outside the rounded tile and must blend with the panel.
        for (const QPoint corner : {QPoint(0, 0), QPoint(105, 0), QPoint(0, 84), QPoint(105, 84)})
            EXPECT_EQ(face.pixelColor(corner), kPanel) << corner.x() << "," << corner.y();
    }
}

TEST_P(NavigationFaces, StatesLookDifferent)
{
    const FaceSet set = GetParam();
    const QImage normal = loadFace(set.language, set.page, "normal");
    const QImage hover = loadFace(set.language, set.page, "hover");
    const QImage pressed = loadFace(set.language, set.page, "pressed");
    EXPECT_NE(normal, hover);
    EXPECT_NE(normal, pressed);
    EXPECT_NE(hover, pressed);
}

TEST_P(NavigationFaces, CaptionFollowsTheLanguage)
{
    const FaceSet set = GetParam();
    // The language is compared as a std::string because == on two const char* compares pointers.
    // Any language other than "en" is compared against "en".
    const char* other = std::string(set.language) == "en" ? "zh" : "en";
    for (const char* state : kStates)
        EXPECT_NE(loadFace(set.language, set.page, state), loadFace(other, set.page, state)) << state;
}

INSTANTIATE_TEST_SUITE_P(AllPages, NavigationFaces, testing::ValuesIn(allFaceSets()),
                         [](const testing::TestParamInfo<FaceSet>& info) {
                             // The name produced, such as "en_connect", holds only letters and an
                             // underscore, which gtest accepts in test names.
                             return std::string(info.param.language) + "_" + info.param.page;
                         });

TEST(WindowIcon, IsCompiledInAtBothSizes)
{
    const QImage small(QStringLiteral(":/icon/drovaext.png"));
    const QImage large(QStringLiteral(":/icon/drovaext-256.png"));
    EXPECT_EQ(small.size(), QSize(48, 48));
    EXPECT_EQ(large.size(), QSize(256, 256));
}

TEST(Logo, LiesBesideTheProgramsWithTranslucentEdges)
{
    // The path comes from the DROVAEXT_LOGO_FILE macro, which is defined outside this file.
    const QImage logo(QStringLiteral(DROVAEXT_LOGO_FILE));
    ASSERT_FALSE(logo.isNull());
    EXPECT_TRUE(logo.hasAlphaChannel());
    // The top-left and bottom-right corners must be fully transparent.
    EXPECT_EQ(qAlpha(logo.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(logo.pixel(logo.width() - 1, logo.height() - 1)), 0);

    // The logo needs at least one partly transparent pixel and at least one fully opaque pixel. A
    // hard-edged logo has no partly transparent pixels and fails, and so does a logo that is
    // entirely transparent. Each comparison adds 1 or 0.
    int translucent = 0;
    int opaque = 0;
    for (int y = 0; y < logo.height(); ++y) {
        for (int x = 0; x < logo.width(); ++x) {
            const int alpha = qAlpha(logo.pixel(x, y));
            translucent += alpha > 0 && alpha < 255;
            opaque += alpha == 255;
        }
    }
    EXPECT_GT(translucent, 0);
    EXPECT_GT(opaque, 0);
}

} // namespace
