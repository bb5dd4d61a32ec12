#include "CListCtrlExt.h"

#include "CLanguageManager.h"
#include "ParameterModel.h"
#include "ParameterRules.h"
#include "ParameterValues.h"
#include "TextConvert.h"

#include <QCursor>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

const QColor kHighlight(0, 250, 128);

// The colour of the mark at the left edge of a value cell that is not simply the drive's value.
std::optional<QColor> StateMark(RowState state)
{
    switch (state) {
    case RowState::Failed:
        return QColor(220, 30, 30);
    case RowState::Edited:
        return QColor(255, 140, 0);
    case RowState::Stale:
        return QColor(140, 140, 140);
    default:
        return std::nullopt;
    }
}

// Paints the highlighted row on its own background and every text black; a value cell of a failed,
// edited or stale row gets a mark of its own that shows on the highlight too, an edited value is bold,
// a stale one grey, and a cell without a value says "not read" in grey italics.
class ParameterRowDelegate final : public QStyledItemDelegate
{
public:
    explicit ParameterRowDelegate(CListCtrlExt& list) : QStyledItemDelegate(&list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const auto state = RowState(index.data(ParameterModel::StateRole).toInt());
        if (const std::optional<QColor> mark = StateMark(state);
            mark && index.column() == CListCtrlExt::ValueColumn)
            painter->fillRect(QRect(option.rect.left(), option.rect.top(), 4, option.rect.height()), *mark);
    }

protected:
    // The list's own colours in place of the style's selection.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (index.row() == m_list.HighlightedRow())
            option->backgroundBrush = kHighlight;
        option->palette.setColor(QPalette::Text, Qt::black);
        if (index.column() != CListCtrlExt::ValueColumn)
            return;
        // A row without a value says so in grey, never shows a value of its own.
        if (option->text.isEmpty()) {
            option->text = index.data(ParameterModel::PlaceholderRole).toString();
            option->font.setItalic(true);
            option->palette.setColor(QPalette::Text, QColor(120, 120, 120));
        }
        const auto state = RowState(index.data(ParameterModel::StateRole).toInt());
        if (state == RowState::Edited)
            option->font.setBold(true);
        if (state == RowState::Stale)
            option->palette.setColor(QPalette::Text, QColor(120, 120, 120));
    }

private:
    const CListCtrlExt& m_list;
};

} // namespace

CListCtrlExt::CListCtrlExt(QWidget* parent) : QTableView(parent), m_edit(viewport()), m_ioEditor(this)
{
    setObjectName(QStringLiteral("parameterList"));
    setItemDelegate(new ParameterRowDelegate(*this));
    // Grid lines, whole rows selected, values edited only through the two clicks.
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);

    connect(&m_edit, &CItemEdit::Accepted, this, &CListCtrlExt::OnEditAccepted);
    connect(&m_edit, &CItemEdit::Cancelled, this, &CListCtrlExt::EndEdit);
    connect(&m_ioEditor, &CIOSettings::WM_SET_ROW_VALUE, this, &CListCtrlExt::OnSetRowValue);
}

void CListCtrlExt::SetParameterModel(ParameterModel* model)
{
    m_model = model;
    setModel(model);
}

void CListCtrlExt::SetEditingEnabled(bool enabled)
{
    m_editingEnabled = enabled;
    if (!enabled) {
        m_ioEditor.hide();
        m_edit.Cancel();
    }
}

uint16_t CListCtrlExt::AddressOfRow(int row) const
{
    return ListedAddressOf(m_model->Row(row).address);
}

void CListCtrlExt::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    OnClick(event);
}

// A double click is two clicks: the second opens the editor like a second single click.
void CListCtrlExt::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnClick(event);
}

void CListCtrlExt::OnClick(QMouseEvent* event)
{
    m_ioEditor.hide();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && m_model) {
        QTableView::mousePressEvent(event);
        const bool sameCell =
            m_cellSelected && index.row() == m_currentRow && index.column() == m_currentColumn;
        if (sameCell && m_currentColumn == ValueColumn) {
            // The IO editor starts from the row's value; a row without one (its read failed) gets the
            // plain box, so that no bits are composed over a value the drive never gave.
            if (m_editingEnabled && m_traits.IsIoFunctionAddress(AddressOfRow(m_currentRow)) &&
                HasLeadingNumber(m_model->Row(m_currentRow).value))
                OpenIoEditor(m_currentRow);
            else if (m_editingEnabled)
                BeginEdit();
        } else {
            m_currentRow = m_highlightedRow = index.row();
            m_currentColumn = index.column();
            m_cellSelected = true;
        }
    } else {
        if (!m_edit.IsOpen())
            m_cellSelected = false;
        QTableView::mousePressEvent(event);
    }
    viewport()->update();
}

void CListCtrlExt::BeginEdit()
{
    // The Address column is never edited; only the value column is.
    if (m_currentColumn != ValueColumn || m_currentRow >= m_model->RowCount())
        return;
    const QModelIndex cell = m_model->index(m_currentRow, ValueColumn);
    m_edit.Open(visualRect(cell), m_model->Row(m_currentRow).value);
}

void CListCtrlExt::OnEditAccepted(const QString& text)
{
    const int row = m_currentRow;
    if (m_currentColumn == ValueColumn && row >= 0 && row < m_model->RowCount())
        emit WM_PARAM_WRITE_ROW(row, AddressOfRow(row), text);
    EndEdit();
}

// Whatever the end, the selected cell is forgotten when the pointer has left the list; the highlight stays.
void CListCtrlExt::EndEdit()
{
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) {
        m_currentRow = m_currentColumn = -1;
        m_cellSelected = false;
    }
    if (m_edit.hasFocus()) // ended by a key: the list takes the focus back
        setFocus();
    viewport()->update();
}

void CListCtrlExt::OpenIoEditor(int row)
{
    if (!m_traits.io)
        return;
    const ParameterListRow& listed = m_model->Row(row);
    m_ioEditor.Open(row, AddressOfRow(row), listed.name, *m_traits.io, TextToInt(listed.value));
}

void CListCtrlExt::OnSetRowValue(int row, uint16_t address, int32_t value)
{
    if (!m_model || row < 0 || row >= m_model->RowCount())
        return;
    emit WM_PARAM_WRITE_ROW(row, address, QString::number(value));
}

void CListCtrlExt::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    FollowCell();
}

void CListCtrlExt::updateGeometries()
{
    QTableView::updateGeometries();
    FollowCell();
}

// The edit box stays exactly over the value cell it edits.
void CListCtrlExt::FollowCell()
{
    if (m_edit.IsOpen() && m_model && m_currentRow >= 0 && m_currentRow < m_model->RowCount())
        m_edit.SetCell(visualRect(m_model->index(m_currentRow, ValueColumn)));
}
