/*
 * Implements the capture command. CaptureOperands reads the operands once at parse time into a
 * CaptureRequest, refusing bad values through the shared Operands, and the returned action later
 * calls RunCapture with a copy of that request. RunCapture reads the base period and the samples
 * per channel, builds the channel-code writes and the chosen test's writes, and hands them to a
 * RunTestSession. TakeOneCapture runs an event loop on that session's signals until the first
 * capture, a capture failure or SIGINT/SIGTERM, then stops the test and waits for the result;
 * ExitCodeOf ranks the outcome, and a good capture is written as CSV.
 */
#include "CaptureCommands.h"

#include "CADO.h"
#include "CLanguageManager.h"
#include "CaptureCsv.h"
#include "DriveSession.h"
#include "ExitSignals.h"
#include "Quantities.h"
#include "RunTestSession.h"
#include "RunTestValues.h"
#include "ScopeHandOver.h"
#include "TestRuns.h"

#include <QEventLoop>
#include <QLocale>

#include <cstdio>
#include <utility>

using namespace DriveRegister;

namespace {

// The quantities as the command line names them.
struct QuantityWord
{
    const char* word;
    uint16_t code;
};
// Lookups compare whole words exactly, and refusal messages list the words in this table's order.
constexpr QuantityWord kQuantityWords[] = {
    {"none", Quantity::None},
    {"position-error", Quantity::PositionError},
    {"speed-feedback", Quantity::SpeedFeedback},
    {"position-feedback", Quantity::PositionFeedback},
    {"speed-command", Quantity::SpeedCommand},
    {"position-command", Quantity::PositionCommand},
    {"q-current", Quantity::QCurrent},
    {"total-current", Quantity::TotalCurrent},
    {"bus-voltage", Quantity::BusVoltage},
    {"accel-command", Quantity::AccelCommand},
    {"accel-feedback", Quantity::AccelFeedback},
    {"phase-a-current", Quantity::PhaseACurrent},
    {"phase-b-current", Quantity::PhaseBCurrent},
};

QString QuantityWords()
{
    QStringList words;
    for (const QuantityWord& quantity : kQuantityWords)
        words << QLatin1String(quantity.word);
    return words.join(QStringLiteral(", "));
}

// Built by CaptureOperands at parse time. channels holds channelCount codes, and the unused slots
// stay zero.
struct CaptureRequest
{
    TestKind test = TestKind::Waveform;
    std::array<uint16_t, 4> channels{};
    int channelCount = 0;
    SamplingBlock block;
    TrapezoidSettings trapezoid;
    CurrentLoopSettings current;
    QString out; // empty: standard output
};

// Reads the command's operands: options with their values and two flags.
class CaptureOperands
{
public:
    explicit CaptureOperands(Operands& operands) : m_operands(operands) {}

    CaptureRequest Read();

private:
    // m_index is shared by every reader: Next and Number pre-increment it, so each consumes the
    // operand after the current option.
    QString Next(const char* name) { return m_operands.Text(++m_index, name); }
    int64_t Number(const char* name, int64_t low, int64_t high)
    {
        return m_operands.Number(++m_index, name, low, high);
    }
    double Real(const char* name, double low, double high);
    uint16_t QuantityOf(const QString& text);
    void ReadChannels(CaptureRequest& request);
    void ReadOption(const QString& option, CaptureRequest& request);
    // Real and QuantityOf refuse only while this is false, so their messages never replace an
    // earlier refusal.
    bool Failed() const { return !m_operands.Error().isEmpty(); }

