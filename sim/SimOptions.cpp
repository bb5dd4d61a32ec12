/*
 * Builds the command line parser from a table of options plus --baud, parses the arguments and
 * reads them into SimOptions in four groups: the line, the drive, the faults and the motor's
 * plant. Help prints the options' text followed by the console's commands and exits with status 0.
 * A parse error, a stray positional argument or any value out of range prints its reason on stderr
 * after the program's name and exits with status 2. ParseInteger, ParseShare and
 * CaptureNeverCompletes return nothing instead of exiting.
 */
#include "SimOptions.h"

#include "CVXCOM.h"
#include "Database.h"
#include "TextConvert.h"

#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>
#include <random>

// Printed after the options' help by --help; it describes the console commands only as text, and
// nothing here parses them.
const char* const kConsoleHelp = R"(Console commands (stdin, one per line; each answered by one line):
  alarm CODE                      raise an alarm (pushes the current one into the history)
  faults loss=F crc=F delay=MS    shares of lost and bad-CRC replies (0..1), delay of every reply;
                                  any of the three may be given
  silent on|off                   hear and answer nothing while on
  pace on|off                     send each reply only after its bytes and the request's take on
                                  the line at the client's baud rate (10 bits a byte), plus 1 ms
  fail read|write LIST noreply    reads (writes) of any register in LIST get no reply; LIST holds
  fail read|write LIST exception CODE
                                  addresses and ranges (101,110-120), CODE is 0..255; a block that
                                  covers one of them fails whole; a failed write is not carried out;
                                  the newest failure that covers a request decides
  fail clear                      forget every targeted failure
  store busy [MS]|never|fail [MS] how the next stores (1 written to register 12) end: the register
                                  reads 1 for MS ms (1000), then 0 when done or 2 when failed (nothing
                                  stored); never keeps it at 1 and stores nothing
  reset busy [MS]|never|fail [MS] the same for the factory reset (register 250)
  capture never|complete          whether captures never complete (register 218 keeps reading 1)
                                  or complete as they should
  vanish                          close the terminal and remove the link; the process stays
  appear                          open a new terminal; answered by its PORT line
  line                            the baud rate the client set the line to (OK baud=38400)
  log on|off                      log every request received, one line each, to the --log file
                                  (stderr without one); plain "log" answers OK on or OK off
  get ADDR                        what a single-register read gives (OK VALUE, 0..65535)
  samples CHANNEL                 the samples of channel 1..4 of the last complete capture, as
                                  signed numbers (OK V1 V2 ...)
  set ADDR VALUE                  write a register without range or read-only checks
  advance MS                      with --clock manual: move the drive's time on by MS ms (up to
                                  3600000), the motor stepped through it
  quit                            end (so does EOF on stdin)
Numbers are decimal, or hexadecimal with 0x.)";

