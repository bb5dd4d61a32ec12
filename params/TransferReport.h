// The words, from the text catalogue, in which the page and the command-line tool tell what a transfer
// did not do: each failed row named by its number and name with its reason, the rows counted, and
// why a change to the drive did not go ahead.
#pragma once

#include "ParameterTransfers.h"
#include "TextIds.h"

#include <QString>
#include <vector>

// At most this many rows are named one by one; a longer list ends with "...".
inline constexpr int MaxNamedRows = 30;

// The link's failure in the user's words: refused with its exception code, no reply, or the link's text.
QString DescribeLinkFailure(const LinkStatus& status);
// "<number> <name>: <reason>".
QString DescribeRowFailure(const RowFailure& failure, const ParameterListRow& row);
// One row a line, `rows` being the rows the failures' indexes refer to.
QString DescribeRowFailures(const std::vector<RowFailure>& failures,
                            const std::vector<ParameterListRow>& rows);

// What a transfer said when it ended.
struct TransferReport
{
    QString text;        // empty when every row went through
    QString details;     // the whole list of rows, when the text names only the first ones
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

// Why the guard stopped a change; empty when it passed.
QString DescribeGuardFailure(const GuardOutcome& outcome, int16_t identifiedDriverCode,
                             const std::vector<ParameterListRow>& backupRows);
