// The parameter workflows without widgets, against the simulated drive through the real link: reading
// with the class filter, downloading behind the guard, an edited value written and read back, store and
// factory reset with the drive's outcomes, opening a file with the drive-code question and the
// comparison, saving, restoring a backup, and one workflow at a time.
#include "CLanguageManager.h"
#include "DriveRegisters.h"
#include "PageWorkflows.h"
#include "ParameterBackups.h"
#include "ParameterFile.h"
#include "ParameterValues.h"
#include "TransferReport.h"

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// Runs RegisterCoreTestEnvironment once during static initialisation, before any test body runs.
// The comma expression makes the call and yields 0, so the constant exists only to force that
// call.
const int kRegistered = (RegisterCoreTestEnvironment(), 0);

// The function code that Requests filters on to find the writes to one register. Reads are told
// apart through IsRead and IsWrite instead.
constexpr int WriteFunction = 6;

TEST(ParameterList, BeforeADriveIsConnectedItListsTheGenericTableInTheCataloguesLanguageWithoutValues)
{
    // Each pair sets the catalogue's language code and names the table the list should then show,
    // so the same checks run once per language.
    for (const auto& [langCode, table] :
         {std::pair(9, "ParameterTable_EN"), std::pair(4, "ParameterTable")}) {
        SCOPED_TRACE(table);
        // Holds the language setting for this pass. It is built before the page so the page loads
        // its table in that language, and it goes out of scope at the end of each pass.
        const CatalogueSettings catalogue(LangCodeSetting(langCode));
        DriveSession session;
        RecordedMessages messages;
        ParameterPage page(session, BuiltDatabase(), messages);
        std::vector<ParameterListRow> expected;
        // The expected rows come from the same database and table with no class filter, so the
        // page's rows are compared one for one with what LoadListRows yields.
        ASSERT_TRUE(LoadListRows(BuiltDatabase(), QLatin1String(table), std::nullopt, expected));
        ASSERT_EQ(page.Model().RowCount(), int(expected.size()));
        for (int row = 0; row < page.Model().RowCount(); ++row) {
            EXPECT_EQ(page.Model().Row(row).name, expected[size_t(row)].name);
            EXPECT_EQ(page.Model().Row(row).units, expected[size_t(row)].units);
            // No drive has been read yet, so each value is empty and each state is NotRead.
            EXPECT_EQ(page.Model().Row(row).value, QString());
            EXPECT_EQ(page.Model().Row(row).state, RowState::NotRead);
        }
        EXPECT_FALSE(page.DriveConnected());
        std::optional<WorkflowEnd> read;
        // Read with an empty filter. Without a drive it ends Declined at once, through the
        // callback, and shows one message naming the missing connection.
        page.Read({}, [&](WorkflowEnd end) { read = end; });
        EXPECT_EQ(read, WorkflowEnd::Declined);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, GetLangText(TextId::NoDriveConnected));
    }
}

TEST(ReadWorkflow, ShowsTheDrivesValuesAndNamesTheRowsThatFailed)
{
    PageWorkflows fixture;
    // Register 6 is refused with exception code 2 and register 14 is set to 65535 before the read,
    // so one pass holds both a failed row and an unsigned row.
    fixture.drive.Command(QStringLiteral("fail read 6 exception 2"));
    fixture.drive.Command(QStringLiteral("set 14 65535"));
    // One failed register is enough to end the whole read NotDone, while every other row still
    // takes its value.
    EXPECT_EQ(fixture.Read(), WorkflowEnd::NotDone);

    EXPECT_EQ(fixture.page.Model().RowCount(), 82); // the DVS-257's English table, every class
    // Register 14 is unsigned, so 65535 is shown as it is and not as -1.
    EXPECT_EQ(fixture.Row(14).value, QStringLiteral("65535"));
    // Register 3 is signed, so the word the drive holds is shown through int16_t; a word of 0xFFFF
    // would be shown as -1.
    EXPECT_EQ(fixture.Row(3).value, QString::number(int16_t(fixture.Get(3))));
    EXPECT_EQ(fixture.Row(3).state, RowState::Read);
    // The failed row keeps no value and is marked Failed. The message below names it by its listed
    // number and name, 102, not by its register 6.
    EXPECT_EQ(fixture.Row(6).value, QString());
    EXPECT_EQ(fixture.Row(6).state, RowState::Failed);
    ASSERT_EQ(fixture.messages.shown.size(), 1u);
    const Message& message = fixture.messages.shown[0];
    EXPECT_EQ(message.caption, GetLangText(TextId::ReadParametersButton));
    EXPECT_TRUE(message.text.startsWith(QStringLiteral("1 of 82 registers could not be read.")));
    EXPECT_TRUE(message.text.contains(
        QStringLiteral("102 Standstill current ratio: refused by the drive (exception code 2)")))
        << message.text.toStdString();
}

