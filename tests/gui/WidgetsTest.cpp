// The navigation button's faces in their states, and the page logo's premultiplied drawing.
#include "CButtonExt.h"
#include "CPageLogo.h"
#include "DesktopTest.h"
#include "DialogUnits.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The comma expression calls RegisterDesktopTestEnvironment during static initialisation, before
// any test runs, and gives the constant its 0.
const int kRegistered = (RegisterDesktopTestEnvironment(), 0);

// Converting to RGB32 drops the alpha channel, so a face compares pixel for pixel with a grab that
// went through Grab's identical conversion. A path that does not load gives a null image.
QImage Face(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// grab renders the widget into a pixmap, so the comparison reads what the widget paints rather
// than the screen.
QImage Grab(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class ButtonExtTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_button.SetFaces(m_faces);
        m_button.resize(106, 85); // the faces' own size: a grab must equal the face pixel for pixel
        m_button.show();
        // An ASSERT in SetUp ends the test at once if the window never appears, so no grab runs on
        // an unexposed button.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_button));
    }

    void Enter()
    {
        const QPointF point(10, 10);
        // sendEvent delivers the event synchronously, so the button has handled the enter before
        // the next line runs.
        QEnterEvent enter(point, point, m_button.mapToGlobal(point));
        QCoreApplication::sendEvent(&m_button, &enter);
    }

    void Mouse(QEvent::Type type)
    {
        const QPointF point(20, 20);
        // A move carries no button. A press and a release carry the left button, and only the
        // press also lists it as held, since after a release none is down.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, point, m_button.mapToGlobal(point), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&m_button, &event);
    }

    void Leave()
    {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&m_button, &leave);
    }

    // Rests the pointer until the hover time has passed; a loaded machine may take longer than the
    // time itself to deliver the timer.
    void Rest()
    {
        // Waits the hover time first, then polls up to 2000 ms for IsHovered, then runs a further
        // 10 ms of events before the caller grabs.
        ProcessEventsFor(CButtonExt::HoverTimeMs);
        WaitUntil([this] { return m_button.IsHovered(); }, 2000);
        ProcessEventsFor(10);
    }

    // Declared before m_button, so the faces are built before the button exists and SetUp can hand
    // them over. They are given in the order normal, hover, pressed.
    const CButtonExt::Faces m_faces{CButtonExt::NavigationFace("en", "connect", "normal"),
                                    CButtonExt::NavigationFace("en", "connect", "hover"),
                                    CButtonExt::NavigationFace("en", "connect", "pressed")};
    CButtonExt m_button;
};

TEST(ButtonFaces, EveryNavigationFaceIsCompiledIn)
{
    // Covers 2 languages × 5 pages × 3 states, which is 30 paths. A face that fails to load has a
    // null size and fails the expectation.
    for (const char* language : {"en", "zh"}) {
        for (const char* page : {"connect", "params", "runtest", "alarms", "info"}) {
            for (const char* state : {"normal", "hover", "pressed"}) {
                const QString path = CButtonExt::NavigationFace(language, page, state);
                EXPECT_EQ(QImage(path).size(), QSize(106, 85)) << path.toStdString();
            }
        }
    }
}

TEST_F(ButtonExtTest, ShowsTheNormalFaceUntilThePointerRests)
{
    // The three faces differ, so a grab tells which one was painted.
    ASSERT_FALSE(Face(m_faces.normal).isNull());
    ASSERT_NE(Face(m_faces.normal), Face(m_faces.hover));
    ASSERT_NE(Face(m_faces.hover), Face(m_faces.pressed));
    ASSERT_NE(Face(m_faces.normal), Face(m_faces.pressed));
    EXPECT_EQ(Grab(m_button), Face(m_faces.normal));

    Enter();
    // An enter and one move are not enough; the face changes only once the pointer has stayed
    // still for the hover time.
    Mouse(QEvent::MouseMove);
    EXPECT_FALSE(m_button.IsHovered());
    EXPECT_EQ(Grab(m_button), Face(m_faces.normal));
}

