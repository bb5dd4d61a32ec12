// The parameter page against the simulated drive: its controls and layout, reading, the class filter,
// downloading with the backup first, store and factory reset with their boxes, opening and saving files
// with the drive-code question, busy and Cancel, and restoring a backup.
#include "CADO.h"
#include "CLanguageManager.h"
#include "Database.h"
#include "DriveRegisters.h"
#include "ParameterBackups.h"
#include "ParameterFile.h"
#include "ParameterValues.h"
#include "SimParameterPage.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const int kRegistered = (RegisterDesktopTestEnvironment(), 0);

constexpr int ReadFunction = 3;
constexpr int WriteFunction = 6;

QStringList ClassesInDatabase(const QString& table)
{
    QStringList classes;
    g_Ado.OpenRecordset(QStringLiteral("Select distinct Class from %1 Order by Class ASC").arg(table));
    for (; !g_Ado.IsEOF(); g_Ado.MoveNext())
        classes << CADO::VariantToText(g_Ado.GetField(QStringLiteral("Class")));
    g_Ado.Close();
    return classes;
}

TEST(ParameterPage, ControlsColumnsAndLayout)
{
    SimParameterPage fixture;
    CParameterManage& page = fixture.page;
    const std::pair<const char*, TextId> buttons[] = {
        {"openButton", TextId::OpenFileButton},         {"saveButton", TextId::SaveFileButton},
        {"readButton", TextId::ReadParametersButton},   {"downloadButton", TextId::DownloadParametersButton},
        {"storeButton", TextId::StoreParametersButton}, {"resetButton", TextId::FactoryResetButton},
    };
    for (const auto& [name, text] : buttons)
        EXPECT_EQ(fixture.Button(name).text(), GetLangText(text)) << name;
    EXPECT_TRUE(fixture.Button("openButton").isDefault());

    QComboBox& classBox = Child<QComboBox>(page, "classBox");
    QStringList entries;
    for (int i = 0; i < classBox.count(); ++i)
        entries << classBox.itemText(i);
    EXPECT_EQ(entries,
              QStringList{GetLangText(TextId::AllClassesEntry)} + ClassesInDatabase("ParameterTable_EN"));
    EXPECT_EQ(classBox.currentIndex(), 0);

    CListCtrlExt& list = page.List();
    const int widths[] = {0, 80, 200, 100, 150, 100, 360};
    for (int column = 0; column < 7; ++column)
        EXPECT_EQ(list.columnWidth(column), widths[column]) << column;
    EXPECT_EQ(list.model()->headerData(3, Qt::Horizontal).toString(),
              GetLangText(TextId::ParameterValueColumn));
    EXPECT_EQ(list.model()->rowCount(), 0); // nothing is loaded before the user asks
    EXPECT_TRUE(list.showGrid());
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);

    page.resize(900, 500);
    const QRect listRect = list.geometry();
    EXPECT_EQ(listRect.x() + listRect.width(), 900 - 5);
    EXPECT_EQ(listRect.y() + listRect.height(), 500 - 20);
    const QRect progress = Child<QProgressBar>(page, "progress").geometry();
    EXPECT_EQ(progress.left(), listRect.left());
    EXPECT_EQ(progress.right(), listRect.right());
    EXPECT_EQ(progress.top(), listRect.y() + listRect.height() + 3);
    EXPECT_EQ(progress.height(), 15);
    EXPECT_TRUE(fixture.messages.Messages().empty());
}

TEST(ParameterPage, DatabaseFailuresAreToldWithTheTableAndTheRowsLoaded)
{
    TestSettings settings;
    MessageRecorder messages;
    DriveSession session;
    GetLangText(TextId::AllClassesEntry); // the catalogue is loaded while the database is open
    EXPECT_THROW(g_Ado.OpenConnection(
                     QStringLiteral("Provider=SQLCipher;Database Password=x;Data Source=/nonexistent")),
                 CDbError);
    {
        CParameterManage page(session, settings.Read());
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_TRUE(messages.Messages()[0].text.startsWith(QStringLiteral("Connect error:")));
        EXPECT_EQ(messages.Messages()[0].caption,
                  QStringLiteral("Database Error in Table ParameterTable_EN"));
        EXPECT_EQ(Child<QComboBox>(page, "classBox").count(), 1);

        page.LoadParameterList(QString());
        ASSERT_EQ(messages.Messages().size(), 2u);
        EXPECT_TRUE(messages.Messages()[1].text.endsWith(QStringLiteral(" (rows read before the error: 0)")));
        EXPECT_EQ(messages.Messages()[1].caption, GetLangText(TextId::DbAccessFailed));
        EXPECT_EQ(page.Model().RowCount(), 0);
    }
    OpenDatabase(g_Ado);
}

