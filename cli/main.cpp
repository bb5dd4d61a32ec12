// drovaext-cli: the drive's operations for scripts and machines without a display, over the same
// drive session as the desktop application, used through its blocking facade.
#include "Arguments.h"

#include "CADO.h"
#include "CLanguageManager.h"
#include "Database.h"
#include "DriveSession.h"
#include "SerialPorts.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

int OpenFailure(const ConnectResult& result)
{
    const ExitCode code =
        result.openFailure.error == LinkError::BadSettings ? ExitBadArguments : ExitPortUnavailable;
    return CliRun::Fail(code, result.openFailure.text);
}

// The database serves the text catalogue and DriverTable; a command about an identified drive needs it.
int OpenDatabaseFor(const CliOptions& options)
{
    try {
        g_Ado.OpenConnection(DatabaseConnectionString());
    } catch (const CDbError& error) {
        return CliRun::Fail(ExitDatabaseFailure,
                            QStringLiteral("cannot read %1: %2").arg(DatabasePath(), error.Description()));
    }
    if (options.langCode)
        CLanguageManager::ChooseLangCode(*options.langCode);
    GetLangCode(); // loads the catalogue here, before the session's thread reads from it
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

int Run(const ParsedArguments& parsed)
{
    const CliOptions& options = parsed.options;
    const bool needsDrive = parsed.command->needs == CommandNeeds::Drive;
    if (needsDrive) {
        if (const int opened = OpenDatabaseFor(options); opened != ExitSuccess)
            return opened;
    }
    DriveSessionOptions sessionOptions;
    sessionOptions.database = &g_Ado; // this thread waits for every job and never uses it meanwhile
    DriveSession session(sessionOptions);
    if (parsed.command->needs == CommandNeeds::Nothing) {
        CliRun run(session, options, nullptr);
        return parsed.action(run);
    }
    ConnectRequest request;
    request.port = options.port;
    request.baud = options.baud;
    request.station = uint8_t(options.station);
    request.receiveTimeoutMs = uint16_t(options.timeoutMs);
    request.identify = needsDrive;
    const ConnectResult connection = session.ConnectNow(request);
    if (!connection.Opened())
        return OpenFailure(connection);
    if (needsDrive) {
        if (const int identified = CheckIdentification(*connection.identification, options);
            identified != ExitSuccess)
            return identified;
    }
    CliRun run(session, options, connection.identification ? &*connection.identification : nullptr,
               needsDrive ? &g_Ado : nullptr);
    const int result = parsed.action(run);
    if (options.stats)
        PrintStatistics(session.Statistics());
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const ParsedArguments parsed = ParseArguments(QCoreApplication::arguments().mid(1));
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
    return Run(parsed);
}
