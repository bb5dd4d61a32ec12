// What a command of drovaext-cli is: the words that name it, its operands, and what it does. Commands
// are registered in one list (Commands.cpp); the parser and the help text are built from it, so a new
// command is one more entry there.
#pragma once

#include "Message.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CADO;
class DriveSession;
struct Identification;

// Exit codes, distinct per kind of failure so that scripts can react.
enum ExitCode
{
    ExitSuccess = 0,
    ExitDifferences = 1,     // a comparison found differences (params diff)
    ExitBadArguments = 2,    // unknown command or option, a number out of range, no --port
    ExitPortUnavailable = 3, // the port is missing, no serial device, busy, or not permitted (or the
                             // doctor found a cause)
    ExitLinkFailure = 4,     // no reply, a bad reply, a refused request, an unknown drive, a failed row
    ExitDatabaseFailure = 5, // DATA.db cannot be read
    ExitOutputFailure = 74,  // an output file (the --trace file) could not be written
};

struct CliOptions
{
    QString port;
    QString baud = QStringLiteral("38400");
    int station = 1;
    int timeoutMs = 500;
    std::optional<int> langCode; // --lang; the settings file's language otherwise
    bool stats = false;          // --stats: the link's statistics at the end
    QString tracePath;           // --trace: the link's frames saved here at the end
};

// What a running command has: the session with the link open at the station, the database (open when
// the command needs a drive), the drive's identification when the command asked for one, and its
// output.
class CliRun
{
public:
    CliRun(DriveSession& session, CADO& database, const CliOptions& options,
           const Identification* identification)
        : m_session(session), m_database(database), m_options(options), m_identification(identification)
    {}

    DriveSession& Session() const { return m_session; }
    CADO& Database() const { return m_database; }
    const CliOptions& Options() const { return m_options; }
    // Set for commands that need an identified drive.
    const Identification* Drive() const { return m_identification; }

    static void Print(const QString& line);
    // Prints the failure as one line on standard error and returns its exit code.
    static int Fail(ExitCode code, const QString& text);

private:
    DriveSession& m_session;
    CADO& m_database;
    const CliOptions& m_options;
    const Identification* m_identification;
};

// The message sink of the workflows' controllers: each message on a line of standard error, answered
// with Ok.
MessageAnswer PrintMessage(const Message& message);

// The value in upper-case hexadecimal, zero-padded to `digits`, without "0x".
QString HexDigits(uint32_t value, int digits);

// A command's text operands, checked one by one before the port is touched. The first problem is
// kept; later checks then do nothing.
class Operands
{
public:
    Operands(QString command, QStringList texts, QMap<QString, QString> options = {})
        : m_command(std::move(command)), m_texts(std::move(texts)), m_options(std::move(options))
    {}

    // A whole number (decimal, or hexadecimal after 0x) from low to high; `fallback` when absent.
    int64_t Number(int index, const char* name, int64_t low, int64_t high,
                   std::optional<int64_t> fallback = {});
    // A text; `fallback` when absent.
    QString Text(int index, const char* name, std::optional<QString> fallback = {});
    // Refuses operands beyond `count`.
    void AtMost(int count);
    void Refuse(const QString& problem);
    // The command's own options as given: a flag's presence, an option's value.
    bool Flag(const QString& name) const { return m_options.contains(name); }
    std::optional<QString> Option(const QString& name) const
    {
        return m_options.contains(name) ? std::optional(m_options.value(name)) : std::nullopt;
    }

    const QString& Error() const { return m_error; }
    int Count() const { return int(m_texts.size()); }

private:
    bool Missing(int index, const char* name, bool hasFallback);

    QString m_command;
    QStringList m_texts;
    QMap<QString, QString> m_options;
    QString m_error;
};

// What a command needs before it runs.
enum class CommandNeeds
{
    Nothing,   // no port: the command works on local files
    Catalogue, // no port, but the texts of DATA.db's catalogue
    Link,      // the port opened at the station
    Drive,     // the port opened and a drive of a known kind identified
};

using CommandAction = std::function<int(CliRun&)>;

// An option of one command alone, such as --force or --out FILE.
struct CommandOption
{
    QString name;
    bool takesValue = false;
};

struct CliCommand
{
    QStringList words;   // "identify", or "params" "read"
    QString synopsis;    // the operands, as the help shows them: "ADDR [COUNT]"
    QString description; // help lines after the synopsis, "\n" between them
    CommandNeeds needs = CommandNeeds::Link;
    // Checks the operands (reporting problems through Operands) and returns what to run.
    std::function<CommandAction(Operands&)> prepare;
    std::vector<CommandOption> options{}; // its own options, which may stand anywhere like the others
};

// Every command, in the order the help lists them.
const std::vector<CliCommand>& AllCommands();
