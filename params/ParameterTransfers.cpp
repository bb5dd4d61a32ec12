/*
 * Moves parameter rows between the list and the drive through a drive job. Reads group the rows by
 * register and hand them to BlockReader, which reads contiguous addresses in blocks, halves blocks
 * the drive refuses, falls back to single reads and remembers the registers that must be read
 * singly. Downloads check each row, then write it, composing register 255 from the listed flag
 * rows with FlagWordSource. A single-row write with read-back, a command that is polled until the
 * drive clears it, and the guard that confirms the drive and saves a backup are built on the same
 * calls. Every transfer ends through Finish.
 */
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
    // Only flag rows that pass CheckRowToWrite contribute; a flag without a usable row leaves its
    // bit to the word read from the drive.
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
        // With all three flags taken from the list, the word is composed without any exchange.
        if (m_values.Complete())
            return ComposeFlagWord(m_values);
        // Register 255 is read at most once per source: later calls reuse the cached result, a
        // failed one included, and report its status again.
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
    // Only flag registers need the composed word; every other row passes 0. The row's address must
    // be set, which CheckRowToWrite ensures for both callers.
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

// The rows of each register, in the order of their addresses: a register that several rows share (the
// three flag rows of register 255) is read once for all of them.
struct RegisterRows
{
    uint16_t address = 0;
    std::vector<int> rows;
};

// Rows without a register address are failures at once: they are never read.
std::vector<RegisterRows> GroupByRegister(const std::vector<TransferRow>& rows, TransferOutcome& outcome)
{
    // The map keeps the addresses in ascending order, which RunFrom relies on to find contiguous
    // runs.
    std::map<uint16_t, std::vector<int>> byAddress;
    for (const TransferRow& row : rows) {
        if (row.address) {
            byAddress[*row.address].push_back(row.row);
        } else {
            // Counting these as handled lets the progress still reach the total.
            outcome.failures.push_back({row.row, RowProblem::NoAddress, {}});
            ++outcome.handled;
        }
    }
    std::vector<RegisterRows> grouped;
    grouped.reserve(byAddress.size());
    for (auto& [address, registerRows] : byAddress)
        grouped.push_back({address, std::move(registerRows)});
    return grouped;
}

// A drive refuses a block it cannot serve with an illegal function, address or value.
bool RefusesBlock(const LinkStatus& status)
{
    // Exception codes 1 to 3 are the refusals; any other exception counts as an ordinary failure.
    return status.error == LinkError::Exception && status.exceptionCode >= 1 && status.exceptionCode <= 3;
}

// Reads the grouped registers in blocks of contiguous addresses (see ReadRows).
class BlockReader
{
public:
    BlockReader(JobContext& job, const std::vector<RegisterRows>& registers, TransferOutcome& outcome,
                const RowReadSink& onRead, SingleReadRegisters* singleReads)
        : m_job(job), m_registers(registers), m_outcome(outcome), m_onRead(onRead), m_singleReads(singleReads)
    {}

    void ReadAll()
    {
        // Runs follow one another over the sorted registers, e.g. addresses 10, 11, 12 and 20 give
        // a block of three, then a single read of 20.
        size_t first = 0;
        while (first < m_registers.size() && !m_stopped) {
            const size_t count = RunFrom(first);
            ReadSpan(first, count, false);
            first += count;
        }
    }

    const DriveGoneRule& Gone() const { return m_gone; }

private:
    // Without a set, no register is read singly and none is remembered.
    bool ReadSingly(uint16_t address) const { return m_singleReads && m_singleReads->contains(address); }

    // The registers from `first` that one block may read: contiguous addresses, none read singly.
    size_t RunFrom(size_t first) const
    {
        // A register known to need a single read is always a run of one, which ReadSpan turns into
        // ReadSingle.
        if (ReadSingly(m_registers[first].address))
            return 1;
        size_t count = 1;
        // The run ends at a gap, at a register read singly or at MaxBlockRegisters, e.g. addresses
        // 5, 6, 7, 9 give a run of three.
        while (first + count < m_registers.size() && count < MaxBlockRegisters) {
            const uint16_t address = m_registers[first + count].address;
            if (address != m_registers[first + count - 1].address + 1 || ReadSingly(address))
                break;
            ++count;
        }
        return count;
    }

