#include "AlarmCommands.h"

#include "AlarmList.h"
#include "CLanguageManager.h"
#include "DriveSession.h"

namespace {

// Prints the list under its heading, one row a line with its columns separated by " | ", and
// returns the exit code: the link's failure, else the database's, else success.
int PrintAlarmList(AlarmList list, const AlarmCodes& codes)
{
    const AlarmListing listing = ListAlarms(g_Ado, list, codes);
    CliRun::Print(
        GetLangText(list == AlarmList::Current ? TextId::CurrentAlarmTab : TextId::AlarmHistoryTab));
    for (const AlarmRow& row : listing.rows) {
        QStringList columns{row.code, row.name, row.grade, row.dispose};
        while (!columns.isEmpty() && columns.last().isEmpty())
            columns.removeLast();
        CliRun::Print(QStringLiteral("  ") + columns.join(QStringLiteral(" | ")));
    }
    if (!codes.Ok())
        return CliRun::Fail(ExitLinkFailure, codes.status.text);
    if (listing.databaseFailure)
        return CliRun::Fail(ExitDatabaseFailure, listing.databaseFailure->text);
    return ExitSuccess;
}

AlarmCodes ReadNow(DriveSession& session, AlarmList list)
{
    AlarmCodes codes;
    session.RunNow(JobKind::Shared, [&](JobContext& job) { codes = ReadAlarmCodes(job, list); });
    return codes;
}

int ShowAlarms(CliRun& run)
{
    const int current = PrintAlarmList(AlarmList::Current, ReadNow(run.Session(), AlarmList::Current));
    const int history = PrintAlarmList(AlarmList::History, ReadNow(run.Session(), AlarmList::History));
    return current != ExitSuccess ? current : history;
}

int Clear(CliRun& run, AlarmList list)
{
    AlarmClearResult result;
    run.Session().RunNow(JobKind::Exclusive, [&](JobContext& job) { result = ClearAlarms(job, list); });
    if (!result.write.Ok())
        CliRun::Fail(ExitLinkFailure,
                     QStringLiteral("the clear command was not written: %1").arg(result.write.text));
    const int shown = PrintAlarmList(list, result.after);
    return result.write.Ok() ? shown : ExitLinkFailure;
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
             if (which != u"current" && which != u"history")
                 operands.Refuse(
                     QStringLiteral("alarms clear takes current or history, not \"%1\"").arg(which));
             const AlarmList list = which == u"history" ? AlarmList::History : AlarmList::Current;
             return [list](CliRun& run) { return Clear(run, list); };
         }});
    return commands;
}
