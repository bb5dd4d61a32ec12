// The drive's alarms as the alarm page and the command-line tool show them. The drive reports only
// codes: the current alarm in register 16, the history as a block of ten codes from 16. Each code
// becomes the rows of its entries in the alarm table of the catalogue's language (AlarmTable, or
// AlarmTable_EN), one row per possible cause.
//
//     const AlarmCodes codes = ReadAlarmCodes(job, AlarmList::History);       // on the session's thread
//     const AlarmListing listing = ListAlarms(database, AlarmList::History, codes); // where it is used
//
// A read that failed is said as such; it never turns into a code or into "no alarm".
#pragma once

#include "CADO.h"
#include "DriveJob.h"
#include "LinkStatus.h"
#include "Message.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

enum class AlarmList
{
    Current, // register 16
    History, // the ten codes from register 16
};

// What the drive reported for one list: its codes, or why nothing came.
struct AlarmCodes
{
    std::vector<uint16_t> codes;
    LinkStatus status;

    bool Ok() const { return status.Ok(); }
};

// The codes of a history block read's reply frame (station, function, byte count, data high byte
// first, CRC): up to ten, as many as the frame holds whole data words, never a byte beyond it. A frame
// longer than 127 bytes is no answer to ten registers and gives none.
std::vector<uint16_t> DecodeAlarmHistory(std::span<const uint8_t> frame);

// Reads the list's codes from the drive.
AlarmCodes ReadAlarmCodes(JobContext& job, AlarmList list);

// How long the drive is given to clear before the list is read again.
inline constexpr std::chrono::milliseconds AlarmClearSettleTime{500};

struct AlarmClearResult
{
    LinkStatus write; // the clear command's write
    AlarmCodes after; // the list as the drive reports it afterwards
};

// Writes the list's clear command to register 16 (0 clears the current alarm, 1 the history), gives
// the drive AlarmClearSettleTime and reads the list again, whether the write went through or not.
AlarmClearResult ClearAlarms(JobContext& job, AlarmList list);

// One row of an alarm list: code, name, grade and what to do, as text; or a single text that stands
// for the whole list (no alarm, a failed read), in the code column.
struct AlarmRow
{
    QString code;
    QString name;
    QString grade;
    QString dispose;
    bool singleText = false;

    bool operator==(const AlarmRow&) const = default;
};

// The alarm-table rows of one code, in table order, or what kept the table from being read (the rows
// read before a failure are kept).
struct AlarmLookup
{
    std::vector<AlarmRow> rows;
    bool recordsetNotOpen = false;
    std::optional<CDbError> error;

    bool Failed() const { return recordsetNotOpen || error.has_value(); }
};

// Looks the code up as a signed 16-bit number (0xFFFF is -1), bound as a parameter, in the alarm table
// of the catalogue's language. Database failures are returned, never thrown.
AlarmLookup LookUpAlarm(CADO& ado, uint16_t code);

// A list ready to be shown.
struct AlarmListing
{
    std::vector<AlarmRow> rows;
    // The first lookup that failed, as the message to show once for the whole list.
    std::optional<Message> databaseFailure;
};

// The rows of the list for the codes read:
// - a failed read gives one row that says why, in the code column;
// - each code gives its alarm-table rows: the current list in table order, the history inserting each
//   code's rows at the row count when that code began, so a second cause of a code stands above the
//   first while the codes keep their order;
// - a code other than 0 without a row gives a row of its number and "unknown alarm";
// - a list that stays empty gives the single "no alarm" row.
AlarmListing ListAlarms(CADO& ado, AlarmList list, const AlarmCodes& codes);
