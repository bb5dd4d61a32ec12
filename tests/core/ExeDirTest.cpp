/*
 * Checks how the program locates itself. GetExeDir must equal the canonical directory of the test
 * binary. ExeDirOf must cut a program path before its last slash. EnvSettingPath must honour the
 * DROVAEXT_ENV_SETTING variable when it is set, and otherwise point to Init/EnvSetting.ini below
 * the program directory.
 */
#include "ExeDir.h"
#include "ScopedEnvironment.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(ExeDir, IsTheDirectoryOfTheRunningProgram)
{
    // canonicalFilePath resolves symbolic links and relative parts and gives an empty string for a
    // path that does not exist, so the assertion below stops the test from comparing two empty
    // strings when the build directory macro is wrong.
    const QString expected = QFileInfo(QStringLiteral(DROVAEXT_TEST_BIN_DIR)).canonicalFilePath();
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(GetExeDir(), expected);
}

struct ProgramPathCase
{
    const char* programPath;
    const char* expected;
};

TEST(ExeDir, CutsBeforeTheLastSlash)
{
    const ProgramPathCase cases[] = {
        {"/usr/lib/drovaext/drovaext", "/usr/lib/drovaext"},
        {"/drovaext", ""}, // the program in the root: derived paths start with "/"
        {"drovaext", ""},  // no slash at all
        {"", ""},
        {"/opt/drova ext/bin/drovaext", "/opt/drova ext/bin"},
    };
    for (const ProgramPathCase& c : cases) {
        // All rows run inside one test, so the trace tags any failure with the input path that
        // caused it.
        SCOPED_TRACE(c.programPath);
        EXPECT_EQ(ExeDirOf(QString::fromUtf8(c.programPath)), QString::fromUtf8(c.expected));
    }
}

TEST(EnvSettingPath, IsBelowTheProgramUnlessOverridden)
{
    ScopedEnvironment environment;
    // Unsetting first makes the default branch deterministic even when the shell running the tests
    // exports the variable; the destructor of environment restores whatever was there.
    environment.Set("DROVAEXT_ENV_SETTING", std::nullopt);
    EXPECT_EQ(EnvSettingPath(), GetExeDir() + QStringLiteral("/Init/EnvSetting.ini"));
    // An override is returned exactly as given, not resolved against the program directory.
    environment.Set("DROVAEXT_ENV_SETTING", "/tmp/other/EnvSetting.ini");
    EXPECT_EQ(EnvSettingPath(), QStringLiteral("/tmp/other/EnvSetting.ini"));
}

} // namespace
