/*
 * Runs drovaext-cli from the test program's directory, through an optional wrapper and with extra
 * environment entries, and returns its exit code and both output streams decoded as UTF-8.
 */
#include "CliProcess.h"

#include "ExeDir.h"

#include <QProcess>
#include <gtest/gtest.h>

CliRun RunCli(const QStringList& arguments, const QStringList& wrapper, const QStringList& environment)
{
    const QString cli = GetExeDir() + QStringLiteral("/drovaext-cli");
    QProcess process;
    if (!environment.isEmpty())
        process.setEnvironment(QProcess::systemEnvironment() + environment);
    if (wrapper.isEmpty())
        process.start(cli, arguments);
    else
        process.start(wrapper.first(), wrapper.mid(1) + QStringList{cli} + arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << "drovaext-cli did not finish";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "drovaext-cli crashed";
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}
