// The text catalogue: every user-visible text by numeric id, in the language chosen at start.
//
// The program's start-up loads the catalogue once from the database it opened (Load): the language
// code comes from [Language] LangCode of EnvSetting.ini (default by the user's locale), and the texts
// of that language are read from LanguageTable. The language cannot change while the program runs.
// After loading it is only read, so lookups from any thread need no lock. An accessor called before
// the load answers from a catalogue without texts in the configured language, so that a window may
// paint its frame while the database is still being opened.
#pragma once

#include "TextFormat.h"
#include "TextIds.h"

#include <QHash>
#include <QString>
#include <cstdint>

class CADO;

class CLanguageManager
{
public:
    // Creates the one catalogue from the database under the catalogue lock, once: a later call returns
    // the catalogue already loaded. A failed load shows its message once the catalogue is published
    // and leaves it empty.
    static CLanguageManager& Load(CADO& database);
    // The loaded catalogue; before Load, one without texts in the configured language.
    static CLanguageManager& Instance();
    static bool IsLoaded();

    // Takes this language code instead of the settings file's, for a catalogue created from now on
    // (the command-line tool's --lang).
    static void ChooseLangCode(int32_t langCode);

    // For tests and benchmarks only: drops the catalogue and a chosen language code, so that the next
    // Load creates a new catalogue from the current settings and the database given. No other thread may
    // use the catalogue then.
    static void ResetForTesting();

    int32_t LangCode() const { return m_langCode; }
    QString LangName(bool shortForm) const;
    QString Text(uint32_t id) const { return m_texts.value(id); }

private:
    explicit CLanguageManager(int32_t langCode) : m_langCode(langCode) {}

    // Reads every row of LanguageTable into the map; a later row of the same id replaces an earlier
    // one. Returns the failure message to show, or an empty text when the table was read.
    QString LoadLanguageTable(CADO& database);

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
