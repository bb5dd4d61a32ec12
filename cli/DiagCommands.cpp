/*
 * Provides the diagnostic-window commands: object-dictionary entries read and written, and
 * internal registers read through the register window. Each prepare function checks the operands
 * and captures the parsed values in the action it returns. The action runs one shared job through
 * the session's RunNow, and prints the result or fails with exit code 4. Reads name an unknown
 * address specifically through WindowFailure, while a failed write reports only the status text.
 */
#include "DiagCommands.h"

#include "DiagnosticWindows.h"
#include "DriveSession.h"

namespace {

// This bound limits the index, the subindex and the register address alike.
constexpr int64_t HighestWord = 0xFFFF;

QString EntryName(ObjectEntry entry)
{
    // Example: index 0x1A with subindex 3 gives "0x001A:3", a four-digit hexadecimal index and a
    // decimal subindex.
    return QStringLiteral("0x%1:%2").arg(HexDigits(entry.index, 4)).arg(entry.subindex);
}

// The failure of a window access; an address the drive does not have is named as such.
int WindowFailure(const LinkStatus& status, const QString& what)
{
    // Only an unknown-address status gets the named message; any other failure passes its own text
    // through.
    if (IsUnknownAddress(status))
        return CliRun::Fail(ExitLinkFailure, QStringLiteral("the drive has no %1 (exception 2)").arg(what));
    return CliRun::Fail(ExitLinkFailure, status.text);
}

int ReadEntry(CliRun& run, ObjectEntry entry)
{
    ObjectRead read;
    // The job stores into read by reference, and the result is checked after RunNow returns.
    run.Session().RunNow(JobKind::Shared, [&](JobContext& job) {
        read = ReadObjectEntry(job, ObjectReadChannel::First, entry);
    });
    if (!read.Ok())
        return WindowFailure(read.status, QStringLiteral("object-dictionary entry %1").arg(EntryName(entry)));
    // The value is printed both as the signed reading and as the raw 32 bits in eight hexadecimal
    // digits.
    CliRun::Print(QStringLiteral("%1 = %2 (0x%3)")
                      .arg(EntryName(entry))
                      .arg(read.Signed())
                      .arg(HexDigits(read.value, 8)));
    return ExitSuccess;
}

int WriteEntry(CliRun& run, ObjectEntry entry, uint32_t value)
{
    LinkStatus status;
    run.Session().RunNow(JobKind::Shared,
                         [&](JobContext& job) { status = WriteObjectEntry(job, entry, value); });
    // Unlike the reads, a failed write is not checked for an unknown address.
    return status.Ok() ? ExitSuccess : CliRun::Fail(ExitLinkFailure, status.text);
}

int ReadInternalRegister(CliRun& run, uint16_t address)
{
    RegisterRead read;
    run.Session().RunNow(JobKind::Shared,
                         [&](JobContext& job) { read = ReadRegisterThroughWindow(job, address); });
    if (!read.Ok())
        return WindowFailure(read.status, QStringLiteral("internal register %1").arg(address));
    // The register's raw value is shown in four hexadecimal digits, matching its 16 bits.
    CliRun::Print(QStringLiteral("internal register %1 = %2 (0x%3)")
                      .arg(address)
                      .arg(read.Signed())
                      .arg(HexDigits(read.value, 4)));
    return ExitSuccess;
}

ObjectEntry EntryOperands(Operands& operands)
{
    // Both numbers are range-checked to 0..0xFFFF before the cast, so the uint16_t conversion
    // never truncates.
    return {uint16_t(operands.Number(0, "INDEX", 0, HighestWord)),
            uint16_t(operands.Number(1, "SUB", 0, HighestWord))};
}

} // namespace

std::vector<CliCommand> DiagCommands()
{
    std::vector<CliCommand> commands;
    commands.push_back({{QStringLiteral("od"), QStringLiteral("read")},
                        QStringLiteral("INDEX SUB"),
                        QStringLiteral("reads an object-dictionary entry (32 bits) through read channel 1:\n"
                                       "0xINDEX:SUB = VALUE as a signed number (0xHEX)"),
                        CommandNeeds::Link,
                        [](Operands& operands) -> CommandAction {
                            // The operand count is checked first, so extra operands are the
                            // problem reported even when the numbers are bad as well.
                            operands.AtMost(2);
                            const ObjectEntry entry = EntryOperands(operands);
                            return [entry](CliRun& run) { return ReadEntry(run, entry); };
                        }});
    commands.push_back({{QStringLiteral("od"), QStringLiteral("write")},
                        QStringLiteral("INDEX SUB VALUE"),
                        QStringLiteral("writes an object-dictionary entry; VALUE from -2147483648 to\n"
                                       "4294967295 (0xFFFFFFFF)"),
                        CommandNeeds::Link,
                        [](Operands& operands) -> CommandAction {
                            operands.AtMost(3);
                            const ObjectEntry entry = EntryOperands(operands);
                            // The range spans signed and unsigned 32-bit values. The int64 to
                            // uint32_t conversion wraps modulo 2^32, so -1 is written as
                            // 0xFFFFFFFF.
                            const auto value = uint32_t(operands.Number(2, "VALUE", INT32_MIN, UINT32_MAX));
                            return [entry, value](CliRun& run) { return WriteEntry(run, entry, value); };
                        }});
    commands.push_back({{QStringLiteral("reg"), QStringLiteral("read")},
                        QStringLiteral("ADDR"),
                        QStringLiteral("reads an internal register through the register window:\n"
                                       "internal register ADDR = VALUE as a signed 16-bit number (0xHEX)"),
                        CommandNeeds::Link,
                        [](Operands& operands) -> CommandAction {
                            operands.AtMost(1);
                            const auto address = uint16_t(operands.Number(0, "ADDR", 0, HighestWord));
                            return [address](CliRun& run) { return ReadInternalRegister(run, address); };
                        }});
    return commands;
}