    Operands& m_operands;
    int m_index = 0;
    // These record whether the option was given, so Read can tell an absent option from a default
    // value.
    bool m_testGiven = false;
    bool m_trackTimeGiven = false;
};

CaptureRequest CaptureOperands::Read()
{
    CaptureRequest request;
    // Each pass leaves m_index on the last operand the option consumed, so the increment moves to
    // the next option; the loop ends at the first refusal.
    for (m_index = 0; m_index < m_operands.Count() && !Failed(); ++m_index)
        ReadOption(m_operands.Text(m_index, "OPTION"), request);
    if (Failed())
        return request;
    if (!m_testGiven)
        m_operands.Refuse(QStringLiteral("capture needs --test trapezoid, current or sampling"));
    if (request.test == TestKind::CurrentLoop) {
        // The current-loop test captures channel 1 alone, phase A's current unless named.
        if (request.channelCount > 1)
            m_operands.Refuse(QStringLiteral("the current-loop test captures one channel"));
        if (request.channelCount == 0)
            request.channels[0] = Quantity::PhaseACurrent;
        // Unless --track-time was given, the current-loop test uses its own track time instead of
        // the sampling default.
        if (!m_trackTimeGiven)
            request.block.trackTime = kCurrentLoopTrackTime;
    } else if (request.channelCount == 0) {
        m_operands.Refuse(
            QStringLiteral("capture needs --ch and one to four quantities (%1)").arg(QuantityWords()));
    }
    // The block gets all four slots, zeros included.
    request.block.channelCodes = request.channels;
    return request;
}

void CaptureOperands::ReadOption(const QString& option, CaptureRequest& request)
{
    SamplingBlock& block = request.block;
    if (option == u"--test") {
        const QString test = Next("TEST");
        m_testGiven = true;
        // The last --test given wins, and "sampling" selects the waveform test.
        if (test == u"trapezoid")
            request.test = TestKind::Trapezoid;
        else if (test == u"current")
            request.test = TestKind::CurrentLoop;
        else if (test == u"sampling")
            request.test = TestKind::Waveform;
        else
            m_operands.Refuse(
                QStringLiteral("--test \"%1\" must be trapezoid, current or sampling").arg(test));
    } else if (option == u"--ch") {
        ReadChannels(request);
    } else if (option == u"--interval") {
        // Number checks the range before each narrowing cast, so every value fits its int16_t
        // field.
        block.sampleInterval = int16_t(Number("--interval", 1, INT16_MAX));
    } else if (option == u"--track-time") {
        block.trackTime = int16_t(Number("--track-time", 10, INT16_MAX));
        m_trackTimeGiven = true;
    } else if (option == u"--trigger") {
        block.triggerType = int16_t(QuantityOf(Next("QUANTITY")));
    } else if (option == u"--trigger-mode") {
        const QString mode = Next("MODE");
        if (mode != u"rising" && mode != u"falling")
            m_operands.Refuse(QStringLiteral("--trigger-mode \"%1\" must be rising or falling").arg(mode));
        // Any text other than "falling" maps to 0, but a text other than "rising" has already been
        // refused.
        block.triggerMode = mode == u"falling" ? 1 : 0;
    } else if (option == u"--trigger-level") {
        block.triggerLevel = int16_t(Number("--trigger-level", INT16_MIN, INT16_MAX));
    } else if (option == u"--speed") {
        request.trapezoid.speedRpm = int32_t(Number("--speed", 0, UINT16_MAX));
    } else if (option == u"--accel") {
        // Acceleration is kept in hundredths: --accel 12.5 gives 1250, and the bound 327.67 gives
        // 32767.
        request.trapezoid.accelCenti = int32_t(Real("--accel", 0, 327.67) * 100);
    } else if (option == u"--stroke") {
        request.trapezoid.strokeRevolutions = int32_t(Number("--stroke", 0, UINT16_MAX));
    } else if (option == u"--dwell") {
        request.trapezoid.dwellMs = int32_t(Number("--dwell", 0, UINT16_MAX));
    } else if (option == u"--repeat") {
        request.trapezoid.repeatCount = int32_t(Number("--repeat", 0, UINT16_MAX));
    } else if (option == u"--reverse") {
        request.trapezoid.reverse = true;
    } else if (option == u"--round-trip") {
        request.trapezoid.roundTrip = true;
    } else if (option == u"--kp") {
        request.current.kp = int32_t(Number("--kp", 0, UINT16_MAX));
    } else if (option == u"--ki") {
        request.current.ki = int32_t(Number("--ki", 0, UINT16_MAX));
    } else if (option == u"--current") {
        // Amperes become milliamperes: --current 1.5 gives 1500, and 65.535 gives 65535.
        request.current.testCurrentMa = int32_t(Real("--current", 0, 65.535) * 1000);
    } else if (option == u"--out") {
        request.out = Next("FILE");
    } else {
        // A bare word that is no known option also ends up here, such as a quantity given without
        // --ch.
        m_operands.Refuse(QStringLiteral("capture does not know \"%1\"").arg(option));
    }
}

void CaptureOperands::ReadChannels(CaptureRequest& request)
{
    // Looks at the next operand without consuming it and stops at one starting with '-', the next
    // option, so "--ch speed-feedback q-current --speed 100" takes two channels. With no quantity
    // after --ch, the count stays 0.
    while (m_index + 1 < m_operands.Count() && !m_operands.Text(m_index + 1, "QUANTITY").startsWith(u'-') &&
           !Failed()) {
        const uint16_t code = QuantityOf(Next("QUANTITY"));
        // The fifth quantity has already been consumed and looked up when the limit is reached; it
        // is refused and reading ends.
        if (request.channelCount == 4) {
            m_operands.Refuse(QStringLiteral("--ch takes four quantities at the most"));
            return;
        }
        request.channels[size_t(request.channelCount++)] = code;
    }
}

double CaptureOperands::Real(const char* name, double low, double high)
{
    const QString text = Next(name);
    bool ok = false;
    // The C locale fixes the decimal point as '.', whatever the system locale, so "12.5" parses
    // the same everywhere.
    const double value = QLocale::c().toDouble(text, &ok);
    // Text that does not parse and a value out of range get the same message.
    if (!Failed() && (!ok || value < low || value > high))
        m_operands.Refuse(QStringLiteral("%1 \"%2\" must be a number from %3 to %4")
                              .arg(QLatin1String(name), text)
                              .arg(low)
                              .arg(high));
    // Unparsable text yields 0, which the caller still scales, but the refusal already recorded
    // keeps the command from running.
    return ok ? value : 0;
}

uint16_t CaptureOperands::QuantityOf(const QString& text)
{
    for (const QuantityWord& quantity : kQuantityWords) {
        if (text == QLatin1String(quantity.word))
            return quantity.code;
    }
    if (!Failed())
        m_operands.Refuse(QStringLiteral("\"%1\" is no quantity; one of %2").arg(text, QuantityWords()));
    // An unknown word yields Quantity::None, which the caller stores, while the refusal ends the
    // parse.
    return Quantity::None;
}

std::vector<RegisterWrite> TestWrites(const CaptureRequest& request, bool modern)
{
    // Waveform, and any value not listed, goes on to the waveform writes after the switch.
    switch (request.test) {
    case TestKind::CurrentLoop:
        return CurrentLoopWrites(request.current, request.block, modern);
    case TestKind::Trapezoid:
        return TrapezoidWrites(request.trapezoid, request.block, modern);
    case TestKind::Waveform:
        break;
    }
    return WaveformWrites(request.block, modern);
}

bool WriteCsv(const QByteArray& csv, const QString& path)
{
    // With no --out, the CSV goes to standard output, and only a complete write counts as success.
    if (path.isEmpty())
        return std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout) == size_t(csv.size());
    // The writer succeeds only if every byte was written; a non-empty result is the failure text,
    // which is printed with the path.
    const QString failure =
        SaveAtomically(path, [&csv](QIODevice& device) { return device.write(csv) == csv.size(); });
    if (!failure.isEmpty())
        CliRun::Fail(ExitLinkFailure, QStringLiteral("%1: %2").arg(path, failure));
    return failure.isEmpty();
}

