// drovaext-facegen: draws the navigation button faces, the window icon and the
// sample logo of DrovaExt, and writes them as PNG files together with the
// resource list drovaext.qrc.
//
// Usage: QT_QPA_PLATFORM=offscreen drovaext-facegen <res directory>
//        QT_QPA_PLATFORM=offscreen drovaext-facegen --icon-theme <directory>
//
// Everything is drawn with vector shapes, so the images can be regenerated at
// any time; the committed PNGs are this program's output. --icon-theme draws
// only the application icon, into the hicolor theme's folders below the
// directory: one PNG per size, drawn at that size, and the SVG.

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QTextStream>

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string_view>

namespace {

// ---------------------------------------------------------------------------
// Palette. The navigation panel of the main window is painted kPanel with a
// kBorderTeal frame, and its caption bar kCaptionTeal; the faces and the icon
// stay within that family, with one warm accent for the key detail of a glyph.

const QColor kPanel(206, 237, 250);
const QColor kBorderTeal(0, 100, 100);
const QColor kCaptionTeal(48, 178, 200);
const QColor kInk(6, 78, 88);           // outlines of glyphs
const QColor kInkSoft(74, 140, 152);    // secondary strokes
const QColor kFillLight(196, 236, 245); // light glyph fill
const QColor kFillDeep(0, 128, 142);    // strong glyph fill
const QColor kAccent(244, 162, 36);     // warm accent
const QColor kAccentLight(255, 204, 92);
const QColor kCaptionText(5, 70, 82);

constexpr int kFaceWidth = 106;
constexpr int kFaceHeight = 85;
constexpr double kGlyphBox = 40.0;  // glyphs are designed in a 40 x 40 box
constexpr double kGlyphScale = 1.1; // and drawn a little larger on the faces
constexpr double kGlyphTop = 9.0;

const QString kFontFamily = QStringLiteral("Noto Sans CJK SC");

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

QPen inkPen(double width, const QColor& colour = kInk)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QLinearGradient verticalGradient(double top, double bottom, const QColor& from, const QColor& to)
{
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    return gradient;
}

// The warm accent as a lit surface, brightest at the highlight point.
QRadialGradient goldGradient(const QPointF& highlight, double radius)
{
    QRadialGradient gold(highlight, radius);
    gold.setColorAt(0, kAccentLight);
    gold.setColorAt(1, kAccent);
    return gold;
}

// ---------------------------------------------------------------------------
// Glyphs, one per page, drawn in a kGlyphBox square with the origin at its
// top-left corner. They share the outline width, the ink and the fills.

constexpr double kOutline = 1.6;

void drawConnectGlyph(QPainter& p)
{
    // A nine-pin serial plug seen from the front: mounting plate with its two
    // screws, the D-shaped shell with gold pins, then the hood and the cable.
    QPainterPath cable;
    cable.moveTo(20, 30);
    cable.cubicTo(20, 36, 27, 34, 30, 39.5);
    p.setPen(inkPen(3.6));
    p.drawPath(cable);
    p.setPen(inkPen(1.6, kFillDeep));
    p.drawPath(cable);

    QPainterPath hood;
    hood.moveTo(10.5, 21);
    hood.lineTo(29.5, 21);
    hood.lineTo(24.5, 31);
    hood.lineTo(15.5, 31);
    hood.closeSubpath();
    p.setPen(inkPen(kOutline));
    p.setBrush(verticalGradient(21, 31, kCaptionTeal, kFillDeep));
    p.drawPath(hood);

    const QRectF plate(1.5, 5.5, 37, 16);
    p.setBrush(verticalGradient(plate.top(), plate.bottom(), Qt::white, kFillLight));
    p.drawRoundedRect(plate, 3, 3);

    for (double x : {6.0, 34.0}) {
        p.setBrush(kFillLight);
        p.drawEllipse(QPointF(x, 13.5), 2.3, 2.3);
        p.setPen(inkPen(1.0));
        p.drawLine(QPointF(x - 1.2, 13.5), QPointF(x + 1.2, 13.5));
        p.setPen(inkPen(kOutline));
    }

    QPainterPath shell;
    shell.moveTo(10, 8.5);
    shell.lineTo(30, 8.5);
    shell.lineTo(27.4, 18.5);
    shell.lineTo(12.6, 18.5);
    shell.closeSubpath();
    p.setBrush(kInk);
    p.drawPath(shell);

    p.setPen(Qt::NoPen);
    p.setBrush(kAccentLight);
    for (int pin = 0; pin < 5; ++pin)
        p.drawEllipse(QPointF(13.2 + pin * 3.4, 11.6), 1.15, 1.15);
    for (int pin = 0; pin < 4; ++pin)
        p.drawEllipse(QPointF(14.9 + pin * 3.4, 15.4), 1.15, 1.15);
}

QPainterPath gearPath(const QPointF& centre, double radius, int teeth)
{
    QPainterPath body;
    body.addEllipse(centre, radius * 0.74, radius * 0.74);
    QPainterPath tooth;
    const double toothWidth = radius * 0.42;
    tooth.addRoundedRect(QRectF(-toothWidth / 2, -radius, toothWidth, radius), 0.8, 0.8);
    for (int i = 0; i < teeth; ++i) {
        QTransform rotation;
        rotation.translate(centre.x(), centre.y());
        rotation.rotate(360.0 * i / teeth);
        body = body.united(rotation.map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(centre, radius * 0.3, radius * 0.3);
    return body.subtracted(hole);
}

void drawParamsGlyph(QPainter& p)
{
    // Three adjustment sliders with a gear in front of the lowest one.
    struct Slider
    {
        double y;
        double knobX;
        double trackEnd;
    };
    const std::array<Slider, 3> sliders{{{7, 25, 37}, {18, 11, 37}, {29, 18, 24}}};
    for (const Slider& s : sliders) {
        p.setPen(inkPen(3.2, kInkSoft));
        p.drawLine(QPointF(3, s.y), QPointF(s.trackEnd, s.y));
        p.setPen(inkPen(3.2, kCaptionTeal));
        p.drawLine(QPointF(3, s.y), QPointF(s.knobX, s.y));
        p.setPen(inkPen(kOutline));
        p.setBrush(verticalGradient(s.y - 5, s.y + 5, Qt::white, kFillLight));
        p.drawRoundedRect(QRectF(s.knobX - 3, s.y - 5, 6, 10), 1.8, 1.8);
    }

    const QPointF gearCentre(30.5, 30.5);
    p.setPen(inkPen(kOutline));
    p.setBrush(goldGradient(gearCentre - QPointF(3, 3), 12));
    p.drawPath(gearPath(gearCentre, 9.2, 8));
}

void drawRunTestGlyph(QPainter& p)
{
    // An oscilloscope screen with a step response, and a start badge.
    const QRectF screen(1.5, 3.5, 37, 28);
    p.setPen(inkPen(kOutline));
    p.setBrush(verticalGradient(screen.top(), screen.bottom(), QColor(18, 96, 108), QColor(6, 58, 68)));
    p.drawRoundedRect(screen, 4, 4);

    p.setPen(QPen(withAlpha(kFillLight, 70), 0.8, Qt::DotLine));
    for (double x = 10.75; x < screen.right() - 2; x += 9.25)
        p.drawLine(QPointF(x, screen.top() + 2), QPointF(x, screen.bottom() - 2));
    for (double y = 10.5; y < screen.bottom() - 2; y += 7)
        p.drawLine(QPointF(screen.left() + 2, y), QPointF(screen.right() - 2, y));

    // An underdamped step: settles on the upper level after a few swings.
    QPainterPath trace;
    trace.moveTo(4, 26);
    trace.lineTo(10, 26);
    for (double t = 0; t <= 26; t += 0.5) {
        const double response = 1 - std::exp(-t / 5.0) * std::cos(t * 0.75);
        trace.lineTo(10 + t, 26 - 16 * response);
    }
    p.setPen(inkPen(3.4, withAlpha(QColor(110, 240, 214), 60)));
    p.setBrush(Qt::NoBrush);
    p.drawPath(trace);
    p.setPen(inkPen(1.6, QColor(128, 246, 222)));
    p.drawPath(trace);

    const QPointF badge(31, 31.5);
    p.setPen(QPen(Qt::white, 1.8));
    p.setBrush(goldGradient(badge - QPointF(2.5, 2.5), 9));
    p.drawEllipse(badge, 7.6, 7.6);
    p.setPen(inkPen(1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(badge, 8.6, 8.6);

    QPainterPath play;
    play.moveTo(badge + QPointF(-2.4, -4));
    play.lineTo(badge + QPointF(4.4, 0));
    play.lineTo(badge + QPointF(-2.4, 4));
    play.closeSubpath();
    p.setPen(inkPen(1.2, Qt::white));
    p.setBrush(Qt::white);
    p.drawPath(play);
}

void drawAlarmsGlyph(QPainter& p)
{
    // A bell with its clapper and two sound arcs on either side.
    p.setBrush(Qt::NoBrush);
    p.setPen(inkPen(1.9, kCaptionTeal));
    for (int side : {-1, 1}) {
        for (double radius : {6.0, 10.5}) {
            const QRectF arc(20 + side * 13 - radius, 15 - radius, 2 * radius, 2 * radius);
            const int start = side < 0 ? 135 * 16 : -45 * 16;
            p.drawArc(arc, start, 90 * 16);
        }
    }

    p.setPen(inkPen(kOutline));
    p.setBrush(kFillDeep);
    p.drawEllipse(QPointF(20, 33.5), 3.2, 3.2);

    QPainterPath bell;
    bell.moveTo(20, 5.5);
    bell.cubicTo(27.5, 5.5, 29, 11, 29, 18);
    bell.cubicTo(29, 24, 30.5, 27, 34, 29.5);
    bell.quadTo(35.5, 31.5, 33, 31.5);
    bell.lineTo(7, 31.5);
    bell.quadTo(4.5, 31.5, 6, 29.5);
    bell.cubicTo(9.5, 27, 11, 24, 11, 18);
    bell.cubicTo(11, 11, 12.5, 5.5, 20, 5.5);
    bell.closeSubpath();
    p.setBrush(goldGradient(QPointF(15, 10), 26));
    p.drawPath(bell);

    p.setBrush(kFillLight);
    p.drawEllipse(QPointF(20, 4), 2, 2);
    p.setPen(inkPen(1.4, withAlpha(Qt::white, 190)));
    p.drawArc(QRectF(14, 9, 8, 14), 100 * 16, 70 * 16);
}

void drawInfoGlyph(QPainter& p)
{
    // A lower-case "i" cut out of a disc.
    const QPointF centre(20, 20);
    QRadialGradient teal(centre - QPointF(6, 7), 24);
    teal.setColorAt(0, kCaptionTeal);
    teal.setColorAt(1, kFillDeep);
    p.setPen(inkPen(kOutline));
    p.setBrush(teal);
    p.drawEllipse(centre, 17.5, 17.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(inkPen(1.2, withAlpha(Qt::white, 110)));
    p.drawArc(QRectF(5.5, 5.5, 29, 29), 95 * 16, 80 * 16);

    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(20, 11.2), 2.7, 2.7);
    QPainterPath stem;
    stem.moveTo(16.2, 16.2);
    stem.lineTo(22.4, 16.2);
    stem.lineTo(22.4, 28);
    stem.lineTo(24.2, 28);
    stem.lineTo(24.2, 30.6);
    stem.lineTo(15.8, 30.6);
    stem.lineTo(15.8, 28);
    stem.lineTo(17.6, 28);
    stem.lineTo(17.6, 18.6);
    stem.lineTo(16.2, 18.6);
    stem.closeSubpath();
    p.drawPath(stem);
}

// ---------------------------------------------------------------------------
// Navigation faces.

enum class FaceState
{
    Normal,
    Hover,
    Pressed
};

struct FaceStateInfo
{
    FaceState state;
    const char* name;
};

constexpr std::array<FaceStateInfo, 3> kFaceStates{{
    {FaceState::Normal, "normal"},
    {FaceState::Hover, "hover"},
    {FaceState::Pressed, "pressed"},
}};

struct NavPage
{
    const char* name;
    const char* captionEnglish;
    const char* captionChinese; // UTF-8
    void (*drawGlyph)(QPainter&);
};

const std::array<NavPage, 5> kNavPages{{
    {"connect", "Connect", "连接", drawConnectGlyph},
    {"params", "Parameters", "参数管理", drawParamsGlyph},
    {"runtest", "Run Test", "试运行", drawRunTestGlyph},
    {"alarms", "Alarms", "报警", drawAlarmsGlyph},
    {"info", "Information", "信息", drawInfoGlyph},
}};

struct Language
{
    const char* name;
    bool chinese;
};

constexpr std::array<Language, 2> kLanguages{{{"en", false}, {"zh", true}}};

// The rounded tile that carries a face; the pixels outside it keep the panel
// colour, so the 24-bit face merges with the navigation panel.
const QRectF kTile(3.5, 3.5, 99, 77);
constexpr double kTileRadius = 9;

QPainterPath tilePath()
{
    QPainterPath path;
    path.addRoundedRect(kTile, kTileRadius, kTileRadius);
    return path;
}

void drawSoftRing(QPainter& p, const QColor& colour, const std::initializer_list<int>& alphas, double step,
                  const QPointF& offset = {})
{
    double grow = alphas.size() * step;
    p.setBrush(Qt::NoBrush);
    for (int alpha : alphas) {
        p.setPen(QPen(withAlpha(colour, alpha), step));
        const QRectF ring = kTile.adjusted(-grow, -grow, grow, grow).translated(offset);
        p.drawRoundedRect(ring, kTileRadius + grow, kTileRadius + grow);
        grow -= step;
    }
}

void drawTile(QPainter& p, FaceState state)
{
    switch (state) {
    case FaceState::Normal:
        drawSoftRing(p, kBorderTeal, {10, 22, 36}, 1.0, {0.6, 1.4});
        p.setPen(QPen(QColor(128, 190, 206), 1.0));
        p.setBrush(
            verticalGradient(kTile.top(), kTile.bottom(), QColor(250, 253, 255), QColor(220, 240, 248)));
        p.drawPath(tilePath());
        break;
    case FaceState::Hover:
        drawSoftRing(p, kCaptionTeal, {40, 85, 150}, 1.0);
        p.setPen(QPen(QColor(0, 142, 156), 1.6));
        p.setBrush(verticalGradient(kTile.top(), kTile.bottom(), Qt::white, QColor(242, 251, 254)));
        p.drawPath(tilePath());
        break;
    case FaceState::Pressed: {
        p.setPen(Qt::NoPen);
        p.setBrush(
            verticalGradient(kTile.top(), kTile.bottom(), QColor(176, 218, 233), QColor(200, 232, 244)));
        p.drawPath(tilePath());
        // Inner shadow along the top and left edges: the tile looks sunk in.
        p.save();
        p.setClipPath(tilePath());
        for (int i = 0; i < 4; ++i) {
            const double inset = i + 0.5;
            p.setPen(QPen(withAlpha(kBorderTeal, 70 - i * 17), 1.0));
            p.setBrush(Qt::NoBrush);
            const QRectF shade = kTile.adjusted(inset, inset, 6, 6);
            p.drawRoundedRect(shade, kTileRadius, kTileRadius);
        }
        p.restore();
        p.setPen(QPen(kBorderTeal, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tilePath());
        break;
    }
    }
}

// The largest bold font, at most maxPixels high, whose rendering of the text
// fits the width.
QFont captionFont(const QString& text, int maxPixels, double width)
{
    QFont font(kFontFamily);
    font.setWeight(QFont::Bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    for (int pixels = maxPixels; pixels > 8; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetricsF(font).horizontalAdvance(text) <= width)
            break;
    }
    return font;
}

QImage renderFace(const NavPage& page, const Language& language, FaceState state)
{
    QImage image(kFaceWidth, kFaceHeight, QImage::Format_RGB32);
    image.fill(kPanel);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    drawTile(p, state);

    // A pressed face moves its content one pixel down and right.
    const QPointF shift = state == FaceState::Pressed ? QPointF(1, 1) : QPointF();
    p.save();
    p.translate(QPointF((kFaceWidth - kGlyphBox * kGlyphScale) / 2, kGlyphTop) + shift);
    p.scale(kGlyphScale, kGlyphScale);
    p.setOpacity(state == FaceState::Pressed ? 0.92 : 1.0);
    page.drawGlyph(p);
    p.restore();

    const QString caption =
        language.chinese ? QString::fromUtf8(page.captionChinese) : QString::fromLatin1(page.captionEnglish);
    p.setFont(captionFont(caption, language.chinese ? 14 : 13, kTile.width() - 12));
    p.setPen(state == FaceState::Hover ? kBorderTeal : kCaptionText);
    const QRectF captionRect = QRectF(kTile.left(), 55, kTile.width(), 20).translated(shift);
    p.drawText(captionRect, Qt::AlignHCenter | Qt::AlignVCenter, caption);
    p.end();

    return image.convertToFormat(QImage::Format_RGB888);
}

// ---------------------------------------------------------------------------
// Window icon and logo: a servo motor seen from the side (encoder cap, ribbed
// body, flange and shaft) over a sine wave, on a rounded teal square.
// Designed on a 256 grid and scaled.

constexpr double kIconGrid = 256.0;
const QColor kMarkOutline(0, 72, 76);

void drawMotor(QPainter& p, double weight)
{
    const QPen outline(kMarkOutline, 7 * weight, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QLinearGradient metal = verticalGradient(56, 176, Qt::white, QColor(178, 222, 236));

    p.setPen(outline);
    p.setBrush(kFillDeep);
    p.drawRoundedRect(QRectF(176, 103, 52, 22), 6, 6); // shaft

    p.setBrush(metal);
    p.drawRoundedRect(QRectF(26, 80, 26, 68), 10, 10);   // encoder cap
    p.drawRoundedRect(QRectF(46, 62, 118, 104), 12, 12); // body
    p.drawRoundedRect(QRectF(158, 46, 26, 136), 7, 7);   // flange

    p.setPen(QPen(kFillDeep, 9 * weight, Qt::SolidLine, Qt::RoundCap));
    for (double y : {88.0, 114.0, 140.0})
        p.drawLine(QPointF(66, y), QPointF(144, y));
}

void drawMotorMark(QPainter& p, double size)
{
    p.save();
    p.scale(size / kIconGrid, size / kIconGrid);
    // Strokes become relatively heavier at small sizes to stay visible.
    const double weight = size < 64 ? 1.6 : 1.0;

    const QRectF back(8, 8, 240, 240);
    QLinearGradient teal(back.topLeft(), back.bottomRight());
    teal.setColorAt(0, kCaptionTeal);
    teal.setColorAt(1, kBorderTeal);
    p.setPen(QPen(kMarkOutline, 6 * weight));
    p.setBrush(teal);
    p.drawRoundedRect(back, 52, 52);

    drawMotor(p, weight);

    QPainterPath wave;
    wave.moveTo(34, 208);
    for (double x = 36; x <= 222; x += 2)
        wave.lineTo(x, 208 - 20 * std::sin((x - 34) / 188.0 * 2 * std::numbers::pi));
    p.setBrush(Qt::NoBrush);
    p.setPen(inkPen(28 * weight, kMarkOutline));
    p.drawPath(wave);
    p.setPen(inkPen(15 * weight, kAccentLight));
    p.drawPath(wave);
    p.restore();
}

QImage renderIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawMotorMark(p, size);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The icon as an SVG file of the 256 design: the same shapes, scalable.
bool saveIconSvg(const QString& path)
{
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(int(kIconGrid), int(kIconGrid)));
    svg.setViewBox(QRectF(0, 0, kIconGrid, kIconGrid));
    svg.setTitle(QStringLiteral("DrovaExt"));
    QPainter p;
    if (!p.begin(&svg))
        return false;
    p.setRenderHint(QPainter::Antialiasing);
    drawMotorMark(p, kIconGrid);
    return p.end();
}

QImage renderLogo()
{
    constexpr int kWidth = 220;
    constexpr int kHeight = 60;
    constexpr double kMark = 48;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    // Soft shadow under the mark: the translucent edge of the logo.
    const QPointF markOrigin(5, 5);
    p.setPen(Qt::NoPen);
    for (int spread = 5; spread >= 1; --spread) {
        p.setBrush(withAlpha(kBorderTeal, 14));
        const double grow = spread * 0.8;
        p.drawRoundedRect(
            QRectF(markOrigin + QPointF(1.5, 2.5), QSizeF(kMark, kMark)).adjusted(-grow, -grow, grow, grow),
            10 + grow, 10 + grow);
    }
    p.translate(markOrigin);
    drawMotorMark(p, kMark);
    p.resetTransform();

    QFont font(kFontFamily);
    font.setWeight(QFont::Bold);
    font.setPixelSize(34);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const QString first = QStringLiteral("Drova");
    const QString second = QStringLiteral("Ext");
    const double textLeft = markOrigin.x() + kMark + 10;
    const double baseline = (kHeight + metrics.capHeight()) / 2;
    p.setPen(kBorderTeal);
    p.drawText(QPointF(textLeft, baseline), first);
    p.setPen(kCaptionTeal);
    p.drawText(QPointF(textLeft + metrics.horizontalAdvance(first), baseline), second);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// ---------------------------------------------------------------------------
// Output.

bool savePng(const QImage& image, const QDir& root, const QString& relativePath)
{
    const QString path = root.filePath(relativePath);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !image.save(path, "PNG")) {
        std::fprintf(stderr, "drovaext-facegen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool writeResourceList(const QDir& root, const QStringList& files)
{
    QSaveFile file(root.filePath(QStringLiteral("drovaext.qrc")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/\">\n";
    for (const QString& path : files)
        out << "    <file alias=\"" << path << "\">" << path << "</file>\n";
    out << "  </qresource>\n</RCC>\n";
    out.flush();
    return file.commit();
}

// The sizes of the hicolor icon theme that desktops look for, 16 to 256.
constexpr std::array kThemeIconSizes{16, 22, 24, 32, 48, 64, 128, 256};

bool writeIconTheme(const QDir& root)
{
    bool ok = true;
    for (int size : kThemeIconSizes)
        ok = savePng(renderIcon(size), root, QStringLiteral("hicolor/%1x%1/apps/drovaext.png").arg(size)) &&
             ok;
    const QString svgPath = root.filePath(QStringLiteral("hicolor/scalable/apps/drovaext.svg"));
    if (!QDir().mkpath(QFileInfo(svgPath).absolutePath()) || !saveIconSvg(svgPath)) {
        std::fprintf(stderr, "drovaext-facegen: cannot write %s\n", qPrintable(svgPath));
        ok = false;
    }
    return ok;
}

bool fontAvailable()
{
    if (QFontDatabase::families().contains(kFontFamily))
        return true;
    std::fprintf(stderr, "drovaext-facegen: font \"%s\" is missing (package fonts-noto-cjk)\n",
                 qPrintable(kFontFamily));
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc == 3 && argv[1] == std::string_view("--icon-theme"))
        return writeIconTheme(QDir(QString::fromLocal8Bit(argv[2]))) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: drovaext-facegen <res directory>\n"
                             "       drovaext-facegen --icon-theme <directory>\n");
        return 2;
    }
    if (!fontAvailable())
        return 1;

    const QDir root(QString::fromLocal8Bit(argv[1]));
    QStringList resources;
    bool ok = true;

    for (const Language& language : kLanguages) {
        for (const NavPage& page : kNavPages) {
            for (const FaceStateInfo& state : kFaceStates) {
                const QString path = QStringLiteral("faces/%1_%2_%3.png")
                                         .arg(QLatin1String(language.name), QLatin1String(page.name),
                                              QLatin1String(state.name));
                ok = savePng(renderFace(page, language, state.state), root, path) && ok;
                resources << path;
            }
        }
    }

    ok = savePng(renderIcon(48), root, QStringLiteral("icon/drovaext.png")) && ok;
    ok = savePng(renderIcon(256), root, QStringLiteral("icon/drovaext-256.png")) && ok;
    resources << QStringLiteral("icon/drovaext.png") << QStringLiteral("icon/drovaext-256.png");
    ok = savePng(renderLogo(), root, QStringLiteral("Pic/Logo.png")) && ok;

    if (!writeResourceList(root, resources)) {
        std::fprintf(stderr, "drovaext-facegen: cannot write drovaext.qrc\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