namespace {

// One row of kOptions: an option without valueName is a flag. Where there is a fallback, Value
// gives it when the option is absent; without one, an absent option reads as an empty string.
struct OptionSpec
{
    const char* name;
    const char* help;
    const char* valueName = nullptr; // none: a flag
    const char* fallback = nullptr;
};

// Every option but --baud, whose help names the rates offered.
const OptionSpec kOptions[] = {
    {"device", "Serve this serial device instead of a pseudo-terminal.", "PATH"},
    {"link", "Place a symlink to the terminal at PATH.", "PATH"},
    {"publish", "Place the link as drive-<station>-<pid> in the folder of simulated ports."},
    {"station", "Station number, 1..247 (1).", "N", "1"},
    {"drive-code", "Drive code, register 253 (257).", "C"},
    {"protocol", "Protocol version, register 71 (310).", "P"},
    {"features", "Feature bits, register 73 (6).", "F"},
    {"firmware", "Firmware version, register 74 (123).", "V"},
    {"channels", "Capture channels offered, register 69 (4).", "N"},
    {"points", "Samples per channel, register 70 (500); the drive captures at most 2048.", "N"},
    {"state", "Non-volatile memory file (address=value lines).", "FILE"},
    {"db", "The database to read the parameter tables from.", "PATH"},
    {"loss", "Share of replies lost, 0..1 (0).", "F", "0"},
    {"bad-crc", "Share of replies with a wrong CRC, 0..1 (0).", "F", "0"},
    {"delay-ms", "Delay of every reply in ms (0).", "N", "0"},
    {"fail",
     "A targeted failure, as the console's fail command takes it: \"read 101,255 noreply\", \"write 22 "
     "exception 3\". May be given more than once.",
     "FAILURE"},
    {"store", "How stores end, as the console's store command takes it: \"busy 250\", never, fail.",
     "OUTCOME"},
    {"reset", "How factory resets end, as for --store.", "OUTCOME"},
    {"capture", "How captures end, as the console's capture command takes it: never, complete.", "OUTCOME"},
    {"log",
     "Log every request received to FILE from the start, one line each: time in microseconds since start, "
     "station, function, address, count or values, reply (ok, exception:CODE, none, corrupt).",
     "FILE"},
    {"pace",
     "Send each reply only after its bytes and the request's take on the line at the client's baud rate "
     "(10 bits a byte), plus a turnaround of 1 ms."},
    {"seed", "Seed of the faults and the motor's noise (random).", "S"},
    {"alarm", "Raise this alarm at start.", "CODE"},
    {"load",
     "The machine the motor turns: light, medium, heavy or resonant (light); the options below "
     "change it.",
     "PRESET"},
    {"inertia-ratio", "The load's inertia as a factor of the rotor's, 0..100.", "R"},
    {"resonance-hz", "The coupling's resonance, 20..2000 Hz; 0: a rigid coupling.", "F"},
    {"resonance-damping", "The coupling's damping ratio at its resonance, 0.005..1.", "Z"},
    {"friction", "A factor of the Coulomb and viscous friction, 0..20.", "F"},
    {"loop-rate", "The speed loop's rate: 20000, 10000, 5000, 4000, 2500 or 2000 Hz (10000).", "HZ", "10000"},
    {"loop-delay", "The speed loop's computation delay, 1 or 2 loop periods (1).", "N", "1"},
    {"clock",
     "steady, or manual: the drive's time stands still but for the console's advance command (steady).",
     "CLOCK", "steady"},
};

// Exit status 2 sets option errors apart from help, which exits with 0.
[[noreturn]] void FailOption(const QString& message)
{
    std::fprintf(stderr, "drovaext-sim: %s\n", qPrintable(message));
    std::exit(2);
}

// The parsed command line, read option by option; a bad value ends the program with its reason.
class OptionReader
{
public:
    explicit OptionReader(const QCommandLineParser& parser) : m_parser(parser) {}

    bool IsSet(const char* name) const { return m_parser.isSet(QLatin1String(name)); }
    QString Value(const char* name) const { return m_parser.value(QLatin1String(name)); }
    QStringList Values(const char* name) const { return m_parser.values(QLatin1String(name)); }

