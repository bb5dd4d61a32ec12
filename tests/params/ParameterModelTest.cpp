// The parameter list's rows and states: a read shows the drive's word or, when it failed, no value at
// all; an edit is marked until the drive shows the same; a factory reset makes every value stale.
#include "ParameterModel.h"

#include "DataTestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The three catalogue texts the model matches against row names to find the flag rows: row 2's
// name holds "EDGE", and the test expects "Motor direction" in row 3 to resolve to Direction as
// well.
const FlagCatalogueTexts kFlagNames{QStringLiteral("EDGE"), QStringLiteral("MODE"),
                                    QStringLiteral("DIRECTION")};

// A successful read of one register word.
RegisterRead Word(uint16_t word)
{
    return {word, LinkStatus::Success()};
}

// A failed read still carries the word 0xFFFF, so a test that sees no value shows that the model
// drops a failed read's word instead of showing it.
RegisterRead Failure(LinkError error = LinkError::Timeout)
{
    return {0xFFFF, LinkStatus::Failure(error, QStringLiteral("no reply from station 1"))};
}

class ParameterModelTest : public ::testing::Test
{
protected:
    // The built database is opened first because the tooltips, placeholder and header texts
    // checked below come from its catalogue.
    void SetUp() override
    {
        OpenBuiltDatabase(); // the catalogue's texts
        // Four rows: two plain registers with different ranges, and two flag rows that share
        // address 255 and so read the same register word.
        model.Replace({
            {.address = "14",
             .number = "104",
             .name = "Pulses per revolution",
             .value = "4000",
             .range = "0~65535"},
            {.address = "3", .number = "101", .name = "Rated current", .value = "4200", .range = "100~8000"},
            {.address = "255", .number = "107", .name = "Pulse EDGE select", .value = "0", .range = "0~1"},
            {.address = "255", .number = "109", .name = "Motor direction", .value = "0", .range = "0~1"},
        });
    }

    // Each helper reads the row's stored fields, not the text that data() gives the view.
    RowState State(int row) const { return model.Row(row).state; }
    QString Value(int row) const { return model.Row(row).value; }

    // Declared before the model, so the catalogue settings exist before the model is built and
    // last as long as each test.
    CatalogueSettings catalogue{LangCodeSetting(9)};
    ParameterModel model{kFlagNames};
};

TEST_F(ParameterModelTest, ARowLoadedIsNotReadAndShowsItsSevenCells)
{
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.data(model.index(0, ParameterModel::AddressColumn)).toString(), QStringLiteral("14"));
    EXPECT_EQ(model.data(model.index(0, ParameterModel::ValueColumn)).toString(), QStringLiteral("4000"));
    // StateRole returns the RowState as an int. A row fresh from Replace is NotRead even though it
    // shows the value from the list.
    EXPECT_EQ(model.data(model.index(1, ParameterModel::ValueColumn), ParameterModel::StateRole).toInt(),
              int(RowState::NotRead));
}

// One word, 0xFFFF, gives three texts. Row 0's range reaches 65535, so it shows 65535 unsigned;
// row 1 (100~8000) shows it signed as -1; EDGE row 2 shows 1. Row 3 shows 0 from 0x0002, so each
// flag row shows only its own bit of the shared word.
TEST_F(ParameterModelTest, AReadShowsTheWordAsTheRowShowsValues)
{
    model.ApplyRead({0}, Word(0xFFFF));
    model.ApplyRead({1}, Word(0xFFFF));
    model.ApplyRead({2}, Word(0xFFFF));
    model.ApplyRead({3}, Word(0x0002));
    EXPECT_EQ(Value(0), QStringLiteral("65535"));
    EXPECT_EQ(Value(1), QStringLiteral("-1"));
    EXPECT_EQ(Value(2), QStringLiteral("1"));
    EXPECT_EQ(Value(3), QStringLiteral("0"));
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(State(row), RowState::Read);
}

