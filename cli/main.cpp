// drovaext-cli: the drive's operations for scripts and machines without a display, over the same
// drive session as the desktop application, used through its blocking facade.
#include "Arguments.h"

#include "BusMonitorController.h"
#include "CADO.h"
#include "CLanguageManager.h"
#include "Database.h"
#include "DriveSession.h"
#include "SerialPorts.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// Bad settings count as the caller's arguments; any other open failure is reported as the port
// being unavailable.
int OpenFailure(const ConnectResult& result)
{
    const ExitCode code =
        result.openFailure.error == LinkError::BadSettings ? ExitBadArguments : ExitPortUnavailable;
    return CliRun::Fail(code, result.openFailure.text);
}

// The database serves the text catalogue and DriverTable; a command about an identified drive needs it.
int OpenDatabaseFor(CADO& database, const CliOptions& options)
{
    // A database error becomes ExitDatabaseFailure with the database path, instead of propagating
    // out of main.
    try {
        database.OpenConnection(DatabaseConnectionString());
    } catch (const CDbError& error) {
        return CliRun::Fail(ExitDatabaseFailure,
                            QStringLiteral("cannot read %1: %2").arg(DatabasePath(), error.Description()));
    }
    // A language given on the command line is chosen before Load is called.
    if (options.langCode)
        CLanguageManager::ChooseLangCode(*options.langCode);
    CLanguageManager::Load(database); // here, before the session's thread reads from it
    return ExitSuccess;
}

// A drive of a known kind, identified: refused with the link's failure, a drive code of 0 or less, or
// the database's failure.
int CheckIdentification(const Identification& identification, const CliOptions& options)
{
    if (!identification.driverCodeRead.Ok())
        return CliRun::Fail(ExitLinkFailure, identification.driverCodeRead.status.text);
    if (!identification.DriveAnswered())
        return CliRun::Fail(ExitLinkFailure,
                            QStringLiteral("station %1 reports drive code %2: no drive of a known kind")
                                .arg(options.station)
                                .arg(identification.context.driverCode));
    // The lookup may be absent; only one that is present and failed refuses the drive. Its own
    // error description is preferred, with a generic text when it has none.
    if (identification.lookup && identification.lookup->Failed()) {
        const QString reason = identification.lookup->error
                                   ? identification.lookup->error->Description()
                                   : QStringLiteral("DriverTable could not be opened");
        return CliRun::Fail(
            ExitDatabaseFailure,
            QStringLiteral("cannot read the drive types from %1: %2").arg(DatabasePath(), reason));
    }
    return ExitSuccess;
}

void PrintStatistics(const LinkStatistics& statistics)
{
    std::fprintf(
        stderr,
        "drovaext-cli: link statistics: %llu exchanges, %llu timeouts, %llu CRC errors, %llu exceptions, "
        "%llu malformed replies, %llu stray bytes drained\n",
        static_cast<unsigned long long>(statistics.exchanges),
        static_cast<unsigned long long>(statistics.timeouts),
        static_cast<unsigned long long>(statistics.crcErrors),
        static_cast<unsigned long long>(statistics.exceptions),
        static_cast<unsigned long long>(statistics.malformedReplies),
        static_cast<unsigned long long>(statistics.strayBytesDrained));
}

// Saves the link's frames when --trace asked for them, whatever the command's outcome; a trace that
// cannot be written fails the command.
int SaveTraceOf(DriveSession& session, const CliOptions& options, CADO& database, const DriveContext& drive,
                int result)
{
    // Without --trace the command's own result passes through untouched.
    if (options.tracePath.isEmpty())
        return result;
    const QString failure = SaveMonitorTrace(options.tracePath, session, RegisterNamesOf(database, drive));
    if (!failure.isEmpty())
        return CliRun::Fail(ExitOutputFailure, QStringLiteral("cannot write the trace: %1").arg(failure));
    const BusMonitor& monitor = session.Monitor();
    // Recorded counts every frame and Size only what the monitor still holds. With 1500 recorded
    // and 1000 held, stderr notes "the last 1000 of 1500 frames".
    if (monitor.Recorded() > monitor.Size())
        std::fprintf(stderr, "drovaext-cli: the trace holds the last %zu of %llu frames\n", monitor.Size(),
                     static_cast<unsigned long long>(monitor.Recorded()));
    return result;
}

