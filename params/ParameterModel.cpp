/*
 * Implements the parameter list: Qt's table interface over a vector of rows, and the calls that
 * move each row between states as values are typed, read, compared, reset or saved. Each call
 * changes rows in place and then emits dataChanged over the rows it touched; Replace swaps the
 * whole vector inside a model reset. The catalogue's flag names, fixed at construction, decide
 * each row's flag from its Address and name. That flag decides how a drive word is formatted into
 * a value and how a value is compared with it.
 */
#include "ParameterModel.h"

#include "CLanguageManager.h"
#include "ParameterValues.h"

#include <algorithm>

namespace {

// Header text ids indexed by section in headerData, in Column order.
constexpr std::array<TextId, ParameterModel::ColumnCount> kHeaders = {
    TextId::AddressColumn, TextId::NumberColumn, TextId::ParameterNameColumn, TextId::ParameterValueColumn,
    TextId::RangeColumn,   TextId::UnitsColumn,  TextId::RemarkColumn,
};

} // namespace

ParameterListRow ParameterListRow::FromTable(const ParameterRow& row)
{
    // Designated initializers leave value, fileLine and driveWord empty, state NotRead and typed
    // false.
    return {.address = row.address,
            .number = row.number,
            .name = row.parameterName,
            .range = row.range,
            .units = row.units,
            .remark = row.remark};
}

FlagCatalogueTexts CatalogueFlagNames()
{
    return {GetLangText(TextId::EdgeFlagName), GetLangText(TextId::ModeFlagName),
            GetLangText(TextId::DirectionFlagName)};
}

bool LoadListRows(CADO& ado, const QString& table, const std::optional<QString>& parameterClass,
                  std::vector<ParameterListRow>& rows)
{
    // Each row is appended as the callback gets it, so the rows read before a CDbError stay in
    // `rows`; LoadList shows them.
    return LoadParameterRows(ado, table, parameterClass, [&rows](const ParameterRow& row) {
        rows.push_back(ParameterListRow::FromTable(row));
    });
}

ParameterModel::ParameterModel(FlagCatalogueTexts flagNames, QObject* parent)
    : QAbstractTableModel(parent), m_flagNames(std::move(flagNames))
{}

int ParameterModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows or columns.
    return parent.isValid() ? 0 : RowCount();
}

int ParameterModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ParameterModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= RowCount())
        return {};
    const ParameterListRow& row = Row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // The column picks the cell's member through kRowCells, which lists the members in Column
        // order.
        return row.*kRowCells[size_t(index.column())];
    case StateRole:
        return int(row.state);
    case PlaceholderRole:
        // Only an empty value cell gets the placeholder, for a view to draw in place of the empty
        // text.
        if (index.column() != ValueColumn || !row.value.isEmpty())
            return {};
        return GetLangText(TextId::NotReadMark);
    case Qt::ToolTipRole:
        if (index.column() != ValueColumn)
            return {};
        // Checked in this order: a failed read, then no value, then an edit with a word read. For
        // an edit, the tooltip shows the word formatted as the row would show it. For example, a
        // row typed as 5 after the drive gave 3 shows 3's formatted text.
        if (row.state == RowState::Failed)
            return GetLangText(TextId::ReasonReadFailedNoValue);
        if (row.value.isEmpty())
            return GetLangText(TextId::ReasonNotRead);
        if (row.state == RowState::Edited && row.driveWord)
            return FormatLangText(TextId::DriveValueTooltip, FormatParamValue(ListedAddressOf(row.address),
                                                                              FlagOf(row), *row.driveWord));
        return {};
    default:
        return {};
    }
}

QVariant ParameterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return GetLangText(kHeaders[size_t(section)]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

std::optional<ParameterFlag> ParameterModel::FlagOf(const ParameterListRow& row) const
{
    // The Address text is turned into its register before the flag is looked up by name.
    return FlagOfRow(ListedAddressOf(row.address), row.name, m_flagNames);
}

void ParameterModel::Replace(std::vector<ParameterListRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void ParameterModel::SetValueText(int row, const QString& text)
{
    ParameterListRow& target = m_rows[size_t(row)];
    target.value = text;
    // The state is judged against the word last read: typing back the read value returns the row
    // to Read, while any other text, or no word read, makes it Edited.
    target.state = StateAgainstDrive(target);
    // Set even when the text matches the drive; only a read or MarkSaved clears it.
    target.typed = true;
    RowChanged(row);
}

void ParameterModel::ApplyRead(const std::vector<int>& rows, const RegisterRead& read)
{
    // All rows of one register get the same read; the indices must be in range of m_rows.
    for (const int row : rows)
        SetRead(m_rows[size_t(row)], read);
    RowsChanged(rows);
}

void ParameterModel::SetRead(ParameterListRow& row, const RegisterRead& read) const
{
    if (read.Ok()) {
        // The text is formatted from the word under the row's flag, and the word is kept for later
        // comparisons.
        row.value = FormatParamValue(ListedAddressOf(row.address), FlagOf(row), read.value);
        row.driveWord = read.value;
        row.state = RowState::Read;
    } else {
        row.value.clear();
        row.driveWord.reset();
        row.state = RowState::Failed;
    }
    // Cleared on success and failure alike: a typed value is either replaced or gone.
    row.typed = false;
}

void ParameterModel::ApplyComparison(const std::vector<int>& rows, const RegisterRead& read)
{
    for (const int row : rows)
        SetComparison(m_rows[size_t(row)], read);
    RowsChanged(rows);
}

void ParameterModel::SetComparison(ParameterListRow& row, const RegisterRead& read) const
{
    if (read.Ok()) {
        row.driveWord = read.value;
        // The row's own value stays; only the state says whether it shows the drive's word.
        row.state = StateAgainstDrive(row);
    } else {
        row.driveWord.reset();
        // The value and typed stay and only the word goes: the row is NotRead rather than Failed,
        // since it still holds a value.
        row.state = RowState::NotRead;
    }
}

void ParameterModel::MarkAllStale()
{
    for (ParameterListRow& row : m_rows) {
        row.driveWord.reset();
        row.state = RowState::Stale;
    }
    // One signal for the whole table; an empty list emits nothing, since it has no valid index to
    // name.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(RowCount() - 1, ColumnCount - 1));
}

void ParameterModel::MarkSaved()
{
    // No signal: data() never shows typed, so views need no refresh.
    for (ParameterListRow& row : m_rows)
        row.typed = false;
}

void ParameterModel::ForgetDrive()
{
    for (ParameterListRow& row : m_rows) {
        row.driveWord.reset();
        row.state = RowState::NotRead;
    }
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(RowCount() - 1, ColumnCount - 1));
}

void ParameterModel::RowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// One signal for the span of the rows: a register of a long file may stand in thousands of rows.
void ParameterModel::RowsChanged(const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    // For example, rows {7, 2, 40} emit one dataChanged from row 2 to row 40, covering unchanged
    // rows in between too.
    const auto [first, last] = std::ranges::minmax(rows);
    emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

RowState ParameterModel::StateAgainstDrive(const ParameterListRow& row) const
{
    // Without a word read, the row is always Edited.
    if (row.driveWord && ValueShowsWord(row.value, FlagOf(row), *row.driveWord))
        return RowState::Read;
    return RowState::Edited;
}
