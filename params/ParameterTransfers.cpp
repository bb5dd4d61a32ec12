#include "ParameterTransfers.h"

#include "DriveGoneRule.h"
#include "DriveRegisters.h"
#include "ParameterValues.h"

#include <algorithm>
#include <map>

namespace {

// The word register 255 gets from the list's flag rows that may be written; register 255 is read once,
// when first needed, for the flags without such a row.
class FlagWordSource
{
public:
    explicit FlagWordSource(const std::vector<TransferRow>& rows)
    {
        for (const TransferRow& row : rows) {
            if (row.flag && !CheckRowToWrite(row))
                m_values.Set(*row.flag, row.value);
        }
    }

    // The word, or nothing with the failure of the read of register 255 in `failure`.
    std::optional<uint16_t> Word(JobContext& job, LinkStatus& failure)
    {
        if (m_values.Complete())
            return ComposeFlagWord(m_values);
        if (!m_driveWord)
            m_driveWord = job.Read(DriveRegister::FlagWord);
        failure = m_driveWord->status;
        if (!m_driveWord->Ok())
            return std::nullopt;
        return ComposeFlagWord(m_values, m_driveWord->value);
    }

private:
    FlagValues m_values;
    std::optional<RegisterRead> m_driveWord;
};

// The write of one row that may be written: the failure, if any.
std::optional<RowFailure> WriteRow(JobContext& job, const TransferRow& row, FlagWordSource& flags)
{
    uint16_t flagWord = 0;
    if (IsFlagAddress(*row.address)) {
        LinkStatus failure;
        const std::optional<uint16_t> word = flags.Word(job, failure);
        if (!word)
            return RowFailure{row.row, RowProblem::FlagWordUnreadable, failure};
        flagWord = *word;
    }
    const LinkStatus written = job.Write(*row.address, ParseParamValue(*row.address, row.value, flagWord));
    if (!written.Ok())
        return RowFailure{row.row, RowProblem::WriteFailed, written};
    return std::nullopt;
}

// The rows of each register, in the order of its first row: a register that several rows share (the
// three flag rows of register 255) is read once for all of them.
struct RegisterRows
{
    struct Register
    {
        uint16_t address = 0;
        std::vector<int> rows;
    };
    std::vector<Register> registers;
};

// Rows without a register address are failures at once: they are never read.
RegisterRows GroupByRegister(const std::vector<TransferRow>& rows, TransferOutcome& outcome)
{
    RegisterRows grouped;
    std::map<uint16_t, size_t> indexOf;
    for (const TransferRow& row : rows) {
        if (!row.address) {
            outcome.failures.push_back({row.row, RowProblem::NoAddress, {}});
            ++outcome.handled;
            continue;
        }
        const auto [found, added] = indexOf.emplace(*row.address, grouped.registers.size());
        if (added)
            grouped.registers.push_back({*row.address, {}});
        grouped.registers[found->second].rows.push_back(row.row);
    }
    return grouped;
}

// How the transfer ended, and its failures in the order of the rows.
void Finish(TransferOutcome& outcome, const JobContext& job, const DriveGoneRule& gone)
{
    outcome.stopped = gone.DriveGone() ? DriveGoneRule::GoneStatus() : job.Stopped();
    std::ranges::stable_sort(outcome.failures, {}, &RowFailure::row);
}

} // namespace

std::optional<RowFailure> CheckRowToWrite(const TransferRow& row)
{
    const auto problem = [&row](RowProblem kind) { return RowFailure{row.row, kind, {}}; };
    if (!row.address)
        return problem(RowProblem::NoAddress);
    if (row.value.trimmed().isEmpty())
        return problem(RowProblem::NotRead);
    if (!row.range)
        return problem(RowProblem::NotInTable);
    const std::optional<ValueRefusal> refusal = CheckValue(row.value, row.range->limits);
    if (!refusal)
        return std::nullopt;
    switch (*refusal) {
    case ValueRefusal::NoNumber:
        return problem(RowProblem::NoValue);
    case ValueRefusal::OutOfRange:
        return RowFailure{row.row, RowProblem::OutOfRange, {}, row.range->text};
    case ValueRefusal::Outside16Bits:
        return problem(RowProblem::Outside16Bits);
    }
    return std::nullopt;
}

std::vector<TransferRow> TransferRowsOf(const std::vector<ParameterListRow>& rows,
                                        const FlagCatalogueTexts& flagNames, const ParameterLimits& limits)
{
    std::vector<TransferRow> transferRows;
    transferRows.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const ParameterListRow& row = rows[i];
        TransferRow transferRow{.row = int(i), .address = RegisterAddressOf(row.address), .value = row.value};
        if (transferRow.address) {
            transferRow.flag = FlagOfRow(*transferRow.address, row.name, flagNames);
            if (const TableRange* range = limits.Find(*transferRow.address, transferRow.flag))
                transferRow.range = *range;
        }
        transferRows.push_back(std::move(transferRow));
    }
    return transferRows;
}