TEST_F(ParameterModelTest, AFailedReadLeavesNoValueAndMarksTheRow)
{
    // Row 1 gets a value first, so the failure below has a value to clear.
    model.ApplyRead({1}, Word(300));
    // The spy starts after that read, so it counts only the failures: one dataChanged for each
    // row.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    for (int row = 0; row < 4; ++row)
        model.ApplyRead({row}, Failure());
    EXPECT_EQ(changed.size(), 4);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(Value(row), QString()) << row;
        EXPECT_EQ(State(row), RowState::Failed) << row;
        // With no driveWord kept, a later edit has no drive value to match and stays Edited.
        EXPECT_FALSE(model.Row(row).driveWord.has_value());
    }
    // The empty cell is explained twice: a tooltip says why there is no value, and the placeholder
    // text stands in for it.
    EXPECT_EQ(model.data(model.index(1, ParameterModel::ValueColumn), Qt::ToolTipRole).toString(),
              QStringLiteral("its read failed, so it holds no value"));
    EXPECT_EQ(
        model.data(model.index(1, ParameterModel::ValueColumn), ParameterModel::PlaceholderRole).toString(),
        QStringLiteral("not read"));
}

TEST_F(ParameterModelTest, AnEditIsMarkedUntilTheDriveShowsTheSame)
{
    model.ApplyRead({0}, Word(0xFFFF));
    // The text 4000 is a different word from the drive's 65535, so the row becomes Edited.
    model.SetValueText(0, QStringLiteral("4000"));
    EXPECT_EQ(State(0), RowState::Edited);
    model.SetValueText(0, QStringLiteral("-1")); // the same word as the drive's 65535
    // The comparison is by word, not by text: -1 and 65535 are the same 16-bit word, so the row
    // goes back to Read.
    EXPECT_EQ(State(0), RowState::Read);
    // Even text that does not parse counts as an edit, and it is kept as typed.
    model.SetValueText(1, QStringLiteral("12abc")); // nothing read yet: edited
    EXPECT_EQ(State(1), RowState::Edited);
    // A read overwrites the edited text with the drive's value and clears the mark.
    model.ApplyRead({1}, Word(12));
    EXPECT_EQ(Value(1), QStringLiteral("12"));
    EXPECT_EQ(State(1), RowState::Read);
}

TEST_F(ParameterModelTest, AComparisonKeepsTheValueAndMarksTheDifferences)
{
    // Unlike ApplyRead, a comparison never replaces the list's value. It only sets the state: Read
    // when the words match, Edited when they differ, and NotRead when the read failed.
    model.ApplyComparison({0}, Word(4000));
    model.ApplyComparison({1}, Word(4100));
    model.ApplyComparison({2}, Word(2)); // EDGE set in the drive, 0 in the list
    model.ApplyComparison({3}, Failure());
    EXPECT_EQ(State(0), RowState::Read);
    EXPECT_EQ(State(1), RowState::Edited);
    EXPECT_EQ(State(2), RowState::Edited);
    EXPECT_EQ(State(3), RowState::NotRead);
    EXPECT_EQ(Value(1), QStringLiteral("4200"));
    EXPECT_EQ(Value(3), QStringLiteral("0"));
    // The tooltip gives the drive's value, since the cell still shows the list's 4200.
    EXPECT_EQ(model.data(model.index(1, ParameterModel::ValueColumn), Qt::ToolTipRole).toString(),
              QStringLiteral("The drive holds 4100"));
    // Header texts come from the catalogue too.
    EXPECT_EQ(model.headerData(ParameterModel::RangeColumn, Qt::Horizontal).toString(),
              QStringLiteral("Range"));
}

TEST_F(ParameterModelTest, AFactoryResetMakesEveryValueStale)
{
    model.ApplyRead({0}, Word(4000));
    // MarkAllStale changes only the states. Values stay as they were, and every row is Stale
    // whatever its state was before.
    model.MarkAllStale();
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(State(row), RowState::Stale);
    EXPECT_EQ(Value(0), QStringLiteral("4000"));
    model.SetValueText(0, QStringLiteral("4000"));
    EXPECT_EQ(State(0), RowState::Edited); // the drive's value is unknown now
}

TEST_F(ParameterModelTest, FlagRowsByTheirNames)
{
    // FlagOf goes by the row's name. Row 0 is a plain register and has no flag.
    EXPECT_EQ(model.FlagOf(model.Row(2)), ParameterFlag::Edge);
    EXPECT_EQ(model.FlagOf(model.Row(3)), ParameterFlag::Direction);
    EXPECT_EQ(model.FlagOf(model.Row(0)), std::nullopt);
}

} // namespace