TEST(ReadWorkflow, ManyFailedRowsMakeOneMessageNamingTheFirstWithTheWholeListInItsDetails)
{
    PageWorkflows fixture;
    // Every register from 0 to 400 is refused, so every one of the 82 rows fails.
    fixture.drive.Command(QStringLiteral("fail read 0-400 exception 2"));
    EXPECT_EQ(fixture.Read(), WorkflowEnd::NotDone);

    ASSERT_EQ(fixture.messages.shown.size(), 1u);
    const Message& message = fixture.messages.shown[0];
    EXPECT_TRUE(message.text.startsWith(QStringLiteral("82 of 82 registers could not be read.")))
        << message.text.toStdString();
    // The message text names only the first MaxNamedRows failures and counts the rest, while the
    // details hold every row, one entry each.
    const qsizetype named = message.text.count(QStringLiteral("refused by the drive (exception code 2)"));
    EXPECT_EQ(named, MaxNamedRows);
    EXPECT_TRUE(
        message.text.contains(QStringLiteral("... and %1 more (see the details)").arg(82 - MaxNamedRows)))
        << message.text.toStdString();
    EXPECT_EQ(message.details.count(QStringLiteral("refused by the drive (exception code 2)")), 82);
    for (const ParameterListRow& row : fixture.page.Model().Rows()) {
        SCOPED_TRACE(row.address.toStdString());
        // Every row appears in the details as its listed number, a space, its name and a colon.
        EXPECT_TRUE(message.details.contains(QStringLiteral("%1 %2: ").arg(row.number, row.name)));
    }
}

TEST(ReadWorkflow, AClassFilterLoadsAndReadsThatClassAndOneHoldingTheAllClassesTextEveryRow)
{
    PageWorkflows fixture;
    // A class name narrows both the rows loaded and the rows read. The result is fewer than 82
    // rows, each of them Read, and the read ends Done.
    EXPECT_EQ(fixture.Read(QStringLiteral("Control")), WorkflowEnd::Done);
    const std::vector<ParameterListRow>& rows = fixture.page.Model().Rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_LT(rows.size(), 82u);
    for (const ParameterListRow& row : rows)
        EXPECT_EQ(row.state, RowState::Read) << row.address.toStdString();
    // A text that merely contains the all-classes entry, here behind a prefix, brings back all 82
    // rows.
    EXPECT_EQ(fixture.Read(QStringLiteral("x ") + GetLangText(TextId::AllClassesEntry)), WorkflowEnd::Done);
    EXPECT_EQ(fixture.page.Model().RowCount(), 82);
}

TEST(DownloadWorkflow, BacksUpTheDriveFirstAndNamesTheRowsItDidNotWrite)
{
    PageWorkflows fixture;
    fixture.Read();
    const uint16_t ratedBefore = fixture.Get(3);
    // The drive refuses writes to register 7 with exception code 3, so one of the three edits
    // fails at the drive.
    fixture.drive.Command(QStringLiteral("fail write 7 exception 3"));
    ParameterModel& model = fixture.page.Model();
    model.SetValueText(fixture.RowIndex(3), QStringLiteral("5000"));
    model.SetValueText(fixture.RowIndex(7), QStringLiteral("600"));
    // 500 lies outside this row's range, so it is refused before any request goes out, as the
    // empty Requests for register 13 shows below.
    model.SetValueText(fixture.RowIndex(13), QStringLiteral("500")); // Range 1~100
    QString backupPath;
    // BackupSaved gives the path of the backup the download takes first. That path is checked
    // against the one file ListBackups finds.
    QObject::connect(&fixture.page, &ParameterPage::BackupSaved,
                     [&backupPath](const QString& path) { backupPath = path; });
    EXPECT_EQ(fixture.Run([&](WorkflowDone done) { fixture.page.Download(std::move(done)); }),
              WorkflowEnd::NotDone);

    // Register 3's edit went through although other rows failed: a download writes what it can and
    // reports the rest.
    EXPECT_EQ(fixture.Get(3), 5000);
    EXPECT_TRUE(fixture.Requests(WriteFunction, 13).empty());
    ASSERT_EQ(fixture.messages.shown.size(), 1u);
    const Message& message = fixture.messages.shown[0];
    EXPECT_EQ(message.caption, GetLangText(TextId::DownloadParametersButton));
    // The count of 2 is the refused write at register 7 plus the range refusal at register 13.
    EXPECT_TRUE(message.text.startsWith(QStringLiteral("2 of 82 rows were not written to the drive:")))
        << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(QStringLiteral("refused by the drive (exception code 3)")));
    EXPECT_TRUE(message.text.contains(QStringLiteral("the value 500 lies outside the range 1~100")));

    const std::vector<BackupEntry> backups = ListBackups(fixture.BackupFolderPath());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].path, backupPath);
    const ParameterFileLoad backup = LoadParameterFile(backups[0].path, QString());
    ASSERT_EQ(backup.read.problem, FileProblem::None);
    EXPECT_EQ(backup.read.content->rows.size(), 82u);
    // The backup holds every row as the drive had it before the download, so register 3 there
    // still shows the value read first, as a signed word.
    for (const ParameterListRow& row : backup.read.content->rows) {
        if (row.address == QStringLiteral("3")) {
            EXPECT_EQ(row.value, QString::number(int16_t(ratedBefore)));
        }
    }
}

