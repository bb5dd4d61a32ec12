// The text catalogue: every user-visible text by numeric id, in the language chosen at start.
//
// The catalogue is created on the first call of any accessor: the language code comes from
// [Language] LangCode of EnvSetting.ini (default by the user's locale), and the texts of that
// language are read from LanguageTable through g_Ado. It is loaded once; the language cannot change
// while the program runs. After creation it is only read, so lookups from any thread need no lock.
#pragma once

#include "TextFormat.h"
#include "TextIds.h"

#include <QHash>
#include <QString>
#include <cstdint>

class CLanguageManager
{
public:
    // The one instance, created and loaded on first use under the catalogue lock. A failed load
    // shows its message once the instance is published and leaves the catalogue empty.
    static CLanguageManager& Instance();

    // Takes this language code instead of the settings file's, for a catalogue created from now on
    // (the command-line tool's --lang).
    static void ChooseLangCode(int32_t langCode);

    // For tests and benchmarks only: drops the instance and a chosen language code, so that the next
    // accessor creates a new catalogue from the current settings and database. No other thread may use the
    // catalogue then.
    static void ResetForTesting();

    int32_t LangCode() const { return m_langCode; }
    QString LangName(bool shortForm) const;
    QString Text(uint32_t id) const { return m_texts.value(id); }

private:
    CLanguageManager() = default;

    // Reads every row of LanguageTable into the map; a later row of the same id replaces an earlier
    // one. Returns the failure message to show, or an empty text when the table was read.
    QString LoadLanguageTable();

    int32_t m_langCode = 4;
    QHash<uint32_t, QString> m_texts;
};

QString GetLangText(uint32_t id); // empty when the id is missing
QString GetLangText(TextId id);
int32_t GetLangCode();               // 4 Chinese, anything else English
uint16_t GetLangId();                // 0x0800 | code for Chinese (0x0804), 0x0400 | code otherwise
QString GetLangName(bool shortForm); // "CHINESE"/"ENGLISH" or "CN"/"EN"
QString GetTableSuffix();            // "" for Chinese, "_EN" otherwise

// A catalogue text with printf directives (%s, %d) filled in, checked against the arguments
// (FormatChecked): a text of the database is never used as an unchecked format.
QString FormatLangText(TextId format, std::initializer_list<FormatArg> arguments);
template <typename... Arguments> QString FormatLangText(TextId format, const Arguments&... arguments)
{
    return FormatLangText(format, {FormatArg(arguments)...});
}
