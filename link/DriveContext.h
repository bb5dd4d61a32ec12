// Which drive the program talks to: one value made by IdentifyDrive when a connection is made (or
// offline mode chosen, or a reconnection lands on another drive) and observed by the pages. It holds
// what the registers and DriverTable said at that moment; nothing else changes it.
#pragma once

#include "DriveRegisters.h"
#include "DriverTypes.h"
#include "LinkStatus.h"

#include <QString>
#include <cstdint>
#include <optional>

// The parameter table used before any drive is identified, in both languages.
inline const QString DefaultParamTableName = QStringLiteral("ParameterTable");

struct DriveContext
{
    uint8_t station = 0;
    int16_t driverCode = 0;      // register 253; 0 in offline mode
    int32_t features = 0;        // register 73; 0 when it could not be read
    int16_t protocolVersion = 0; // register 71, stored as 200 below 300
    QString driverTypeName;      // DriverTable's name, or the catalogue's "unknown drive" text
    QString paramTableName = DefaultParamTableName; // with the catalogue's language suffix
    int useMode = 0;                                // 1 while connected to a drive, 0 at start and offline

    bool HasFeature(int32_t feature) const { return (features & feature) != 0; }
    bool IsModernProtocol() const { return protocolVersion >= ModernProtocolVersion; }
    bool IsConnected() const { return useMode == 1; }
};

// Single-register reads at the drive's station, as identification needs them.
class RegisterReader
{
public:
    virtual RegisterRead Read(uint16_t address) = 0;

protected:
    ~RegisterReader() = default;
};

// A read that timed out is asked once more, so that one lost reply does not become the drive's state.
RegisterRead ReadRetryingOnce(RegisterReader& reader, uint16_t address);

struct Identification
{
    DriveContext context;
    RegisterRead driverCodeRead;            // the read of register 253, with its failure when it failed
    std::optional<int16_t> firmware;        // register 74; none when it could not be read
    std::optional<DriverTypeLookup> lookup; // the DriverTable lookup, when one was made

    // A drive of a known kind answered: a positive drive code.
    bool DriveAnswered() const { return context.driverCode > 0; }
};

// Reads the drive code (253), feature bits (73), protocol version (71) and firmware version (74) at
// `station`, each retried once after a timeout, and resolves a drive code above 0 in DriverTable:
// - a failed drive-code read gives -1, a failed feature read 0, a failed protocol read 200 (every
//   version below 300 is stored as 200);
// - a DriverTable row gives the drive type's name and its parameter table with the catalogue's
//   language suffix; without a row the name is the catalogue's "unknown drive" text and the parameter
//   table stays `previousTable`.
// The context comes out with use mode 1.
Identification IdentifyDrive(RegisterReader& reader, uint8_t station, CADO& database,
                             const QString& previousTable);

// Offline mode: drive code 0, use mode 0, the rest of `previous` kept, and code 0 resolved in
// DriverTable with the previous protocol version.
Identification IdentifyOffline(const DriveContext& previous, CADO& database);

// The firmware version as shown to the user: 123 gives "Ver 1.23"; values below 100 give "Ver 1.00".
QString FirmwareVersionText(int16_t raw);