TEST(ParameterPage, ReadingShowsTheDrivesValuesAndMarksTheRowsThatFailed)
{
    SimParameterPage fixture;
    fixture.drive.Command(QStringLiteral("fail read 6 exception 2"));
    fixture.drive.Command(QStringLiteral("set 14 65535"));
    fixture.Press("readButton");

    const ParameterModel& model = fixture.page.Model();
    EXPECT_EQ(model.RowCount(), 82); // the DVS-257's English table, every class
    EXPECT_EQ(fixture.Row(14).value, QStringLiteral("65535"));
    EXPECT_EQ(fixture.Row(3).value, QString::number(int16_t(fixture.drive.Get(3))));
    EXPECT_EQ(fixture.Row(3).state, RowState::Read);
    EXPECT_EQ(fixture.Row(6).value, QString());
    EXPECT_EQ(fixture.Row(6).state, RowState::Failed);
    ASSERT_EQ(fixture.messages.Messages().size(), 1u);
    const Message& message = fixture.messages.Messages()[0];
    EXPECT_EQ(message.caption, GetLangText(TextId::ReadParametersButton));
    EXPECT_TRUE(message.text.startsWith(QStringLiteral("1 of 82 registers could not be read.")));
    EXPECT_TRUE(message.text.contains(
        QStringLiteral("102 Standstill current ratio: refused by the drive (exception code 2)")))
        << message.text.toStdString();
    QProgressBar& progress = Child<QProgressBar>(fixture.page, "progress");
    EXPECT_EQ(progress.value(), 82);
    EXPECT_EQ(progress.maximum(), 82);
}

TEST(ParameterPage, AClassChosenReloadsThatClassAndReadsIt)
{
    SimParameterPage fixture;
    QComboBox& classBox = Child<QComboBox>(fixture.page, "classBox");
    const int control = classBox.findText(QStringLiteral("Control"));
    ASSERT_GT(control, 0);
    classBox.setCurrentIndex(control);
    emit classBox.activated(control);
    fixture.Wait();
    const std::vector<ParameterListRow>& rows = fixture.page.Model().Rows();
    ASSERT_FALSE(rows.empty());
    for (const ParameterListRow& row : rows)
        EXPECT_EQ(row.state, RowState::Read) << row.address.toStdString();
    g_Ado.OpenRecordset(QStringLiteral("Select Number from ParamTable_DVS257_EN Where Class = ?"),
                        {QStringLiteral("Control")});
    size_t inDatabase = 0;
    for (; !g_Ado.IsEOF(); g_Ado.MoveNext())
        ++inDatabase;
    g_Ado.Close();
    EXPECT_EQ(rows.size(), inDatabase);
    // A typed filter counts too; one holding the all-classes text loads every row.
    classBox.setEditText(QStringLiteral("x ") + GetLangText(TextId::AllClassesEntry));
    fixture.Press("readButton");
    EXPECT_EQ(fixture.page.Model().RowCount(), 82);
}