TEST(DownloadWorkflow, AfterACancelledReadNoRowLeftUnreadIsWritten)
{
    PageWorkflows fixture;
    // Each reply is delayed by 20, so the read is still running when progress reaches 27 and the
    // cancel lands partway through the pass.
    fixture.drive.Command(QStringLiteral("faults delay=20"));
    int progress = 0;
    const QMetaObject::Connection cancelAt27 =
        QObject::connect(&fixture.page, &ParameterPage::ProgressChanged, [&](int done, int) {
            progress = done;
            if (done == 27)
                fixture.page.Cancel();
        });
    EXPECT_EQ(fixture.Read(), WorkflowEnd::Cancelled);
    // The connection is dropped so that the download below, which also reports progress, is not
    // cancelled by it.
    QObject::disconnect(cancelAt27);
    EXPECT_LT(progress, 82);
    fixture.drive.Command(QStringLiteral("faults delay=0"));
    std::set<uint16_t> read;
    std::set<uint16_t> unread;
    for (const ParameterListRow& row : fixture.page.Model().Rows()) {
        // After a cancelled read, only the rows marked Read hold a value, and every other row is
        // empty.
        EXPECT_EQ(row.value.isEmpty(), row.state != RowState::Read) << row.address.toStdString();
        (row.state == RowState::Read ? read : unread).insert(ListedAddressOf(row.address));
    }
    ASSERT_FALSE(unread.empty());
    ASSERT_FALSE(read.empty());

    // The requests the read already made are counted, so that only the download's own requests are
    // checked below.
    const size_t mark = fixture.RequestsSinceStart().size();
    EXPECT_EQ(fixture.Run([&](WorkflowDone done) { fixture.page.Download(std::move(done)); }),
              WorkflowEnd::Done);
    const std::vector<RequestRecord> requests = fixture.RequestsSinceStart();
    int writes = 0;
    for (size_t i = mark; i < requests.size(); ++i) {
        if (!requests[i].IsWrite())
            continue;
        ++writes;
        // A write without an address is taken as register 0 here, so it too must be among the
        // registers read.
        const uint16_t address = requests[i].address.value_or(0);
        EXPECT_TRUE(read.contains(address)) << "register " << address << " written";
    }
    EXPECT_GT(writes, 0);
    ASSERT_EQ(fixture.messages.shown.size(), 1u);
    const Message& skipped = fixture.messages.shown[0];
    // Skipping rows that hold no value is reported as information, and the download still ends
    // Done.
    EXPECT_EQ(skipped.icon, MessageIcon::Information);
    EXPECT_TRUE(
        skipped.text.contains(QStringLiteral("rows hold no value read from the drive or given by a file")))
        << skipped.text.toStdString();
    EXPECT_TRUE(skipped.text.contains(QStringLiteral("never read from the drive")));
}

TEST(DownloadWorkflow, AnotherDriveAnsweringIsRefusedBeforeAnyWrite)
{
    PageWorkflows fixture;
    fixture.Read();
    // Register 253 is made to give 258, a code other than the 257 that this test's own-type files
    // carry. The download reads and checks it, and stops before writing.
    fixture.drive.Command(QStringLiteral("set 253 258"));
    EXPECT_EQ(fixture.Run([&](WorkflowDone done) { fixture.page.Download(std::move(done)); }),
              WorkflowEnd::NotDone);
    ASSERT_EQ(fixture.messages.shown.size(), 1u);
    EXPECT_TRUE(fixture.messages.shown[0].text.contains(QStringLiteral("register 253 gives 258")));
    // Not one write went out; every request made was a read, the drive-code read among them.
    for (const RequestRecord& request : fixture.RequestsSinceStart())
        EXPECT_FALSE(request.IsWrite());
}

