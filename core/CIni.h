// Reader of INI settings files such as Init/EnvSetting.ini. Build one on the stack, set the path,
// read what you need and drop it: every read opens the file anew, so an edit takes effect at the next
// read. Sections and keys match without regard to letter case; the first occurrence wins; blanks
// around a value and one pair of enclosing quotes are removed. A missing file, section or key gives
// the default.
#pragma once

#include <QString>

class CIni
{
public:
    // Stores the path; a null path empties it. The file is not checked here.
    void SetPath(const QString& path) { m_path = path; }
    const QString& Path() const { return m_path; }

    // The value, or the default when the key is absent. A null section or key gives the default
    // without reading the file.
    QString GetString(const QString& section, const QString& key,
                      const QString& defaultValue = QString()) const;

    // The first 64 characters of the value converted as an unsigned decimal number and taken as
    // signed 32-bit: "20" gives 20, "-1" gives -1, "abc" gives 0 (not the default). An empty or
    // missing value gives the default.
    int32_t GetInt(const QString& section, const QString& key, int32_t defaultValue) const;

    // "true" or "yes" in any case, or a non-zero number (first 64 characters), is true; a missing or
    // empty value, "no", "false", "on" or 0 is false.
    bool GetBool(const QString& section, const QString& key) const;

private:
    QString ReadLimitedValue(const QString& section, const QString& key) const;

    QString m_path;
};

// The default of [Language] LangCode: 4 (Chinese) when the user's locale is Chinese (zh*), else 9.
int32_t DefaultLangCode();
