#include "CAlarmListPage.h"

#include "CLanguageManager.h"
#include "DriveSession.h"
#include "LinkFailureText.h"
#include "Message.h"

#include <QHeaderView>

CAlarmListPage::CAlarmListPage(DriveSession& session, AlarmList list, QWidget* parent)
    : QWidget(parent), m_session(session), m_kind(list), m_list(this)
{
    m_list.setObjectName(QStringLiteral("alarmList"));
    m_list.setRootIsDecorated(false);
    m_list.setUniformRowHeights(true);
    m_list.setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list.setHeaderLabels({GetLangText(TextId::AlarmCodeColumn), GetLangText(TextId::AlarmNameColumn),
                            GetLangText(TextId::AlarmGradeColumn), GetLangText(TextId::AlarmDisposeColumn)});
    m_list.header()->setStretchLastSection(false);
    m_list.header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < 4; ++column)
        m_list.setColumnWidth(column, ColumnWidths[column]);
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
    m_list.clear();
    m_job = m_session.Submit(kind, std::move(work), this);
}

// The database is read here, on the user-interface thread, where g_Ado lives.
void CAlarmListPage::Show(const AlarmCodes& codes)
{
    const AlarmListing listing = ListAlarms(g_Ado, m_kind, codes);
    m_list.clear();
    for (const AlarmRow& row : listing.rows)
        m_list.addTopLevelItem(new QTreeWidgetItem(QStringList{row.code, row.name, row.grade, row.dispose}));
    if (listing.databaseFailure)
        ShowMessage(listing.databaseFailure->text, listing.databaseFailure->caption);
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