TEST(EditWorkflow, AnAcceptedValueIsWrittenAndReadBackAndARefusedOneSaid)
{
    PageWorkflows fixture;
    fixture.Read();
    // "12abc" has a leading number, so 12 is taken. It lies within the row's range 1~3000, so it
    // is written and then read back.
    fixture.page.EditRow(fixture.RowIndex(40), QStringLiteral("12abc")); // Range 1~3000
    // EditRow runs asynchronously. Waiting up to 10000 until the page is no longer busy covers
    // both the write and the read-back.
    ASSERT_TRUE(WaitUntil([&] { return !fixture.page.IsBusy(); }, 10000));
    EXPECT_EQ(fixture.Get(40), 12);
    EXPECT_EQ(fixture.Row(40).value, QStringLiteral("12"));
    EXPECT_EQ(fixture.Row(40).state, RowState::Read);
    // The value came back from the drive, so the edit no longer counts as unsaved.
    EXPECT_FALSE(fixture.page.HasUnsavedEdits());

    fixture.drive.Command(QStringLiteral("fail write 3 exception 3"));
    const QString before = fixture.Row(3).value;
    fixture.page.EditRow(fixture.RowIndex(3), QStringLiteral("5000"));
    ASSERT_TRUE(WaitUntil([&] { return !fixture.page.IsBusy(); }, 10000));
    ASSERT_EQ(fixture.messages.shown.size(), 1u);
    EXPECT_TRUE(
        fixture.messages.shown[0].text.contains(QStringLiteral("refused by the drive (exception code 3)")));
    // After the refusal, the row shows the drive's old value as the read-back found it, and stays
    // Read.
    EXPECT_EQ(fixture.Row(3).value, before); // what the drive kept
    EXPECT_EQ(fixture.Row(3).state, RowState::Read);
}

TEST(EditWorkflow, ATypedValueIsUnsavedUntilTheDriveOrAFileHoldsIt)
{
    PageWorkflows fixture;
    fixture.Read();
    // Both the write and the read-back of register 3 go unanswered.
    fixture.drive.Command(QStringLiteral("fail write 3 noreply"));
    fixture.drive.Command(QStringLiteral("fail read 3 noreply"));
    fixture.page.EditRow(fixture.RowIndex(3), QStringLiteral("5000"));
    ASSERT_TRUE(WaitUntil([&] { return !fixture.page.IsBusy(); }, 10000));
    // With no read-back, the row is Failed and holds no value, so there is no unsaved value to
    // lose.
    EXPECT_EQ(fixture.Row(3).state, RowState::Failed);
    EXPECT_FALSE(fixture.page.HasUnsavedEdits()); // the read-back left no value to lose

    // "fail clear" drops the earlier failure rules. Only register 3's read is then set to go
    // unanswered, so the edit at register 6 reads back normally.
    fixture.drive.Command(QStringLiteral("fail clear"));
    fixture.drive.Command(QStringLiteral("fail read 3 noreply"));
    fixture.page.EditRow(fixture.RowIndex(6), QStringLiteral("40"));
    ASSERT_TRUE(WaitUntil([&] { return !fixture.page.IsBusy(); }, 10000));
    EXPECT_FALSE(fixture.page.HasUnsavedEdits()); // in the drive, as read back
    // SetValueText changes only the list and not the drive, so this value stays unsaved until a
    // file or the drive holds it.
    fixture.page.Model().SetValueText(fixture.RowIndex(7), QStringLiteral("600"));
    EXPECT_TRUE(fixture.page.HasUnsavedEdits());
    const QString path = fixture.FilePath("edited.vxr");
    fixture.drive.Command(QStringLiteral("fail clear"));
    // Saving to the path the chooser callback returns clears the unsaved flag.
    EXPECT_EQ(
        fixture.Run([&](WorkflowDone done) { fixture.page.Save([&] { return path; }, std::move(done)); }),
        WorkflowEnd::Done);
    EXPECT_FALSE(fixture.page.HasUnsavedEdits());
}

// One store or factory-reset case: the simulated drive's behaviour, which command runs, and the
// end, text and icon the user should get.
struct CommandCase
{
    const char* behaviour;
    bool store;
    WorkflowEnd end;
    TextId text;
    MessageIcon icon;
};

TEST(CommandWorkflows, StoreAndFactoryResetTellWhetherTheDriveConfirmed)
{
    // The "busy 0" cases end Done with no icon. Every other case ends NotDone with the failure
    // text and a warning icon.
    const CommandCase cases[] = {
        {"store busy 0", true, WorkflowEnd::Done, TextId::StoreSucceeded, MessageIcon::None},
        {"store never", true, WorkflowEnd::NotDone, TextId::StoreFailed, MessageIcon::Warning},
        {"store fail 0", true, WorkflowEnd::NotDone, TextId::StoreFailed, MessageIcon::Warning},
        {"reset busy 0", false, WorkflowEnd::Done, TextId::FactoryResetSucceeded, MessageIcon::None},
        {"reset never", false, WorkflowEnd::NotDone, TextId::FactoryResetFailed, MessageIcon::Warning},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Each case gets a fresh fixture, so the request and backup counts below start from
        // nothing.
        PageWorkflows fixture;
        fixture.drive.Command(QLatin1String(c.behaviour));
        EXPECT_EQ(fixture.Run([&](WorkflowDone done) {
            if (c.store)
                fixture.page.Store(std::move(done));
            else
                fixture.page.FactoryReset(std::move(done));
        }),
                  c.end);
        ASSERT_FALSE(fixture.messages.shown.empty());
        const Message& told = fixture.messages.shown.back();
        EXPECT_EQ(told.text, GetLangText(c.text));
        // The store caption is the literal "Save" and not a catalogue text, while the factory
        // reset uses its own caption text.
        EXPECT_EQ(told.caption, c.store ? QStringLiteral("Save") : GetLangText(TextId::FactoryResetCaption));
        EXPECT_EQ(told.icon, c.icon);
        const uint16_t command = c.store ? DriveRegister::Store : DriveRegister::FactoryReset;
        // Each command is written exactly once to its register, whatever the drive answers.
        EXPECT_EQ(fixture.Requests(WriteFunction, command).size(), 1u);
        // Each case also takes exactly one backup.
        EXPECT_EQ(ListBackups(fixture.BackupFolderPath()).size(), 1u);
    }
}