// What one capture with the run-test workflow came to.
struct CaptureRunOutcome
{
    std::optional<CapturedSamples> capture;
    std::optional<RunTestSession::CaptureEnd> failure; // the captures ended without one
    QString failureStatus;                             // what the status line said then
    std::optional<bool> stopConfirmed;                 // nothing when no test was left to stop
    int signalNumber = 0;                              // SIGINT or SIGTERM that ended the command
};

// Starts the test, keeps the first capture, then stops the test and waits until the drive confirms the
// stop or the attempts have failed. The captures ending without one, SIGINT and SIGTERM stop it too.
CaptureRunOutcome TakeOneCapture(RunTestSession& controller, TestRun test)
{
    CaptureRunOutcome outcome;
    QEventLoop loop;
    // stop asks a running test to stop and lets StopEnded end the loop; with no test running it
    // quits at once, so stopConfirmed stays empty.
    const auto stop = [&] {
        if (controller.IsTestRunning())
            controller.StopBeforeExit();
        else
            loop.quit();
    };
    QObject::connect(&controller, &RunTestSession::CaptureArrived, &loop,
                     [&](const CapturedSamples& capture) {
                         // Only the first capture is kept; a capture arriving after it, or after a
                         // signal, is ignored while the stop goes on.
                         if (outcome.capture || outcome.signalNumber)
                             return;
                         outcome.capture = capture;
                         stop();
                     });
    QObject::connect(&controller, &RunTestSession::CaptureEnded, &loop, [&](RunTestSession::CaptureEnd end) {
        // A capture failure after a capture or a signal is ignored, so it cannot override them;
        // the status text is taken at this moment.
        if (outcome.capture || outcome.signalNumber)
            return;
        outcome.failure = end;
        outcome.failureStatus = controller.Status().text;
        stop();
    });
    QObject::connect(&controller, &RunTestSession::StopEnded, &loop, [&](bool confirmed) {
        outcome.stopConfirmed = confirmed;
        loop.quit();
    });
    ExitSignals exitSignals({SIGINT, SIGTERM});
    QObject::connect(&exitSignals, &ExitSignals::Received, &loop, [&](int signalNumber) {
        // std::exchange stores the new number and returns the old one, so only the first signal
        // calls stop; a later signal replaces the recorded number.
        if (std::exchange(outcome.signalNumber, signalNumber) == 0)
            stop();
    });
    // The loop runs only if Start reports that the test started.
    if (controller.Start(std::move(test)))
        loop.exec();
    return outcome;
}

