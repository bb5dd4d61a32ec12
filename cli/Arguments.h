// The command line of drovaext-cli: options, commands and their numeric operands, checked before
// the port is touched.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// Exit codes, distinct per kind of failure so that scripts can react.
enum ExitCode
{
    ExitSuccess = 0,
    ExitBadArguments = 2,    // unknown command or option, a number out of range, no --port
    ExitPortUnavailable = 3, // the port is missing, no serial device, or not permitted
    ExitLinkFailure = 4,     // no reply, a bad reply, a refused request, an unknown drive
    ExitDatabaseFailure = 5, // DATA.db cannot be read
};

struct CliArguments
{
    bool help = false;
    QString command;            // identify, read, write, frame or bench
    std::vector<long> operands; // the command's numbers, range-checked, defaults filled in
    QString port;
    QString baud = QStringLiteral("38400");
    int station = 1;
    int timeoutMs = 500;
};

struct ParsedArguments
{
    CliArguments arguments;
    QString error; // empty when the command line is usable
};

// Parses the arguments after the program name. Options may stand anywhere; "--" ends them, though a
// negative number such as -5 is taken as an operand anyway.
ParsedArguments ParseArguments(const QStringList& arguments);

QString HelpText();
