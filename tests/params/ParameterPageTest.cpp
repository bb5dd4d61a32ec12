// The parameter page against the simulated drive: its controls and layout, and each control bound to its
// workflow (the workflows themselves are tested without widgets in ParameterWorkflowsTest): reading and
// the class filter, download, store and factory reset, opening and saving files through the chooser,
// busy and Cancel, and restoring a backup through its list.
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

// The comma expression runs the registration while static data is set up, before any test in this
// file, and gives 0 so it can initialise a const int.
const int kRegistered = (RegisterDesktopTestEnvironment(), 0);

// Function codes that the simulated drive's request counts are keyed by.
constexpr int ReadFunction = 3;
constexpr int WriteFunction = 6;

// Distinct classes in ascending order, which is the order the class box is expected to list after
// its all-classes entry. The recordset is closed so the shared database can be queried again.
QStringList ClassesInDatabase(const QString& table)
{
    QStringList classes;
    CADO& database = BuiltDatabase();
    database.OpenRecordset(QStringLiteral("Select distinct Class from %1 Order by Class ASC").arg(table));
    for (; !database.IsEOF(); database.MoveNext())
        classes << CADO::VariantToText(database.GetField(QStringLiteral("Class")));
    database.Close();
    return classes;
}

TEST(ParameterPage, ControlsColumnsAndLayout)
{
    // The fixture builds the page over a simulated drive and records every message instead of
    // showing it.
    SimParameterPage fixture;
    CParameterManage& page = fixture.page;
    const std::pair<const char*, TextId> buttons[] = {
        {"openButton", TextId::OpenFileButton},         {"saveButton", TextId::SaveFileButton},
        {"readButton", TextId::ReadParametersButton},   {"downloadButton", TextId::DownloadParametersButton},
        {"storeButton", TextId::StoreParametersButton}, {"resetButton", TextId::FactoryResetButton},
    };
    // Each button's caption is the catalogue text for its id.
    for (const auto& [name, text] : buttons)
        EXPECT_EQ(fixture.Button(name).text(), GetLangText(text)) << name;
    EXPECT_TRUE(fixture.Button("openButton").isDefault());

    QComboBox& classBox = Child<QComboBox>(page, "classBox");
    QStringList entries;
    for (int i = 0; i < classBox.count(); ++i)
        entries << classBox.itemText(i);
    // The first entry is the all-classes text. After it come the classes of the English parameter
    // table, even though the list's rows come from the drive type's own table.
    EXPECT_EQ(entries,
              QStringList{GetLangText(TextId::AllClassesEntry)} + ClassesInDatabase("ParameterTable_EN"));
    EXPECT_EQ(classBox.currentIndex(), 0);

    CListCtrlExt& list = page.List();
    // Expected widths of the seven columns; column 0 gets zero width.
    const int widths[] = {0, 80, 200, 100, 150, 100, 360};
    for (int column = 0; column < 7; ++column)
        EXPECT_EQ(list.columnWidth(column), widths[column]) << column;
    EXPECT_EQ(list.model()->headerData(3, Qt::Horizontal).toString(),
              GetLangText(TextId::ParameterValueColumn));
    // The drive type's rows are listed before the first read, without values.
    ASSERT_EQ(list.model()->rowCount(), 82);
    // Every row is listed without a value, and the placeholder marks it as not read.
    for (int row = 0; row < 82; ++row) {
        const QModelIndex value = list.model()->index(row, CListCtrlExt::ValueColumn);
        EXPECT_EQ(value.data().toString(), QString());
        EXPECT_EQ(value.data(ParameterModel::PlaceholderRole).toString(), QStringLiteral("not read"));
    }
    EXPECT_TRUE(list.showGrid());
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);

    // After resizing to 900 by 500, the list must end 5 px from the right edge and 20 px from the
    // bottom. That leaves room for the 15 px progress bar, which starts 3 px below the list: its
    // top is at 483 and its bottom at 498.
    page.resize(900, 500);
    const QRect listRect = list.geometry();
    EXPECT_EQ(listRect.x() + listRect.width(), 900 - 5);
    EXPECT_EQ(listRect.y() + listRect.height(), 500 - 20);
    const QRect progress = Child<QProgressBar>(page, "progress").geometry();
    EXPECT_EQ(progress.left(), listRect.left());
    EXPECT_EQ(progress.right(), listRect.right());
    EXPECT_EQ(progress.top(), listRect.y() + listRect.height() + 3);
    EXPECT_EQ(progress.height(), 15);
    // Building the page must not produce any message.
    EXPECT_TRUE(fixture.messages.Messages().empty());
}