int ExitCodeOf(const CaptureRunOutcome& outcome)
{
    // This holds only for a stop that was attempted and not confirmed, because an empty optional
    // is not equal to false; it comes first since the drive may still be moving.
    if (outcome.stopConfirmed == false)
        return CliRun::Fail(ExitLinkFailure,
                            QStringLiteral("the drive did not confirm the stop; it may still be moving"));
    // A signal gives 128 plus its number: SIGINT 2 gives 130 and SIGTERM 15 gives 143.
    if (outcome.signalNumber)
        return CliRun::Fail(ExitCode(128 + outcome.signalNumber),
                            QStringLiteral("%1: the test was stopped").arg(SignalName(outcome.signalNumber)));
    if (outcome.failure) {
        // What a message has said is not repeated; a capture that never came is told here.
        if (outcome.failure == RunTestSession::CaptureEnd::NotCaptured)
            return CliRun::Fail(ExitLinkFailure, outcome.failureStatus.isEmpty()
                                                     ? QStringLiteral("no capture: the drive's reply did not "
                                                                      "hold a whole capture")
                                                     : outcome.failureStatus);
        return ExitLinkFailure;
    }
    return ExitSuccess;
}

// The samples per channel and the base period as the run-test page reads them, the test started
// with its writes, one capture taken, the test stopped and the stop confirmed.
int RunCapture(CliRun& run, const CaptureRequest& request)
{
    DriveSession& session = run.Session();
    const bool modern = run.Drive()->context.IsModernProtocol();
    TestRun test;
    test.kind = request.test;
    test.block = request.block;
    // They set the time column and the length of the capture: a failed read is no default.
    for (const uint16_t address : {BasePeriod, SamplesPerChannel}) {
        // Both reads happen before any write, so a failed read ends the command before a test is
        // started.
        const RegisterRead read = session.ReadNow(address);
        if (!read.Ok())
            return CliRun::Fail(
                ExitLinkFailure,
                QStringLiteral("register %1 could not be read: %2").arg(address).arg(read.status.text));
        // The base period goes into the block, and the point count goes onto the run.
        if (address == BasePeriod)
            test.block.basePeriod = BasePeriodFrom(read);
        else
            test.samplesPerChannel = ScopePointsFrom(read);
    }
    // The channel-code writes come first, followed by the test's own writes in the order
    // TestWrites returns them.
    test.writes = ChannelCodeWrites(request.channels);
    const std::vector<RegisterWrite> writes = TestWrites(request, modern);
    test.writes.insert(test.writes.end(), writes.begin(), writes.end());

    RunTestSession controller(session, run.Database(), PrintMessage);
    CaptureRunOutcome outcome = TakeOneCapture(controller, std::move(test));
    // Any outcome that is not success ends the command here, before the capture is used.
    if (const int code = ExitCodeOf(outcome); code != ExitSuccess)
        return code;
    // The time span is worked out from the block that came back with the capture, not from the one
    // requested.
    const int64_t timeSpanMs =
        CaptureTimeSpanMs(outcome.capture->block, outcome.capture->samplesPerChannel, modern);
    ScopeChannels scope;
    // All four channels are passed as enabled, and the capture is moved out of the outcome.
    HandOverCapture(scope, std::move(*outcome.capture), {true, true, true, true}, timeSpanMs);
    // A failed file write has already been printed by WriteCsv, and either kind of failure exits
    // with ExitLinkFailure.
    return WriteCsv(CaptureCsv(scope, GetLangText(TextId::CsvTimeHeading)), request.out) ? ExitSuccess
                                                                                         : ExitLinkFailure;
}

} // namespace

