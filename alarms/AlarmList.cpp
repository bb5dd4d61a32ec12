#include "AlarmList.h"

#include "CLanguageManager.h"
#include "DriveRegisters.h"
#include "LinkFailureText.h"

namespace {

constexpr size_t FrameHeaderBytes = 3; // station, function, byte count
constexpr size_t FrameCrcBytes = 2;
constexpr size_t LongestHistoryFrame = 127;

AlarmRow SingleTextRow(const QString& text)
{
    return {text, {}, {}, {}, true};
}

// The message for a failed lookup: the table could not be opened, or the database failed at the
// given list row.
Message DatabaseFailureMessage(const AlarmLookup& lookup, size_t rowIndex)
{
    if (lookup.recordsetNotOpen)
        return {GetLangText(TextId::DbRecordsetNotOpen), GetLangText(TextId::DbRecordsetNotOpenCaption)};
    return {CADO::FormatDbError(*lookup.error) + FormatLangText(TextId::DbErrorRowCount, int64_t(rowIndex)),
            GetLangText(TextId::DbAccessFailed)};
}

// Adds the rows of one code to the listing: the current list advances its insertion row per table
// row, the history keeps inserting at the row count the code began with.
void AddAlarmRows(CADO& ado, AlarmList list, uint16_t code, AlarmListing& listing)
{
    if (code == 0) // no alarm: the tables hold no row for it, so it costs no query
        return;
    const size_t start = listing.rows.size();
    const AlarmLookup lookup = LookUpAlarm(ado, code);
    const bool advance = list == AlarmList::Current;
    for (size_t i = 0; i < lookup.rows.size(); ++i)
        listing.rows.insert(listing.rows.begin() + qsizetype(start + (advance ? i : 0)), lookup.rows[i]);
    if (lookup.Failed() && !listing.databaseFailure)
        listing.databaseFailure =
            DatabaseFailureMessage(lookup, advance ? start + lookup.rows.size() : start);
    // The drive is in alarm even when the table does not know the code: the code is shown all the same.
    if (lookup.rows.empty())
        listing.rows.insert(listing.rows.begin() + qsizetype(start),
                            {QString::number(int16_t(code)), GetLangText(TextId::UnknownAlarm), {}, {}});
}

} // namespace

std::vector<uint16_t> DecodeAlarmHistory(std::span<const uint8_t> frame)
{
    std::vector<uint16_t> codes;
    if (frame.size() > LongestHistoryFrame || frame.size() < FrameHeaderBytes + FrameCrcBytes)
        return codes;
    const size_t words = (frame.size() - FrameHeaderBytes - FrameCrcBytes) / 2;
    for (size_t i = 0; i < std::min<size_t>(words, DriveRegister::AlarmBlockCount); ++i) {
        const size_t at = FrameHeaderBytes + 2 * i;
        codes.push_back(uint16_t(frame[at] << 8 | frame[at + 1]));
    }
    return codes;
}

AlarmCodes ReadAlarmCodes(JobContext& job, AlarmList list)
{
    if (list == AlarmList::Current) {
        const RegisterRead read = job.Read(DriveRegister::Alarm);
        if (!read.Ok())
            return {{}, read.status};
        return {{read.value}, read.status};
    }
    const BlockRead block = job.ReadBlock(DriveRegister::Alarm, DriveRegister::AlarmBlockCount);
    if (!block.Ok())
        return {{}, block.status};
    return {DecodeAlarmHistory(block.frame), block.status};
}

AlarmClearResult ClearAlarms(JobContext& job, AlarmList list)
{
    AlarmClearResult result;
    result.write =
        job.Write(DriveRegister::Alarm, list == AlarmList::History ? DriveRegister::ClearAlarmHistory
                                                                   : DriveRegister::ClearCurrentAlarm);
    job.Sleep(AlarmClearSettleTime);
    result.after = ReadAlarmCodes(job, list);
    return result;
}

AlarmLookup LookUpAlarm(CADO& ado, uint16_t code)
{
    AlarmLookup lookup;
    try {
        ado.OpenRecordset(
            QStringLiteral("Select * from AlarmTable%1 Where AlarmCode=?").arg(GetTableSuffix()),
            {int(int16_t(code))});
        if (!ado.IsOpenSet()) {
            lookup.recordsetNotOpen = true;
            return lookup;
        }
        while (!ado.IsEOF()) {
            lookup.rows.push_back({CADO::VariantToText(ado.GetField(QStringLiteral("AlarmCode"))),
                                   CADO::VariantToText(ado.GetField(QStringLiteral("AlarmName"))),
                                   CADO::VariantToText(ado.GetField(QStringLiteral("Grade"))),
                                   CADO::VariantToText(ado.GetField(QStringLiteral("Dispose")))});
            ado.MoveNext();
        }
        ado.Close();
    } catch (const CDbError& error) {
        lookup.error = error;
    }
    return lookup;
}

AlarmListing ListAlarms(CADO& ado, AlarmList list, const AlarmCodes& codes)
{
    AlarmListing listing;
    if (!codes.Ok()) {
        listing.rows.push_back(SingleTextRow(LinkFailureText(codes.status)));
        return listing;
    }
    for (uint16_t code : codes.codes)
        AddAlarmRows(ado, list, code, listing);
    if (listing.rows.empty())
        listing.rows.push_back(SingleTextRow(GetLangText(TextId::NoAlarmRow)));
    return listing;
}
