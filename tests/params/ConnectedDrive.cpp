/*
 * Builds a session to a simulated drive whose clock is a manual one, connects it, and waits until
 * the session's context reports the drive connected. It then notes how many requests the drive has
 * seen, so later counts leave out the connection's own traffic. Values are read through an
 * exclusive job on the session, while the simulator's console is used to read and change registers
 * directly. The free helpers turn rows into transfer rows against the ranges of one fixed table
 * and find rows by register address.
 */
#include "ConnectedDrive.h"

#include "CADO.h"
#include "EventLoop.h"

#include <gtest/gtest.h>

namespace {

DriveSessionOptions WithDatabase(const std::shared_ptr<ManualSessionClock>& clock)
{
    // The database must be open before `g_Ado` is handed to the session.
    OpenBuiltDatabase();
    DriveSessionOptions options;
    options.database = &g_Ado; // the test uses it only while the session waits
    options.clock = clock;
    return options;
}

} // namespace

ConnectedDrive::ConnectedDrive(SimDriveOptions options, uint16_t receiveTimeoutMs)
    : sim(std::move(options)), session(WithDatabase(clock))
{
    // A zero opening drain means the connection waits for no stray bytes before it starts.
    connection =
        session.ConnectNow({.port = sim.Port(), .receiveTimeoutMs = receiveTimeoutMs, .openingDrainMs = 0});
    EXPECT_TRUE(connection.Connected()) << connection.openFailure.text.toStdString();
    // The context reaches this thread through its event queue.
    EXPECT_TRUE(WaitUntil([this] { return session.Context().IsConnected(); }, 5000));
    // This mark is what RequestsSinceConnection cuts at.
    m_requestsAtConnection = sim.Requests().size();
}

std::vector<ParameterListRow> ConnectedDrive::Table() const
{
    std::vector<ParameterListRow> rows;
    EXPECT_TRUE(LoadListRows(g_Ado, Context().paramTableName, std::nullopt, rows));
    EXPECT_FALSE(rows.empty()) << Context().paramTableName.toStdString();
    return rows;
}

std::vector<ParameterListRow> ConnectedDrive::ReadTable()
{
    std::vector<ParameterListRow> rows = Table();
    TransferOutcome outcome;
    // RunNow blocks until the job ends, so `outcome` and `rows` are filled in when it returns.
    session.RunNow(JobKind::Exclusive,
                   [&](JobContext& job) { outcome = ReadValuesInto(job, rows, CatalogueFlagNames()); });
    EXPECT_TRUE(outcome.Complete() && outcome.failures.empty());
    return rows;
}

uint16_t ConnectedDrive::Get(uint16_t address)
{
    const QString reply = sim.Command(QStringLiteral("get %1").arg(address));
    EXPECT_TRUE(reply.startsWith(QLatin1String("OK "))) << reply.toStdString();
    // The number follows the three-character "OK " prefix, for example "OK 257" gives 257.
    return uint16_t(reply.mid(3).toUInt());
}

void ConnectedDrive::Command(const QString& line)
{
    const QString reply = sim.Command(line);
    EXPECT_TRUE(reply.startsWith(QLatin1String("OK"))) << line.toStdString() << ": " << reply.toStdString();
}

std::vector<RequestRecord> ConnectedDrive::RequestsSinceConnection()
{
    std::vector<RequestRecord> requests = sim.Requests();
    // The cut is clamped to the list's size, so a shorter list gives an empty result rather than
    // running past its end.
    requests.erase(requests.begin(),
                   requests.begin() + qsizetype(std::min(m_requestsAtConnection, requests.size())));
    return requests;
}

int ConnectedDrive::CountRequests(int function, uint16_t address)
{
    int count = 0;
    for (const RequestRecord& request : RequestsSinceConnection())
        count += request.function == function && request.address == address;
    return count;
}

BackupRequest ConnectedDrive::Backup() const
{
    return {.rows = Table(),
            .flagNames = CatalogueFlagNames(),
            .folder = backupFolder.path(),
            .time = QDateTime(QDate(2024, 5, 1), QTime(12, 0, 3, 250))};
}

std::vector<TransferRow> TransferRowsFor(const std::vector<ParameterListRow>& rows)
{
    // The limits are built once, on first use, from the English DVS-257 table, and are then shared
    // by every later call.
    static const ParameterLimits limits = [] {
        std::vector<ParameterListRow> table;
        EXPECT_TRUE(LoadListRows(g_Ado, QStringLiteral("ParamTable_DVS257_EN"), std::nullopt, table));
        return ParameterLimits(table, CatalogueFlagNames());
    }();
    return TransferRowsOf(rows, CatalogueFlagNames(), limits);
}

size_t RowAt(const std::vector<ParameterListRow>& rows, uint16_t address)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].address == QString::number(address))
            return i;
    }
    // When no row matches, the failure is recorded and 0 is returned so that the test can
    // continue.
    ADD_FAILURE() << "no row at register " << address;
    return 0;
}