std::vector<CliCommand> CaptureCommands()
{
    std::vector<CliCommand> commands;
    commands.push_back({{QStringLiteral("capture")},
                        QStringLiteral("OPTIONS"),
                        QStringLiteral("starts a test, takes one capture as the run-test page does and\n"
                                       "stops the test; writes the capture as CSV (time in ms, one column\n"
                                       "per quantity) to standard output or to --out FILE. SIGINT and\n"
                                       "SIGTERM stop the test first (exit 130, 143); a stop the drive\n"
                                       "does not confirm exits 4.\n"
                                       "--test trapezoid|current|sampling\n"
                                       "--ch QUANTITY...: one to four of speed-command, speed-feedback,\n"
                                       "  position-command, position-feedback, position-error, q-current,\n"
                                       "  total-current, phase-a-current, phase-b-current, bus-voltage,\n"
                                       "  accel-command, accel-feedback, none\n"
                                       "--interval N (from protocol 300; 1), --track-time MS (below; 1000)\n"
                                       "--trigger QUANTITY --trigger-mode rising|falling --trigger-level N\n"
                                       "trapezoid: --speed RPM --accel R/S2 --stroke REV --dwell MS\n"
                                       "  --repeat N --reverse --round-trip\n"
                                       "current: --kp N --ki N --current A; channel 1 alone,\n"
                                       "  phase-a-current unless --ch names another"),
                        CommandNeeds::Drive,
                        [](Operands& operands) -> CommandAction {
                            // The operands are read at parse time, so a bad option refuses the
                            // command before the drive is contacted; the request is copied into
                            // the action.
                            const CaptureRequest request = CaptureOperands(operands).Read();
                            return [request](CliRun& run) { return RunCapture(run, request); };
                        }});
    return commands;
}
