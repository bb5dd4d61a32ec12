/*
 * Turns register reads at a station into a DriveContext. Each identification register is read with
 * at most one retry after a timeout, and a failed read falls back to a fixed value. Only a
 * positive drive code goes on to the firmware read and the DriverTable lookup. IdentifyOffline
 * reuses a previous context with drive code 0 and resolves that code in the table.
 * FirmwareVersionText formats hundredths as a two-decimal version.
 */
#include "DriveContext.h"

#include "CLanguageManager.h"
#include "DriverTypes.h"

namespace {

// Fills the drive type's name and parameter table from DriverTable; keeps the table without a row.
DriverTypeLookup ResolveDriveType(DriveContext& context, CADO& database)
{
    DriverTypeLookup lookup = LookUpDriverType(database, context.driverCode, context.protocolVersion);
    if (lookup.row) {
        context.driverTypeName = lookup.row->driverType;
        context.paramTableName = lookup.row->paraTable + GetTableSuffix();
    } else {
        context.driverTypeName = GetLangText(TextId::UnknownDriveType);
    }
    return lookup;
}

} // namespace

RegisterRead ReadRetryingOnce(RegisterReader& reader, uint16_t address)
{
    RegisterRead read = reader.Read(address);
    // A second timeout, or any failure other than a timeout on the first read, is returned as it
    // stands; there is no third attempt.
    if (read.status.IsTimeout())
        read = reader.Read(address);
    return read;
}

Identification IdentifyDrive(RegisterReader& reader, uint8_t station, CADO& database,
                             const QString& previousTable)
{
    Identification identification;
    DriveContext& context = identification.context;
    context.station = station;
    context.useMode = 1;
    context.paramTableName = previousTable;

    identification.driverCodeRead = ReadRetryingOnce(reader, DriveRegister::DriverCode);
    context.driverCode =
        identification.driverCodeRead.Ok() ? identification.driverCodeRead.Signed() : int16_t(-1);
    const RegisterRead features = ReadRetryingOnce(reader, DriveRegister::Features);
    context.features = features.Ok() ? features.Signed() : 0;
    const RegisterRead protocol = ReadRetryingOnce(reader, DriveRegister::ProtocolVersion);
    // Example: a failed read gives -1 and 250 is read as 250; both are below 300 and stored as
    // 200, while 310 stays 310.
    context.protocolVersion = StoredProtocolVersion(protocol.Ok() ? protocol.Signed() : int16_t(-1));

    // A code of 0 or below, including the -1 of a failed read, returns here with no firmware and
    // no lookup: the name stays empty and the parameter table stays previousTable.
    if (!identification.DriveAnswered())
        return identification;
    const RegisterRead firmware = ReadRetryingOnce(reader, DriveRegister::FirmwareVersion);
    if (firmware.Ok())
        identification.firmware = firmware.Signed();
    identification.lookup = ResolveDriveType(context, database);
    return identification;
}

Identification IdentifyOffline(const DriveContext& previous, CADO& database)
{
    Identification identification;
    identification.context = previous;
    identification.context.driverCode = 0;
    identification.context.useMode = 0;
    identification.lookup = ResolveDriveType(identification.context, database);
    return identification;
}

QString FirmwareVersionText(int16_t raw)
{
    // Example: 123 gives "Ver 1.23"; 57 or -1 is raised to 100 and gives "Ver 1.00".
    const int hundredths = raw < 100 ? 100 : raw;
    return QStringLiteral("Ver %1").arg(hundredths / 100.0, 0, 'f', 2);
}
