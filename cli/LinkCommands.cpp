/*
 * Provides the register-level commands: identification, single and block register reads, one
 * register write, the raw reply frame of a block read, and a timing of repeated reads. Each
 * prepare function checks the addresses and counts against the 16-bit register space. It then
 * captures them in the action it returns. Actions call the session's Now methods or run one
 * exclusive job. Every link failure ends with exit code 4 and the status text.
 */
#include "LinkCommands.h"

#include "DriveSession.h"

#include <chrono>

namespace {

// Register addresses run from 0 to 65535; CheckBlock compares against one past this bound.
constexpr int64_t HighestAddress = 0xFFFF;

int LinkFailure(const LinkStatus& status)
{
    return CliRun::Fail(ExitLinkFailure, status.text);
}

QString FeatureNames(int32_t features)
{
    QStringList names;
    // Each known bit adds its name. Example: only the object-dictionary bit gives "object
    // dictionary", and no known bit gives "none".
    if (features & DriveFeature::TriggerSampling)
        names << QStringLiteral("trigger sampling");
    if (features & DriveFeature::ObjectDictionary)
        names << QStringLiteral("object dictionary");
    if (features & DriveFeature::RegisterTool)
        names << QStringLiteral("register tool");
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

void PrintRegister(int64_t address, uint16_t value)
{
    // The address is shown in decimal, then the signed 16-bit reading and four hexadecimal digits.
    // Example: address 12 holding 0xFFFF prints "12: -1 (0xFFFF)".
    CliRun::Print(QStringLiteral("%1: %2 (0x%3)").arg(address).arg(int16_t(value)).arg(HexDigits(value, 4)));
}

// ADDR COUNT must stay within the register space.
void CheckBlock(Operands& operands, int64_t first, int64_t count)
{
    // The sum is computed in int64_t, so it cannot overflow. Example: 65530 with count 10 gives
    // 65540, which exceeds 65536 and is refused; 65535 with count 1 is allowed.
    if (first + count > HighestAddress + 1)
        operands.Refuse(QStringLiteral("%1 registers from %2 run past register 65535").arg(count).arg(first));
}

int Identify(CliRun& run)
{
    const Identification& drive = *run.Drive();
    const DriveContext& context = drive.context;
    // The table's type name is used only when the lookup found a row. Otherwise the drive code and
    // protocol version are named in its place.
    const QString typeName = drive.lookup && drive.lookup->row
                                 ? context.driverTypeName
                                 : QStringLiteral("not in DriverTable (drive code %1, protocol version %2)")
                                       .arg(context.driverCode)
                                       .arg(context.protocolVersion);
    CliRun::Print(QStringLiteral("Drive code:       %1").arg(context.driverCode));
    CliRun::Print(QStringLiteral("Drive type:       %1").arg(typeName));
    CliRun::Print(QStringLiteral("Protocol version: %1").arg(context.protocolVersion));
    // Only the low 16 bits of the features are shown as hexadecimal, while the names are taken
    // from the full value.
    CliRun::Print(QStringLiteral("Feature bits:     0x%1 (%2)")
                      .arg(HexDigits(uint16_t(context.features), 4), FeatureNames(context.features)));
    CliRun::Print(
        QStringLiteral("Firmware version: %1")
            .arg(drive.firmware ? FirmwareVersionText(*drive.firmware) : QStringLiteral("not readable")));
    return ExitSuccess;
}

int Read(CliRun& run, int64_t first, int64_t count)
{
    // One register uses a single read and prints only its value; any larger count uses one block
    // read.
    if (count == 1) {
        const RegisterRead read = run.Session().ReadNow(uint16_t(first));
        if (!read.Ok())
            return LinkFailure(read.status);
        PrintRegister(first, read.value);
        return ExitSuccess;
    }
    const BlockRead block = run.Session().ReadBlockNow(uint16_t(first), uint16_t(count));
    if (!block.Ok())
        return LinkFailure(block.status);
    // Each word of the block is printed against its own address, first plus its offset.
    for (int64_t i = 0; i < count; ++i)
        PrintRegister(first + i, block.Word(size_t(i)));
    return ExitSuccess;
}

int Write(CliRun& run, int64_t address, int64_t value)
{
    // The value was checked to -32768..65535 and wraps on the cast: -1 becomes 0xFFFF, and -32768
    // and 32768 both become 0x8000.
    const LinkStatus status = run.Session().WriteNow(uint16_t(address), uint16_t(value));
    return status.Ok() ? ExitSuccess : LinkFailure(status);
}

int Frame(CliRun& run, int64_t first, int64_t count)
{
    // The block's reply frame bytes are printed exactly as received, two hexadecimal digits each,
    // separated by spaces.
    const BlockRead block = run.Session().ReadBlockNow(uint16_t(first), uint16_t(count));
    if (!block.Ok())
        return LinkFailure(block.status);
    QStringList bytes;
    bytes.reserve(qsizetype(block.frame.size()));
    for (uint8_t byte : block.frame)
        bytes << HexDigits(byte, 2);
    CliRun::Print(bytes.join(u' '));
    return ExitSuccess;
}

// Single reads of the drive code in one job of the session, each timed. A drive that stops answering
// ends it after the session's consecutive-timeout limit instead of a timeout per remaining read.
int Bench(CliRun& run, int64_t reads)
{
    using Clock = std::chrono::steady_clock;
    using Micro = std::chrono::duration<double, std::micro>;
    // fastest starts at the largest duration so that the first timed read always lowers it.
    Micro total{0}, fastest{Micro::max()}, slowest{0};
    int64_t done = 0;
    int64_t failures = 0;
    QString lastFailure;
    run.Session().RunNow(JobKind::Exclusive, [&](JobContext& job) {
        // The first exchange after opening waits until the line has been quiet; it is not timed.
        job.Read(DriveRegister::DriverCode);
        // done counts every timed read, failed ones included. The loop also ends when the job
        // reports itself stopped, which leaves done below reads.
        for (; done < reads && job.Stopped().Ok(); ++done) {
            const Clock::time_point start = Clock::now();
            const RegisterRead read = job.Read(DriveRegister::DriverCode);
            const Micro took = Clock::now() - start;
            total += took;
            fastest = std::min(fastest, took);
            slowest = std::max(slowest, took);
            if (!read.Ok()) {
                ++failures;
                lastFailure = read.status.text;
            }
        }
    });
    // Without any timed read there is no summary, which also avoids dividing by zero. Example:
    // 1000 reads totalling 2500000 us give a mean of 2500.0 us.
    if (done > 0)
        CliRun::Print(
            QStringLiteral(
                "%1 reads of register 253 at %2 baud: mean %3 us, min %4 us, max %5 us per exchange")
                .arg(done)
                .arg(run.Options().baud)
                .arg(total.count() / double(done), 0, 'f', 1)
                .arg(fastest.count(), 0, 'f', 1)
                .arg(slowest.count(), 0, 'f', 1));
    // An early stop is reported ahead of the failure count. Failures are reported only when every
    // read was attempted.
    if (done < reads)
        return CliRun::Fail(
            ExitLinkFailure,
            QStringLiteral("stopped after %1 of %2 reads: the drive does not answer; the last failure: %3")
                .arg(done)
                .arg(reads)
                .arg(lastFailure));
    if (failures > 0)
        return CliRun::Fail(
            ExitLinkFailure,
            QStringLiteral("%1 of %2 reads failed; the last: %3").arg(failures).arg(reads).arg(lastFailure));
    return ExitSuccess;
}

} // namespace

std::vector<CliCommand> LinkCommands()
{
    std::vector<CliCommand> commands;
    commands.push_back({{QStringLiteral("identify")},
                        QString(),
                        QStringLiteral("drive code, drive type (from DATA.db), protocol version as stored,\n"
                                       "feature bits and firmware version"),
                        CommandNeeds::Drive,
                        [](Operands& operands) -> CommandAction {
                            operands.AtMost(0);
                            return Identify;
                        }});
    commands.push_back({{QStringLiteral("read")},
                        QStringLiteral("ADDR [COUNT]"),
                        QStringLiteral("COUNT registers from ADDR (default 1), one line each:\n"
                                       "ADDR: VALUE (0xHEX), VALUE as a signed 16-bit number"),
                        CommandNeeds::Link,
                        [](Operands& operands) -> CommandAction {
                            operands.AtMost(2);
                            const int64_t first = operands.Number(0, "ADDR", 0, HighestAddress);
                            // COUNT defaults to 1, so "read ADDR" takes the single-read path.
                            const int64_t count = operands.Number(1, "COUNT", 1, HighestAddress, 1);
                            CheckBlock(operands, first, count);
                            return [first, count](CliRun& run) { return Read(run, first, count); };
                        }});
    commands.push_back({{QStringLiteral("write")},
                        QStringLiteral("ADDR VALUE"),
                        QStringLiteral("writes one register; VALUE from -32768 to 65535"),
                        CommandNeeds::Link,
                        [](Operands& operands) -> CommandAction {
                            operands.AtMost(2);
                            const int64_t address = operands.Number(0, "ADDR", 0, HighestAddress);
                            // The value accepts signed and unsigned 16-bit forms alike; Write
                            // folds both into one 16-bit word.
                            const int64_t value = operands.Number(1, "VALUE", -0x8000, 0xFFFF);
                            return [address, value](CliRun& run) { return Write(run, address, value); };
                        }});
    commands.push_back({{QStringLiteral("frame")},
                        QStringLiteral("ADDR COUNT"),
                        QStringLiteral("block read; prints the reply frame in hexadecimal: station, 03,\n"
                                       "byte count, data high byte first, CRC low byte first"),
                        CommandNeeds::Link,
                        [](Operands& operands) -> CommandAction {
                            operands.AtMost(2);
                            const int64_t first = operands.Number(0, "ADDR", 0, HighestAddress);
                            // Unlike read, frame has no default COUNT, so an absent count is an
                            // error.
                            const int64_t count = operands.Number(1, "COUNT", 1, HighestAddress);
                            CheckBlock(operands, first, count);
                            return [first, count](CliRun& run) { return Frame(run, first, count); };
                        }});
    commands.push_back({{QStringLiteral("bench")},
                        QStringLiteral("[N]"),
                        QStringLiteral("N single reads of register 253 (default 1000); time per exchange;\n"
                                       "stops early when the drive does not answer"),
                        CommandNeeds::Link,
                        [](Operands& operands) -> CommandAction {
                            operands.AtMost(1);
                            // N runs from 1 to 1000000 and defaults to 1000.
                            const int64_t reads = operands.Number(0, "N", 1, 1000000, 1000);
                            return [reads](CliRun& run) { return Bench(run, reads); };
                        }});
    return commands;
}
