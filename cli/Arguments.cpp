/*
 * Turns the process arguments into a ParsedArguments. ReadOptions walks them once: it sets
 * switches, applies the tool's own options to CliOptions, stores options that a registered command
 * declares, and collects everything else as words. ParseArguments then finds the command by its
 * leading words, checks each stored command option against that command, and passes the remaining
 * words to the command's prepare function through Operands, whose error becomes the parse error.
 * HelpText and CommandListText render the same registry that parsing searches.
 */
#include "Arguments.h"

#include "CVXCOM.h"
#include "TextConvert.h"
#include "TraceFile.h"

#include <algorithm>

namespace {

// A lone "-" fails the size check, while "-5" parses in the range up to 0, so it becomes an
// operand rather than an unknown option.
bool IsNegativeNumber(QStringView text)
{
    return text.size() > 1 && text[0] == u'-' && ParseWholeNumber(text, INT64_MIN, 0).has_value();
}

// On success the parsed value goes into the referenced field and the result is empty; on failure
// the field is untouched and the message names the range, so --station 300 gives "must be a number
// from 1 to 247".
QString CheckedOption(const QString& name, const QString& text, int64_t low, int64_t high, int& value)
{
    const std::optional<int64_t> parsed = ParseWholeNumber(text, low, high);
    if (!parsed)
        return QStringLiteral("%1 \"%2\" must be a number from %3 to %4").arg(name, text).arg(low).arg(high);
    value = int(*parsed);
    return {};
}

// Applies one option; `value` is its argument. Returns an error text, empty when the option is good.
QString ApplyOption(const QString& name, const QString& value, CliOptions& options)
{
    if (name == u"--port") {
        options.port = value;
        return value.isEmpty() ? QStringLiteral("--port needs a device path") : QString();
    }
    if (name == u"--baud") {
        options.baud = value;
        // The text must parse as a whole number from 1 to INT32_MAX before toInt is called, so
        // that call cannot overflow; only then is the rate checked against the supported list, and
        // a refused text still stays in options.baud.
        if (!ParseWholeNumber(value, 1, INT32_MAX) || !IsSupportedBaudRate(value.toInt()))
            return QStringLiteral("--baud \"%1\" is not a supported baud rate (%2)")
                .arg(value, QString::fromStdString(SupportedBaudRatesText()));
        return {};
    }
    if (name == u"--station")
        return CheckedOption(name, value, 1, 247, options.station); // 0 is broadcast: never sent
    if (name == u"--timeout")
        return CheckedOption(name, value, 1, 0xFFFF, options.timeoutMs);
    if (name == u"--trace") {
        options.tracePath = value;
        if (!TraceFormatOf(value))
            return QStringLiteral("--trace \"%1\" must end in %2").arg(value, TraceExtensionsText());
        return {};
    }
    if (name == u"--lang") {
        // Only the exact texts 4 and 9 are accepted, and a refused value leaves langCode as it
        // was.
        if (value != u"4" && value != u"9")
            return QStringLiteral("--lang \"%1\" must be 4 (Chinese) or 9 (English)").arg(value);
        options.langCode = value.toInt();
        return {};
    }
    return QStringLiteral("unknown option %1").arg(name);
}

// The registered command whose words stand first in `words`, the longest match winning.
const CliCommand* FindCommand(const QStringList& words)
{
    const CliCommand* found = nullptr;
    for (const CliCommand& command : AllCommands()) {
        // Skips any command longer than the words and any not longer than the best so far, so the
        // longest prefix wins whatever the registry order, and among equal lengths the first
        // registered stays. For "alarms clear history", alarms matches first and alarms clear then
        // replaces it.
        if (command.words.size() > words.size() || (found && command.words.size() <= found->words.size()))
            continue;
        if (std::equal(command.words.begin(), command.words.end(), words.begin()))
            found = &command;
    }
    return found;
}

// Sets the switch the argument names; false when it names none.
bool ApplyFlag(const QString& argument, ParsedArguments& parsed)
{
    if (argument == u"--help" || argument == u"-h")
        parsed.help = true;
    else if (argument == u"--version")
        parsed.version = true;
    else if (argument == u"--stats")
        parsed.options.stats = true;
    else if (argument == u"--list-commands")
        parsed.listCommands = true;
    else if (argument == u"--list-ports")
        parsed.listPorts = true;
    else
        return false;
    return true;
}

// An option that some command declares: which command may take it is checked once the command is known.
const CommandOption* FindCommandOption(const QString& name)
{
    // Searches the options of every command, not only the one that will be found, and returns the
    // first declaration of the name.
    for (const CliCommand& command : AllCommands()) {
        for (const CommandOption& option : command.options) {
            if (option.name == name)
                return &option;
        }
    }
    return nullptr;
}

// Takes a command's option, with its value after "=" or as the next argument when it takes one.
void ReadCommandOption(const CommandOption& option, const QStringList& arguments, qsizetype& i,
                       ParsedArguments& parsed)
{
    const QString& argument = arguments[i];
    const qsizetype equals = argument.indexOf(u'=');
    // A flag is still recorded with an empty value when "=value" was given; the error set here
    // stops the walk.
    if (!option.takesValue) {
        if (equals > 0)
            parsed.error = QStringLiteral("%1 takes no value").arg(option.name);
        parsed.commandOptions.insert(option.name, QString());
    } else if (equals > 0) {
        parsed.commandOptions.insert(option.name, argument.mid(equals + 1));
    } else if (i + 1 < arguments.size()) {
        // Takes the next argument as the value and advances the caller's index, so that argument
        // is not read again as a word.
        parsed.commandOptions.insert(option.name, arguments[++i]);
    } else {
        parsed.error = QStringLiteral("%1 needs a value").arg(option.name);
    }
}

bool IsToolOption(QStringView name)
{
    return name == u"--port" || name == u"--baud" || name == u"--station" || name == u"--timeout" ||
           name == u"--lang" || name == u"--trace";
}

// Splits the arguments into options (applied) and words (returned).
QStringList ReadOptions(const QStringList& arguments, ParsedArguments& parsed)
{
    QStringList words;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size() && parsed.error.isEmpty(); ++i) {
        const QString& argument = arguments[i];
        // After "--" every argument is a word, dashed or not; the walk itself stops at the first
        // error, so only one failure is reported.
        if (optionsEnded || !argument.startsWith(u'-') || IsNegativeNumber(argument)) {
            words.append(argument);
        } else if (argument == u"--") {
            optionsEnded = true;
        } else if (ApplyFlag(argument, parsed)) {
            continue; // a switch, now set
        } else if (const CommandOption* option = FindCommandOption(argument.section(u'=', 0, 0))) {
            ReadCommandOption(*option, arguments, i, parsed);
        } else if (!argument.startsWith(QLatin1String("--")) || argument.size() == 2) {
            parsed.error = QStringLiteral("unknown option %1").arg(argument);
        } else if (!words.isEmpty() && !IsToolOption(argument.section(u'=', 0, 0))) {
            words.append(argument); // an option of the command, among its operands
        } else {
            QString name = argument;
            QString value;
            if (const qsizetype equals = argument.indexOf(u'='); equals > 0) {
                name = argument.left(equals);
                value = argument.mid(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // Without '=', the following argument is taken as the value even when it starts
                // with a dash, so "--port --baud" makes "--baud" the port path.
                value = arguments[++i];
            } else {
                parsed.error = QStringLiteral("%1 needs a value").arg(argument);
                break;
            }
            parsed.error = ApplyOption(name, value, parsed.options);
        }
    }
    return words;
}

} // namespace

