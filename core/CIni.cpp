/*
 * Reads single values from an INI file, scanning it line by line on every call. FindValue does the
 * scan; GetString supplies the default, and GetInt and GetBool cut the value to 64 characters
 * before converting it. DefaultLangCode picks the language from the locale environment variables.
 */
#include "CIni.h"

#include "Settings.h"

#include "TextConvert.h"

#include <QFile>
#include <QTextStream>

#include <cstdlib>
#include <optional>

namespace {

constexpr qsizetype kNumericValueChars = 64;

QString StripEnclosingQuotes(QString value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        // Quotes are removed only when both ends carry the same kind: "abc" in double quotes gives
        // abc, while a lone quote or mixed quotes stay as they are.
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

std::optional<QString> FindValue(const QString& path, const QString& section, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream in(&file);
    bool inSection = false;
    QString line;
    while (in.readLineInto(&line)) {
        const QString trimmed = line.trimmed();
        // Only whole-line ; comments are skipped; text after a value stays part of it.
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            // A header without ] takes the rest of the line, so "[Lang" names the section "Lang".
            const QString name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
            // Each header resets the match, so a key is found only between its section's header
            // and the next one.
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals < 0)
            continue;
        // The value starts after the first =, so "a=b=c" gives key a the value "b=c".
        if (trimmed.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return StripEnclosingQuotes(trimmed.mid(equals + 1).trimmed());
    }
    return std::nullopt;
}

} // namespace

QString CIni::GetString(const QString& section, const QString& key, const QString& defaultValue) const
{
    // A null default becomes an empty, non-null string, so callers never get a null QString back.
    const QString fallback = defaultValue.isNull() ? QStringLiteral("") : defaultValue;
    if (section.isNull() || key.isNull())
        return fallback;
    return FindValue(m_path, section, key).value_or(fallback);
}

QString CIni::ReadLimitedValue(const QString& section, const QString& key) const
{
    return GetString(section, key, QStringLiteral("")).left(kNumericValueChars);
}

int32_t CIni::GetInt(const QString& section, const QString& key, int32_t defaultValue) const
{
    const QString value = ReadLimitedValue(section, key);
    if (value.isEmpty())
        return defaultValue;
    return int32_t(TextToUInt(value));
}

bool CIni::GetBool(const QString& section, const QString& key) const
{
    const QString value = ReadLimitedValue(section, key);
    if (value.isEmpty())
        return false;
    if (value.compare(u"true", Qt::CaseInsensitive) == 0 || value.compare(u"yes", Qt::CaseInsensitive) == 0)
        return true;
    // Numbers are tried only after the words, so "2" is true and "no" or "0" is false.
    return TextToInt(value) != 0;
}

int32_t DefaultLangCode()
{
    // The first variable that is set and non-empty decides alone: LC_MESSAGES=en_US with
    // LANG=zh_CN gives English.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return QLatin1String(value).startsWith(QLatin1String("zh")) ? ChineseLangCode : EnglishLangCode;
    }
    return EnglishLangCode;
}
