// drovaext-cli run as a child process by the tests, beside the test program.
#pragma once

#include <QString>
#include <QStringList>

struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool, through `wrapper` (a program and its arguments) when given, with `environment` added.
CliRun RunCli(const QStringList& arguments, const QStringList& wrapper = {},
              const QStringList& environment = {});
