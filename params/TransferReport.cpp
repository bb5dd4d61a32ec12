#include "TransferReport.h"

#include "CLanguageManager.h"

namespace {

QString Reason(const RowFailure& failure, const ParameterListRow& row)
{
    switch (failure.problem) {
    case RowProblem::NoAddress:
        return row.fileLine ? FormatLangText(TextId::ReasonNoAddressInFile, *row.fileLine, row.address)
                            : FormatLangText(TextId::ReasonNoAddress, row.address);
    case RowProblem::NotRead:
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
        return DescribeLinkFailure(failure.status);
    case RowProblem::FlagWordUnreadable:
        return GetLangText(TextId::ReasonFlagWordUnreadable);
    case RowProblem::ReadBackFailed:
        return GetLangText(TextId::ReasonReadBackFailed);
    }
    return {};
}

} // namespace

QString DescribeLinkFailure(const LinkStatus& status)
{
    switch (status.error) {
    case LinkError::Exception:
        return FormatLangText(TextId::ReasonRefused, status.exceptionCode);
    case LinkError::Timeout:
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

QString DescribeRowFailures(const std::vector<RowFailure>& failures,
                            const std::vector<ParameterListRow>& rows)
{
    QStringList lines;
    for (const RowFailure& failure : failures) {
        if (lines.size() == MaxNamedRows) {
            lines << QStringLiteral("...");
            break;
        }
        lines << DescribeRowFailure(failure, rows[size_t(failure.row)]);
    }
    return lines.join(u'\n');
}

QString DescribeStop(const TransferOutcome& outcome)
{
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
    if (!outcome.Complete())
        parts << DescribeStop(outcome);
    if (!failed.empty())
        parts << FormatLangText(rowsFailedText, int(failed.size()), outcome.total,
                                DescribeRowFailures(failed, rows));
    if (!skipped.empty())
        parts << FormatLangText(TextId::DownloadRowsSkipped, int(skipped.size()), outcome.total,
                                DescribeRowFailures(skipped, rows));
    report.text = parts.join(QStringLiteral("\n\n"));
    report.failed = !outcome.Complete() || !failed.empty();
    return report;
}

QString DescribeCommandFailure(TextId failedText, const CommandOutcome& command)
{
    if (command.result == CommandOutcome::NotSent)
        return GetLangText(failedText) + u'\n' + DescribeLinkFailure(command.status);
    return GetLangText(failedText);
}

QString DescribeGuardFailure(const GuardOutcome& outcome, int16_t identifiedDriverCode,
                             const std::vector<ParameterListRow>& backupRows)
{
    switch (outcome.result) {
    case GuardOutcome::Passed:
        return {};
    case GuardOutcome::OtherDrive:
        return FormatLangText(TextId::DriveCodeMismatch, identifiedDriverCode,
                              outcome.driveCode.Ok() ? QString::number(outcome.driveCode.Signed())
                                                     : DescribeLinkFailure(outcome.driveCode.status));
    case GuardOutcome::BackupIncomplete:
        return FormatLangText(TextId::BackupFailed,
                              DescribeTransfer(outcome.backupRead, backupRows, TextId::ReadRowsFailed).text);
    case GuardOutcome::BackupNotSaved:
        return FormatLangText(
            TextId::BackupFailed,
            FormatLangText(TextId::FileCreateFailed, outcome.backup.path, outcome.backup.failure));
    }
    return {};
}
