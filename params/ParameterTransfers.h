// The transfers between the parameter list and the drive, written as drive-session jobs: reading every
// row, downloading every row, writing one row and reading it back, the store and factory-reset
// commands, and the guard before every change to the drive (the drive code confirmed, a backup of the
// drive's values saved). The page submits them; the command-line tool runs them blocking.
//
// A failed exchange is never taken for a value: every row's outcome is the session's result for it.
// A transfer ends within one exchange of a cancellation, and once different registers in a row have
// failed without an answer ("the drive does not answer", DriveGoneRule) instead of waiting out every
// remaining row; one register that never answers costs only its own rows.
#pragma once

#include "DriveJob.h"
#include "ParameterBackups.h"
#include "ParameterLimits.h"
#include "ParameterModel.h"

#include <QDateTime>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <vector>

// A row as a transfer sees it, taken from the list before the job starts: a job never touches the list.
struct TransferRow
{
    int row = 0;                       // index in the list
    std::optional<uint16_t> address{}; // none: the Address cell holds no register address
    std::optional<ParameterFlag> flag{};
    QString value{};
    std::optional<TableRange> range{}; // the drive type's table's; none: the table holds no such register
};

// The rows with the ranges that the drive type's table gives their registers.
std::vector<TransferRow> TransferRowsOf(const std::vector<ParameterListRow>& rows,
                                        const FlagCatalogueTexts& flagNames, const ParameterLimits& limits);

// Why a row was not read or written as asked.
enum class RowProblem
{
    NoAddress,          // the Address cell holds no register address: never read or written
    NotRead,            // the value cell is empty (never read, its read failed, none in the file): skipped
    NotInTable,         // the drive type's table holds no such register: never written
    NoValue,            // the value cell starts with no number: never written
    OutOfRange,         // the value lies outside the range the table gives the register: never written
    Outside16Bits,      // the value fits no 16-bit register: never written, never wrapped
    ReadFailed,         // the register could not be read (status)
    WriteFailed,        // the write failed or the drive refused it (status)
    FlagWordUnreadable, // register 255 had to be read to keep a flag without a row, and could not be (status)
    ReadBackFailed,     // written, but the value could not be read back (status)
};

struct RowFailure
{
    int row = 0;
    RowProblem problem = RowProblem::NoValue;
    LinkStatus status; // the link's failure, where there was an exchange
    QString range{};   // with OutOfRange: the table's range

    // A row that holds no value is skipped by design, not failed.
    bool Skipped() const { return problem == RowProblem::NotRead; }
};

struct TransferOutcome
{
    int total = 0;
    int handled = 0; // rows done or failed before the end
    std::vector<RowFailure> failures;
    // After the end: Cancelled when cancelled, NoAnswer when different registers failed in a row without an
    // answer (DriveGoneRule), else Success.
    LinkStatus stopped;

    // Every row was handled: the transfer did not stop early.
    bool Complete() const { return handled == total; }
};

// Why the row's value may not be written, if it may not: no register address, no value, a register the
// table does not hold, or a value CheckValue refuses.
std::optional<RowFailure> CheckRowToWrite(const TransferRow& row);

// The outcome of one register's read and the rows (list indexes) that show it.
using RowReadSink = std::function<void(const std::vector<int>& rows, const RegisterRead& read)>;

// At most this many registers are read in one block (function 3).
inline constexpr uint16_t MaxBlockRegisters = 125;

// The registers of the connected drive that a block could not hold (the drive refused blocks over
// them with exception 1, 2 or 3): read singly for the rest of the connection. Whoever keeps it forgets
// it when the drive changes.
using SingleReadRegisters = std::set<uint16_t>;