    // `refused`: the drive refused a block that held these registers.
    void ReadSpan(size_t first, size_t count, bool refused)
    {
        // The stop is checked before every exchange, the split and single reads included, so a
        // cancel ends the reading within one exchange.
        if (m_stopped || !m_job.Stopped().Ok()) {
            m_stopped = true;
            return;
        }
        if (count == 1)
            return ReadSingle(first, refused);
        const uint16_t address = m_registers[first].address;
        const BlockRead block = m_job.ReadBlock(address, uint16_t(count));
        if (block.status.error == LinkError::Cancelled) {
            m_stopped = true;
            return;
        }
        // A block counts only when it returned exactly as many words as were asked for; a short
        // answer is handled as a failed block.
        if (block.Ok() && block.WordCount() == count) {
            m_gone.Note(address, uint16_t(count), block.status);
            for (size_t i = 0; i < count; ++i)
                Deliver(m_registers[first + i], RegisterRead{block.Word(i), {}});
            return;
        }
        // A true from the gone rule stops the reader before any retry of the failed block.
        if (m_gone.Note(address, uint16_t(count), block.status)) {
            m_stopped = true;
            return;
        }
        // A refusal may concern only part of the block: halves find the part. A block that failed
        // otherwise is read again register by register.
        if (RefusesBlock(block.status)) {
            // Halving recurses until a part succeeds or is one register, e.g. a refused block of
            // five is tried as two and three, then as single reads marked refused.
            const size_t half = count / 2;
            ReadSpan(first, half, true);
            ReadSpan(first + half, count - half, true);
        } else {
            // These single reads are not marked refused, so only the registers that then fail
            // alone are remembered.
            for (size_t i = 0; i < count && !m_stopped; ++i)
                ReadSpan(first + i, 1, false);
        }
    }

    // A register that fails alone, or that a refused block held, is read singly from now on.
    void ReadSingle(size_t index, bool refused)
    {
        const RegisterRows& reg = m_registers[index];
        const RegisterRead read = m_job.Read(reg.address);
        if (read.status.error == LinkError::Cancelled) {
            m_stopped = true;
            return;
        }
        // A register from a refused block is remembered even when its own read succeeds, so that
        // later reads do not put it into a block again.
        if ((refused || !read.Ok()) && m_singleReads)
            m_singleReads->insert(reg.address);
        // A failed read is delivered too, so the sink can clear the rows' values.
        Deliver(reg, read);
        if (m_gone.Note(reg.address, 1, read.status))
            m_stopped = true;
    }

    void Deliver(const RegisterRows& reg, const RegisterRead& read)
    {
        // One failure per row sharing the register, e.g. three failures for the three flag rows of
        // register 255.
        if (!read.Ok()) {
            for (const int row : reg.rows)
                m_outcome.failures.push_back({row, RowProblem::ReadFailed, read.status});
        }
        if (m_onRead)
            m_onRead(reg.rows, read);
        // Progress counts rows, not registers, so a register shared by three rows advances it by
        // three.
        m_outcome.handled += int(reg.rows.size());
        m_job.Progress(m_outcome.handled, m_outcome.total);
    }

    JobContext& m_job;
    const std::vector<RegisterRows>& m_registers;
    TransferOutcome& m_outcome;
    const RowReadSink& m_onRead;
    SingleReadRegisters* m_singleReads;
    DriveGoneRule m_gone;
    bool m_stopped = false;
};

// How the transfer ended, and its failures in the order of the rows.
void Finish(TransferOutcome& outcome, const JobContext& job, const DriveGoneRule& gone)
{
    // A gone drive overrides whatever stop status the job reports.
    outcome.stopped = gone.DriveGone() ? DriveGoneRule::GoneStatus() : job.Stopped();
    // The stable sort keeps the order in which a row's failures were recorded.
    std::ranges::stable_sort(outcome.failures, {}, &RowFailure::row);
}

} // namespace

std::optional<RowFailure> CheckRowToWrite(const TransferRow& row)
{
    const auto problem = [&row](RowProblem kind) { return RowFailure{row.row, kind, {}}; };
    if (!row.address)
        return problem(RowProblem::NoAddress);
    // An empty value is what a failed or never-run read leaves, so such a row is reported as not
    // read and never written.
    if (row.value.trimmed().isEmpty())
        return problem(RowProblem::NotRead);
    // No range means the table has no entry for this register and flag.
    if (!row.range)
        return problem(RowProblem::NotInTable);
    const std::optional<ValueRefusal> refusal = CheckValue(row.value, row.range->limits);
    if (!refusal)
        return std::nullopt;
    switch (*refusal) {
    case ValueRefusal::NoNumber:
        return problem(RowProblem::NoValue);
    case ValueRefusal::OutOfRange:
        // Only this failure carries the range text, so the message can show the allowed range.
        return RowFailure{row.row, RowProblem::OutOfRange, {}, row.range->text};
    case ValueRefusal::Outside16Bits:
        return problem(RowProblem::Outside16Bits);
    }
    // Reached only for a value outside the enumerators.
    return std::nullopt;
}

