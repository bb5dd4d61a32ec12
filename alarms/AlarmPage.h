// The alarm page's workflows over the drive session: a list (the current alarm or the history) read
// from the drive, or cleared and read again, each code named from the alarm table of the database
// handed in. The alarm page binds its buttons to it; the command-line tool's alarm commands run it
// without a page.
//
//     AlarmPage alarms(session, database, messages);
//     connect(&alarms, &AlarmPage::ListShown, this, &Owner::Show);
//     alarms.Read(AlarmList::History);   // ListEmptied, then ListShown with the rows
//     alarms.Clear(AlarmList::Current);  // writes 0 to register 16, waits, reads the list again
//
// It decides what the user is told: a failed read is a row of the list that says why, never "no
// alarm"; a clear command the drive did not take and a failure of the database are said once, through
// the message sink, after the list is shown.
#pragma once

#include "AlarmList.h"
#include "Message.h"

#include <QObject>
#include <array>
#include <optional>
#include <vector>

class CADO;
class DriveSession;

// What one read or clear of a list came to.
struct AlarmOutcome
{
    AlarmList list = AlarmList::Current;
    std::vector<AlarmRow> rows;      // as shown
    LinkStatus read;                 // the read of the codes
    std::optional<LinkStatus> clear; // the clear command's write, for a clear
    bool databaseFailed = false;     // an alarm could not be looked up

    bool Ok() const { return read.Ok() && (!clear || clear->Ok()) && !databaseFailed; }
};

class AlarmPage : public QObject
{
    Q_OBJECT

public:
    AlarmPage(DriveSession& session, CADO& database, MessageHandler messages, QObject* parent = nullptr);

    // Empties the list and reads it from the drive. Does nothing and returns false while a read or
    // clear of that list is on its way.
    bool Read(AlarmList list);
    // Writes the list's clear command, gives the drive AlarmClearSettleTime and reads the list again,
    // whether the drive took the command or not. Refused like Read.
    bool Clear(AlarmList list);

    bool IsWorking(AlarmList list) const { return Slot(list).working; }
    // The rows shown last; empty before the first read and while one is on its way.
    const std::vector<AlarmRow>& Rows(AlarmList list) const { return Slot(list).rows; }

signals:
    void ListEmptied(AlarmList list);
    void ListShown(const AlarmOutcome& outcome);

private:
    struct ListSlot
    {
        std::vector<AlarmRow> rows;
        bool working = false; // from the submission until the list is shown
    };
    ListSlot& Slot(AlarmList list) { return m_lists[size_t(list)]; }
    const ListSlot& Slot(AlarmList list) const { return m_lists[size_t(list)]; }

    bool Submit(AlarmList list, JobKind kind, JobFunction work);
    // Names the codes on this thread, where the database is used, and says what needs saying.
    void Show(AlarmList list, const AlarmCodes& codes, std::optional<LinkStatus> clear);

    DriveSession& m_session;
    CADO& m_database;
    MessageHandler m_messages;
    std::array<ListSlot, 2> m_lists; // by AlarmList
};