// Connects with the command-line options and asks for identification only when the command needs a
// drive, then runs the action. The identification is handed back through the parameter so Run can
// name registers in the trace even when the command fails.
int RunOnLink(DriveSession& session, CADO& database, const ParsedArguments& parsed,
              std::optional<Identification>& identification)
{
    const CliOptions& options = parsed.options;
    const bool needsDrive = parsed.command->needs == CommandNeeds::Drive;
    ConnectRequest request;
    request.port = options.port;
    request.baud = options.baud;
    request.station = uint8_t(options.station);
    request.receiveTimeoutMs = uint16_t(options.timeoutMs);
    request.identify = needsDrive;
    const ConnectResult connection = session.ConnectNow(request);
    if (!connection.Opened())
        return OpenFailure(connection);
    // Kept before the check below, so a trace saved after a refused drive still carries the
    // identified context.
    identification = connection.identification;
    if (needsDrive) {
        if (const int identified = CheckIdentification(*connection.identification, options);
            identified != ExitSuccess)
            return identified;
    }
    // Without identification the run gets a null pointer; commands that do not need a drive are
    // not identified.
    CliRun run(session, database, options, identification ? &*identification : nullptr);
    const int result = parsed.action(run);
    // Statistics are printed only once the action has run; a failed connection or identification
    // prints none.
    if (options.stats)
        PrintStatistics(session.Statistics());
    return result;
}

int Run(const ParsedArguments& parsed, CADO& database)
{
    const CliOptions& options = parsed.options;
    // Commands that need nothing skip the database entirely.
    if (parsed.command->needs == CommandNeeds::Drive || parsed.command->needs == CommandNeeds::Catalogue) {
        if (const int opened = OpenDatabaseFor(database, options); opened != ExitSuccess)
            return opened;
    }
    DriveSessionOptions sessionOptions;
    sessionOptions.database = &database; // this thread waits for every job and never uses it meanwhile
    DriveSession session(sessionOptions);
    // These commands run without connecting: no identification, and no trace is saved.
    if (parsed.command->needs == CommandNeeds::Nothing || parsed.command->needs == CommandNeeds::Catalogue) {
        CliRun run(session, database, options, nullptr);
        return parsed.action(run);
    }
    std::optional<Identification> identification;
    const int result = RunOnLink(session, database, parsed, identification);
    // With no identification, the registers are named for an empty DriveContext.
    return SaveTraceOf(session, options, database, identification ? identification->context : DriveContext{},
                       result);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // The first argument, the program itself, is dropped before parsing.
    const ParsedArguments parsed = ParseArguments(QCoreApplication::arguments().mid(1));
    // The checks run in a fixed order: a parse error, help, port list, command list, version. The
    // first that applies ends the program before any database or link is opened.
    if (!parsed.error.isEmpty())
        return CliRun::Fail(ExitBadArguments, parsed.error);
    if (parsed.help) {
        std::fputs(HelpText().toUtf8().constData(), stdout);
        return ExitSuccess;
    }
    if (parsed.listPorts) {
        for (const QString& port : ScanPorts())
            std::printf("%s\n", qPrintable(port));
        return ExitSuccess;
    }
    if (parsed.listCommands) {
        std::fputs(CommandListText().toUtf8().constData(), stdout);
        return ExitSuccess;
    }
    if (parsed.version) {
        std::printf("drovaext-cli %s\n", DROVAEXT_VERSION);
        return ExitSuccess;
    }
    // The tool's one database, handed to every command.
    CADO database;
    return Run(parsed, database);
}
