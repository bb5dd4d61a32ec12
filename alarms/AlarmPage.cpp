/*
 * Runs the alarm page's reads and clears as drive session jobs and turns their results into shown
 * lists. Each list has a slot: Submit refuses a second job while the slot is working, empties its
 * rows and emits ListEmptied. The job reads the codes, or clears and reads, on the session's side
 * and posts Show back. Show names the codes from the database, stores the rows, ends the wait and
 * emits ListShown, then hands a failed clear or a database failure to the message sink. The
 * finished callback covers a job that ends without posting.
 */
#include "AlarmPage.h"

#include "CLanguageManager.h"
#include "DriveSession.h"
#include "LinkFailureText.h"

AlarmPage::AlarmPage(DriveSession& session, CADO& database, MessageHandler messages, QObject* parent)
    : QObject(parent), m_session(session), m_database(database), m_messages(std::move(messages))
{}

bool AlarmPage::Read(AlarmList list)
{
    return Submit(list, JobKind::Shared, [this, list](JobContext& job) {
        const AlarmCodes codes = ReadAlarmCodes(job, list);
        // No clear status is passed, so AlarmOutcome::Ok judges only the read and the lookups.
        job.Post([this, list, codes] { Show(list, codes, std::nullopt); });
    });
}

// Exclusive, so that the drive's time to clear is spent while other requests use the link.
bool AlarmPage::Clear(AlarmList list)
{
    return Submit(list, JobKind::Exclusive, [this, list](JobContext& job) {
        const AlarmClearResult result = ClearAlarms(job, list);
        // A failed write still shows the list the drive reports afterwards.
        job.Post([this, list, result] { Show(list, result.after, result.write); });
    });
}

bool AlarmPage::Submit(AlarmList list, JobKind kind, JobFunction work)
{
    ListSlot& slot = Slot(list);
    // Only the same list is refused; the other list has its own slot and may run at the same time.
    if (slot.working)
        return false;
    slot.rows.clear();
    slot.working = true;
    // A job that ends without a list (the session closing) still ends the wait, with its reason.
    JobCallbacks callbacks;
    // When Show has already run, working is false and this does nothing. Otherwise the job ended
    // without a list, and the list says the outcome's failure, or NoAnswer when the outcome itself
    // was fine, so it never reads as "no alarm".
    callbacks.finished = [this, list](const LinkStatus& outcome) {
        if (Slot(list).working)
            Show(list, {{}, outcome.Ok() ? LinkStatus::Failure(LinkError::NoAnswer, {}) : outcome},
                 std::nullopt);
    };
    m_session.Submit(kind, std::move(work), this, std::move(callbacks));
    emit ListEmptied(list);
    return true;
}

void AlarmPage::Show(AlarmList list, const AlarmCodes& codes, std::optional<LinkStatus> clear)
{
    AlarmListing listing = ListAlarms(m_database, list, codes);
    AlarmOutcome outcome{list, std::move(listing.rows), codes.status, clear,
                         listing.databaseFailure.has_value()};
    ListSlot& slot = Slot(list);
    slot.rows = outcome.rows;
    // Rows and working are set before ListShown, so handlers that ask IsWorking or Rows already
    // see the finished list.
    slot.working = false;
    emit ListShown(outcome);
    // A clear that failed is said even when the read after it succeeded.
    if (clear && !clear->Ok())
        m_messages({FormatLangText(TextId::WriteFailedText, LinkFailureText(*clear)),
                    GetLangText(TextId::WriteFailedCaption)});
    if (listing.databaseFailure)
        m_messages(*listing.databaseFailure);
}