TEST(CommandWorkflows, AFactoryResetAnsweredNoSendsNothing)
{
    PageWorkflows fixture;
    // The recorded messages answer No to the question, which comes before anything else.
    fixture.messages.answer = MessageAnswer::No;
    EXPECT_EQ(fixture.Run([&](WorkflowDone done) { fixture.page.FactoryReset(std::move(done)); }),
              WorkflowEnd::Declined);
    ASSERT_EQ(fixture.messages.shown.size(), 1u);
    const Message& question = fixture.messages.shown[0];
    EXPECT_EQ(question.text, GetLangText(TextId::FactoryResetQuestion));
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    // Declining at the question sends no request at all and takes no backup.
    EXPECT_TRUE(fixture.RequestsSinceStart().empty()); // not even the drive code is read
    EXPECT_TRUE(ListBackups(fixture.BackupFolderPath()).empty());
}

TEST(CommandWorkflows, AFactoryResetLeavesTheListsValuesStale)
{
    PageWorkflows fixture;
    fixture.drive.Command(QStringLiteral("reset busy 0"));
    // Register 3 holds 5000 before the read, so the list shows 5000, and then the reset changes
    // the drive's value.
    fixture.drive.Command(QStringLiteral("set 3 5000"));
    fixture.Read();
    fixture.Run([&](WorkflowDone done) { fixture.page.FactoryReset(std::move(done)); });
    // The list keeps its old text but marks the row Stale, since the drive no longer holds that
    // value.
    EXPECT_EQ(fixture.Row(3).value, QStringLiteral("5000")); // the list is not reloaded
    EXPECT_EQ(fixture.Row(3).state, RowState::Stale);
    EXPECT_NE(fixture.Get(3), 5000);
}

// A file of another drive, made from the list's rows with register 3 changed.
QString WriteFileOfDrive(PageWorkflows& fixture, int32_t driverCode, const char* name)
{
    // The file carries the given drive code, a type name of its own, and the list's rows as they
    // are, except register 3.
    ParameterFileContent content{.driverCode = driverCode,
                                 .driverType = QStringLiteral("DVS-256 from the file"),
                                 .rows = fixture.page.Model().Rows()};
    for (ParameterListRow& row : content.rows) {
        if (row.address == QStringLiteral("3"))
            row.value = QStringLiteral("1234");
    }
    QString reason;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // A failed save is reported and the path is still returned.
    EXPECT_TRUE(SaveParameterFile(fixture.FilePath(name), content, reason));
    return fixture.FilePath(name);
}

WorkflowEnd Open(PageWorkflows& fixture, const QString& path)
{
    // Runs OpenFile through the fixture and returns how the workflow ended.
    return fixture.Run([&](WorkflowDone done) { fixture.page.OpenFile(path, std::move(done)); });
}

TEST(OpenWorkflow, AFileOfAnotherDriveAsksAndNoKeepsTheList)
{
    PageWorkflows fixture;
    fixture.Read();
    // Code 256 differs from the drive being read, so opening asks the drive-type question.
    const QString path = WriteFileOfDrive(fixture, 256, "other.vxr");
    const QString before = fixture.Row(3).value;
    fixture.messages.answer = MessageAnswer::No;
    EXPECT_EQ(Open(fixture, path), WorkflowEnd::Declined);
    ASSERT_EQ(fixture.messages.shown.size(), 1u);
    const Message& question = fixture.messages.shown[0];
    EXPECT_EQ(question.caption, GetLangText(TextId::DriveTypeMismatchCaption));
    // The question names the connected drive's type first and the file's type second.
    EXPECT_EQ(question.text,
              FormatLangText(TextId::DriveTypeMismatchText, fixture.page.Drive().driverTypeName,
                             QStringLiteral("DVS-256 from the file")));
    // Answering No leaves register 3 as it was read, in both value and state.
    EXPECT_EQ(fixture.Row(3).value, before);
    EXPECT_EQ(fixture.Row(3).state, RowState::Read);
}

