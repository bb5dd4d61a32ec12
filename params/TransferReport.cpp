/*
 * Turns transfer, command and guard outcomes into catalogue text for the user. DescribeTransfer
 * sorts an outcome's failures into failed and skipped rows and puts any early stop first.
 * DescribeRowList names each failure by looking up its list row by index, and Reason picks the
 * wording for each problem. DescribeGuardFailure reuses DescribeTransfer for an incomplete backup
 * and wraps the drive-code and file failures in its own texts.
 */
#include "TransferReport.h"

#include "CLanguageManager.h"

namespace {

QString Reason(const RowFailure& failure, const ParameterListRow& row)
{
    switch (failure.problem) {
    case RowProblem::NoAddress:
        // A row from a file is named with its file line so the user can find it there; a row
        // without one gives only its address text.
        return row.fileLine ? FormatLangText(TextId::ReasonNoAddressInFile, *row.fileLine, row.address)
                            : FormatLangText(TextId::ReasonNoAddress, row.address);
    case RowProblem::NotRead:
        // A file row without a value never had one in the file. A list row's state tells a failed
        // read apart from a row never read.
        if (row.fileLine)
            return GetLangText(TextId::ReasonNoValueInFile);
        return GetLangText(row.state == RowState::Failed ? TextId::ReasonReadFailedNoValue
                                                         : TextId::ReasonNotRead);
    case RowProblem::NoValue:
        return GetLangText(TextId::ReasonNoValue);
    case RowProblem::NotInTable:
        return FormatLangText(TextId::ReasonNotInTable, row.address);
    case RowProblem::OutOfRange:
        return FormatLangText(TextId::ReasonOutOfRange, row.value, failure.range);
    case RowProblem::Outside16Bits:
        return FormatLangText(TextId::ReasonOutside16Bits, row.value);
    case RowProblem::ReadFailed:
    case RowProblem::WriteFailed:
        // Read and write failures both carry a link status and are worded alike.
        return DescribeLinkFailure(failure.status);
    case RowProblem::FlagWordUnreadable:
        return GetLangText(TextId::ReasonFlagWordUnreadable);
    case RowProblem::ReadBackFailed:
        return GetLangText(TextId::ReasonReadBackFailed);
    }
    // Reached only for a problem value outside the enumerators.
    return {};
}

} // namespace

QString DescribeLinkFailure(const LinkStatus& status)
{
    switch (status.error) {
    case LinkError::Exception:
        return FormatLangText(TextId::ReasonRefused, status.exceptionCode);
    case LinkError::Timeout:
    // A timeout and a missing answer are told to the user the same way.
    case LinkError::NoAnswer:
        return GetLangText(TextId::ReasonNoReply);
    default:
        return FormatLangText(TextId::ReasonLinkFailed, status.text);
    }
}

QString DescribeRowFailure(const RowFailure& failure, const ParameterListRow& row)
{
    return FormatLangText(TextId::RowFailureLine, row.number, row.name, Reason(failure, row));
}

RowList DescribeRowList(const std::vector<RowFailure>& failures, const std::vector<ParameterListRow>& rows)
{
    QStringList lines;
    lines.reserve(qsizetype(failures.size()));
    for (const RowFailure& failure : failures)
        lines << DescribeRowFailure(failure, rows[size_t(failure.row)]);
    // With 10 failures, the text holds 8 lines plus a line counting 2 more, and the details hold
    // all 10. With 8 or fewer, the details stay empty.
    if (lines.size() <= MaxNamedRows)
        return {lines.join(u'\n'), {}};
    QStringList first = lines.mid(0, MaxNamedRows);
    first << FormatLangText(TextId::MoreRows, int(lines.size()) - MaxNamedRows);
    return {first.join(u'\n'), lines.join(u'\n')};
}

QString DescribeStop(const TransferOutcome& outcome)
{
    // A complete transfer has no stop to tell.
    if (outcome.Complete())
        return {};
    const TextId text =
        outcome.stopped.error == LinkError::Cancelled ? TextId::TransferCancelled : TextId::DriveNotAnswering;
    return FormatLangText(text, outcome.handled, outcome.total);
}

TransferReport DescribeTransfer(const TransferOutcome& outcome, const std::vector<ParameterListRow>& rows,
                                TextId rowsFailedText)
{
    TransferReport report;
    std::vector<RowFailure> failed;
    std::vector<RowFailure> skipped;
    for (const RowFailure& failure : outcome.failures)
        (failure.Skipped() ? skipped : failed).push_back(failure);
    QStringList parts;
    QStringList details;
    if (!outcome.Complete())
        parts << DescribeStop(outcome);
    const auto add = [&](const std::vector<RowFailure>& list, TextId heading) {
        if (list.empty())
            return;
        const RowList named = DescribeRowList(list, rows);
        parts << FormatLangText(heading, int(list.size()), outcome.total, named.text);
        if (!named.details.isEmpty())
            details << FormatLangText(heading, int(list.size()), outcome.total, named.details);
    };
    add(failed, rowsFailedText);
    // Skipped rows always use the download heading, whatever `rowsFailedText` is.
    add(skipped, TextId::DownloadRowsSkipped);
    report.text = parts.join(QStringLiteral("\n\n"));
    report.details = details.join(QStringLiteral("\n\n"));
    // An early stop counts as a failure even when no row failed.
    report.failed = !outcome.Complete() || !failed.empty();
    return report;
}

QString DescribeCommandFailure(TextId failedText, const CommandOutcome& command)
{
    // Only a command that was never sent has a link status worth telling. NotConfirmed gives the
    // bare text.
    if (command.result == CommandOutcome::NotSent)
        return GetLangText(failedText) + u'\n' + DescribeLinkFailure(command.status);
    return GetLangText(failedText);
}

TransferReport DescribeGuardFailure(const GuardOutcome& outcome, int16_t identifiedDriverCode,
                                    const std::vector<ParameterListRow>& backupRows)
{
    TransferReport report;
    // A passed guard leaves the text empty and `failed` false.
    report.failed = !outcome.Ok();
    switch (outcome.result) {
    case GuardOutcome::Passed:
        break;
    case GuardOutcome::OtherDrive:
        report.text = FormatLangText(TextId::DriveCodeMismatch, identifiedDriverCode,
                                     outcome.driveCode.Ok() ? QString::number(outcome.driveCode.Signed())
                                                            : DescribeLinkFailure(outcome.driveCode.status));
        break;
    case GuardOutcome::BackupIncomplete: {
        // The backup's read failures are described like any read transfer and wrapped in the
        // backup heading.
        const TransferReport read = DescribeTransfer(outcome.backupRead, backupRows, TextId::ReadRowsFailed);
        report.text = FormatLangText(TextId::BackupFailed, read.text);
        report.details = read.details;
        break;
    }
    case GuardOutcome::BackupNotSaved:
        report.text =
            FormatLangText(TextId::BackupFailed, FormatLangText(TextId::FileCreateFailed, outcome.backup.path,
                                                                outcome.backup.failure));
        break;
    }
    return report;
}
