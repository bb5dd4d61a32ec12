/*
 * Parses the tune command's operands into a request, then runs the tuning assistant inside a local
 * event loop until it finishes or a lost drive's wait runs out. The operands are read when the
 * command is parsed, and the action returned holds its own copy of the request for the later run
 * with a CliRun. During the run the assistant's messages, predictions and measurements are
 * printed. Reaching Tuned leads to Accept or RollBack according to --accept, and entering
 * RestorePending arms a one-minute timer that ends the loop. SIGINT and SIGTERM are blocked and
 * read through a signalfd, so they cancel the assistant from inside the loop. The exit code comes
 * from the final state, any report failure, and whether the outcome is the one asked for.
 */
#include "TuneCommands.h"

#include "CADO.h"
#include "DriveSession.h"
#include "TuningAssistant.h"

#include <QEventLoop>
#include <QLocale>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// How long a lost drive is waited for, its snapshot still to be restored.
constexpr int kLostDriveWaitMs = 60'000;

// Everything the run needs from the command line. The envelope keeps its own defaults except where
// an option overrides them.
struct TuneRequest
{
    SafetyEnvelope envelope;
    bool accept = false;
    bool store = false;
    QString report; // empty: beside the backups
};

// Gives nullopt both when the option is absent and when it is refused, so callers fall back to
// their default either way; the refusal stays recorded on operands. The C locale reads a dot as
// the decimal mark whatever the user's locale. For example, --travel 0.5 is below 1 and is refused
// as "must be a number from 1 to 1000".
std::optional<double> RealOption(Operands& operands, const char* name, double low, double high)
{
    const std::optional<QString> text = operands.Option(QLatin1String(name));
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(*text, &ok);
    if (!ok || value < low || value > high) {
        operands.Refuse(QStringLiteral("%1 \"%2\" must be a number from %3 to %4")
                            .arg(QLatin1String(name), *text)
                            .arg(low)
                            .arg(high));
        return std::nullopt;
    }
    return value;
}

TuneRequest ReadRequest(Operands& operands)
{
    TuneRequest request;
    operands.AtMost(1);
    const QString loop = operands.Text(0, "speed|position");
    // Speed leaves the envelope's loop as it is; only position changes it, and any other word is
    // refused.
    if (loop == u"position")
        request.envelope.loop = TunedLoop::Position;
    else if (loop != u"speed")
        operands.Refuse(QStringLiteral("tune \"%1\" must be speed or position").arg(loop));
    if (!operands.Flag(QStringLiteral("--yes")))
        operands.Refuse(
            QStringLiteral("tune moves the axis inside the envelope given: add --yes to confirm it"));
    request.envelope.travelRevolutions =
        RealOption(operands, "--travel", 1, 1000).value_or(request.envelope.travelRevolutions);
    // The speed is read as a real number and truncated, so --max-speed 599.9 caps at 599 rpm.
    request.envelope.maxSpeedRpm =
        int(RealOption(operands, "--max-speed", 10, 6000).value_or(request.envelope.maxSpeedRpm));
    // The current is given in amperes and kept in milliamperes: --max-current 2.5 gives 2500.
    // Without the option it is 0, the case the help text gives as the rated current.
    request.envelope.maxCurrentMa = int(RealOption(operands, "--max-current", 0, 20).value_or(0) * 1000);
    // Any fraction is truncated; without the option the budget is kDefaultMoveBudget.
    request.envelope.moveBudget = int(RealOption(operands, "--moves", 4, 100).value_or(kDefaultMoveBudget));
    request.accept = operands.Flag(QStringLiteral("--accept"));
    request.store = operands.Flag(QStringLiteral("--store"));
    if (request.store && !request.accept)
        operands.Refuse(QStringLiteral("--store keeps the tuned gains: it needs --accept"));
    request.report = operands.Option(QStringLiteral("--report")).value_or(QString());
    return request;
}

// One decimal and the unit, or "-" for a figure not obtained: 12.345 with "ms" gives "12.3 ms".
QString Figure(const std::optional<double>& value, const char* unit)
{
    return value ? QStringLiteral("%1 %2").arg(*value, 0, 'f', 1).arg(QLatin1String(unit))
                 : QStringLiteral("-");
}

QString Figures(const StepFigures& figures)
{
    return QStringLiteral("overshoot %1, rise %2, settling %3")
        .arg(Figure(figures.overshootPct, "%"), Figure(figures.riseMs, "ms"),
             Figure(figures.settlingMs, "ms"));
}

// SIGINT and SIGTERM cancel the run: it ends with the drive's own gains back.
int CancellingSignals()
{
    sigset_t cancelling;
    sigemptyset(&cancelling);
    sigaddset(&cancelling, SIGINT);
    sigaddset(&cancelling, SIGTERM);
    // Blocking comes before signalfd, so the two signals no longer end the process with their
    // default action; they wait on the descriptor that Tune's notifier watches.
    sigprocmask(SIG_BLOCK, &cancelling, nullptr);
    return signalfd(-1, &cancelling, SFD_CLOEXEC | SFD_NONBLOCK);
}