TEST_F(ButtonExtTest, APointerThatKeepsMovingDoesNotHover)
{
    Enter();
    for (int i = 0; i < 4; ++i) { // 80 ms in all, never 50 ms without a move
        Mouse(QEvent::MouseMove);
        // Each pause is 2/5 of the hover time, so every move comes before the wait can finish; the
        // four pauses together exceed the hover time without ever hovering.
        ProcessEventsFor(CButtonExt::HoverTimeMs * 2 / 5);
    }
    EXPECT_FALSE(m_button.IsHovered());
    Rest();
    EXPECT_TRUE(m_button.IsHovered());
}

TEST_F(ButtonExtTest, WalksThroughHoverPressedHoverAndNormal)
{
    Enter();
    Mouse(QEvent::MouseMove);
    Rest();
    ASSERT_TRUE(m_button.IsHovered());
    EXPECT_EQ(Grab(m_button), Face(m_faces.hover));

    // While hovered, a press shows the pressed face. The release returns to the hover face because
    // the pointer is still over the button.
    Mouse(QEvent::MouseButtonPress);
    EXPECT_EQ(Grab(m_button), Face(m_faces.pressed));

    Mouse(QEvent::MouseButtonRelease);
    EXPECT_EQ(Grab(m_button), Face(m_faces.hover));

    // Leaving clears the hover at once, with no wait, and the face falls back to normal.
    Leave();
    EXPECT_FALSE(m_button.IsHovered());
    EXPECT_EQ(Grab(m_button), Face(m_faces.normal));
}

TEST_F(ButtonExtTest, AClickBeforeRestingKeepsTheNormalFaceAndStillClicks)
{
    int clicks = 0;
    QObject::connect(&m_button, &QPushButton::clicked, [&] { ++clicks; });
    Enter();
    Mouse(QEvent::MouseMove);
    Mouse(QEvent::MouseButtonPress);
    EXPECT_TRUE(m_button.IsPressed());
    // The button is pressed but not hovered, and the face stays normal, so the pressed face also
    // needs the hover.
    EXPECT_EQ(Grab(m_button), Face(m_faces.normal));

    // Resting with the button still held: the pressed face appears once the hover time has passed.
    Rest();
    EXPECT_EQ(Grab(m_button), Face(m_faces.pressed));
    Mouse(QEvent::MouseButtonRelease);
    // The release still emits clicked exactly once, although the press came before any hover.
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonExtTest, WithoutFacesPaintsOnlyTheBackground)
{
    // No faces are set and the button is never shown; grab still paints it, and its default
    // background is black.
    CButtonExt bare;
    bare.resize(40, 30);
    QImage black(40, 30, QImage::Format_RGB32);
    black.fill(Qt::black);
    EXPECT_EQ(Grab(bare), black);

    bare.SetBackgroundColor(QColor(10, 20, 30));
    QImage coloured = black;
    coloured.fill(QColor(10, 20, 30));
    EXPECT_EQ(Grab(bare), coloured);
}

TEST_F(ButtonExtTest, StretchesTheFaceOverAnyButtonSize)
{
    // Covers double size, half size, and 150×60, whose aspect ratio differs from the 106×85 face.
    for (const QSize size : {QSize(212, 170), QSize(53, 42), QSize(150, 60)}) {
        m_button.resize(size);
        const QImage grabbed = Grab(m_button);
        const QImage expected =
            Face(m_faces.normal).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ASSERT_EQ(grabbed.size(), size);
        // Sampled on a grid, with room for the two scalers' rounding.
        int worst = 0;
        // Samples every fourth pixel and skips a 2-pixel border, where the two scalers' edge
        // handling differs most.
        for (int y = 2; y < size.height() - 2; y += 4) {
            for (int x = 2; x < size.width() - 2; x += 4) {
                const QRgb a = grabbed.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        }
        // The tolerance is 60 of 255 on any one channel, checked at the worst sampled pixel.
        EXPECT_LE(worst, 60) << size.width() << "x" << size.height();
        // The corners of the face reach the corners of the button: no black background shows.
        for (const QPoint corner : {QPoint(1, 1), QPoint(size.width() - 2, size.height() - 2)})
            EXPECT_NE(grabbed.pixel(corner), qRgb(0, 0, 0));
    }
}

TEST(PageLogo, PremultipliesByTruncation)
{
    // Starts from a non-premultiplied format, so PremultiplyAlpha has to scale each colour channel
    // by alpha/255.
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 128, 1, 128));
    image.setPixel(1, 0, qRgba(200, 100, 50, 0));
    image.setPixel(2, 0, qRgba(10, 20, 30, 255));

    const QImage premultiplied = PremultiplyAlpha(image);

    EXPECT_EQ(premultiplied.format(), QImage::Format_ARGB32_Premultiplied);
    const auto* pixels = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(0));
    EXPECT_EQ(pixels[0], qRgba(128, 64, 0, 128)); // 255*128/255, 128*128/255 = 64.25, 1*128/255 = 0.5
    // At alpha 0 every colour channel becomes 0.
    EXPECT_EQ(pixels[1], qRgba(0, 0, 0, 0));
    // At alpha 255 the colours pass through unchanged.
    EXPECT_EQ(pixels[2], qRgba(10, 20, 30, 255));
}

