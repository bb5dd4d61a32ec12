// The editable parameter list and the IO function editor on the page, against the simulated drive: the
// click rules, the edit box over its cell, the range check, the write and read-back of an accepted
// value, and the IO function editor's selectors kept in step with its value.
#include "CLanguageManager.h"
#include "SimParameterPage.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The desktop test environment is registered by ParameterPageTest.cpp, once for the program.

constexpr int WriteFunction = 6;

class ParameterList : public ::testing::Test
{
protected:
    explicit ParameterList(SimDriveOptions options = {}) : fixture(std::move(options))
    {
        fixture.Press("readButton");
        fixture.messages.Clear();
    }

    CListCtrlExt& List() { return fixture.page.List(); }
    QModelIndex Cell(uint16_t address, int column)
    {
        return List().model()->index(fixture.RowIndex(address), column);
    }
    void Click(const QModelIndex& cell)
    {
        List().scrollTo(cell);
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, List().visualRect(cell).center());
    }
    // Two single clicks on the value cell: the first selects the row, the second opens the editor.
    void OpenEditor(uint16_t address)
    {
        Click(Cell(address, CListCtrlExt::ValueColumn));
        Click(Cell(address, CListCtrlExt::ValueColumn));
    }
    void Type(const QString& text, Qt::Key end)
    {
        CItemEdit& edit = List().Editor();
        edit.selectAll();
        QTest::keyClicks(&edit, text);
        QTest::keyClick(&edit, end);
        fixture.Wait();
    }

    SimParameterPage fixture;
};

TEST_F(ParameterList, AFirstClickSelectsAndASecondOnTheSameValueCellOpensTheBoxOverIt)
{
    const QModelIndex value = Cell(3, CListCtrlExt::ValueColumn);
    Click(value);
    EXPECT_EQ(List().HighlightedRow(), value.row());
    EXPECT_TRUE(List().IsCellSelected());
    EXPECT_FALSE(List().IsEditOpen());

    Click(value);
    ASSERT_TRUE(List().IsEditOpen());
    EXPECT_EQ(List().Editor().geometry(), List().visualRect(value));
    EXPECT_EQ(List().Editor().text(), fixture.Row(3).value);
    QTest::keyClick(&List().Editor(), Qt::Key_Escape);
    EXPECT_FALSE(List().IsEditOpen());
    EXPECT_EQ(fixture.drive.CountRequests(WriteFunction, 3), 0);
    EXPECT_EQ(fixture.Row(3).state, RowState::Read);
}

TEST_F(ParameterList, AClickInAnotherColumnOfTheRowMovesTheSelectionThere)
{
    Click(Cell(3, CListCtrlExt::ValueColumn));
    Click(Cell(3, 2));
    EXPECT_EQ(List().CurrentColumn(), 2);
    EXPECT_FALSE(List().IsEditOpen());
    Click(Cell(3, 2)); // a second click on a name edits nothing
    EXPECT_FALSE(List().IsEditOpen());
    Click(Cell(6, CListCtrlExt::ValueColumn));
    EXPECT_EQ(List().HighlightedRow(), fixture.RowIndex(6));
    EXPECT_FALSE(List().IsEditOpen());
}

TEST_F(ParameterList, AnAcceptedValueIsWrittenAndTheCellShowsWhatTheDriveHolds)
{
    OpenEditor(40); // Range 1~3000
    Type(QStringLiteral("12abc"), Qt::Key_Return);
    EXPECT_EQ(fixture.drive.Get(40), 12);
    EXPECT_EQ(fixture.Row(40).value, QStringLiteral("12"));
    EXPECT_EQ(fixture.Row(40).state, RowState::Read);
    EXPECT_TRUE(fixture.messages.Messages().empty());
}

TEST_F(ParameterList, LosingTheFocusEndsTheEditWithItsTextLikeEnter)
{
    OpenEditor(3);
    List().Editor().setText(QStringLiteral("4100"));
    List().Editor().clearFocus();
    fixture.Wait();
    EXPECT_FALSE(List().IsEditOpen());
    EXPECT_EQ(fixture.drive.Get(3), 4100);
}