TEST(ParameterPage, DatabaseFailuresAreToldWithTheTableAndTheRowsLoaded)
{
    TestSettings settings;
    MessageRecorder messages;
    DriveSession session;
    // The catalogue is loaded now, while the built database is open, because the page is given a
    // handle that never connects, and its texts must still resolve.
    GetLangText(TextId::AllClassesEntry); // the catalogue is loaded while the database is open
    CADO unopened;
    // The failed connection leaves the handle unconnected, so every query the page makes fails.
    EXPECT_THROW(unopened.OpenConnection(
                     QStringLiteral("Provider=SQLCipher;Database Password=x;Data Source=/nonexistent")),
                 CDbError);
    {
        // The class box and the list, both filled as the page is made.
        CParameterManage page(session, unopened, settings.Read());
        // The class box and the list each report their own failure, so there are exactly two
        // messages. The first gives the table in its caption; the second gives how many rows had
        // loaded.
        ASSERT_EQ(messages.Messages().size(), 2u);
        EXPECT_TRUE(messages.Messages()[0].text.startsWith(QStringLiteral("Connect error:")));
        EXPECT_EQ(messages.Messages()[0].caption,
                  QStringLiteral("Database Error in Table ParameterTable_EN"));
        // Only the all-classes entry survives the failed class query.
        EXPECT_EQ(Child<QComboBox>(page, "classBox").count(), 1);
        EXPECT_TRUE(messages.Messages()[1].text.endsWith(QStringLiteral(" (rows read before the error: 0)")));
        EXPECT_EQ(messages.Messages()[1].caption, GetLangText(TextId::DbAccessFailed));
        EXPECT_EQ(page.Model().RowCount(), 0);
    }
}

