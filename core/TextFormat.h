// Filling printf-style texts from the catalogue with arguments, checked. A catalogue text is data that
// anyone editing the database can change, so it is never handed to a printf-family function: its
// directives are matched against the arguments given, one by one, and only %s (a text), %d (a whole
// number) and %% are understood.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

// One argument of a format: a text or a whole number.
class FormatArg
{
public:
    FormatArg(const QString& text) : m_text(text), m_isNumber(false) {}
    FormatArg(const char* text) : m_text(QString::fromUtf8(text)), m_isNumber(false) {}
    template <typename Integer, typename = std::enable_if_t<std::is_integral_v<Integer>>>
    FormatArg(Integer number) : m_text(QString::number(static_cast<int64_t>(number))), m_isNumber(true)
    {}

    const QString& Text() const { return m_text; }
    bool IsNumber() const { return m_isNumber; }

private:
    QString m_text;
    bool m_isNumber;
};

// The format with each %s replaced by the next text argument and each %d by the next number argument;
// %% gives "%". When the directives do not match the arguments (another count, a number where a text
// is due or the reverse, any other directive), nothing is substituted: the result is the format as it
// stands followed by the arguments in brackets, so the message still says everything and nothing is
// misread.
QString FormatChecked(const QString& format, std::initializer_list<FormatArg> arguments);

// True when the format's directives match the kinds of the arguments, in order ('s' text, 'd' number).
bool FormatMatches(const QString& format, const QString& kinds);
