// The oscilloscope alone in a window, showing a synthetic capture of four channels with both
// measuring cursors placed around the speed step: a look at the view without a drive, for example for
// screenshots. The texts follow the language of the settings (DROVAEXT_ENV_SETTING or
// Init/EnvSetting.ini beside the program).
//
//   drovaext-scope-demo [--zoom] [--size WIDTHxHEIGHT]
//     --zoom also zooms into the overshoot; --size sets the window's size (700x290)
#include "BenchmarkDatabase.h"
#include "CLanguageManager.h"
#include "Cscope.h"
#include "Database.h"
#include "MessageBoxHandler.h"
#include "SyntheticCapture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

namespace {

constexpr int kPoints = 2048;
constexpr int64_t kSpanMs = 400;

void Drag(Cscope& scope, QPoint from, QPoint to)
{
    for (const auto& [type, point, held] :
         {std::tuple{QEvent::MouseButtonPress, from, Qt::MouseButtons(Qt::LeftButton)},
          std::tuple{QEvent::MouseMove, to, Qt::MouseButtons(Qt::LeftButton)},
          std::tuple{QEvent::MouseButtonRelease, to, Qt::MouseButtons(Qt::NoButton)}}) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, scope.mapToGlobal(point), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&scope, &event);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    OpenDatabase(BenchmarkDatabase());
    InstallMessageBoxHandler();
    InstallQtTranslation(GetLangCode());

    Cscope scope;
    scope.setWindowTitle(QStringLiteral("Cscope"));
    scope.SetUnitTitle(QStringLiteral("ms"));
    const QStringList arguments = application.arguments();
    const qsizetype sizeAt = arguments.indexOf(QStringLiteral("--size"));
    const QStringList size = sizeAt >= 0 && sizeAt + 1 < arguments.size()
                                 ? arguments[sizeAt + 1].split(QLatin1Char('x'))
                                 : QStringList{QStringLiteral("700"), QStringLiteral("290")};
    scope.resize(size.value(0).toInt(), size.value(1).toInt());
    scope.show();
    scope.SetUpTraces();
    synthetic::HandOver(scope, synthetic::Capture(kPoints, double(kSpanMs), 1), kSpanMs);

    // Cursors from just before the step up (at a tenth of the span) to before the step down.
    const auto columnAt = [&scope](double ms) {
        return int(scope.Projection().ColumnOf(ms / scope.Channels().TimePerSample()));
    };
    if (arguments.contains(QStringLiteral("--zoom"))) {
        const PixelRect plot = scope.Projection().Plot();
        Drag(scope, {columnAt(kSpanMs * 0.08), plot.top + 8},
             {columnAt(kSpanMs * 0.3), plot.top + plot.Height() / 2});
    }
    scope.PlaceCursor(ScopeCursor::A, columnAt(kSpanMs * 0.1));
    scope.PlaceCursor(ScopeCursor::B, columnAt(kSpanMs * 0.5));
    // The pointer over the speed feedback's overshoot makes it the measured channel.
    const double overshootMs = kSpanMs * 0.1 + 9;
    const int overshootIndex = int(overshootMs / scope.Channels().TimePerSample());
    const QPoint over(
        columnAt(overshootMs),
        int(scope.Projection().RowOf(2, scope.Channels().ValueAt(2, overshootIndex).value_or(0))));
    QMouseEvent hover(QEvent::MouseMove, over, scope.mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&scope, &hover);
    return application.exec();
}