TEST(ParameterPage, WithoutADriveItOffersNoLinkActionAndAClassOnlyNarrowsTheList)
{
    TestSettings settings;
    MessageRecorder messages;
    DriveSession session;
    CParameterManage page(session, BuiltDatabase(), settings.Read());
    // With no drive, every action that needs the link is disabled, and its tooltip says why; the
    // file actions stay enabled.
    for (const char* name : {"readButton", "downloadButton", "storeButton", "resetButton"}) {
        EXPECT_FALSE(Child<QPushButton>(page, name).isEnabled()) << name;
        EXPECT_EQ(Child<QPushButton>(page, name).toolTip(), GetLangText(TextId::NoDriveConnected)) << name;
    }
    for (const char* name : {"openButton", "saveButton"})
        EXPECT_TRUE(Child<QPushButton>(page, name).isEnabled()) << name;
    const int everyRow = page.Model().RowCount();
    ASSERT_GT(everyRow, 0);
    QComboBox& classBox = Child<QComboBox>(page, "classBox");
    // setCurrentIndex alone does not emit activated, which in Qt comes only from a user's choice,
    // so the test emits it.
    classBox.setCurrentIndex(1);
    emit classBox.activated(1);
    // Choosing a class only narrows the list: there is no drive to read from, and no message
    // appears.
    EXPECT_GT(page.Model().RowCount(), 0);
    EXPECT_LT(page.Model().RowCount(), everyRow);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(ParameterPage, ReadingShowsTheDrivesValuesAndMarksTheRowsThatFailed)
{
    SimParameterPage fixture;
    // The simulated drive refuses reads of register 6 with exception code 2, and register 14 is
    // given the top unsigned value.
    fixture.drive.Command(QStringLiteral("fail read 6 exception 2"));
    fixture.drive.Command(QStringLiteral("set 14 65535"));
    fixture.Press("readButton");

    const ParameterModel& model = fixture.page.Model();
    EXPECT_EQ(model.RowCount(), 82); // the DVS-257's English table, every class
    EXPECT_EQ(fixture.Row(14).value, QStringLiteral("65535"));
    // Register 3 is expected as the signed 16-bit reading of the drive's word.
    EXPECT_EQ(fixture.Row(3).value, QString::number(int16_t(fixture.drive.Get(3))));
    EXPECT_EQ(fixture.Row(3).state, RowState::Read);
    EXPECT_EQ(fixture.Row(6).value, QString());
    EXPECT_EQ(fixture.Row(6).state, RowState::Failed);
    // A single message sums up the failed reads. It counts them against all 82 and names the
    // failed row by its number and name.
    ASSERT_EQ(fixture.messages.Messages().size(), 1u);
    const Message& message = fixture.messages.Messages()[0];
    EXPECT_EQ(message.caption, GetLangText(TextId::ReadParametersButton));
    EXPECT_TRUE(message.text.startsWith(QStringLiteral("1 of 82 registers could not be read.")));
    EXPECT_TRUE(message.text.contains(
        QStringLiteral("102 Standstill current ratio: refused by the drive (exception code 2)")))
        << message.text.toStdString();
    QProgressBar& progress = Child<QProgressBar>(fixture.page, "progress");
    // The progress bar counts every register tried, including the one that failed.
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
    // Choosing a class starts an asynchronous read, so the test waits for it before checking the
    // rows.
    fixture.Wait();
    const std::vector<ParameterListRow>& rows = fixture.page.Model().Rows();
    ASSERT_FALSE(rows.empty());
    for (const ParameterListRow& row : rows)
        EXPECT_EQ(row.state, RowState::Read) << row.address.toStdString();
    // The class's rows are counted straight from the drive type's table, to show that the reload
    // took exactly that class.
    CADO& database = BuiltDatabase();
    database.OpenRecordset(QStringLiteral("Select Number from ParamTable_DVS257_EN Where Class = ?"),
                           {QStringLiteral("Control")});
    size_t inDatabase = 0;
    for (; !database.IsEOF(); database.MoveNext())
        ++inDatabase;
    database.Close();
    EXPECT_EQ(rows.size(), inDatabase);
    // A typed filter counts too; one holding the all-classes text loads every row.
    classBox.setEditText(QStringLiteral("x ") + GetLangText(TextId::AllClassesEntry));
    // Typed text that contains the all-classes text counts as no filter, so the read reloads all
    // 82 rows.
    fixture.Press("readButton");
    EXPECT_EQ(fixture.page.Model().RowCount(), 82);
}

TEST(ParameterPage, DownloadStoreAndFactoryResetRunTheirWorkflows)
{
    // The fixture answers No to every question the page asks.
    SimParameterPage fixture({}, MessageAnswer::No);
    fixture.drive.Command(QStringLiteral("store busy 0"));
    fixture.Press("readButton");
    // The edit goes straight into the model. Download must then write it to register 3 and take
    // one backup.
    fixture.page.Model().SetValueText(fixture.RowIndex(3), QStringLiteral("5000"));
    fixture.Press("downloadButton");
    EXPECT_EQ(fixture.drive.Get(3), 5000);
    EXPECT_EQ(ListBackups(fixture.BackupFolderPath()).size(), 1u);
    fixture.Press("storeButton");
    // Store sends exactly one write to the store register and reports success.
    EXPECT_EQ(fixture.drive.CountRequests(WriteFunction, DriveRegister::Store), 1);
    fixture.Press("resetButton"); // answered No
    EXPECT_EQ(fixture.drive.CountRequests(WriteFunction, DriveRegister::FactoryReset), 0);
    // The two messages are the store's success and the factory-reset question. No reset write
    // follows the No.
    ASSERT_EQ(fixture.messages.Messages().size(), 2u);
    EXPECT_EQ(fixture.messages.Messages()[0].text, GetLangText(TextId::StoreSucceeded));
    EXPECT_EQ(fixture.messages.Messages()[1].text, GetLangText(TextId::FactoryResetQuestion));
}

// A file of another drive, made from the page's own rows with one value changed.
QString WriteFileOfDrive(SimParameterPage& fixture, int32_t driverCode, const char* name)
{
    // The driver code comes from the caller, and the rows are copied from the page's current list.
    ParameterFileContent content{.driverCode = driverCode,
                                 .driverType = QStringLiteral("DVS-256 from the file"),
                                 .rows = fixture.page.Model().Rows()};
    // Only the row at address 3 changes, so it is the only row expected to differ from the drive.
    for (ParameterListRow& row : content.rows) {
        if (row.address == QStringLiteral("3"))
            row.value = QStringLiteral("1234");
    }
    QString reason;
    // EXPECT_TRUE reports a failed save, but the path is returned either way.
    EXPECT_TRUE(SaveParameterFile(fixture.FilePath(name), content, reason));
    return fixture.FilePath(name);
}

TEST(ParameterPage, OpeningAFileAnsweredYesMarksTheRowsThatDifferFromTheDrive)
{
    SimParameterPage fixture;
    fixture.Press("readButton");
    const QString path = WriteFileOfDrive(fixture, 256, "other.vxr");
    // The chooser is replaced so that no file dialog opens and the page opens this path.
    fixture.page.SetFileChooser([&](FileDialogKind) { return path; });
    fixture.Press("openButton");
    // Opening a file of another driver code gives exactly one message, which the fixture answers
    // for the test.
    EXPECT_EQ(fixture.messages.Messages().size(), 1u);
    EXPECT_EQ(fixture.Row(3).value, QStringLiteral("1234"));
    // The file's value is shown and compared with what was read from the drive, so only the
    // changed row is marked Edited.
    EXPECT_EQ(fixture.Row(3).state, RowState::Edited);
    // fileLine records where the row sits in the file: here, its list index plus 3.
    EXPECT_EQ(fixture.Row(3).fileLine, fixture.RowIndex(3) + 3);
    EXPECT_EQ(fixture.Row(6).state, RowState::Read);
    EXPECT_EQ(fixture.drive.CountRequests(WriteFunction, 3), 0); // opening changes nothing in the drive
}

TEST(ParameterPage, SavingReadsEveryClassFirstAndWritesWhatTheDriveHolds)
{
    SimParameterPage fixture;
    QComboBox& classBox = Child<QComboBox>(fixture.page, "classBox");
    // Only IO is chosen, and activated is not emitted. Saving must still read and write every
    // class.
    classBox.setCurrentIndex(classBox.findText(QStringLiteral("IO")));
    fixture.drive.Command(QStringLiteral("set 3 4321"));
    const QString path = fixture.FilePath("saved.vxr");
    int chooserCalls = 0;
    // The chooser is called only after the read pass: register 3 already shows the value set in
    // the drive beforehand.
    fixture.page.SetFileChooser([&](FileDialogKind kind) {
        EXPECT_EQ(kind, FileDialogKind::Save);
        EXPECT_EQ(fixture.Row(3).value, QStringLiteral("4321")); // the read pass is over
        ++chooserCalls;
        return path;
    });
    fixture.Press("saveButton");
    EXPECT_EQ(chooserCalls, 1);
    // The file is loaded back and must hold the drive's code and type and all 82 rows, not only
    // the IO class.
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
    fixture.drive.Command(QStringLiteral("faults delay=300")); // a block reads many registers at once
    // click returns while the read is still running, so the busy state can be seen.
    fixture.Button("readButton").click();
    ASSERT_TRUE(fixture.page.IsBusy());
    for (const char* name :
         {"openButton", "saveButton", "readButton", "downloadButton", "storeButton", "resetButton"})
        EXPECT_FALSE(fixture.Button(name).isEnabled()) << name;
    EXPECT_FALSE(Child<QComboBox>(fixture.page, "classBox").isEnabled());
    QPushButton& cancel = fixture.Button("cancelButton");
    EXPECT_TRUE(cancel.isVisible());
    // Waits up to 10 s for at least one register to finish, so that Cancel lands in the middle of
    // the transfer.
    ASSERT_TRUE(WaitUntil([&] { return Child<QProgressBar>(fixture.page, "progress").value() >= 1; }, 10000));
    cancel.click();
    fixture.Wait();
    // After Cancel, the page leaves its busy state without a message, and the progress text
    // reports the cancellation.
    EXPECT_FALSE(cancel.isVisible());
    EXPECT_TRUE(fixture.Button("readButton").isEnabled());
    EXPECT_TRUE(fixture.messages.Messages().empty());
    QProgressBar& progress = Child<QProgressBar>(fixture.page, "progress");
    EXPECT_TRUE(progress.format().startsWith(QStringLiteral("Cancelled after")))
        << progress.format().toStdString();
    int read = 0;
    for (const ParameterListRow& row : fixture.page.Model().Rows())
        read += row.state == RowState::Read;
    // Some rows were read before the cancel and some were not.
    EXPECT_GT(read, 0);
    EXPECT_LT(read, 82);
}

TEST(ParameterPage, ABackupIsRestoredThroughTheOpenAndDownloadPath)
{
    SimParameterPage fixture;
    fixture.Press("readButton");
    // The drive's original value, which the restore must bring back.
    const uint16_t rated = fixture.drive.Get(3);
    fixture.page.Model().SetValueText(fixture.RowIndex(3), QStringLiteral("6100"));
    // This download takes the first backup, which holds the original value.
    fixture.Press("downloadButton");
    ASSERT_EQ(fixture.drive.Get(3), 6100);

    // The list of backups is a modal dialog: the test chooses the newest entry and restores it.
    QTimer::singleShot(0, [] {
        // The timer fires inside the dialog's own event loop, so the active modal widget is the
        // backup list. An ASSERT that fails here returns only from the lambda.
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Child<QListWidget>(*dialog, "backupList").count(), 1);
        Child<QPushButton>(*dialog, "restoreButton").click();
    });
    // The restore action is found by its object name.
    QAction* restore = fixture.page.findChild<QAction*>(QStringLiteral("restoreBackupAction"));
    ASSERT_NE(restore, nullptr);
    restore->trigger();
    // The restore runs through open and download, so the test waits up to 20 s for register 3 to
    // hold the original value again.
    ASSERT_TRUE(WaitUntil([&] { return fixture.drive.Get(3) == rated; }, 20000));
    fixture.Wait();
    EXPECT_TRUE(fixture.messages.Messages().empty());
    EXPECT_EQ(ListBackups(fixture.BackupFolderPath()).size(), 2u); // the restore took a backup too
}

} // namespace