// Reads every row's register with no pause between exchanges, handing each register's outcome with its
// rows to `onRead` (on the job's thread) and reporting progress in rows. A register that several rows
// share (the three flag rows of register 255, or a long file's repeated rows) is read once for all of
// them; a row without a register address is not read.
//
// Registers of contiguous addresses are read in blocks of at most MaxBlockRegisters. A block that fails
// or that the drive refuses is split in halves, down to single reads, so that a failed block never
// gives values and only what fails singly is marked failed; a failed block counts as one failure of
// DriveGoneRule. The registers read singly because blocks over them were refused go into `singleReads`
// (when given), and are read singly from the start next time.
TransferOutcome ReadRows(JobContext& job, const std::vector<TransferRow>& rows,
                         const RowReadSink& onRead = {}, SingleReadRegisters* singleReads = nullptr);

// Reads every row's register into its value cell: the word as the list shows it, or no value at all
// when the read failed (see ReadRows).
TransferOutcome ReadValuesInto(JobContext& job, std::vector<ParameterListRow>& rows,
                               const FlagCatalogueTexts& flagNames,
                               SingleReadRegisters* singleReads = nullptr);

// Writes every row's value in order and reports progress; nothing is read back. A row is not written,
// and is named, when CheckRowToWrite refuses it (a row without a value is skipped). A row
// at register 255 writes the word composed from the list's valid flag rows, so register 255 is written
// once per such row; a flag without a valid row keeps its bit as the drive holds it (register 255 is
// read once, first), and when that read fails, register 255 is not written at all.
TransferOutcome DownloadRows(JobContext& job, const std::vector<TransferRow>& rows);

// The write of one edited row (`rows[index]`, the whole list given for the flag word): written unless
// CheckRowToWrite refuses it, then after ReadBackDelay read back, so that the cell shows what the drive
// holds. A refused write is read back as well.
inline constexpr std::chrono::milliseconds ReadBackDelay{50};

struct RowWriteOutcome
{
    std::optional<RowFailure> failure;
    std::optional<RegisterRead> readBack; // when the register was read back
};
RowWriteOutcome WriteRowAndReadBack(JobContext& job, const std::vector<TransferRow>& rows, size_t index);

// The store and factory-reset commands: 1 written to the command register; after CommandSettleTime up
// to CommandAttempts reads, CommandPollInterval apart, until the register reads 0 while a drive is
// connected (use mode 1). Progress is reported as 0 of 0: there is nothing to count.
inline constexpr std::chrono::milliseconds CommandSettleTime{3000};
inline constexpr std::chrono::milliseconds CommandPollInterval{200};
inline constexpr int CommandAttempts = 10;

struct CommandOutcome
{
    enum Result
    {
        Done,
        NotConfirmed, // the attempts ended without the drive confirming
        NotSent,      // the command could not be written (status): the drive was never asked
    };
    Result result = NotConfirmed;
    LinkStatus status;
};
CommandOutcome RunDriveCommand(JobContext& job, uint16_t commandRegister);

// What a backup of the drive's values reads and where it goes.
struct BackupRequest
{
    std::vector<ParameterListRow> rows{}; // the drive type's whole table, every class
    FlagCatalogueTexts flagNames{};
    QString folder{};
    QDateTime time{};
    SingleReadRegisters* singleReads = nullptr; // the connection's, when kept (see ReadRows)
};

// The guard before a change to the drive (download, store, factory reset).
struct GuardOutcome
{
    enum Result
    {
        Passed,
        OtherDrive,       // register 253 does not give the identified drive code (driveCode)
        BackupIncomplete, // a register of the backup could not be read (backupRead)
        BackupNotSaved,   // the backup file could not be written (backup)
    };
    Result result = Passed;
    RegisterRead driveCode;
    TransferOutcome backupRead;
    BackupSave backup; // the path written when a backup was taken

    bool Ok() const { return result == Passed; }
};

// With a drive connected: register 253 must still give the drive code identified at connection (a
// reconnection may have landed on another drive), and the drive's values are read and saved as a
// backup; a change goes ahead only after both. Without a connected drive (offline) there is nothing to
// compare or back up, and the guard passes.
GuardOutcome GuardChange(JobContext& job, const BackupRequest& backup);