TEST_F(ParameterList, AValueOutsideTheRangeIsRefusedAndNothingWritten)
{
    const QString before = fixture.Row(3).value;
    for (const char* typed : {"8001", "99", "-1", "70000", "-40000"}) { // Range 100~8000
        fixture.messages.Clear();
        OpenEditor(3);
        Type(QLatin1String(typed), Qt::Key_Return);
        ASSERT_EQ(fixture.messages.Messages().size(), 1u) << typed;
        EXPECT_EQ(fixture.messages.Messages()[0].text,
                  QStringLiteral("101 Motor rated current: the value %1 lies outside the range 100~8000")
                      .arg(QLatin1String(typed)));
        EXPECT_EQ(fixture.messages.Messages()[0].caption, GetLangText(TextId::ValueOutOfRangeCaption));
        EXPECT_EQ(fixture.Row(3).value, before);
        EXPECT_EQ(fixture.Row(3).state, RowState::Read);
    }
    EXPECT_EQ(fixture.drive.CountRequests(WriteFunction, 3), 0);
}

TEST_F(ParameterList, ARefusedWriteIsNamedAndTheCellShowsTheDrivesValue)
{
    fixture.drive.Command(QStringLiteral("fail write 3 exception 3"));
    const QString before = fixture.Row(3).value;
    OpenEditor(3);
    Type(QStringLiteral("5000"), Qt::Key_Enter);
    ASSERT_EQ(fixture.messages.Messages().size(), 1u);
    EXPECT_TRUE(fixture.messages.Messages()[0].text.contains(
        QStringLiteral("refused by the drive (exception code 3)")));
    EXPECT_EQ(fixture.Row(3).value, before);
    EXPECT_EQ(fixture.Row(3).state, RowState::Read);
}

TEST_F(ParameterList, AClickOnNoRowForgetsTheSelectedCell)
{
    QComboBox& classBox = Child<QComboBox>(fixture.page, "classBox");
    classBox.setEditText(QStringLiteral("Communication")); // a few rows, empty space below
    fixture.Press("readButton");
    Click(Cell(190, CListCtrlExt::ValueColumn));
    ASSERT_TRUE(List().IsCellSelected());
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, QPoint(20, List().viewport()->height() - 5));
    EXPECT_FALSE(List().IsCellSelected());
    EXPECT_EQ(List().HighlightedRow(), fixture.RowIndex(190)); // the highlight stays
}

TEST_F(ParameterList, EditingRestsWhileATransferRuns)
{
    fixture.drive.Command(QStringLiteral("faults delay=30"));
    fixture.Button("readButton").click();
    ASSERT_TRUE(fixture.page.IsBusy());
    OpenEditor(3);
    EXPECT_FALSE(List().IsEditOpen());
    fixture.Wait();
}

TEST_F(ParameterList, AnIoFunctionRowOpensTheIoEditorAndOkWritesItsValue)
{
    OpenEditor(101);
    CIOSettings& editor = List().IoEditor();
    ASSERT_TRUE(editor.isVisible());
    EXPECT_FALSE(List().IsEditOpen());
    EXPECT_EQ(editor.pos(), QPoint(100, 25));
    QLineEdit& hexBox = Child<QLineEdit>(editor, "hexBox");
    EXPECT_EQ(hexBox.text(), QString::number(fixture.drive.Get(101), 16).toUpper());
    hexBox.setText(QStringLiteral("283")); // SI1: function 3, B contact, filter 2
    Child<QPushButton>(editor, "okButton").click();
    fixture.Wait();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(fixture.drive.Get(101), 0x283);
    EXPECT_EQ(fixture.Row(101).value, QStringLiteral("643"));
    EXPECT_TRUE(fixture.messages.Messages().empty());
}

TEST_F(ParameterList, AnIoFunctionNoEntryNamesKeepsItsCodeWhenOnlyTheContactChanges)
{
    fixture.drive.Command(QStringLiteral("set 103 0x0185")); // SI3: code 5, which no input function has
    fixture.Press("readButton");
    OpenEditor(103);
    CIOSettings& editor = List().IoEditor();
    ASSERT_TRUE(editor.isVisible());
    QComboBox& functions = Child<QComboBox>(editor, "functionList");
    EXPECT_EQ(functions.currentText(), QStringLiteral("unknown function (code 5)"));
    Child<QRadioButton>(editor, "aContact").click();
    EXPECT_EQ(Child<QLineEdit>(editor, "hexBox").text(), QStringLiteral("105"));
    Child<QPushButton>(editor, "okButton").click();
    fixture.Wait();
    EXPECT_EQ(fixture.drive.Get(103), 0x0105); // never 0x0101, the first entry's function
    const std::vector<RequestRecord> requests = fixture.drive.sim.Requests();
    std::vector<uint16_t> written;
    for (const RequestRecord& request : requests) {
        if (request.IsWrite() && request.address == 103)
            written.push_back(request.values.at(0));
    }
    EXPECT_EQ(written, std::vector<uint16_t>({0x0105}));
}

