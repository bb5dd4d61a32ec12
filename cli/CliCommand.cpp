/*
 * Holds the tool's shared output helpers and the operand checker that every command's prepare
 * function uses. Output lines go to standard output, and failures go to standard error behind the
 * tool's name. Operands keeps only the first problem in m_error, and each check does nothing once
 * one is stored.
 */
#include "CliCommand.h"

#include "TextConvert.h"

#include <cstdio>

void CliRun::Print(const QString& line)
{
    // fputs adds no line end, so the newline is written separately.
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

int CliRun::Fail(ExitCode code, const QString& text)
{
    std::fprintf(stderr, "drovaext-cli: %s\n", text.toUtf8().constData());
    return code;
}

MessageAnswer PrintMessage(const Message& message)
{
    // Every message is printed as a failure line, whatever its icon, and is answered Ok; Fail's
    // exit code is dropped.
    CliRun::Fail(ExitLinkFailure, message.text);
    return MessageAnswer::Ok;
}

QString HexDigits(uint32_t value, int digits)
{
    // Example: HexDigits(0xAB, 4) pads to "00ab" and upper-cases it to "00AB".
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

bool Operands::Missing(int index, const char* name, bool hasFallback)
{
    // Reports absence only while no error is stored. Example: index 1 with one text and a fallback
    // returns true and stores no error.
    if (!m_error.isEmpty() || index < m_texts.size())
        return false;
    if (!hasFallback)
        m_error = QStringLiteral("%1 needs %2").arg(m_command, QLatin1String(name));
    return true;
}

int64_t Operands::Number(int index, const char* name, int64_t low, int64_t high,
                         std::optional<int64_t> fallback)
{
    // After any stored error, the text is not parsed; the fallback, or else low, comes back.
    if (Missing(index, name, fallback.has_value()) || !m_error.isEmpty())
        return fallback.value_or(low);
    const QString& text = m_texts[index];
    const std::optional<int64_t> value = ParseWholeNumber(text, low, high);
    if (!value) {
        m_error =
            QStringLiteral("%1 \"%2\" must be a number from %3 to %4 (decimal, or hexadecimal after 0x)")
                .arg(QLatin1String(name), text)
                .arg(low)
                .arg(high);
        // A bad text yields low, with its message kept as the error.
        return low;
    }
    return *value;
}

QString Operands::Text(int index, const char* name, std::optional<QString> fallback)
{
    if (Missing(index, name, fallback.has_value()) || !m_error.isEmpty())
        return fallback.value_or(QString());
    return m_texts[index];
}

void Operands::AtMost(int count)
{
    // count is how many operands are allowed, so AtMost(0) refuses any operand.
    if (m_error.isEmpty() && m_texts.size() > count)
        m_error = QStringLiteral("too many operands for %1").arg(m_command);
}

void Operands::Refuse(const QString& problem)
{
    if (m_error.isEmpty())
        m_error = problem;
}
