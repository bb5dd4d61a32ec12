/*
 * Checks CIni, which reads values by section and key from an INI file, against a settings file
 * written into a temporary folder before each test. SetUp writes the text and points the reader at
 * it with SetPath. Each test then looks up keys with GetString, GetInt or GetBool and compares the
 * result with a given default. The cases cover case-insensitive names, trimming and quotes, a
 * repeated key, long values, and missing sections, keys, files and null arguments. DefaultLangCode
 * is checked apart, choosing 4 or 9 from the locale variables.
 */
#include "CIni.h"
#include "ScopedEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// 600 characters with a marker at the end, to show that a long value is read whole.
const QString kLongCaption = QString(600, u'x') + QStringLiteral("END");
// The value is judged on its first 64 characters: 63 zeros and a 7 as a number, 64 zeros as a flag.
const QString kLongNumber = QString(63, u'0') + QStringLiteral("7") + QString(36, u'9');
const QString kLongFlag = QString(64, u'0') + QString(36, u'1');

QString SettingsText()
{
    // The section is written as [display] while the cases ask for "Display" and "DISPLAY", so
    // section names must match in any case. [Flags] repeats the keys Empty and Number to show that
    // lookups stay within their own section.
    return QStringLiteral("; comment line\n"
                          "[display]\n"
                          "Caption=%1\n"
                          "  Spaced  =   value with  inner blanks   \n"
                          "Quoted=\"  Drova Ext  \"\n"
                          "SingleQuoted='x'\n"
                          "Twenty=20\n"
                          "Minus=-1\n"
                          "Letters=abc\n"
                          "Empty=\n"
                          "LongNumber=%2\n"
                          "LongFlag=%3\n"
                          "Twice=first\n"
                          "Twice=second\n"
                          "[Flags]\n"
                          "Upper=YES\n"
                          "Mixed=True\n"
                          "Seven=7\n"
                          "One=1\n"
                          "Zero=0\n"
                          "No=no\n"
                          "False=false\n"
                          "On=on\n"
                          "Empty=\n"
                          "Number=20\n")
        .arg(kLongCaption, kLongNumber, kLongFlag);
}

class CIniTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The QFile closes when SetUp returns, so the text is on disk before any test reads it.
        QFile file(m_dir.filePath(QStringLiteral("EnvSetting.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(SettingsText().toUtf8());
        m_ini.SetPath(file.fileName());
    }

    QTemporaryDir m_dir;
    CIni m_ini;
};

struct StringCase
{
    const char* section;
    const char* key;
    QString expected;
};

TEST_F(CIniTest, GetStringReadsValuesWhole)
{
    // Blanks around a key and its value are dropped but inner ones kept; quotes are removed but
    // the blanks inside them kept. Of a key given twice, the first wins. An empty value stays
    // empty instead of taking the default, and a key of another section is not found.
    const StringCase cases[] = {
        {"Display", "Caption", kLongCaption},
        {"DISPLAY", "caption", kLongCaption},
        {"Display", "Spaced", QStringLiteral("value with  inner blanks")},
        {"Display", "Quoted", QStringLiteral("  Drova Ext  ")},
        {"Display", "SingleQuoted", QStringLiteral("x")},
        {"Display", "Twice", QStringLiteral("first")},
        {"Display", "Empty", QString()},
        {"Display", "Absent", QStringLiteral("fallback")},
        {"Absent", "Caption", QStringLiteral("fallback")},
        {"Flags", "Caption", QStringLiteral("fallback")},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(m_ini.GetString(c.section, c.key, QStringLiteral("fallback")), c.expected);
    }
}

TEST_F(CIniTest, NullSectionOrKeyGivesTheDefaultWithoutReading)
{
    // A null section or key returns the default at once.
    EXPECT_EQ(m_ini.GetString(QString(), QStringLiteral("Caption"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(m_ini.GetString(QStringLiteral("Display"), QString(), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(m_ini.GetInt(QString(), QStringLiteral("Twenty"), 5), 5);
    EXPECT_FALSE(m_ini.GetBool(QStringLiteral("Flags"), QString()));
    // A null default reads as empty text.
    EXPECT_TRUE(m_ini.GetString(QStringLiteral("Display"), QStringLiteral("Absent")).isEmpty());
}

struct IntCase
{
    const char* key;
    int32_t expected;
};

TEST_F(CIniTest, GetIntConvertsTheFirst64CharactersAndKeepsTheDefaultOnlyForNothing)
{
    constexpr int32_t kDefault = 55;
    // An empty or absent value keeps the default, while the first 64 characters of LongNumber read
    // as 7.
    const IntCase cases[] = {
        {"Twenty", 20},      {"Minus", -1},
        {"Letters", 0}, // text that is no number gives 0, not the default
        {"Empty", kDefault}, {"Absent", kDefault},
        {"LongNumber", 7},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(m_ini.GetInt(QStringLiteral("Display"), c.key, kDefault), c.expected);
    }
}

struct BoolCase
{
    const char* section;
    const char* key;
    bool expected;
};

TEST_F(CIniTest, GetBoolAcceptsWordsAndNonZeroNumbers)
{
    // Yes and true in any case, and any nonzero number such as -1, read as true; "on", zero, the
    // 64 zeros of LongFlag, and empty or absent values read as false.
    const BoolCase cases[] = {
        {"Flags", "Upper", true},   {"Flags", "Mixed", true},       {"Flags", "Seven", true},
        {"Flags", "One", true},     {"Flags", "Zero", false},       {"Flags", "No", false},
        {"Flags", "False", false},  {"Flags", "On", false},         {"Flags", "Empty", false},
        {"Flags", "Absent", false}, {"Display", "LongFlag", false}, {"Display", "Minus", true},
    };
    for (const BoolCase& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(m_ini.GetBool(c.section, c.key), c.expected);
    }
}

TEST(CIniMissingFile, EveryReadGivesItsDefault)
{
    CIni ini;
    // A path that cannot exist, so every read falls back to its default.
    ini.SetPath(QStringLiteral("/nonexistent/Init/EnvSetting.ini"));
    EXPECT_EQ(ini.GetString(QStringLiteral("Display"), QStringLiteral("Caption"), QStringLiteral("DrovaExt")),
              QStringLiteral("DrovaExt"));
    EXPECT_EQ(ini.GetInt(QStringLiteral("Display"), QStringLiteral("ConnectPageShowLogoY"), 0), 0);
    EXPECT_EQ(ini.GetInt(QStringLiteral("Language"), QStringLiteral("LangCode"), 9), 9);
    EXPECT_FALSE(ini.GetBool(QStringLiteral("RunTest"), QStringLiteral("TorqueMode")));
}

struct LocaleCase
{
    std::optional<QByteArray> lcAll;
    std::optional<QByteArray> lcMessages;
    std::optional<QByteArray> lang;
    int32_t expected;
};

TEST(DefaultLangCode, FollowsTheUsersLocale)
{
    // LC_ALL wins over LC_MESSAGES, which wins over LANG, so "C" in LC_ALL gives 9 even though
    // LANG is Chinese. Any zh locale gives 4, and any other locale or none gives 9.
    const LocaleCase cases[] = {
        {std::nullopt, std::nullopt, "zh_CN.UTF-8", 4},
        {std::nullopt, std::nullopt, "zh_TW", 4},
        {std::nullopt, std::nullopt, "en_US.UTF-8", 9},
        {std::nullopt, std::nullopt, "de_DE.UTF-8", 9}, // neither Chinese nor English
        {std::nullopt, std::nullopt, std::nullopt, 9},
        {"zh_CN.UTF-8", std::nullopt, "en_US.UTF-8", 4}, // LC_ALL overrides LANG
        {"C", std::nullopt, "zh_CN.UTF-8", 9},
        {std::nullopt, "zh_CN.UTF-8", "en_US.UTF-8", 4},
        {"", std::nullopt, "zh_CN.UTF-8", 4}, // an empty variable counts as unset
    };
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.lang.value_or("(unset)").toStdString());
        // Each case sets all three variables, with nullopt for unset, so its result depends only
        // on its own values.
        ScopedEnvironment environment;
        environment.Set("LC_ALL", c.lcAll);
        environment.Set("LC_MESSAGES", c.lcMessages);
        environment.Set("LANG", c.lang);
        EXPECT_EQ(DefaultLangCode(), c.expected);
    }
}

} // namespace
