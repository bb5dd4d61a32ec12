// The command line of drovaext-cli: [options] COMMAND [SUBCOMMAND] [OPERANDS]. Options may stand
// anywhere; "--" ends them, though a negative number such as -5 is taken as an operand anyway. After
// the command's first word, an option that is none of the tool's own belongs to the command and is
// passed on among its operands (capture --test trapezoid). The
// command is found among the registered ones by its words, and its operands are checked before the
// port is touched.
#pragma once

#include "CliCommand.h"

struct ParsedArguments
{
    CliOptions options;
    QMap<QString, QString> commandOptions; // the options of one command, by name (a flag's value is empty)
    const CliCommand* command = nullptr;
    CommandAction action;
    bool help = false;
    bool version = false;
    bool listCommands = false;
    bool listPorts = false;
    QString error; // empty when the command line is usable
};

ParsedArguments ParseArguments(const QStringList& arguments);

QString HelpText();
// The words of every registered command, one command a line: what shell completion offers.
QString CommandListText();
