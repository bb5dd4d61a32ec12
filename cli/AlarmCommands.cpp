/*
 * Registers the alarms commands, which drive an AlarmPage controller with no window. Each run
 * builds a page on the run's session and database, calls its Read or Clear workflow, and waits in
 * a local event loop until the page emits ListShown with the outcome. The outcome is printed as a
 * heading and one line per row, then turned into an exit code in which link failures outrank
 * database failures. The bare command does this for the current list and then the history, while
 * alarms clear works on the one list its operand names.
 */
#include "AlarmCommands.h"

#include "AlarmPage.h"
#include "CLanguageManager.h"

#include <QEventLoop>

namespace {

// Runs the workflow on the alarm page's controller, as the page does, and waits for its list.
AlarmOutcome RunWorkflow(CliRun& run, AlarmList list, bool (AlarmPage::*workflow)(AlarmList))
{
    // A new page is built for each workflow call and destroyed on return, so the two lists of the
    // bare command share no page state.
    AlarmPage alarms(run.Session(), run.Database(), PrintMessage);
    AlarmOutcome outcome;
    QEventLoop loop;
    QObject::connect(&alarms, &AlarmPage::ListShown, &loop, [&](const AlarmOutcome& shown) {
        outcome = shown;
        loop.quit();
    });
    // The loop is entered only when the workflow reports it started; otherwise the default outcome
    // is returned as it is.
    if ((alarms.*workflow)(list))
        loop.exec();
    return outcome;
}

// Prints the list under its heading, one row a line with its columns separated by " | ", and
// returns the exit code: the link's failure, else the database's, else success. The controller has
// said the failures that need saying.
int PrintAlarmList(const AlarmOutcome& outcome)
{
    CliRun::Print(
        GetLangText(outcome.list == AlarmList::Current ? TextId::CurrentAlarmTab : TextId::AlarmHistoryTab));
    for (const AlarmRow& row : outcome.rows) {
        QStringList columns{row.code, row.name, row.grade, row.dispose};
        // Only trailing empty columns are dropped: {E1, Overcurrent, "", ""} prints "  E1 |
        // Overcurrent", while an empty middle column stays, as in "E1 |  | 2".
        while (!columns.isEmpty() && columns.last().isEmpty())
            columns.removeLast();
        CliRun::Print(QStringLiteral("  ") + columns.join(QStringLiteral(" | ")));
    }
    // Of the three failures, only the read's is printed here; it outranks the clear's and the
    // database's.
    if (!outcome.read.Ok())
        return CliRun::Fail(ExitLinkFailure, outcome.read.text);
    if (outcome.clear && !outcome.clear->Ok())
        return ExitLinkFailure;
    if (outcome.databaseFailed)
        return ExitDatabaseFailure;
    return ExitSuccess;
}

int ShowAlarms(CliRun& run)
{
    const int current = PrintAlarmList(RunWorkflow(run, AlarmList::Current, &AlarmPage::Read));
    const int history = PrintAlarmList(RunWorkflow(run, AlarmList::History, &AlarmPage::Read));
    // Both lists are always read and printed, and the current list's failure code wins over the
    // history's.
    return current != ExitSuccess ? current : history;
}

} // namespace

std::vector<CliCommand> AlarmCommands()
{
    std::vector<CliCommand> commands;
    commands.push_back(
        {{QStringLiteral("alarms")},
         QString(),
         QStringLiteral("the current alarm and the alarm history (register 16 and the ten\n"
                        "codes from 16): code | name | grade | advice, in the --lang language"),
         CommandNeeds::Drive,
         [](Operands& operands) -> CommandAction {
             operands.AtMost(0);
             return ShowAlarms;
         }});
    commands.push_back(
        {{QStringLiteral("alarms"), QStringLiteral("clear")},
         QStringLiteral("current|history"),
         QStringLiteral("clears the current alarm (writes 0 to register 16) or the history\n"
                        "(writes 1), then shows that list as the drive reports it 500 ms later"),
         CommandNeeds::Drive,
         [](Operands& operands) -> CommandAction {
             operands.AtMost(1);
             const QString which = operands.Text(0, "current or history");
             // The comparison is exact and case-sensitive, so "History" is refused; the action
             // below is still returned, and the recorded Operands error decides whether it runs.
             if (which != u"current" && which != u"history")
                 operands.Refuse(
                     QStringLiteral("alarms clear takes current or history, not \"%1\"").arg(which));
             const AlarmList list = which == u"history" ? AlarmList::History : AlarmList::Current;
             return [list](CliRun& run) { return PrintAlarmList(RunWorkflow(run, list, &AlarmPage::Clear)); };
         }});
    return commands;
}