TEST_F(ParameterList, CancelAndAClickInTheListLeaveTheIoRowUntouched)
{
    const QString before = fixture.Row(101).value;
    OpenEditor(101);
    Child<QLineEdit>(List().IoEditor(), "hexBox").setText(QStringLiteral("5"));
    Child<QPushButton>(List().IoEditor(), "cancelButton").click();
    EXPECT_FALSE(List().IoEditor().isVisible());
    OpenEditor(101);
    Click(Cell(3, 2)); // a click anywhere in the list hides it too
    EXPECT_FALSE(List().IoEditor().isVisible());
    EXPECT_EQ(fixture.Row(101).value, before);
    EXPECT_EQ(fixture.drive.CountRequests(WriteFunction, 101), 0);
}

TEST_F(ParameterList, AnIoRowWithoutAValueOpensThePlainBoxNotTheIoEditor)
{
    fixture.page.Model().Replace(
        {{.address = "101", .number = "300", .name = "SI1 input", .value = "", .range = "0~65535"}});
    OpenEditor(101);
    EXPECT_FALSE(List().IoEditor().isVisible());
    EXPECT_TRUE(List().IsEditOpen());
    QTest::keyClick(&List().Editor(), Qt::Key_Escape);
    EXPECT_EQ(fixture.drive.CountRequests(WriteFunction, 101), 0);
}

class ParameterListOfDrive259 : public ParameterList
{
protected:
    ParameterListOfDrive259() : ParameterList(SimDriveOptions{.driveCode = 259}) {}
};

TEST_F(ParameterListOfDrive259, ARowAt101IsEditedInPlaceOnADriveWithoutIoFunctions)
{
    fixture.page.Model().Replace(
        {{.address = "101", .number = "300", .name = "SI1 input", .value = "5", .range = "0~9"}});
    OpenEditor(101);
    EXPECT_TRUE(List().IsEditOpen());
    EXPECT_FALSE(List().IoEditor().isVisible());
    QTest::keyClick(&List().Editor(), Qt::Key_Escape);
}

// The IO function editor alone: what a value selects, and what the selectors make of it.
struct IoCase
{
    const char* name;
    int16_t driverCode;
    const char* parameter;
    int32_t value;
    const char* hex;
    int function;
    bool bContact;
    int filter;
    bool filterShown;
};

// The drive type's IO function layout as DriverTable gives it.
IoFunctionLayout Layout(int16_t driverCode)
{
    const std::optional<IoFunctionLayout> io = LookUpDriveTraits(BuiltDatabase(), driverCode).traits.io;
    EXPECT_TRUE(io.has_value()) << driverCode;
    return io.value_or(IoFunctionLayout{});
}

void PrintTo(const IoCase& c, std::ostream* out)
{
    *out << c.name;
}

class IoEditor : public ::testing::TestWithParam<IoCase>
{
protected:
    TestSettings settings{QStringLiteral("[Language]\nLangCode=4\n")};
};

