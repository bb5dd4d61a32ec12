#include "Arguments.h"

#include "TextConvert.h"

#include <optional>

namespace {

struct Operand
{
    const char* name;
    long min;
    long max;
    std::optional<long> fallback; // set for an optional operand
};

struct Command
{
    const char* name;
    std::vector<Operand> operands;
    bool blockSpan; // operands are ADDR COUNT and must stay within the register space
};

const Operand Address{"ADDR", 0, 0xFFFF, std::nullopt};

const std::vector<Command>& Commands()
{
    static const std::vector<Command> commands = {
        {"identify", {}, false},
        {"read", {Address, {"COUNT", 1, 0xFFFF, 1}}, true},
        {"write", {Address, {"VALUE", -0x8000, 0xFFFF, std::nullopt}}, false},
        {"frame", {Address, {"COUNT", 1, 0xFFFF, std::nullopt}}, true},
        {"bench", {{"N", 1, 1000000, 1000}}, false},
    };
    return commands;
}

const Command* FindCommand(const QString& name)
{
    for (const Command& command : Commands())
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

bool IsDecimalText(QStringView text)
{
    if (text.startsWith(u'-'))
        text = text.mid(1);
    if (text.isEmpty() || text.size() > 10)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString CheckedNumber(const QString& what, const QString& text, long min, long max, long& value)
{
    const std::optional<int64_t> parsed = ParseWholeNumber(text, min, max);
    if (!parsed)
        return QStringLiteral("%1 \"%2\" must be a number from %3 to %4 (decimal, or hexadecimal after 0x)")
            .arg(what, text)
            .arg(min)
            .arg(max);
    value = long(*parsed);
    return {};
}

QString CheckOperands(const Command& command, const QStringList& texts, std::vector<long>& operands)
{
    if (texts.size() > qsizetype(command.operands.size()))
        return QStringLiteral("too many operands for %1").arg(QLatin1String(command.name));
    for (size_t i = 0; i < command.operands.size(); ++i) {
        const Operand& operand = command.operands[i];
        long value = 0;
        if (qsizetype(i) >= texts.size()) {
            if (!operand.fallback)
                return QStringLiteral("%1 needs %2")
                    .arg(QLatin1String(command.name), QLatin1String(operand.name));
            value = *operand.fallback;
        } else {
            const QString error = CheckedNumber(QLatin1String(operand.name), texts[qsizetype(i)], operand.min,
                                                operand.max, value);
            if (!error.isEmpty())
                return error;
        }
        operands.push_back(value);
    }
    if (command.blockSpan && operands[0] + operands[1] > 0x10000)
        return QStringLiteral("%1 registers from %2 run past register 65535")
            .arg(operands[1])
            .arg(operands[0]);
    return {};
}

// Applies one option; `value` is its argument. Returns an error text, empty when the option is good.
QString ApplyOption(const QString& name, const QString& value, CliArguments& arguments)
{
    long number = 0;
    if (name == QLatin1String("--port")) {
        arguments.port = value;
        return value.isEmpty() ? QStringLiteral("--port needs a device path") : QString();
    }
    if (name == QLatin1String("--baud")) {
        arguments.baud = value;
        return {};
    }
    if (name == QLatin1String("--station")) {
        const QString error = CheckedNumber(name, value, 1, 247, number);
        arguments.station = int(number);
        return error;
    }
    if (name == QLatin1String("--timeout")) {
        const QString error = CheckedNumber(name, value, 1, 0xFFFF, number);
        arguments.timeoutMs = int(number);
        return error;
    }
    return QStringLiteral("unknown option %1").arg(name);
}

bool IsOptionName(const QString& text)
{
    return text.startsWith(QLatin1String("--")) && text.size() > 2;
}

} // namespace

ParsedArguments ParseArguments(const QStringList& arguments)
{
    ParsedArguments parsed;
    CliArguments& result = parsed.arguments;
    QStringList words;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (optionsEnded || !argument.startsWith(u'-') || IsDecimalText(argument)) {
            words.append(argument);
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            result.help = true;
        } else if (!IsOptionName(argument)) {
            parsed.error = QStringLiteral("unknown option %1").arg(argument);
        } else {
            QString name = argument;
            QString value;
            const qsizetype equals = argument.indexOf(u'=');
            if (equals > 0) {
                name = argument.left(equals);
                value = argument.mid(equals + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                parsed.error = QStringLiteral("%1 needs a value").arg(argument);
                break;
            }
            parsed.error = ApplyOption(name, value, result);
        }
        if (!parsed.error.isEmpty())
            break;
    }
    if (result.help) {
        parsed.error.clear();
        return parsed;
    }
    if (!parsed.error.isEmpty())
        return parsed;
    if (words.isEmpty()) {
        parsed.error = QStringLiteral("no command given; see --help");
        return parsed;
    }
    result.command = words.takeFirst();
    const Command* command = FindCommand(result.command);
    if (!command) {
        parsed.error = QStringLiteral("unknown command \"%1\"; see --help").arg(result.command);
        return parsed;
    }
    parsed.error = CheckOperands(*command, words, result.operands);
    if (parsed.error.isEmpty() && result.port.isEmpty())
        parsed.error = QStringLiteral("no port given; use --port PATH");
    return parsed;
}

QString HelpText()
{
    return QStringLiteral(
        "Usage: drovaext-cli --port PATH [options] COMMAND [OPERANDS]\n"
        "\n"
        "Talks to one drive over a serial port (Modbus RTU, 8 data bits, no parity, 1 stop bit).\n"
        "\n"
        "Commands:\n"
        "  identify             drive code, drive type (from DATA.db), protocol version as stored,\n"
        "                       feature bits and firmware version\n"
        "  read ADDR [COUNT]    COUNT registers from ADDR (default 1), one line each:\n"
        "                       ADDR: VALUE (0xHEX), VALUE as a signed 16-bit number\n"
        "  write ADDR VALUE     writes one register; VALUE from -32768 to 65535\n"
        "  frame ADDR COUNT     block read; prints the reply frame in hexadecimal: station, 03,\n"
        "                       byte count, data high byte first, CRC low byte first\n"
        "  bench [N]            N single reads of register 253 (default 1000); time per exchange\n"
        "\n"
        "Options:\n"
        "  --port PATH          serial device, such as /dev/ttyUSB0 or a simulated drive's link\n"
        "  --baud RATE          baud rate (default 38400)\n"
        "  --station N          station number of the drive, 1 to 247 (default 1)\n"
        "  --timeout MS         reply timeout in milliseconds, 1 to 65535 (default 500)\n"
        "  -h, --help           this text\n"
        "\n"
        "Numbers are decimal, or hexadecimal after 0x (0xFD).\n"
        "\n"
        "Exit status:\n"
        "  0  success\n"
        "  2  bad arguments (unknown command or option, a number out of range, no --port, bad baud)\n"
        "  3  the port is missing, is no serial device or may not be opened\n"
        "  4  no reply or a bad reply from the drive, a refused request, or no drive of a known kind\n"
        "  5  DATA.db cannot be read\n"
        "Every failure prints one line on standard error.\n");
}