TEST(OpenWorkflow, AFileTakenIsComparedWithTheDriveAndChangesNothingInIt)
{
    PageWorkflows fixture;
    fixture.Read();
    const QString path = WriteFileOfDrive(fixture, 256, "other.vxr");
    EXPECT_EQ(Open(fixture, path), WorkflowEnd::Done);
    // The only message shown is the drive-type question; no further message follows the
    // comparison.
    EXPECT_EQ(fixture.messages.shown.size(), 1u); // the question
    EXPECT_EQ(fixture.Row(3).value, QStringLiteral("1234"));
    // The file's 1234 differs from the drive's value, so the row is Edited. Rows that match, like
    // register 6, stay Read.
    EXPECT_EQ(fixture.Row(3).state, RowState::Edited);
    // The row records where it lay in the file, which here is its list index plus three.
    EXPECT_EQ(fixture.Row(3).fileLine, fixture.RowIndex(3) + 3);
    EXPECT_EQ(fixture.Row(6).state, RowState::Read);
    // Opening only compares; nothing is written to the drive.
    EXPECT_TRUE(fixture.Requests(WriteFunction, 3).empty());
}

// A long file of the drive's own type: its rows `copies` times over (register 3 set to 1234), then one
// row for each register from 900 on that the table does not hold, `strangers` of them.
QString WriteLongFile(PageWorkflows& fixture, int copies, int strangers)
{
    // The file uses code 257 and the page's own type name, so opening it asks no drive-type
    // question.
    ParameterFileContent content{
        .driverCode = 257, .driverType = fixture.page.Drive().driverTypeName, .rows = {}};
    for (int copy = 0; copy < copies; ++copy) {
        // Each row is taken by value, so the list's own rows stay untouched while register 3 is
        // changed in the copy.
        for (ParameterListRow row : fixture.page.Model().Rows()) {
            if (row.address == QStringLiteral("3"))
                row.value = QStringLiteral("1234");
            content.rows.push_back(std::move(row));
        }
    }
    // The stranger rows sit at registers from 900 on, with listed numbers from 9000 on; the last
    // of 300 is register 1199, number 9299.
    for (int i = 0; i < strangers; ++i)
        content.rows.push_back({.address = QString::number(900 + i),
                                .number = QString::number(9000 + i),
                                .name = QStringLiteral("Stranger %1").arg(i),
                                .value = QStringLiteral("1")});
    QString reason;
    EXPECT_TRUE(SaveParameterFile(fixture.FilePath("long.vxr"), content, reason)) << reason.toStdString();
    return fixture.FilePath("long.vxr");
}

TEST(OpenWorkflow, RowsOfRegistersTheTableDoesNotHoldAreLeftOutAndNamedBeforeAnyRead)
{
    PageWorkflows fixture;
    fixture.Read();
    const size_t tableRows = fixture.page.Model().Rows().size();
    const QString path = WriteLongFile(fixture, 600, 300); // 49,500 rows, 48,600 beside the stranger ones
    const size_t mark = fixture.RequestsSinceStart().size();
    // The open ends NotDone because rows were left out, yet all 600 copies of the table rows are
    // taken.
    EXPECT_EQ(Open(fixture, path), WorkflowEnd::NotDone);

    EXPECT_EQ(fixture.page.Model().Rows().size(), 600 * tableRows);
    ASSERT_EQ(fixture.messages.shown.size(), 1u);
    const Message& message = fixture.messages.shown[0];
    // The file's row count in the message is every copy plus every stranger row.
    EXPECT_TRUE(message.text.startsWith(
        QStringLiteral("300 of the file's %1 rows were left out").arg(600 * tableRows + 300)))
        << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(
        QStringLiteral("9000 Stranger 0: the drive type's table holds no register 900")))
        << message.text.toStdString();
    EXPECT_TRUE(message.details.contains(
        QStringLiteral("9299 Stranger 299: the drive type's table holds no register 1199")));

    // Each register is read once for all its rows; none the table does not hold.
    const std::vector<RequestRecord> requests = fixture.RequestsSinceStart();
    // Counts requests per register after the mark, and each request in that span must be a read.
    std::map<uint16_t, int> reads;
    for (size_t i = mark; i < requests.size(); ++i) {
        ASSERT_TRUE(requests[i].IsRead());
        ++reads[requests[i].address.value_or(0)];
    }
    // Fewer requests than table rows, each address requested once and none from 900 on.
    EXPECT_LT(reads.size(), tableRows);
    for (const auto& [address, count] : reads) {
        EXPECT_LT(address, 900) << address;
        EXPECT_EQ(count, 1) << address;
    }
    for (const ParameterListRow& row : fixture.page.Model().Rows()) {
        if (row.address == QStringLiteral("3")) {
            ASSERT_EQ(row.state, RowState::Edited);
        }
    }
}