// The lambdas hold references to assistant, request and lostDrive, which are Tune's locals and
// live until the loop returns. The loop ends on Finished or when the lost-drive timer fires,
// whichever comes first.
void Connect(TuningAssistant& assistant, const TuneRequest& request, QEventLoop& loop, QTimer& lostDrive)
{
    QObject::connect(&assistant, &TuningAssistant::Said, [](const QString& text) { CliRun::Print(text); });
    QObject::connect(&assistant, &TuningAssistant::Predicted, [](const TuningPrediction& prediction) {
        CliRun::Print(
            QStringLiteral("predicted (%1): %2").arg(prediction.gains, Figures(prediction.figures)));
    });
    QObject::connect(&assistant, &TuningAssistant::Measured, [](const TuningMeasurement& measurement) {
        CliRun::Print(
            QStringLiteral("measured (%1): %2").arg(measurement.gains, Figures(measurement.figures)));
    });
    QObject::connect(&assistant, &TuningAssistant::StateChanged,
                     [&assistant, &request, &lostDrive](TuningAssistant::State state) {
                         // Tuned is where the request decides: keep the gains (stored if --store)
                         // or roll back to the drive's own.
                         if (state == TuningAssistant::State::Tuned) {
                             if (request.accept)
                                 assistant.Accept(request.store);
                             else
                                 assistant.RollBack();
                         }
                         // Only RestorePending starts the single-shot wait; if the assistant
                         // finishes before it expires, Finished quits the loop instead.
                         if (state == TuningAssistant::State::RestorePending)
                             lostDrive.start();
                     });
    QObject::connect(&assistant, &TuningAssistant::Finished, &loop, &QEventLoop::quit);
    QObject::connect(&lostDrive, &QTimer::timeout, &loop, &QEventLoop::quit);
}

int Tune(CliRun& run, const TuneRequest& request)
{
    TuningAssistant assistant(run.Session(), run.Database());
    assistant.SetReportPath(request.report);
    QEventLoop loop;
    QTimer lostDrive;
    lostDrive.setSingleShot(true);
    lostDrive.setInterval(kLostDriveWaitMs);
    Connect(assistant, request, loop, lostDrive);
    const int signalFd = CancellingSignals();
    QSocketNotifier cancel(signalFd, QSocketNotifier::Read);
    // Cancel runs on the loop's thread, like every other call on the assistant.
    QObject::connect(&cancel, &QSocketNotifier::activated, [&assistant] { assistant.Cancel(); });
    // A drive lost while its snapshot is to go back is looked for again.
    run.Session().StartLinkWatch();
    // A refused start returns before the loop, still closing the signal descriptor.
    if (!assistant.Start(request.envelope)) {
        close(signalFd);
        return CliRun::Fail(ExitBadArguments, QStringLiteral("the tuning cannot start"));
    }
    loop.exec();
    close(signalFd);
    // Any state but Done means the loop ended without the assistant finishing, as when the
    // lost-drive wait ran out.
    if (assistant.CurrentState() != TuningAssistant::State::Done)
        return CliRun::Fail(ExitLinkFailure,
                            QStringLiteral("the drive was lost; its own gains could not be restored"));
    const TuningReportContent& report = assistant.Report();
    if (!assistant.ReportFailure().isEmpty())
        return CliRun::Fail(
            ExitLinkFailure,
            QStringLiteral("the report could not be written: %1").arg(assistant.ReportFailure()));
    // Success means the run ended as requested: gains accepted, or, without --accept, a run that
    // did tune and then restored the drive's gains. A Restored outcome after a run that never
    // reached Tuned fails with ExitNotTuned and the report's reason.
    const bool asked = report.outcome == TuningOutcome::Accepted ||
                       (report.outcome == TuningOutcome::Restored && !request.accept &&
                        report.result.outcome == TuningResult::Outcome::Tuned);
    if (!asked)
        return CliRun::Fail(ExitNotTuned,
                            QStringLiteral("%1: %2").arg(TuningOutcomeName(report.outcome), report.reason));
    return ExitSuccess;
}

} // namespace

// The option list matches ReadRequest: the entries marked true are those read with Option, and
// those marked false are read with Flag.
std::vector<CliCommand> TuneCommands()
{
    return {
        {{QStringLiteral("tune")},
         QStringLiteral("speed|position --yes [--travel REV] [--max-speed RPM] [--max-current A]\n"
                        "     [--moves N] [--accept] [--store] [--report FILE.json]"),
         QStringLiteral("tunes the loop inside the envelope (travel either way, default 10 revolutions;\n"
                        "speed cap, 600 rpm; current cap, the rated current; 15 test moves); without\n"
                        "--accept the drive ends with its own gains, confirmed; --store stores the tuned\n"
                        "ones; writes a JSON report and a Markdown one beside it (by default beside the\n"
                        "backups). tune position refuses while the speed loop's margins are too small"),
         CommandNeeds::Drive,
         [](Operands& operands) -> CommandAction {
             const TuneRequest request = ReadRequest(operands);
             // Parsing happens here; the action returned runs later with the session and database.
             return [request](CliRun& run) { return Tune(run, request); };
         },
         {{QStringLiteral("--yes"), false},
          {QStringLiteral("--travel"), true},
          {QStringLiteral("--max-speed"), true},
          {QStringLiteral("--max-current"), true},
          {QStringLiteral("--moves"), true},
          {QStringLiteral("--accept"), false},
          {QStringLiteral("--store"), false},
          {QStringLiteral("--report"), true}}}};
}
