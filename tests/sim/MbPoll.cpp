/*
 * Builds an mbpoll command line for station 1 at 38400 baud with no parity, holding registers,
 * 0-based addresses and a single poll, then runs it through the shell with stderr merged into
 * stdout. The "[address]: value" lines it prints are parsed into a map by address. MbPoll reads
 * when given no values and writes when given some. MbRead and MbWrite wrap it for tests, and when
 * a call fails they report the failure through gtest together with mbpoll's whole output.
 */
#include "MbPoll.h"

#include <QRegularExpression>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

// Single quotes make the shell pass each argument as one word, including ones with spaces.
QString Quoted(const QString& argument)
{
    return u'\'' + argument + u'\'';
}

} // namespace

MbPollResult MbPoll(const QString& port, int first, int count, const std::vector<uint16_t>& values,
                    const QStringList& extraOptions)
{
    QStringList arguments{QStringLiteral("mbpoll"), QStringLiteral("-m"), QStringLiteral("rtu"),
                          QStringLiteral("-a"),     QStringLiteral("1"),  QStringLiteral("-b"),
                          QStringLiteral("38400"),  QStringLiteral("-P"), QStringLiteral("none"),
                          QStringLiteral("-t"),     QStringLiteral("4"),  QStringLiteral("-0"),
                          QStringLiteral("-1"),     QStringLiteral("-r"), QString::number(first)};
    // Only a read needs -c: first 10 and count 3 ask for "-r 10 -c 3". With values, the count is
    // never passed and the number of values sets how many registers are written.
    if (values.empty())
        arguments << QStringLiteral("-c") << QString::number(count);
    // Extra options go before the port and write values after it, the order mbpoll's command line
    // expects.
    arguments << extraOptions << port;
    for (uint16_t value : values)
        arguments << QString::number(value);
    QStringList quoted;
    for (const QString& argument : arguments)
        quoted << Quoted(argument);

    MbPollResult result;
    // The redirect is appended unquoted so that the shell acts on it, and the output then holds
    // mbpoll's error messages as well.
    FILE* pipe = popen(qPrintable(quoted.join(u' ') + QStringLiteral(" 2>&1")), "r");
    if (!pipe) {
        result.output = QStringLiteral("mbpoll could not be started");
        return result;
    }
    QByteArray output;
    char buffer[4096];
    // Reads until end of file, so the whole output is in hand before pclose waits for the process.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, static_cast<qsizetype>(n));
    const int status = pclose(pipe);
    // pclose gives a wait status; a process ended by a signal gets -1, which Succeeded counts as a
    // failure.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = QString::fromLocal8Bit(output);
    static const QRegularExpression line(QStringLiteral("^\\[(\\d+)\\]:\\s+(\\d+)"),
                                         QRegularExpression::MultilineOption);
    // Values of 32768 and more carry their signed reading after them: "[44806]: 65535 (-1)".
    for (auto match = line.globalMatch(result.output); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        // Only the first number is taken, so "[44806]: 65535 (-1)" stores 65535. A repeated
        // address keeps its last value.
        result.registers[m.captured(1).toInt()] = static_cast<uint16_t>(m.captured(2).toUInt());
    }
    return result;
}

std::vector<uint16_t> MbRead(const QString& port, int first, int count)
{
    const MbPollResult result = MbPoll(port, first, count);
    EXPECT_TRUE(result.Succeeded()) << "reading " << count << " from " << first << ":\n"
                                    << result.output.toStdString();
    std::vector<uint16_t> values;
    for (int address = first; address < first + count; ++address) {
        const auto found = result.registers.find(address);
        EXPECT_NE(found, result.registers.end()) << "no value for " << address << ":\n"
                                                 << result.output.toStdString();
        // A missing address still adds 0xDEAD, so the vector always has count entries in address
        // order.
        values.push_back(found == result.registers.end() ? 0xDEAD : found->second);
    }
    return values;
}

void MbWrite(const QString& port, int first, const std::vector<uint16_t>& values)
{
    // The count of 1 is ignored here because values is non-empty.
    const MbPollResult result = MbPoll(port, first, 1, values);
    EXPECT_TRUE(result.Succeeded()) << "writing " << values.size() << " from " << first << ":\n"
                                    << result.output.toStdString();
}
