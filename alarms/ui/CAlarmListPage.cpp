/*
 * Shows one alarm list as a read-only four-column table, driven by the shared AlarmPage
 * controller's signals. Each page keeps only the signals for its own list kind: ListEmptied clears
 * the table, and ListShown fills it with the outcome's rows. Show rebuilds the table from the
 * start and spans each single-text row over all columns. It then widens the first three columns to
 * fit their texts and lets the rows grow to their wrapped height. CCurrentAlarm and CHistroryAlarm
 * only fix the list kind and an object name.
 */
#include "CAlarmListPage.h"

#include "CLanguageManager.h"

#include <QHeaderView>
#include <QStyle>

CAlarmListPage::CAlarmListPage(AlarmPage& alarms, AlarmList list, QWidget* parent)
    : QWidget(parent), m_alarms(alarms), m_kind(list), m_list(this)
{
    m_list.setObjectName(QStringLiteral("alarmList"));
    m_list.setColumnCount(ColumnCount);
    m_list.setHorizontalHeaderLabels(
        {GetLangText(TextId::AlarmCodeColumn), GetLangText(TextId::AlarmNameColumn),
         GetLangText(TextId::AlarmGradeColumn), GetLangText(TextId::AlarmDisposeColumn)});
    m_list.verticalHeader()->hide();
    m_list.setShowGrid(false);
    m_list.setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list.horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < ColumnCount; ++column)
        m_list.setColumnWidth(column, ColumnWidths[column]);
    // The advice is what the user needs most: it takes the rest of the width and wraps, never cut off.
    m_list.horizontalHeader()->setStretchLastSection(true);
    m_list.setWordWrap(true);
    m_list.setTextElideMode(Qt::ElideNone);
    // When the stretched advice column changes width, its text wraps onto a different number of
    // lines, so the row heights are measured again.
    connect(m_list.horizontalHeader(), &QHeaderView::sectionResized, &m_list,
            &QTableWidget::resizeRowsToContents);
    connect(&m_alarms, &AlarmPage::ListEmptied, this, [this](AlarmList emptied) {
        // Both pages receive every signal; the comparison keeps one list's results out of the
        // other tab.
        if (emptied == m_kind)
            Show({});
    });
    connect(&m_alarms, &AlarmPage::ListShown, this, [this](const AlarmOutcome& outcome) {
        if (outcome.list == m_kind)
            Show(outcome.rows);
    });
}

void CAlarmListPage::Show(const std::vector<AlarmRow>& rows)
{
    // The spans of the previous rows go first; otherwise a single-text span could cover a code row
    // at the same index.
    m_list.clearSpans();
    m_list.setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const AlarmRow& row = rows[size_t(i)];
        const QString columns[ColumnCount] = {row.code, row.name, row.grade, row.dispose};
        for (int column = 0; column < ColumnCount; ++column)
            m_list.setItem(i, column, new QTableWidgetItem(columns[column]));
        // A single text stands in the code column; the span keeps it from being cut to that
        // column's 60 pixels.
        if (row.singleText)
            m_list.setSpan(i, 0, 1, ColumnCount);
    }
    // Columns are fitted before the rows are sized, so the row heights are measured at the final
    // widths.
    FitColumns(rows);
    m_list.resizeRowsToContents();
}

// Code, name and grade keep their widths unless a text of the list needs more; the advice fills the rest.
void CAlarmListPage::FitColumns(const std::vector<AlarmRow>& rows)
{
    const QFontMetrics metrics(m_list.font());
    // The margin is twice the focus frame margin plus 8 pixels; with a focus margin of 2 it is 12.
    const int margin = 2 * m_list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &m_list) + 8;
    for (int column = 0; column < ColumnCount - 1; ++column) {
        int width = ColumnWidths[column];
        for (const AlarmRow& row : rows) {
            const QString& text = column == 0 ? row.code : column == 1 ? row.name : row.grade;
            // Single-text rows span the whole row, so their length must not widen the code column.
            if (!row.singleText)
                width = std::max(width, metrics.horizontalAdvance(text) + margin);
        }
        m_list.setColumnWidth(column, width);
    }
}

void CAlarmListPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The table fills the page, starting one pixel left of its edge and leaving a pixel at the top
    // and the bottom.
    m_list.setGeometry(-1, 1, width(), height() - 2);
}

CCurrentAlarm::CCurrentAlarm(AlarmPage& alarms, QWidget* parent)
    : CAlarmListPage(alarms, AlarmList::Current, parent)
{
    setObjectName(QStringLiteral("currentAlarmPage"));
}

CHistroryAlarm::CHistroryAlarm(AlarmPage& alarms, QWidget* parent)
    : CAlarmListPage(alarms, AlarmList::History, parent)
{
    setObjectName(QStringLiteral("alarmHistoryPage"));
}
