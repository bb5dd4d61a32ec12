// The parameter list: one row per parameter with its seven cells as text, the register word last read
// from the drive for it, and its state. The list is the only store of parameter rows: the page shows
// it, the transfers take their rows from it and report back to it, and parameter files fill it.
#pragma once

#include "LinkStatus.h"
#include "ParameterRows.h"
#include "ParameterRules.h"

#include <QAbstractTableModel>
#include <array>
#include <optional>
#include <vector>

// What the list knows of a row's value.
enum class RowState
{
    NotRead, // from the database or a file; the drive has not been asked
    Read,    // the value read from the drive, unchanged since
    Failed,  // the last read failed: the row holds no value
    Edited,  // the value differs from the one last read from the drive (or none was read)
    Stale,   // the drive was reset to factory values since the value was read
};

struct ParameterListRow
{
    QString address{};
    QString number{};
    QString name{};
    QString value{};
    QString range{};
    QString units{};
    QString remark{};
    std::optional<int> fileLine{};       // the line of the parameter file the row came from (1-based)
    std::optional<uint16_t> driveWord{}; // the register word last read from the drive for this row
    RowState state = RowState::NotRead;
    bool typed = false; // the value was typed and is neither in the drive nor saved in a file

    // A row of the table without a value: the table's factory value is no value the drive holds.
    static ParameterListRow FromTable(const ParameterRow& row);
};

// The seven cells of a row in column order: Address, Number, ParameterName, ParameterValue, Range,
// Units, Remark.
inline constexpr std::array<QString ParameterListRow::*, 7> kRowCells = {
    &ParameterListRow::address, &ParameterListRow::number, &ParameterListRow::name,
    &ParameterListRow::value,   &ParameterListRow::range,  &ParameterListRow::units,
    &ParameterListRow::remark,
};

// The catalogue's names of the three flags (texts 40521 to 40523).
FlagCatalogueTexts CatalogueFlagNames();

// The rows of a parameter table as list rows, appended to `rows` as they are read (see
// LoadParameterRows): false when the recordset did not open; throws CDbError.
bool LoadListRows(CADO& ado, const QString& table, const std::optional<QString>& parameterClass,
                  std::vector<ParameterListRow>& rows);

class ParameterModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        AddressColumn,
        NumberColumn,
        NameColumn,
        ValueColumn,
        RangeColumn,
        UnitsColumn,
        RemarkColumn,
        ColumnCount,
    };
    // data() of this role gives the row's RowState as an int.
    static constexpr int StateRole = Qt::UserRole;
    // data() of this role gives what a value cell without a value shows in its place ("not read").
    static constexpr int PlaceholderRole = Qt::UserRole + 1;

    // The catalogue's names of the flags decide which rows at register 255 are flag rows.
    explicit ParameterModel(FlagCatalogueTexts flagNames, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const std::vector<ParameterListRow>& Rows() const { return m_rows; }
    const ParameterListRow& Row(int row) const { return m_rows[size_t(row)]; }
    int RowCount() const { return int(m_rows.size()); }
    const FlagCatalogueTexts& FlagNames() const { return m_flagNames; }
    // The flag a row stands for, by its Address and name.
    std::optional<ParameterFlag> FlagOf(const ParameterListRow& row) const;

    void Replace(std::vector<ParameterListRow> rows);

    // A value the user typed or chose: marked edited unless it shows the word last read from the drive,
    // and typed until the drive's value is read for the row or the list is saved.
    void SetValueText(int row, const QString& text);
    // The outcome of reading the rows' register: the formatted value, or on failure no value at all.
    void ApplyRead(const std::vector<int>& rows, const RegisterRead& read);
    // The drive's value beside values that stay (after opening a file): a row is marked edited where
    // the two differ; a failed read leaves the rows not read.
    void ApplyComparison(const std::vector<int>& rows, const RegisterRead& read);
    // After a factory reset: every value is stale until the next read.
    void MarkAllStale();
    // The list was saved to a file: no value is typed only.
    void MarkSaved();
    // Another drive was identified: no value is known to be its; every row keeps its value unread.
    void ForgetDrive();

private:
    void RowChanged(int row);
    void RowsChanged(const std::vector<int>& rows);
    void SetRead(ParameterListRow& row, const RegisterRead& read) const;
    void SetComparison(ParameterListRow& row, const RegisterRead& read) const;
    RowState StateAgainstDrive(const ParameterListRow& row) const;

    FlagCatalogueTexts m_flagNames;
    std::vector<ParameterListRow> m_rows;
};
