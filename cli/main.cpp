// drovaext-cli: the drive's identification, register reads and writes, block frames and a link
// timing, for scripts and machines without a display.

#include "Arguments.h"

#include "CADO.h"
#include "CVXCOM.h"
#include "Database.h"
#include "DriveIdentity.h"
#include "Globals.h"

#include <chrono>
#include <cstdio>
#include <optional>

namespace {

int Failure(ExitCode code, const QString& text)
{
    std::fprintf(stderr, "drovaext-cli: %s\n", text.toUtf8().constData());
    return code;
}

int LinkFailure()
{
    return Failure(ExitLinkFailure, QString::fromStdString(g_Com.LastErrorText()));
}

void PrintLine(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

QString Hex(unsigned value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

int OpenLink(const CliArguments& arguments)
{
    if (!g_Com.ConfigCom(arguments.port.toLocal8Bit().constData(), arguments.baud.toLatin1().constData(), "8",
                         "NONE", "1"))
        return Failure(ExitBadArguments, QString::fromStdString(g_Com.LastErrorText()));
    g_Com.SetReceiveTimeOut(uint16_t(arguments.timeoutMs));
    if (!g_Com.OpenCom())
        return Failure(ExitPortUnavailable, QString::fromStdString(g_Com.LastErrorText()));
    return ExitSuccess;
}

QString FeatureNames(uint16_t features)
{
    QStringList names;
    if (features & DriveFeature::TriggerSampling)
        names << QStringLiteral("trigger sampling");
    if (features & DriveFeature::ObjectDictionary)
        names << QStringLiteral("object dictionary");
    if (features & DriveFeature::RegisterTool)
        names << QStringLiteral("register tool");
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

int Identify(uint8_t station)
{
    uint16_t code = 0, features = 0, protocol = 0, firmware = 0;
    if (!g_Com.ReadRegister(station, DriveRegister::DriverCode, code))
        return LinkFailure();
    if (int16_t(code) <= 0)
        return Failure(ExitLinkFailure,
                       QStringLiteral("station %1 reports drive code %2: no drive of a known kind")
                           .arg(station)
                           .arg(int16_t(code)));
    if (!g_Com.ReadRegister(station, DriveRegister::Features, features) ||
        !g_Com.ReadRegister(station, DriveRegister::ProtocolVersion, protocol) ||
        !g_Com.ReadRegister(station, DriveRegister::FirmwareVersion, firmware))
        return LinkFailure();
    const int16_t storedProtocol = StoredProtocolVersion(int16_t(protocol));

    std::optional<DriverTypeRow> driverType;
    try {
        g_Ado.OpenConnection(DatabaseConnectionString());
        driverType = FindDriverType(g_Ado, int16_t(code), storedProtocol);
    } catch (const CDbError& error) {
        return Failure(ExitDatabaseFailure, QStringLiteral("cannot read the drive types from %1: %2")
                                                .arg(DatabasePath(), error.Description()));
    }

    PrintLine(QStringLiteral("Drive code:       %1").arg(code));
    PrintLine(QStringLiteral("Drive type:       %1")
                  .arg(driverType ? driverType->driverType
                                  : QStringLiteral("not in DriverTable (drive code %1, protocol version %2)")
                                        .arg(code)
                                        .arg(storedProtocol)));
    PrintLine(QStringLiteral("Protocol version: %1").arg(storedProtocol));
    PrintLine(QStringLiteral("Feature bits:     0x%1 (%2)").arg(Hex(features, 4), FeatureNames(features)));
    PrintLine(QStringLiteral("Firmware version: %1").arg(FirmwareVersionText(int16_t(firmware))));
    return ExitSuccess;
}

void PrintRegister(long address, uint16_t value)
{
    PrintLine(QStringLiteral("%1: %2 (0x%3)").arg(address).arg(int16_t(value)).arg(Hex(value, 4)));
}

int Read(uint8_t station, long first, long count)
{
    if (count == 1) {
        uint16_t value = 0;
        if (!g_Com.ReadRegister(station, uint16_t(first), value))
            return LinkFailure();
        PrintRegister(first, value);
        return ExitSuccess;
    }
    const std::vector<uint8_t> frame = g_Com.ReadBigData(station, uint16_t(first), uint16_t(count));
    if (frame.empty())
        return LinkFailure();
    for (long i = 0; i < count; ++i)
        PrintRegister(first + i, uint16_t(frame[size_t(3 + 2 * i)] << 8 | frame[size_t(4 + 2 * i)]));
    return ExitSuccess;
}

int Write(uint8_t station, long address, long value)
{
    return g_Com.WriteAddressValue(station, uint16_t(address), int16_t(uint16_t(value))) ? ExitSuccess
                                                                                         : LinkFailure();
}

int Frame(uint8_t station, long first, long count)
{
    const std::vector<uint8_t> frame = g_Com.ReadBigData(station, uint16_t(first), uint16_t(count));
    if (frame.empty())
        return LinkFailure();
    QStringList bytes;
    bytes.reserve(qsizetype(frame.size()));
    for (uint8_t byte : frame)
        bytes << Hex(byte, 2);
    PrintLine(bytes.join(u' '));
    return ExitSuccess;
}

int Bench(uint8_t station, long reads, const QString& baud)
{
    using Clock = std::chrono::steady_clock;
    using Micro = std::chrono::duration<double, std::micro>;
    Micro total{0}, fastest{Micro::max()}, slowest{0};
    long failures = 0;
    std::string lastFailure;
    for (long i = 0; i < reads; ++i) {
        uint16_t value = 0;
        const Clock::time_point start = Clock::now();
        const bool read = g_Com.ReadRegister(station, DriveRegister::DriverCode, value);
        const Micro took = Clock::now() - start;
        total += took;
        fastest = std::min(fastest, took);
        slowest = std::max(slowest, took);
        if (!read) {
            ++failures;
            lastFailure = g_Com.LastErrorText();
        }
    }
    PrintLine(
        QStringLiteral("%1 reads of register 253 at %2 baud: mean %3 us, min %4 us, max %5 us per exchange")
            .arg(reads)
            .arg(baud)
            .arg(total.count() / double(reads), 0, 'f', 1)
            .arg(fastest.count(), 0, 'f', 1)
            .arg(slowest.count(), 0, 'f', 1));
    if (failures > 0)
        return Failure(ExitLinkFailure, QStringLiteral("%1 of %2 reads failed; the last: %3")
                                            .arg(failures)
                                            .arg(reads)
                                            .arg(QString::fromStdString(lastFailure)));
    return ExitSuccess;
}

int Run(const CliArguments& arguments)
{
    const uint8_t station = uint8_t(arguments.station);
    const std::vector<long>& operands = arguments.operands;
    if (arguments.command == QLatin1String("identify"))
        return Identify(station);
    if (arguments.command == QLatin1String("read"))
        return Read(station, operands[0], operands[1]);
    if (arguments.command == QLatin1String("write"))
        return Write(station, operands[0], operands[1]);
    if (arguments.command == QLatin1String("frame"))
        return Frame(station, operands[0], operands[1]);
    return Bench(station, operands[0], arguments.baud);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    const ParsedArguments parsed = ParseArguments(words);
    if (!parsed.error.isEmpty())
        return Failure(ExitBadArguments, parsed.error);
    if (parsed.arguments.help) {
        std::fputs(HelpText().toUtf8().constData(), stdout);
        return ExitSuccess;
    }
    const int opened = OpenLink(parsed.arguments);
    if (opened != ExitSuccess)
        return opened;
    const int result = Run(parsed.arguments);
    g_Com.CloseCom();
    return result;
}
