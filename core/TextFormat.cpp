#include "TextFormat.h"

#include <optional>

namespace {

// The directive kinds of a format in order ('s' or 'd'), or nothing when it holds a directive other
// than %s, %d and %%, or ends in a lone "%".
std::optional<QString> DirectiveKinds(const QString& format)
{
    QString kinds;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != u'%')
            continue;
        if (i + 1 >= format.size())
            return std::nullopt;
        const QChar directive = format[++i];
        if (directive == u's' || directive == u'd')
            kinds.append(directive);
        else if (directive != u'%')
            return std::nullopt;
    }
    return kinds;
}

QString ArgumentKinds(std::initializer_list<FormatArg> arguments)
{
    QString kinds;
    for (const FormatArg& argument : arguments)
        kinds.append(argument.IsNumber() ? u'd' : u's');
    return kinds;
}

// The format as it stands with the arguments in brackets after it.
QString Unformatted(const QString& format, std::initializer_list<FormatArg> arguments)
{
    if (arguments.size() == 0)
        return format;
    QStringList texts;
    for (const FormatArg& argument : arguments)
        texts << argument.Text();
    return format + QStringLiteral(" (") + texts.join(QStringLiteral(", ")) + u')';
}

} // namespace

bool FormatMatches(const QString& format, const QString& kinds)
{
    const std::optional<QString> directives = DirectiveKinds(format);
    return directives && *directives == kinds;
}

QString FormatChecked(const QString& format, std::initializer_list<FormatArg> arguments)
{
    if (!FormatMatches(format, ArgumentKinds(arguments)))
        return Unformatted(format, arguments);
    QString result;
    result.reserve(format.size());
    const FormatArg* next = arguments.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            result.append(format[i]);
            continue;
        }
        const QChar directive = format[++i];
        result.append(directive == u'%' ? QStringLiteral("%") : (next++)->Text());
    }
    return result;
}
