#include "CAlarmListPage.h"

#include "CLanguageManager.h"
#include "DriveSession.h"
#include "LinkFailureText.h"
#include "Message.h"

#include <QHeaderView>
#include <QStyle>

CAlarmListPage::CAlarmListPage(DriveSession& session, AlarmList list, QWidget* parent)
    : QWidget(parent), m_session(session), m_kind(list), m_list(this)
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
    connect(m_list.horizontalHeader(), &QHeaderView::sectionResized, &m_list,
            &QTableWidget::resizeRowsToContents);
}

void CAlarmListPage::Refresh()
{
    Submit(JobKind::Shared, [this, list = m_kind](JobContext& job) {
        const AlarmCodes codes = ReadAlarmCodes(job, list);
        job.Post([this, codes] { Show(codes); });
    });
}

// Exclusive, so that the drive's time to clear is spent while other requests use the link.
void CAlarmListPage::Clear()
{
    Submit(JobKind::Exclusive, [this, list = m_kind](JobContext& job) {
        const AlarmClearResult result = ClearAlarms(job, list);
        job.Post([this, result] {
            if (!result.write.Ok())
                ShowMessage(FormatLangText(TextId::WriteFailedText, LinkFailureText(result.write)),
                            GetLangText(TextId::WriteFailedCaption));
            Show(result.after);
        });
    });
}

void CAlarmListPage::Submit(JobKind kind, JobFunction work)
{
    if (m_job.IsPending())
        return;
    m_list.clearSpans();
    m_list.setRowCount(0);
    m_job = m_session.Submit(kind, std::move(work), this);
}

// The database is read here, on the user-interface thread, where g_Ado lives.
void CAlarmListPage::Show(const AlarmCodes& codes)
{
    const AlarmListing listing = ListAlarms(g_Ado, m_kind, codes);
    m_list.clearSpans();
    m_list.setRowCount(int(listing.rows.size()));
    for (int i = 0; i < int(listing.rows.size()); ++i) {
        const AlarmRow& row = listing.rows[size_t(i)];
        const QString columns[ColumnCount] = {row.code, row.name, row.grade, row.dispose};
        for (int column = 0; column < ColumnCount; ++column)
            m_list.setItem(i, column, new QTableWidgetItem(columns[column]));
        if (row.singleText)
            m_list.setSpan(i, 0, 1, ColumnCount);
    }
    FitColumns(listing.rows);
    m_list.resizeRowsToContents();
    if (listing.databaseFailure)
        ShowMessage(listing.databaseFailure->text, listing.databaseFailure->caption);
}

// Code, name and grade keep their widths unless a text of the list needs more; the advice fills the rest.
void CAlarmListPage::FitColumns(const std::vector<AlarmRow>& rows)
{
    const QFontMetrics metrics(m_list.font());
    const int margin = 2 * m_list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &m_list) + 8;
    for (int column = 0; column < ColumnCount - 1; ++column) {
        int width = ColumnWidths[column];
        for (const AlarmRow& row : rows) {
            const QString& text = column == 0 ? row.code : column == 1 ? row.name : row.grade;
            if (!row.singleText)
                width = std::max(width, metrics.horizontalAdvance(text) + margin);
        }
        m_list.setColumnWidth(column, width);
    }
}

void CAlarmListPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_list.setGeometry(-1, 1, width(), height() - 2);
}

CCurrentAlarm::CCurrentAlarm(DriveSession& session, QWidget* parent)
    : CAlarmListPage(session, AlarmList::Current, parent)
{
    setObjectName(QStringLiteral("currentAlarmPage"));
}

CHistroryAlarm::CHistroryAlarm(DriveSession& session, QWidget* parent)
    : CAlarmListPage(session, AlarmList::History, parent)
{
    setObjectName(QStringLiteral("alarmHistoryPage"));
}