std::vector<TransferRow> TransferRowsOf(const std::vector<ParameterListRow>& rows,
                                        const FlagCatalogueTexts& flagNames, const ParameterLimits& limits)
{
    std::vector<TransferRow> transferRows;
    transferRows.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const ParameterListRow& row = rows[i];
        // The row's list position is kept, so failures and sink calls refer to list rows.
        TransferRow transferRow{.row = int(i), .address = RegisterAddressOf(row.address), .value = row.value};
        if (transferRow.address) {
            transferRow.flag = FlagOfRow(*transferRow.address, row.name, flagNames);
            // The range is looked up by address and flag, so each flag row of register 255 can
            // have a range of its own.
            if (const TableRange* range = limits.Find(*transferRow.address, transferRow.flag))
                transferRow.range = *range;
        }
        transferRows.push_back(std::move(transferRow));
    }
    return transferRows;
}

TransferOutcome ReadRows(JobContext& job, const std::vector<TransferRow>& rows, const RowReadSink& onRead,
                         SingleReadRegisters* singleReads)
{
    TransferOutcome outcome;
    outcome.total = int(rows.size());
    job.Progress(0, outcome.total);
    const std::vector<RegisterRows> registers = GroupByRegister(rows, outcome);
    const OwnGoneRule ownRule(job);
    BlockReader reader(job, registers, outcome, onRead, singleReads);
    reader.ReadAll();
    Finish(outcome, job, reader.Gone());
    return outcome;
}

TransferOutcome ReadValuesInto(JobContext& job, std::vector<ParameterListRow>& rows,
                               const FlagCatalogueTexts& flagNames, SingleReadRegisters* singleReads)
{
    // Reading needs no table ranges, so default limits are passed.
    const std::vector<TransferRow> transferRows = TransferRowsOf(rows, flagNames, ParameterLimits());
    const auto setValues = [&](const std::vector<int>& readRows, const RegisterRead& read) {
        for (const int row : readRows) {
            const TransferRow& target = transferRows[size_t(row)];
            // A failed read leaves the row without a value, which keeps it out of any later
            // download.
            rows[size_t(row)].value =
                read.Ok() ? FormatParamValue(*target.address, target.flag, read.value) : QString();
        }
    };
    return ReadRows(job, transferRows, setValues, singleReads);
}

TransferOutcome DownloadRows(JobContext& job, const std::vector<TransferRow>& rows)
{
    TransferOutcome outcome;
    outcome.total = int(rows.size());
    job.Progress(0, outcome.total);
    // The source is built from every row, so each flag write carries the listed values of the
    // other flags.
    FlagWordSource flags(rows);
    const OwnGoneRule ownRule(job);
    DriveGoneRule gone;
    for (const TransferRow& row : rows) {
        if (!job.Stopped().Ok())
            break;
        const std::optional<RowFailure> problem = CheckRowToWrite(row);
        // A row that fails the check is recorded without any exchange with the drive.
        const std::optional<RowFailure> failure = problem ? problem : WriteRow(job, row, flags);
        // A cancelled write ends the download without counting the row as handled.
        if (failure && failure->status.error == LinkError::Cancelled)
            break;
        if (failure)
            outcome.failures.push_back(*failure);
        job.Progress(++outcome.handled, outcome.total);
        // Only rows that reached the drive are noted; a failed check says nothing of the link. For
        // a flag row whose word was unreadable, the status is that read's failure.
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
    // When the flag word could not be read, nothing was written, so there is nothing to read back.
    if (outcome.failure && outcome.failure->problem == RowProblem::FlagWordUnreadable)
        return outcome;
    // The read-back runs even after a failed write, so the row can show what the drive holds; a
    // write failure stays the reported one, and ReadBackFailed is set only after a successful
    // write.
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
    // After the settle time the register is polled up to CommandAttempts times, sleeping between
    // attempts but not after the last. Done needs a read of 0 while the drive is still connected;
    // otherwise the outcome keeps its default result with the last read's status.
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
    // Without a connected drive the default outcome is returned, and nothing is read or saved.
    if (!drive.IsConnected())
        return outcome;
    outcome.driveCode = ReadRetryingOnce(job, DriveRegister::DriverCode);
    // A failed read of the driver code counts as another drive, as does a code that differs from
    // the one the session identified.
    if (!outcome.driveCode.Ok() || outcome.driveCode.Signed() != drive.driverCode) {
        outcome.result = GuardOutcome::OtherDrive;
        return outcome;
    }

    ParameterFileContent content{
        .driverCode = drive.driverCode, .driverType = drive.driverTypeName, .rows = backup.rows};
    // The values are read into the content's copy of the backup rows, so the request's rows stay
    // without values.
    outcome.backupRead = ReadValuesInto(job, content.rows, backup.flagNames, backup.singleReads);
    // Any row that failed, or a read that did not finish, stops the guard before anything is
    // saved.
    if (!outcome.backupRead.Complete() || !outcome.backupRead.failures.empty()) {
        outcome.result = GuardOutcome::BackupIncomplete;
        return outcome;
    }
    outcome.backup = SaveBackup(backup.folder, content, backup.time);
    if (!outcome.backup.Ok())
        outcome.result = GuardOutcome::BackupNotSaved;
    return outcome;
}
