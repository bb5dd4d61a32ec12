// A drive session connected to a simulated drive and identified, for the tests of the transfers: the
// session's clock is a manual one (a job's pauses pass at once), the catalogue speaks English, and the
// drive type's whole parameter table is at hand as list rows.
#pragma once

#include "DataTestSupport.h"
#include "DriveSession.h"
#include "ParameterModel.h"
#include "ParameterTransfers.h"
#include "SimDrive.h"

#include <QTemporaryDir>
#include <memory>

class ConnectedDrive
{
public:
    // The link gives up on a reply after `receiveTimeoutMs`, so that a lost reply costs little, yet a
    // loaded machine's late one is no failure.
    explicit ConnectedDrive(SimDriveOptions options = {}, uint16_t receiveTimeoutMs = 250);

    const DriveContext& Context() const { return session.Context(); }
    // The identified drive type's table, every class, as the database holds it: no values.
    std::vector<ParameterListRow> Table() const;
    // The table with the drive's values read into it.
    std::vector<ParameterListRow> ReadTable();
    // What the simulated drive's register holds now.
    uint16_t Get(uint16_t address);
    // Sends a console command and fails the test unless the simulator answers OK.
    void Command(const QString& line);
    // The requests the drive received since the connection, by function (3 read, 6 write) and address.
    std::vector<RequestRecord> RequestsSinceConnection();
    int CountRequests(int function, uint16_t address);

    BackupRequest Backup() const;

    CatalogueSettings catalogue{LangCodeSetting(9)};
    QTemporaryDir backupFolder;
    SimDrive sim;
    std::shared_ptr<ManualSessionClock> clock = std::make_shared<ManualSessionClock>();
    DriveSession session;
    ConnectResult connection;

private:
    size_t m_requestsAtConnection = 0;
};

// Rows and the transfer rows made of them, with the catalogue's flag names and the ranges of the
// DVS-257's English table (the simulated drive's default).
std::vector<TransferRow> TransferRowsFor(const std::vector<ParameterListRow>& rows);
// The index of the first row at that address; fails the test when there is none.
size_t RowAt(const std::vector<ParameterListRow>& rows, uint16_t address);