TEST(PageLogo, RepeatedPaintsLeaveATranslucentLogoUnchanged)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("Logo.png"));
    QImage translucent(20, 10, QImage::Format_ARGB32);
    // A uniform colour at alpha 100, so the blended pixel differs from both the logo colour and
    // the white page.
    translucent.fill(qRgba(200, 40, 120, 100));
    ASSERT_TRUE(translucent.save(path));

    const CPageLogo logo(15, path);
    ASSERT_TRUE(logo.IsLoaded());
    // A copy taken before painting; after three paints it must still equal the logo's image, so
    // Paint leaves the stored image as it was.
    const QImage before = logo.Image();
    QImage canvas(100, 50, QImage::Format_RGB32);
    QImage firstPaint;
    for (int paint = 0; paint < 3; ++paint) {
        // The canvas is refilled white on each pass, so every paint starts from the same pixels
        // and any drift between paints shows as an unequal canvas.
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        logo.Paint(painter, canvas.rect());
        // The painter is ended before the canvas is copied or compared, so the drawing is
        // complete.
        painter.end();
        if (paint == 0)
            firstPaint = canvas;
        EXPECT_EQ(canvas, firstPaint);
    }
    EXPECT_EQ(logo.Image(), before);
    // Centred horizontally at the configured top, blended over the white page.
    EXPECT_EQ(canvas.pixel(40, 15), firstPaint.pixel(40, 15));
    EXPECT_NE(canvas.pixel(40, 15), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(39, 15), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(40, 14), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(59, 24), canvas.pixel(40, 15));
    EXPECT_EQ(canvas.pixel(60, 24), qRgb(255, 255, 255));
}

TEST(PageLogo, TopZeroOrAMissingFileDrawsNothing)
{
    QTemporaryDir directory;
    const QString missing = directory.filePath(QStringLiteral("none.png"));
    EXPECT_FALSE(CPageLogo(20, missing).IsLoaded());
    // The same resource loads with a top of 20, so a top of 0 alone is enough to keep the logo
    // unloaded.
    EXPECT_FALSE(CPageLogo(0, QStringLiteral(":/icon/drovaext.png")).IsLoaded());
    EXPECT_TRUE(CPageLogo(20, QStringLiteral(":/icon/drovaext.png")).IsLoaded());
}

TEST(DialogUnitsTest, ScaleWithTheFont)
{
    const QFont font = DialogFont();
    const DialogUnits units(font);
    ASSERT_GT(units.AverageCharWidth(), 0);
    EXPECT_EQ(units.X(4), units.AverageCharWidth());
    EXPECT_EQ(units.Y(8), units.CharHeight());
    // Each rect value multiplies before it divides. For example, an average width of 7 gives 58 ×
    // 7 / 4 = 101, truncated from 101.5.
    EXPECT_EQ(units.Rect(30, 24, 58, 49),
              QRect(30 * units.AverageCharWidth() / 4, 24 * units.CharHeight() / 8,
                    58 * units.AverageCharWidth() / 4, 49 * units.CharHeight() / 8));
    QFont larger = font;
    larger.setPointSize(18);
    // The same 100 horizontal units span more pixels once the font grows to 18 points.
    EXPECT_GT(DialogUnits(larger).X(100), units.X(100));
}

} // namespace