TEST(ParameterPage, ADownloadBacksUpTheDriveFirstAndNamesTheRowsItDidNotWrite)
{
    SimParameterPage fixture;
    fixture.Press("readButton");
    const uint16_t ratedBefore = fixture.drive.Get(3);
    fixture.drive.Command(QStringLiteral("fail write 7 exception 3"));
    ParameterModel& model = fixture.page.Model();
    model.SetValueText(fixture.RowIndex(3), QStringLiteral("5000"));
    model.SetValueText(fixture.RowIndex(7), QStringLiteral("600"));
    model.SetValueText(fixture.RowIndex(13), QStringLiteral("500")); // Range 1~100
    EXPECT_EQ(fixture.Row(3).state, RowState::Edited);
    fixture.Press("downloadButton");

    EXPECT_EQ(fixture.drive.Get(3), 5000);
    EXPECT_EQ(fixture.drive.CountRequests(WriteFunction, 13), 0);
    ASSERT_EQ(fixture.messages.Messages().size(), 1u);
    const Message& message = fixture.messages.Messages()[0];
    EXPECT_EQ(message.caption, GetLangText(TextId::DownloadParametersButton));
    EXPECT_TRUE(message.text.startsWith(QStringLiteral("2 of 82 rows were not written to the drive:")))
        << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(QStringLiteral("refused by the drive (exception code 3)")));
    EXPECT_TRUE(message.text.contains(QStringLiteral("the value 500 lies outside the range 1~100")));
    EXPECT_EQ(fixture.Row(3).state, RowState::Edited); // written, but not read back yet

    const std::vector<BackupEntry> backups = ListBackups(fixture.BackupFolderPath());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].driverCode, 257);
    const ParameterFileLoad backup = LoadParameterFile(backups[0].path, QString());
    ASSERT_EQ(backup.read.problem, FileProblem::None);
    EXPECT_EQ(backup.read.content->rows.size(), 82u);
    for (const ParameterListRow& row : backup.read.content->rows) {
        if (row.address == QStringLiteral("3")) {
            EXPECT_EQ(row.value, QString::number(int16_t(ratedBefore)));
        }
    }
}