TEST_P(IoEditor, AValueSelectsItsEntries)
{
    const IoCase& c = GetParam();
    QWidget parent;
    CIOSettings editor(&parent);
    parent.show();
    editor.Open(5, 101, QString::fromUtf8(c.parameter), Layout(c.driverCode), c.value);
    EXPECT_EQ(Child<QLineEdit>(editor, "hexBox").text(), QLatin1String(c.hex));
    EXPECT_EQ(Child<QComboBox>(editor, "functionList").currentIndex(), c.function);
    EXPECT_EQ(Child<QRadioButton>(editor, "bContact").isChecked(), c.bContact);
    EXPECT_EQ(Child<QRadioButton>(editor, "aContact").isChecked(), !c.bContact);
    EXPECT_EQ(Child<QComboBox>(editor, "filterList").currentIndex(), c.filter);
    EXPECT_EQ(Child<QComboBox>(editor, "filterList").isVisible(), c.filterShown);

    // OK without a change hands the value back as it came.
    QSignalSpy handed(&editor, &CIOSettings::WM_SET_ROW_VALUE);
    Child<QPushButton>(editor, "okButton").click();
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0][0].toInt(), 5);
    EXPECT_EQ(handed[0][1].value<uint16_t>(), 101);
    EXPECT_EQ(handed[0][2].toInt(), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Values, IoEditor,
    ::testing::Values(
        IoCase{"no function matches 0x0185", 257, "SI3 输入功能", 0x0185, "185", 9, true, 1, true},
        IoCase{"0x0F03 enables", 257, "SI1 输入功能", 0x0F03, "F03", 2, false, 15, true},
        IoCase{"hexadecimal code 14 is 0x14", 256, "SI2", 0x0014, "14", 4, false, 0, true},
        IoCase{"a negative cell", 257, "SI1", -32767, "FFFF8001", 0, false, 0, true},
        IoCase{"an output hides the filter", 258, "SO1 输出功能", 0x0F21, "F21", 2, false, 15, false}),
    [](const ::testing::TestParamInfo<IoCase>& info) { return std::to_string(info.index); });

TEST(IoEditorSelectors, ChangesComposeTheValueAndTheHexBoxFollows)
{
    TestSettings settings(QStringLiteral("[Language]\nLangCode=4\n"));
    QWidget parent;
    CIOSettings editor(&parent);
    parent.show();
    editor.Open(0, 101, QStringLiteral("SI1"), Layout(258), 0x0180);
    QComboBox& functions = Child<QComboBox>(editor, "functionList");
    const int path2 = functions.findText(QString::fromUtf8("2A:路径地址2"));
    ASSERT_GE(path2, 0);
    functions.setCurrentIndex(path2);
    emit functions.activated(path2);
    EXPECT_EQ(Child<QLineEdit>(editor, "hexBox").text(), QStringLiteral("1AA"));
    Child<QRadioButton>(editor, "aContact").click();
    EXPECT_EQ(Child<QLineEdit>(editor, "hexBox").text(), QStringLiteral("12A"));
    EXPECT_EQ(editor.Value(), 0x012A);

    // Typing follows too: text that is no hexadecimal changes nothing, a sign gives 0xFFFFFFFF.
    QLineEdit& hexBox = Child<QLineEdit>(editor, "hexBox");
    hexBox.setText(QStringLiteral("xyz"));
    EXPECT_EQ(editor.Value(), 0x012A);
    hexBox.setText(QStringLiteral("-5"));
    EXPECT_EQ(uint32_t(editor.Value()), 0xFFFFFFFFu);
    hexBox.setText(QStringLiteral("4F015"));
    EXPECT_EQ(Child<QComboBox>(editor, "filterList").currentIndex(), 0);
    EXPECT_EQ(Child<QRadioButton>(editor, "aContact").isChecked(), true);
    // No entry has code 0x15: it shows as an unknown function, which keeps the code.
    EXPECT_EQ(functions.currentText(), QString::fromUtf8("未知功能（代码 15）"));
    Child<QRadioButton>(editor, "bContact").click();
    EXPECT_EQ(editor.Value(), 0x4F095);

    // An output hides the filter; opening an input again shows it.
    editor.Open(1, 111, QStringLiteral("SO2"), Layout(258), 0);
    EXPECT_FALSE(Child<QComboBox>(editor, "filterList").isVisible());
    editor.Open(2, 102, QStringLiteral("SI2"), Layout(258), 0);
    EXPECT_TRUE(Child<QComboBox>(editor, "filterList").isVisible());

    // Without a function list, a change of the contact keeps bits 0 to 5.
    editor.Open(3, 121, QStringLiteral("Brake delay"), Layout(258), 0x25);
    EXPECT_EQ(functions.count(), 0);
    Child<QRadioButton>(editor, "bContact").click();
    EXPECT_EQ(editor.Value(), 0xA5);

    QSignalSpy handed(&editor, &CIOSettings::WM_SET_ROW_VALUE);
    Child<QPushButton>(editor, "cancelButton").click();
    EXPECT_EQ(handed.size(), 0);
    EXPECT_FALSE(editor.isVisible());
}

} // namespace