ParsedArguments ParseArguments(const QStringList& arguments)
{
    ParsedArguments parsed;
    QStringList words = ReadOptions(arguments, parsed);
    // A switch counts only if the walk reached it before stopping; the error it stopped on is then
    // dropped.
    if (parsed.help || parsed.version || parsed.listCommands || parsed.listPorts) {
        parsed.error.clear();
        return parsed;
    }
    if (!parsed.error.isEmpty())
        return parsed;
    if (words.isEmpty()) {
        parsed.error = QStringLiteral("no command given; see --help");
        return parsed;
    }
    parsed.command = FindCommand(words);
    if (!parsed.command) {
        parsed.error = QStringLiteral("unknown command \"%1\"; see --help").arg(words.join(u' '));
        return parsed;
    }
    const QString name = parsed.command->words.join(u' ');
    // Options were gathered before the command was known, so each is checked here against the
    // found command's declarations, and the first one it does not declare is reported.
    for (const QString& given : parsed.commandOptions.keys()) {
        if (std::ranges::none_of(parsed.command->options,
                                 [&](const CommandOption& option) { return option.name == given; })) {
            parsed.error = QStringLiteral("%1 is no option of %2").arg(given, name);
            return parsed;
        }
    }
    // The operands are the words after the command's own words: for "alarms clear history",
    // Operands gets [history].
    Operands operands(name, words.mid(parsed.command->words.size()), parsed.commandOptions);
    // prepare runs now, before any port is opened, so operand errors appear at parse time; its
    // action is kept even when an error is recorded.
    parsed.action = parsed.command->prepare(operands);
    parsed.error = operands.Error();
    const bool needsPort =
        parsed.command->needs == CommandNeeds::Link || parsed.command->needs == CommandNeeds::Drive;
    // The missing-port error is raised only when nothing else failed, and only for commands that
    // need the link or a drive.
    if (parsed.error.isEmpty() && needsPort && parsed.options.port.isEmpty())
        parsed.error = QStringLiteral("no port given; use --port PATH");
    return parsed;
}