TEST(ParameterPage, StoreTellsWhetherTheDriveConfirmed)
{
    struct Case
    {
        const char* behaviour;
        TextId text;
        MessageIcon icon;
    };
    const Case cases[] = {
        {"store busy 0", TextId::StoreSucceeded, MessageIcon::None},
        {"store never", TextId::StoreFailed, MessageIcon::Warning},
        {"store fail 0", TextId::StoreFailed, MessageIcon::Warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        SimParameterPage fixture;
        fixture.drive.Command(QLatin1String(c.behaviour));
        fixture.Press("storeButton");
        ASSERT_EQ(fixture.messages.Messages().size(), 1u);
        const Message& message = fixture.messages.Messages()[0];
        EXPECT_EQ(message.text, GetLangText(c.text));
        EXPECT_EQ(message.caption, QStringLiteral("Save"));
        EXPECT_EQ(message.icon, c.icon);
        EXPECT_EQ(fixture.drive.CountRequests(WriteFunction, DriveRegister::Store), 1);
        EXPECT_EQ(ListBackups(fixture.BackupFolderPath()).size(), 1u);
    }
}

TEST(ParameterPage, AFactoryResetAnsweredNoSendsNothing)
{
    SimParameterPage fixture({}, MessageAnswer::No);
    fixture.Press("resetButton");
    ASSERT_EQ(fixture.messages.Messages().size(), 1u);
    const Message& question = fixture.messages.Messages()[0];
    EXPECT_EQ(question.text, GetLangText(TextId::FactoryResetQuestion));
    EXPECT_EQ(question.caption, GetLangText(TextId::FactoryResetCaption));
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    EXPECT_EQ(question.icon, MessageIcon::Warning);
    EXPECT_EQ(fixture.drive.RequestsSinceMark().size(), 0u); // not even the drive code is read
    EXPECT_TRUE(ListBackups(fixture.BackupFolderPath()).empty());
}

TEST(ParameterPage, AFactoryResetAnsweredYesResetsAndMarksEveryValueStale)
{
    SimParameterPage fixture;
    fixture.drive.Command(QStringLiteral("reset busy 0"));
    fixture.drive.Command(QStringLiteral("set 3 5000"));
    fixture.Press("readButton");
    fixture.Press("resetButton");
    ASSERT_EQ(fixture.messages.Messages().size(), 2u);
    const Message& done = fixture.messages.Messages()[1];
    EXPECT_EQ(done.text, GetLangText(TextId::FactoryResetSucceeded));
    EXPECT_EQ(done.caption, GetLangText(TextId::FactoryResetCaption));
    EXPECT_EQ(done.icon, MessageIcon::None);
    EXPECT_EQ(fixture.Row(3).value, QStringLiteral("5000")); // the list is not reloaded
    EXPECT_EQ(fixture.Row(3).state, RowState::Stale);
    EXPECT_NE(fixture.drive.Get(3), 5000);
}

TEST(ParameterPage, AChangeToAnotherDriveIsRefused)
{
    SimParameterPage fixture;
    fixture.Press("readButton");
    fixture.drive.Command(QStringLiteral("set 253 258"));
    fixture.Press("downloadButton");
    ASSERT_EQ(fixture.messages.Messages().size(), 1u);
    EXPECT_TRUE(fixture.messages.Messages()[0].text.contains(QStringLiteral("register 253 gives 258")));
    for (const RequestRecord& request : fixture.drive.sim.Requests())
        EXPECT_FALSE(request.IsWrite());
}

// A file of another drive, made from the page's own rows with one value changed.
QString WriteFileOfDrive(SimParameterPage& fixture, int32_t driverCode, const char* name)
{
    ParameterFileContent content{.driverCode = driverCode,
                                 .driverType = QStringLiteral("DVS-256 from the file"),
                                 .rows = fixture.page.Model().Rows()};
    for (ParameterListRow& row : content.rows) {
        if (row.address == QStringLiteral("3"))
            row.value = QStringLiteral("1234");
    }
    QString reason;
    EXPECT_TRUE(SaveParameterFile(fixture.FilePath(name), content, reason));
    return fixture.FilePath(name);
}

TEST(ParameterPage, OpeningAFileOfAnotherDriveAsksAndNoKeepsTheList)
{
    SimParameterPage fixture({}, MessageAnswer::No);
    fixture.Press("readButton");
    const QString path = WriteFileOfDrive(fixture, 256, "other.vxr");
    const std::vector<ParameterListRow> before = fixture.page.Model().Rows();
    fixture.page.SetFileChooser([&](FileDialogKind) { return path; });
    fixture.Press("openButton");
    ASSERT_EQ(fixture.messages.Messages().size(), 1u);
    const Message& question = fixture.messages.Messages()[0];
    EXPECT_EQ(question.caption, GetLangText(TextId::DriveTypeMismatchCaption));
    EXPECT_EQ(question.text,
              FormatLangText(TextId::DriveTypeMismatchText, fixture.drive.session.Context().driverTypeName,
                             QStringLiteral("DVS-256 from the file")));
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    EXPECT_EQ(fixture.page.Model().Rows().size(), before.size());
    EXPECT_EQ(fixture.Row(3).value, before[size_t(fixture.RowIndex(3))].value);
    EXPECT_EQ(fixture.Row(3).state, RowState::Read);
}

TEST(ParameterPage, OpeningAFileAnsweredYesMarksTheRowsThatDifferFromTheDrive)
{
    SimParameterPage fixture;
    fixture.Press("readButton");
    const QString path = WriteFileOfDrive(fixture, 256, "other.vxr");
    fixture.page.SetFileChooser([&](FileDialogKind) { return path; });
    fixture.Press("openButton");
    EXPECT_EQ(fixture.messages.Messages().size(), 1u);
    EXPECT_EQ(fixture.Row(3).value, QStringLiteral("1234"));
    EXPECT_EQ(fixture.Row(3).state, RowState::Edited);
    EXPECT_EQ(fixture.Row(3).fileLine, fixture.RowIndex(3) + 3);
    EXPECT_EQ(fixture.Row(6).state, RowState::Read);
    EXPECT_EQ(fixture.drive.CountRequests(WriteFunction, 3), 0); // opening changes nothing in the drive
}

TEST(ParameterPage, AFileThatCannotBeTakenLeavesTheListAsItWas)
{
    SimParameterPage fixture;
    fixture.Press("readButton");
    QFile utf8(fixture.FilePath("utf8.vxr"));
    ASSERT_TRUE(utf8.open(QIODevice::WriteOnly));
    utf8.write("DriverCode|257\r\nDriverType|x\r\n3|101|Rated|1|0~9||\r\n");
    utf8.close();
    for (const QString& path : {fixture.FilePath("utf8.vxr"), fixture.FilePath("missing.vxr")}) {
        fixture.messages.Clear();
        fixture.page.SetFileChooser([&](FileDialogKind) { return path; });
        fixture.Press("openButton");
        ASSERT_EQ(fixture.messages.Messages().size(), 1u);
        EXPECT_TRUE(fixture.messages.Messages()[0].text.contains(path));
        EXPECT_EQ(fixture.page.Model().RowCount(), 82);
    }
    EXPECT_TRUE(fixture.messages.Messages()[0].text.contains(QStringLiteral("could not be opened")));
}

TEST(ParameterPage, SavingReadsEveryClassFirstAndWritesWhatTheDriveHolds)
{
    SimParameterPage fixture;
    QComboBox& classBox = Child<QComboBox>(fixture.page, "classBox");
    classBox.setCurrentIndex(classBox.findText(QStringLiteral("IO")));
    fixture.drive.Command(QStringLiteral("set 3 4321"));
    const QString path = fixture.FilePath("saved.vxr");
    int chooserCalls = 0;
    fixture.page.SetFileChooser([&](FileDialogKind kind) {
        EXPECT_EQ(kind, FileDialogKind::Save);
        EXPECT_EQ(fixture.Row(3).value, QStringLiteral("4321")); // the read pass is over
        ++chooserCalls;
        return path;
    });
    fixture.Press("saveButton");
    EXPECT_EQ(chooserCalls, 1);
    const ParameterFileLoad load = LoadParameterFile(path, QString());
    ASSERT_EQ(load.read.problem, FileProblem::None);
    EXPECT_EQ(load.read.content->driverCode, 257);
    EXPECT_EQ(load.read.content->driverType, fixture.drive.session.Context().driverTypeName);
    ASSERT_EQ(load.read.content->rows.size(), 82u);
    EXPECT_TRUE(fixture.messages.Messages().empty());
}

TEST(ParameterPage, WhileBusyTheControlsRestAndCancelEndsTheTransfer)
{
    SimParameterPage fixture;
    fixture.drive.Command(QStringLiteral("faults delay=30"));
    fixture.Button("readButton").click();
    ASSERT_TRUE(fixture.page.IsBusy());
    for (const char* name :
         {"openButton", "saveButton", "readButton", "downloadButton", "storeButton", "resetButton"})
        EXPECT_FALSE(fixture.Button(name).isEnabled()) << name;
    EXPECT_FALSE(Child<QComboBox>(fixture.page, "classBox").isEnabled());
    QPushButton& cancel = fixture.Button("cancelButton");
    EXPECT_TRUE(cancel.isVisible());
    ASSERT_TRUE(WaitUntil([&] { return Child<QProgressBar>(fixture.page, "progress").value() >= 3; }, 10000));
    cancel.click();
    fixture.Wait();
    EXPECT_FALSE(cancel.isVisible());
    EXPECT_TRUE(fixture.Button("readButton").isEnabled());
    EXPECT_TRUE(fixture.messages.Messages().empty());
    QProgressBar& progress = Child<QProgressBar>(fixture.page, "progress");
    EXPECT_TRUE(progress.format().startsWith(QStringLiteral("Cancelled after")))
        << progress.format().toStdString();
    int read = 0;
    for (const ParameterListRow& row : fixture.page.Model().Rows())
        read += row.state == RowState::Read;
    EXPECT_GT(read, 0);
    EXPECT_LT(read, 82);
}

TEST(ParameterPage, ABackupIsRestoredThroughTheOpenAndDownloadPath)
{
    SimParameterPage fixture;
    fixture.Press("readButton");
    const uint16_t rated = fixture.drive.Get(3);
    fixture.page.Model().SetValueText(fixture.RowIndex(3), QStringLiteral("6100"));
    fixture.Press("downloadButton");
    ASSERT_EQ(fixture.drive.Get(3), 6100);

    // The list of backups is a modal dialog: the test chooses the newest entry and restores it.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Child<QListWidget>(*dialog, "backupList").count(), 1);
        Child<QPushButton>(*dialog, "restoreButton").click();
    });
    QAction* restore = fixture.page.findChild<QAction*>(QStringLiteral("restoreBackupAction"));
    ASSERT_NE(restore, nullptr);
    restore->trigger();
    ASSERT_TRUE(WaitUntil([&] { return fixture.drive.Get(3) == rated; }, 20000));
    fixture.Wait();
    EXPECT_TRUE(fixture.messages.Messages().empty());
    EXPECT_EQ(ListBackups(fixture.BackupFolderPath()).size(), 2u); // the restore took a backup too
}

} // namespace