TransferOutcome ReadRows(JobContext& job, const std::vector<TransferRow>& rows, const RowReadSink& onRead)
{
    TransferOutcome outcome;
    outcome.total = int(rows.size());
    job.Progress(0, outcome.total);
    const RegisterRows registers = GroupByRegister(rows, outcome);
    const OwnGoneRule ownRule(job);
    DriveGoneRule gone;
    for (const RegisterRows::Register& reg : registers.registers) {
        if (!job.Stopped().Ok())
            break;
        const RegisterRead read = job.Read(reg.address);
        if (read.status.error == LinkError::Cancelled)
            break;
        for (const int row : reg.rows) {
            if (!read.Ok())
                outcome.failures.push_back({row, RowProblem::ReadFailed, read.status});
        }
        if (onRead)
            onRead(reg.rows, read);
        outcome.handled += int(reg.rows.size());
        job.Progress(outcome.handled, outcome.total);
        if (gone.Note(reg.address, 1, read.status))
            break;
    }
    Finish(outcome, job, gone);
    return outcome;
}

TransferOutcome ReadValuesInto(JobContext& job, std::vector<ParameterListRow>& rows,
                               const FlagCatalogueTexts& flagNames)
{
    const std::vector<TransferRow> transferRows = TransferRowsOf(rows, flagNames, ParameterLimits());
    return ReadRows(job, transferRows, [&](const std::vector<int>& readRows, const RegisterRead& read) {
        for (const int row : readRows) {
            const TransferRow& target = transferRows[size_t(row)];
            rows[size_t(row)].value =
                read.Ok() ? FormatParamValue(*target.address, target.flag, read.value) : QString();
        }
    });
}

TransferOutcome DownloadRows(JobContext& job, const std::vector<TransferRow>& rows)
{
    TransferOutcome outcome;
    outcome.total = int(rows.size());
    job.Progress(0, outcome.total);
    FlagWordSource flags(rows);
    const OwnGoneRule ownRule(job);
    DriveGoneRule gone;
    for (const TransferRow& row : rows) {
        if (!job.Stopped().Ok())
            break;
        const std::optional<RowFailure> problem = CheckRowToWrite(row);
        const std::optional<RowFailure> failure = problem ? problem : WriteRow(job, row, flags);
        if (failure && failure->status.error == LinkError::Cancelled)
            break;
        if (failure)
            outcome.failures.push_back(*failure);
        job.Progress(++outcome.handled, outcome.total);
        if (!problem && gone.Note(*row.address, 1, failure ? failure->status : LinkStatus::Success()))
            break;
    }
    Finish(outcome, job, gone);
    return outcome;
}

RowWriteOutcome WriteRowAndReadBack(JobContext& job, const std::vector<TransferRow>& rows, size_t index)
{
    RowWriteOutcome outcome;
    const TransferRow& row = rows[index];
    if (const std::optional<RowFailure> problem = CheckRowToWrite(row)) {
        outcome.failure = problem;
        return outcome;
    }
    FlagWordSource flags(rows);
    outcome.failure = WriteRow(job, row, flags);
    if (outcome.failure && outcome.failure->problem == RowProblem::FlagWordUnreadable)
        return outcome;
    job.Sleep(ReadBackDelay);
    outcome.readBack = job.Read(*row.address);
    if (!outcome.failure && !outcome.readBack->Ok())
        outcome.failure = RowFailure{row.row, RowProblem::ReadBackFailed, outcome.readBack->status};
    return outcome;
}

CommandOutcome RunDriveCommand(JobContext& job, uint16_t commandRegister)
{
    job.Progress(0, 0); // no count: the drive decides when it is done
    // A command that never reached the drive must not pass for one the drive finished: its register
    // would read 0 all the same.
    if (const LinkStatus written = job.Write(commandRegister, 1); !written.Ok())
        return {CommandOutcome::NotSent, written};
    job.Sleep(CommandSettleTime);
    CommandOutcome outcome;
    for (int attempt = 1; attempt <= CommandAttempts; ++attempt) {
        const RegisterRead read = job.Read(commandRegister);
        outcome.status = read.status;
        if (read.Ok() && read.value == 0 && job.Drive().IsConnected())
            return {CommandOutcome::Done, {}};
        if (attempt < CommandAttempts)
            job.Sleep(CommandPollInterval);
    }
    return outcome;
}

GuardOutcome GuardChange(JobContext& job, const BackupRequest& backup)
{
    GuardOutcome outcome;
    const DriveContext& drive = job.Drive();
    if (!drive.IsConnected())
        return outcome;
    outcome.driveCode = ReadRetryingOnce(job, DriveRegister::DriverCode);
    if (!outcome.driveCode.Ok() || outcome.driveCode.Signed() != drive.driverCode) {
        outcome.result = GuardOutcome::OtherDrive;
        return outcome;
    }

    ParameterFileContent content{
        .driverCode = drive.driverCode, .driverType = drive.driverTypeName, .rows = backup.rows};
    outcome.backupRead = ReadValuesInto(job, content.rows, backup.flagNames);
    if (!outcome.backupRead.Complete() || !outcome.backupRead.failures.empty()) {
        outcome.result = GuardOutcome::BackupIncomplete;
        return outcome;
    }
    outcome.backup = SaveBackup(backup.folder, content, backup.time);
    if (!outcome.backup.Ok())
        outcome.result = GuardOutcome::BackupNotSaved;
    return outcome;
}