QString HelpText()
{
    QString text = QStringLiteral(
        "Usage: drovaext-cli --port PATH [options] COMMAND [SUBCOMMAND] [OPERANDS]\n"
        "\n"
        "Talks to one drive over a serial port (Modbus RTU, 8 data bits, no parity, 1 stop bit).\n"
        "\n"
        "Commands:\n");
    for (const CliCommand& command : AllCommands()) {
        const QString head =
            command.words.join(u' ') + (command.synopsis.isEmpty() ? QString() : u' ' + command.synopsis);
        // split always yields at least one element, so lines[0] exists even for an empty
        // description.
        const QStringList lines = command.description.split(u'\n');
        qsizetype next = 0;
        // A head too long for its column stands on a line of its own.
        if (head.size() < 26)
            text += QStringLiteral("  %1%2\n").arg(head.leftJustified(26), lines[next++]);
        else
            text += QStringLiteral("  %1\n").arg(head);
        // Further description lines are indented by 26 spaces to sit under the first. "alarms
        // clear current|history" has 28 characters, so it stands alone and all of its description
        // lines go below it.
        for (; next < lines.size(); ++next)
            text += QStringLiteral("  %1%2\n").arg(QString(26, u' '), lines[next]);
    }
    text +=
        QStringLiteral(
            "\n"
            "Options:\n"
            "  --port PATH               serial device, such as /dev/ttyUSB0 or a simulated drive's link\n"
            "  --baud RATE               baud rate, one of %1 (default 38400)\n"
            "  --station N               station number of the drive, 1 to 247 (default 1); station 0,\n"
            "                            the broadcast address, is never used\n"
            "  --timeout MS              reply timeout in milliseconds, 1 to 65535 (default 500)\n"
            "  --lang 4|9                language of names and texts: 4 Chinese, 9 English (default: the\n"
            "                            language of Init/EnvSetting.ini, as the application reads it)\n"
            "  --stats                   at the end, the link's statistics as one line on standard error\n"
            "  --trace FILE              at the end, every frame of the link saved to FILE: .pcapng for\n"
            "                            Wireshark, .txt or .log as text, .csv as a table\n"
            "  --list-ports              the serial ports present now, as the application lists them\n"
            "  --list-commands           the commands' words, one command a line (for shell completion)\n"
            "  --version                 the tool's version\n"
            "  -h, --help                this text\n"
            "\n"
            "Numbers are decimal, or hexadecimal after 0x (0xFD).\n"
            "\n"
            "Exit status:\n"
            "  0  success\n"
            "  1  params diff found differences\n"
            "  2  bad arguments (unknown command or option, a number out of range, no --port, bad baud),\n"
            "     or a parameter file that cannot be read or written, or is of another drive\n"
            "  3  the port is missing, is no serial device, is busy or may not be opened; doctor found a\n"
            "     cause\n"
            "  4  no reply or a bad reply from the drive, a refused request, no drive of a known kind, or\n"
            "     a failed item of a command that works on many (the failures are named)\n"
            "  5  DATA.db cannot be read\n"
            "  74 the --trace file cannot be written\n"
            "Every failure prints one line on standard error.\n")
            .arg(QString::fromStdString(SupportedBaudRatesText()));
    return text;
}

QString CommandListText()
{
    QString text;
    for (const CliCommand& command : AllCommands())
        text += command.words.join(u' ') + u'\n';
    return text;
}
