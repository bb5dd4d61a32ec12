// The words, from the text catalogue, in which the page and the command-line tool tell what a transfer
// did not do: each failed row named by its number and name with its reason, the rows counted, and
// why a change to the drive did not go ahead. However many rows fail, one message tells of them: its
// text names the first rows, its details every row.
#pragma once

#include "ParameterTransfers.h"
#include "TextIds.h"

#include <QString>
#include <vector>

// At most this many rows are named in a message's text; the details name every row.
inline constexpr int MaxNamedRows = 8;

// The link's failure in the user's words: refused with its exception code, no reply, or the link's text.
QString DescribeLinkFailure(const LinkStatus& status);
// "<number> <name>: <reason>".
QString DescribeRowFailure(const RowFailure& failure, const ParameterListRow& row);
// Rows one a line, `rows` being the rows the failures' indexes refer to: the first MaxNamedRows in
// `text` (followed by how many more there are), every one in `details` when the text does not hold
// them all.
struct RowList
{
    QString text;
    QString details;
};
RowList DescribeRowList(const std::vector<RowFailure>& failures, const std::vector<ParameterListRow>& rows);

// What a transfer said when it ended.
struct TransferReport
{
    QString text;        // empty when every row went through
    QString details;     // every row, when the text names only the first ones
    bool failed = false; // a row failed or the transfer stopped early; skipped rows alone are no failure
};

// What a transfer left undone: the stop when it ended early, the failed rows counted and named in
// `rowsFailedText` (ReadRowsFailed or DownloadRowsFailed), those before an early stop included, and the
// rows skipped for want of a value.
TransferReport DescribeTransfer(const TransferOutcome& outcome, const std::vector<ParameterListRow>& rows,
                                TextId rowsFailedText);
// The early end of a transfer: the drive does not answer, or cancelled, with the rows handled.
QString DescribeStop(const TransferOutcome& outcome);

// A store or factory reset that did not end as done: `failedText` (StoreFailed or FactoryResetFailed),
// and when the command never reached the drive, why.
QString DescribeCommandFailure(TextId failedText, const CommandOutcome& command);

// Why the guard stopped a change; no text when it passed.
TransferReport DescribeGuardFailure(const GuardOutcome& outcome, int16_t identifiedDriverCode,
                                    const std::vector<ParameterListRow>& backupRows);
