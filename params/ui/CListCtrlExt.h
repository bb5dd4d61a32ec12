// The parameter list: a report view of the parameter rows in which one row is highlighted and the value
// column is edited in place. A value cell is edited with two single clicks: the first selects and
// highlights the row, the second opens the edit box over the cell (or, for an IO function register, the
// IO function editor). An accepted value is handed to the page, which checks it, writes it to the drive
// and shows what the drive holds afterwards (WM_PARAM_WRITE_ROW).
#pragma once

#include "CIOSettings.h"
#include "CItemEdit.h"

#include <QTableView>
#include <cstdint>

class ParameterModel;

class CListCtrlExt : public QTableView
{
    Q_OBJECT

public:
    static constexpr int ValueColumn = 3;

    explicit CListCtrlExt(QWidget* parent = nullptr);

    void SetParameterModel(ParameterModel* model);
    // The drive type decides which rows are IO function registers.
    void SetDriveTraits(const DriveTraits& traits) { m_traits = traits; }
    // While a transfer runs no value is edited: an open edit or IO editor is abandoned.
    void SetEditingEnabled(bool enabled);

    int HighlightedRow() const { return m_highlightedRow; }
    int CurrentColumn() const { return m_currentColumn; }
    bool IsCellSelected() const { return m_cellSelected; }
    bool IsEditOpen() const { return m_edit.IsOpen(); }
    CItemEdit& Editor() { return m_edit; }
    CIOSettings& IoEditor() { return m_ioEditor; }

    // Fills and shows the IO function editor for the row.
    void OpenIoEditor(int row);

signals:
    // Write this value of the row to the drive and read it back.
    void WM_PARAM_WRITE_ROW(int row, uint16_t address, const QString& value);

public slots:
    // The IO function editor's OK: the value, as signed decimal text, is written.
    void OnSetRowValue(int row, uint16_t address, int32_t value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    void OnClick(QMouseEvent* event);
    void BeginEdit();
    void OnEditAccepted(const QString& text);
    void EndEdit();
    void FollowCell();
    uint16_t AddressOfRow(int row) const;

    ParameterModel* m_model = nullptr;
    int m_highlightedRow = -1;
    int m_currentColumn = -1;
    int m_currentRow = -1;
    CItemEdit m_edit;
    bool m_cellSelected = false;
    CIOSettings m_ioEditor;
    DriveTraits m_traits;
    bool m_editingEnabled = true;
};