    // Callers reach this only for options with a fallback or after IsSet, so the text is always
    // the one given or the fallback.
    int64_t Integer(const char* name, int64_t low, int64_t high) const
    {
        const std::optional<int64_t> value = ParseInteger(Value(name), low, high);
        if (!value)
            FailOption(QStringLiteral("--%1 wants a whole number from %2 to %3")
                           .arg(QLatin1String(name))
                           .arg(low)
                           .arg(high));
        return *value;
    }
    // The range takes negative numbers down to INT16_MIN, and the cast wraps them: -1 becomes
    // 65535 and -32768 becomes 32768.
    uint16_t Word(const char* name) const { return uint16_t(Integer(name, INT16_MIN, UINT16_MAX)); }
    double Real(const char* name, double low, double high) const
    {
        bool ok = false;
        const double value = Value(name).trimmed().toDouble(&ok);
        // The negated form also turns away NaN, whose comparisons are all false.
        if (!ok || !(value >= low && value <= high))
            FailOption(QStringLiteral("--%1 wants a number from %2 to %3")
                           .arg(QLatin1String(name))
                           .arg(low)
                           .arg(high));
        return value;
    }
    double Share(const char* name) const { return Real(name, 0, 1); }
    // An absent option leaves the default-constructed behaviour; a parse error is reported after
    // the option's name, in the parser's own words.
    CommandBehaviour Behaviour(const char* name) const
    {
        if (!IsSet(name))
            return CommandBehaviour{};
        QString error;
        const std::optional<CommandBehaviour> parsed = ParseCommandBehaviour(Value(name), error);
        if (!parsed)
            FailOption(QStringLiteral("--%1 %2").arg(QLatin1String(name), error));
        return *parsed;
    }

private:
    // Borrowed, so the parser must outlive the reader, as it does in ParseOptions where both are
    // locals.
    const QCommandLineParser& m_parser;
};

void AddOptions(QCommandLineParser& parser)
{
    // --baud stands outside kOptions because its help is built at run time from the rates offered;
    // its fallback of 38400 applies when it is absent.
    parser.addOption(QCommandLineOption(
        QStringLiteral("baud"),
        QStringLiteral("One of %1 (38400).").arg(QString::fromStdString(SupportedBaudRatesText())),
        QStringLiteral("B"), QStringLiteral("38400")));
    for (const OptionSpec& spec : kOptions) {
        const QString name = QLatin1String(spec.name);
        const QString help = QString::fromUtf8(spec.help);
        // A default value is passed only where the row has a fallback; an empty QString stands for
        // none.
        if (!spec.valueName)
            parser.addOption(QCommandLineOption(name, help));
        else
            parser.addOption(
                QCommandLineOption(name, help, QLatin1String(spec.valueName),
                                   spec.fallback ? QString(QLatin1String(spec.fallback)) : QString()));
    }
}

void ReadLine(SimOptions& options, const OptionReader& reader)
{
    // Both options name where the link goes, so only one of them may be given.
    if (reader.IsSet("link") && reader.IsSet("publish"))
        FailOption(QStringLiteral("--link and --publish exclude each other"));
    // An unset device or link reads as an empty string.
    options.port.device = reader.Value("device");
    options.port.linkPath = reader.Value("link");
    options.publish = reader.IsSet("publish");
    options.station = static_cast<uint8_t>(reader.Integer("station", 1, 247));
    // The rate goes through BaudConstant, which yields B0 for a rate it does not offer; the
    // 0..4000000 range only bounds the number before that lookup.
    options.port.baud = BaudConstant(static_cast<int>(reader.Integer("baud", 0, 4'000'000)));
    if (options.port.baud == B0)
        FailOption(QStringLiteral("--baud %1 is not offered").arg(reader.Value("baud")));
    options.logPath = reader.Value("log");
    options.pace = reader.IsSet("pace");
}

void ReadDrive(SimOptions& options, const OptionReader& reader)
{
    // The default drive's identity where no option sets one.
    const DriveIdentity defaults;
    // Only the options given are parsed; the rest keep the values of a default-constructed
    // DriveIdentity.
    const auto word = [&reader](const char* name, uint16_t byDefault) {
        return reader.IsSet(name) ? reader.Word(name) : byDefault;
    };
    // The six words are braced in the order DriveIdentity takes them, and --points fills
    // samplesPerChannel.
    options.identity = {word("drive-code", defaults.driveCode), word("protocol", defaults.protocol),
                        word("features", defaults.features),    word("firmware", defaults.firmware),
                        word("channels", defaults.channels),    word("points", defaults.samplesPerChannel)};
    options.statePath = reader.Value("state");
    options.databasePath = reader.IsSet("db") ? reader.Value("db") : DatabasePath();
    options.store = reader.Behaviour("store");
    options.reset = reader.Behaviour("reset");
    // The assignment sits inside the condition, so alarm is set only when --alarm is given. The
    // check runs on the wrapped word, so 0 is refused but -1 passes as 65535.
    if (reader.IsSet("alarm") && (options.alarm = reader.Word("alarm")) == 0)
        FailOption(QStringLiteral("--alarm wants a code other than 0"));
    const QString clock = reader.Value("clock");
    // The match is exact and case-sensitive; the fallback steady applies when --clock is absent.
    if (clock != u"steady" && clock != u"manual")
        FailOption(QStringLiteral("--clock wants steady or manual: %1").arg(clock));
    options.manualClock = clock == u"manual";
}

void ReadFaults(SimOptions& options, const OptionReader& reader)
{
    // Both shares and the delay have a fallback of 0, so no fault is injected unless one is asked
    // for.
    options.faults.loss = reader.Share("loss");
    options.faults.badCrc = reader.Share("bad-crc");
    options.faults.delayMs = static_cast<int>(reader.Integer("delay-ms", 0, 60'000));
    // Failures are kept in the order given, and the first bad one ends the program with the
    // parser's reason.
    for (const QString& text : reader.Values("fail")) {
        QString error;
        const std::optional<TargetedFailure> failure = ParseTargetedFailure(text, error);
        if (!failure)
            FailOption(QStringLiteral("--fail %1").arg(error));
        options.failures.push_back(*failure);
    }
    // Only a given --capture changes captureNeverCompletes; otherwise it keeps its default.
    if (reader.IsSet("capture")) {
        const std::optional<bool> never = CaptureNeverCompletes(reader.Value("capture"));
        if (!never)
            FailOption(QStringLiteral("--capture wants never or complete: %1").arg(reader.Value("capture")));
        options.captureNeverCompletes = *never;
    }
    // Without --seed the seed comes from std::random_device; Integer's range covers every 32-bit
    // value.
    options.seed = reader.IsSet("seed") ? static_cast<uint32_t>(reader.Integer("seed", 0, UINT32_MAX))
                                        : std::random_device{}();
}

void ReadPlant(SimOptions& options, const OptionReader& reader)
{
    LoadSettings& load = options.plant.load;
    // The preset is applied first so that the options below change single fields of it; without
    // --load the fields keep their defaults.
    if (reader.IsSet("load")) {
        const std::optional<LoadSettings> preset = LoadPreset(reader.Value("load"));
        if (!preset)
            FailOption(
                QStringLiteral("--load wants one of %1: %2").arg(LoadPresetNames(), reader.Value("load")));
        load = *preset;
    }
    if (reader.IsSet("inertia-ratio"))
        load.inertiaRatio = reader.Real("inertia-ratio", 0, 100);
    if (reader.IsSet("resonance-hz")) {
        load.resonanceHz = reader.Real("resonance-hz", 0, 2000);
        // Real admits 0..2000, and this closes the gap between 0 and 20, which leaves 0 (a rigid
        // coupling) and 20..2000.
        if (load.resonanceHz > 0 && load.resonanceHz < 20)
            FailOption(QStringLiteral("--resonance-hz wants 0 or 20 to 2000"));
    }
    if (reader.IsSet("resonance-damping"))
        load.resonanceDamping = reader.Real("resonance-damping", 0.005, 1);
    if (reader.IsSet("friction"))
        load.friction = reader.Real("friction", 0, 20);
    const int64_t rate = reader.Integer("loop-rate", 2000, 20000);
    // The period must be a whole number of microseconds and of motor steps: 2500 Hz gives 400 us,
    // while 3000 Hz leaves 1000000 % 3000 = 1000 and is refused.
    if (1'000'000 % rate != 0 || (1'000'000 / rate) % MotorModel::kStepUs != 0)
        FailOption(QStringLiteral("--loop-rate wants 20000, 10000, 5000, 4000, 2500 or 2000"));
    // For the fallback of 10000 Hz the period is 100 us.
    options.plant.loopPeriodUs = int(1'000'000 / rate);
    options.plant.loopDelaySamples = int(reader.Integer("loop-delay", 1, 2));
}

} // namespace

std::optional<int64_t> ParseInteger(const QString& text, int64_t low, int64_t high)
{
    // Surrounding whitespace is trimmed before ParseWholeNumber judges the text and its range.
    return ParseWholeNumber(text.trimmed(), low, high);
}

// Works like OptionReader::Share but answers nothing instead of ending the program; NaN and values
// outside 0..1 give nothing.
std::optional<double> ParseShare(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !(value >= 0.0 && value <= 1.0))
        return std::nullopt;
    return value;
}

// Takes the exact words only: never gives true and complete gives false, while anything else,
// including another letter case, gives nothing.
std::optional<bool> CaptureNeverCompletes(const QString& text)
{
    if (text == u"never" || text == u"complete")
        return text == u"never";
    return std::nullopt;
}

SimOptions ParseOptions(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A simulated drive: answers Modbus RTU requests as a "
                                                    "drive of the chosen type on a pseudo-terminal."));
    const QCommandLineOption help = parser.addHelpOption();
    AddOptions(parser);
    if (!parser.parse(app.arguments()))
        FailOption(parser.errorText());
    // Help is tested only after parsing succeeds, so an unknown option is still reported next to
    // --help. It comes before any value is checked, so help shows whatever the other values are.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        std::printf("%s\n%s\n", qPrintable(parser.helpText()), kConsoleHelp);
        std::exit(0);
    }
    // Every argument must belong to an option, and the first stray one is named.
    if (!parser.positionalArguments().isEmpty())
        FailOption(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    const OptionReader reader(parser);
    SimOptions options;
    // The groups are read in this order, so when several values are bad the one reported is the
    // first met in ReadLine, then ReadDrive, ReadFaults and ReadPlant.
    ReadLine(options, reader);
    ReadDrive(options, reader);
    ReadFaults(options, reader);
    ReadPlant(options, reader);
    return options;
}
