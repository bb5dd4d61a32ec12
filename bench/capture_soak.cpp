// Soak of the run-test page: cyclic captures of a trapezoidal test move, four channels, for minutes
// against the simulated drive, the page in a window (offscreen) as the user has it. Every capture is
// handed over to the oscilloscope. It reports the captures shown, the failures (messages the page
// showed, or captures that stopped coming) and the growth of resident memory from the end of the
// first minute, and fails when there was a failure or memory grew by more than 2 MB.
//
//   drovaext-capture-soak [--minutes M] [--points N] [--interval I]     (10 minutes, 2048, 1)
#include "BenchmarkDatabase.h"
#include "CADO.h"
#include "CRunTest.h"
#include "Database.h"
#include "DesktopTest.h"
#include "DriveSession.h"
#include "Quantities.h"
#include "Settings.h"
#include "SimDrive.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The memory baseline is taken at the first check after this much time, so what the first minute
// allocates does not count as growth.
constexpr auto kWarmUp = std::chrono::minutes(1);
// A run counts as stalled when no capture has been shown for longer than this. Because checks come
// every 10 s, a stall is seen between 30 and about 40 s after the last capture.
constexpr auto kLongestSilence = std::chrono::seconds(30);
constexpr double kAllowedGrowthMb = 2.0;

// Reads the second field of /proc/self/statm, the resident set in pages, and turns it into MB. For
// example, 5120 pages of 4096 bytes give 20.0 MB. If the file cannot be read, resident stays 0 and
// so does the result.
double ResidentMb()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Options
{
    int minutes = 10;
    int points = 2048;
    int interval = 1;
};

// Each option falls back to the default shown in its help text. A value that is not a number
// becomes 0 through toInt, so --minutes 0 ends the checking loop before its first wait.
Options ParseOptions(const QApplication& application)
{
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption minutes(QStringLiteral("minutes"), QStringLiteral("How long (10)."),
                                     QStringLiteral("M"), QStringLiteral("10"));
    const QCommandLineOption points(QStringLiteral("points"), QStringLiteral("Samples per channel (2048)."),
                                    QStringLiteral("N"), QStringLiteral("2048"));
    const QCommandLineOption interval(QStringLiteral("interval"), QStringLiteral("Sample interval (1)."),
                                      QStringLiteral("I"), QStringLiteral("1"));
    parser.addOptions({minutes, points, interval});
    parser.process(application);
    return {parser.value(minutes).toInt(), parser.value(points).toInt(), parser.value(interval).toInt()};
}

// Looks up a child control of the page by type and object name. It throws instead of returning
// null, so a renamed control stops the soak at once and the error names it.
template <typename Widget> Widget& Control(CRunTest& page, const QString& name)
{
    auto* widget = page.findChild<Widget*>(name);
    if (!widget)
        throw std::runtime_error("no control " + name.toStdString());
    return *widget;
}

// The order is: connect the page to the simulated drive, set four channels and a cyclic move,
// press start, then check every 10 s until the time is up, a message is recorded or captures
// stall. Then stop and report.
int Soak(const Options& options)
{
    TestSettings settings;
    MessageRecorder messages;
    SimDrive sim(SimDriveOptions{.extraArgs = {QStringLiteral("--points"), QString::number(options.points)}});
    sim.Command(QStringLiteral("log off"));
    DriveSession session;
    // If the connection fails, the soak returns 1 before any page is built.
    if (!session.ConnectNow({.port = sim.Port()}).Connected()) {
        std::fprintf(stderr, "drovaext-capture-soak: the simulated drive was not found\n");
        return 1;
    }
    CRunTest page(session, BenchmarkDatabase(), settings.Read());
    page.resize(1000, 560);
    page.show();
    QTest::qWait(300);
    // The waits before and after this refresh let the page appear and take in the drive's state
    // before its controls are set.
    page.RefreshFromDrive();
    QTest::qWait(500);

    const std::array<uint16_t, 4> channels{Quantity::SpeedCommand, Quantity::SpeedFeedback,
                                           Quantity::PositionError, Quantity::QCurrent};
    for (int k = 0; k < 4; ++k)
        Control<QComboBox>(page, QStringLiteral("channelList%1").arg(k + 1))
            .setCurrentText(QuantityName(channels[size_t(k)]));
    Control<QRadioButton>(page, QStringLiteral("cyclicRadio")).click();
    Control<QLineEdit>(page, QStringLiteral("speedEdit")).setText(QStringLiteral("1000"));
    Control<QLineEdit>(page, QStringLiteral("strokeEdit")).setText(QStringLiteral("5"));
    Control<QLineEdit>(page, QStringLiteral("repeatEdit")).setText(QStringLiteral("32767"));
    Control<QLineEdit>(page, QStringLiteral("sampleIntervalEdit")).setText(QString::number(options.interval));

    int captures = 0;
    Clock::time_point lastCapture = Clock::now();
    // Each shown capture adds to the count and restarts the silence clock that decides a stall.
    QObject::connect(&page, &CRunTest::CaptureShown, [&] {
        ++captures;
        lastCapture = Clock::now();
    });
    Control<QPushButton>(page, QStringLiteral("startButton")).click();

    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::minutes(options.minutes);
    std::optional<double> baseline;
    bool stalled = false;
    while (Clock::now() < end && messages.Messages().empty() && !stalled) {
        // The event loop keeps running through this wait, so captures go on and are counted. The
        // loop conditions are checked only between waits, so a run may overrun its end by up to 10
        // s.
        QTest::qWait(10000);
        // The baseline is set once, at the first check at or past the warm-up. A run shorter than
        // a minute never sets it, and its growth is then reported as 0.
        if (!baseline && Clock::now() - start >= kWarmUp)
            baseline = ResidentMb();
        stalled = Clock::now() - lastCapture > kLongestSilence;
        std::printf("%6.0f s: %d captures, resident %.1f MB\n",
                    std::chrono::duration<double>(Clock::now() - start).count(), captures, ResidentMb());
        std::fflush(stdout);
    }
    // A second click on the start button stops the cyclic captures. The 1.5 s wait lets the page
    // settle before the final memory reading.
    Control<QPushButton>(page, QStringLiteral("startButton")).click();
    QTest::qWait(1500);

    const double minutes = std::chrono::duration<double>(Clock::now() - start).count() / 60;
    const double growth = baseline ? ResidentMb() - *baseline : 0;
    std::printf(
        "%.1f minutes, %d captures of 4 x %d samples, %zu failure messages%s; resident memory %.1f MB "
        "after the first minute, grew by %.2f MB (at most %.1f allowed)\n",
        minutes, captures, options.points, messages.Messages().size(),
        stalled ? ", captures stopped coming" : "", baseline.value_or(0), growth, kAllowedGrowthMb);
    for (const Message& message : messages.Messages())
        std::printf("message: %s\n", qPrintable(message.text));
    // Exit code 1 also covers a run that showed no capture at all.
    return messages.Messages().empty() && !stalled && captures > 0 && growth <= kAllowedGrowthMb ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // This must be set before QApplication is constructed, so that Qt picks the offscreen platform
    // and the window needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const Options options = ParseOptions(application);
    // The database is opened before Soak builds the page over it.
    OpenDatabase(BenchmarkDatabase());
    return Soak(options);
}