TEST(OpenWorkflow, TheComparisonOfALongFileShowsProgressAndCancelEndsItWithinOneExchange)
{
    PageWorkflows fixture;
    fixture.Read();
    const QString path = WriteLongFile(fixture, 600, 0);
    // Each reply is delayed by 300, which leaves time to cancel between the first progress steps.
    fixture.drive.Command(QStringLiteral("faults delay=300")); // a block reads many registers at once
    std::vector<int> progress;
    QObject::connect(&fixture.page, &ParameterPage::ProgressChanged, [&](int done, int total) {
        // Only steps with a known total are kept.
        if (total > 0)
            progress.push_back(done);
    });
    std::optional<WorkflowEnd> opened;
    fixture.page.OpenFile(path, [&](WorkflowEnd end) { opened = end; });
    // Waiting, up to 20000, for two progress steps shows that the comparison is under way before
    // the cancel.
    ASSERT_TRUE(WaitUntil([&] { return progress.size() >= 2; }, 20000));
    const size_t requestsAtCancel = fixture.RequestsSinceStart().size();
    fixture.page.Cancel();
    ASSERT_TRUE(WaitUntil([&] { return opened.has_value(); }, 10000));
    EXPECT_EQ(opened, WorkflowEnd::Cancelled);
    // At most one more request follows the cancel.
    EXPECT_LE(fixture.RequestsSinceStart().size(), requestsAtCancel + 1);
    EXPECT_TRUE(std::ranges::is_sorted(progress));
    // The comparison stopped short of the last row.
    EXPECT_LT(progress.back(), int(fixture.page.Model().Rows().size()));
    EXPECT_FALSE(fixture.page.IsBusy());
}

TEST(OpenWorkflow, AFileThatCannotBeTakenLeavesTheListAsItWas)
{
    PageWorkflows fixture;
    fixture.Read();
    QFile utf8(fixture.FilePath("utf8.vxr"));
    ASSERT_TRUE(utf8.open(QIODevice::WriteOnly));
    // A small file written as plain bytes, and a path with no file behind it, are both refused.
    utf8.write("DriverCode|257\r\nDriverType|x\r\n3|101|Rated|1|0~9||\r\n");
    utf8.close();
    for (const QString& path : {fixture.FilePath("utf8.vxr"), fixture.FilePath("missing.vxr")}) {
        fixture.messages.shown.clear();
        // Each path ends FileRefused with one message naming the path, and the list keeps its 82
        // rows.
        EXPECT_EQ(Open(fixture, path), WorkflowEnd::FileRefused);
        ASSERT_EQ(fixture.messages.shown.size(), 1u);
        EXPECT_TRUE(fixture.messages.shown[0].text.contains(path));
        EXPECT_EQ(fixture.page.Model().RowCount(), 82);
    }
}

TEST(DownloadWorkflow, AFileRowOutsideTheTablesRangeIsRefusedWhateverRangeTheFileShows)
{
    PageWorkflows fixture;
    fixture.Read();
    const std::map<uint16_t, uint16_t> before = {
        {3, fixture.Get(3)}, {6, fixture.Get(6)}, {7, fixture.Get(7)}};
    ParameterFileContent content{.driverCode = 257,
                                 .driverType = fixture.page.Drive().driverTypeName,
                                 .rows = fixture.page.Model().Rows()};
    // Each changed row gets a value and a range of its own. The download must judge the value by
    // the table's range and not by the file's.
    const std::map<QString, std::pair<const char*, const char*>> changed = {
        {QStringLiteral("3"), {"70000", "0~99999"}}, // beyond 16 bits and beyond the table's 100~8000
        {QStringLiteral("6"), {"-40000", "-99999~100"}},
        {QStringLiteral("7"), {"9000", "0~9999"}}, // within the file's range, beyond the table's 50~5000
    };
    for (ParameterListRow& row : content.rows) {
        if (const auto found = changed.find(row.address); found != changed.end()) {
            row.value = QLatin1String(found->second.first);
            row.range = QLatin1String(found->second.second);
        }
    }
    QString reason;
    ASSERT_TRUE(SaveParameterFile(fixture.FilePath("wide.vxr"), content, reason));
    EXPECT_EQ(Open(fixture, fixture.FilePath("wide.vxr")), WorkflowEnd::Done);
    EXPECT_EQ(fixture.Run([&](WorkflowDone done) { fixture.page.Download(std::move(done)); }),
              WorkflowEnd::NotDone);

    ASSERT_EQ(fixture.messages.shown.size(), 1u);
    const QString& text = fixture.messages.shown[0].text;
    // Each refusal names the table's range, not the range the file carries.
    for (const char* line : {"101 Motor rated current: the value 70000 lies outside the range 100~8000",
                             "102 Standstill current ratio: the value -40000 lies outside the range 10~100",
                             "103 Standstill current delay: the value 9000 lies outside the range 50~5000"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << text.toStdString();
    for (const auto& [address, value] : before) {
        EXPECT_TRUE(fixture.Requests(WriteFunction, address).empty()) << address;
        EXPECT_EQ(fixture.Get(address), value) << address;
    }
    // 70000 cut to 16 bits would be 4464 (70000 − 65536), and no write to register 4464 goes out
    // either.
    EXPECT_TRUE(fixture.Requests(WriteFunction, 4464).empty());
}

TEST(SaveWorkflow, ReadsEveryClassFirstAndWritesWhatTheDriveHolds)
{
    PageWorkflows fixture;
    // Only the IO class is loaded first, and register 3 changes on the drive afterwards.
    fixture.Read(QStringLiteral("IO"));
    fixture.drive.Command(QStringLiteral("set 3 4321"));
    const QString path = fixture.FilePath("saved.vxr");
    int chooserCalls = 0;
    EXPECT_EQ(fixture.Run([&](WorkflowDone done) {
        fixture.page.Save(
            [&] {
                // The chooser runs after Save has read every class again, so register 3 already
                // shows the drive's new value.
                EXPECT_EQ(fixture.Row(3).value, QStringLiteral("4321")); // the read pass is over
                ++chooserCalls;
                return path;
            },
            std::move(done));
    }),
              WorkflowEnd::Done);
    // The chooser is asked for a path exactly once.
    EXPECT_EQ(chooserCalls, 1);
    const ParameterFileLoad load = LoadParameterFile(path, QString());
    ASSERT_EQ(load.read.problem, FileProblem::None);
    EXPECT_EQ(load.read.content->driverCode, 257);
    EXPECT_EQ(load.read.content->driverType, fixture.page.Drive().driverTypeName);
    EXPECT_EQ(load.read.content->rows.size(), 82u);
    // A save that goes through shows no message.
    EXPECT_TRUE(fixture.messages.shown.empty());
}

TEST(RestoreWorkflow, ABackupTakenBeforeADownloadPutsTheDrivesValuesBack)
{
    PageWorkflows fixture;
    fixture.Read();
    const uint16_t rated = fixture.Get(3);
    // Register 3 is changed in the list and downloaded, so the backup the download takes holds the
    // old value.
    fixture.page.Model().SetValueText(fixture.RowIndex(3), QStringLiteral("6100"));
    fixture.Run([&](WorkflowDone done) { fixture.page.Download(std::move(done)); });
    ASSERT_EQ(fixture.Get(3), 6100);
    const std::vector<BackupEntry> backups = ListBackups(fixture.BackupFolderPath());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(
        fixture.Run([&](WorkflowDone done) { fixture.page.RestoreBackup(backups[0].path, std::move(done)); }),
        WorkflowEnd::Done);
    EXPECT_EQ(fixture.Get(3), rated);
    // The restore writes the backup's values back, and takes a backup of its own first, which
    // makes two.
    EXPECT_EQ(ListBackups(fixture.BackupFolderPath()).size(), 2u); // the restore took a backup too
}

TEST(Workflows, OneRunsAtATimeAndCancelEndsItWithinOneExchange)
{
    PageWorkflows fixture;
    fixture.drive.Command(QStringLiteral("faults delay=30"));
    std::optional<WorkflowEnd> read;
    // With replies delayed, the read is still running when Read returns, so the page is busy.
    fixture.page.Read({}, [&](WorkflowEnd end) { read = end; });
    ASSERT_TRUE(fixture.page.IsBusy());
    std::optional<WorkflowEnd> second;
    fixture.page.Download([&](WorkflowEnd end) { second = end; });
    // A second workflow started while one runs is declined at once, through its callback.
    EXPECT_EQ(second, WorkflowEnd::Declined);

    int progress = 0;
    QObject::connect(&fixture.page, &ParameterPage::ProgressChanged, [&](int done, int) { progress = done; });
    QString status;
    QObject::connect(&fixture.page, &ParameterPage::StatusChanged,
                     [&](const QString& text) { status = text; });
    // Cancels once at least three registers are done.
    ASSERT_TRUE(WaitUntil([&] { return progress >= 3; }, 10000));
    fixture.page.Cancel();
    ASSERT_TRUE(WaitUntil([&] { return read.has_value(); }, 10000));
    EXPECT_EQ(read, WorkflowEnd::Cancelled);
    // The status line reports the cancel, and no message box is shown.
    EXPECT_TRUE(status.startsWith(QStringLiteral("Cancelled after"))) << status.toStdString();
    EXPECT_TRUE(fixture.messages.shown.empty());
    // A read sends no writes, and fewer than 82 requests show that the pass stopped early.
    EXPECT_TRUE(fixture.Requests(WriteFunction, 3).empty());
    EXPECT_LT(fixture.RequestsSinceStart().size(), 82u);
}

} // namespace
