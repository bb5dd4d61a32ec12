// The bus monitor's table and workflow: the rows taken in from the ring, filtered by station, function
// and result (marks always shown) and bounded by the ring's size; the names of the connected drive's
// parameter table; saving, and a save that fails said to the user.
#include "BusMonitorModel.h"
#include "BuiltDatabase.h"
#include "BusMonitorController.h"
#include "CADO.h"
#include "CLanguageManager.h"
#include "Database.h"
#include "DesktopTest.h"
#include "QStringPrinter.h"
#include "RegisterNames.h"
#include "RtuFrame.h"
#include "SimSession.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Runs RegisterDesktopTestEnvironment during static initialisation, before any test; the int
// itself is not used.
const int kRegistered = (RegisterDesktopTestEnvironment(), 0);

// A ring on a clock of the test's own, filled with exchanges of the test's choosing.
class Traffic
{
public:
    // Each call of the clock moves it 1000 µs forward, so the reply in row 1 is expected to show a
    // latency of 1.0 ms; capacity is the ring's size.
    explicit Traffic(size_t capacity = 100) : monitor(capacity, [this] { return m_nowUs += 1000; }) {}

    // The request is recorded without a CRC and with the count's high byte at zero; the reply from
    // BuildReadReply goes in as received bytes.
    void Read(uint8_t station, uint16_t address, std::vector<uint16_t> values)
    {
        monitor.RecordRequest(std::vector<uint8_t>{station, 0x03, uint8_t(address >> 8), uint8_t(address), 0,
                                                   uint8_t(values.size())});
        const std::vector<uint8_t> reply = BuildReadReply(station, values);
        monitor.RecordReceived(reply.data(), int(reply.size()), false, false);
    }

    // The same six bytes, with a CRC appended, come back as the received echo, as a
    // single-register write is answered.
    void Write(uint8_t station, uint16_t address, uint16_t value)
    {
        std::vector<uint8_t> frame{
            station, 0x06, uint8_t(address >> 8), uint8_t(address), uint8_t(value >> 8), uint8_t(value)};
        monitor.RecordRequest(frame);
        AppendCrc(frame);
        monitor.RecordReceived(frame.data(), int(frame.size()), false, false);
    }

    // The reply carries the function with its high bit set (0x83) and exception code 2, shown as
    // Illegal data address.
    void Refused(uint8_t station, uint16_t address)
    {
        monitor.RecordRequest(
            std::vector<uint8_t>{station, 0x03, uint8_t(address >> 8), uint8_t(address), 0, 1});
        std::vector<uint8_t> reply{station, 0x83, 0x02};
        AppendCrc(reply);
        monitor.RecordReceived(reply.data(), int(reply.size()), false, false);
    }

    // The test expects a null buffer with length -1 and the third flag set to produce a Timeout
    // row.
    void Unanswered(uint8_t station, uint16_t address)
    {
        monitor.RecordRequest(
            std::vector<uint8_t>{station, 0x03, uint8_t(address >> 8), uint8_t(address), 0, 1});
        monitor.RecordReceived(nullptr, -1, true, false);
    }

    BusMonitor monitor;

private:
    int64_t m_nowUs = 0;
};

// Only the rows the model shows are read, so under a filter this gives the filtered column.
QStringList Column(const BusMonitorModel& model, int column)
{
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row)
        cells << model.data(model.index(row, column), Qt::DisplayRole).toString();
    return cells;
}

class BusMonitorTable : public testing::Test
{
protected:
    TestSettings m_settings; // English catalogue
    RegisterNames m_names;
};

// Nine rows: two each for the read, the write, the refusal and the unanswered read, plus the mark;
// the second of two Refresh calls adds nothing.
TEST_F(BusMonitorTable, ShowsEachEntryWithItsFieldsAndTakesInOnlyWhatIsNew)
{
    Traffic traffic;
    m_names.Add(22, QStringLiteral("Move speed"));
    BusMonitorModel model(traffic.monitor, m_names);
    EXPECT_EQ(model.rowCount(), 0);

    traffic.Read(1, 101, {10, 20});
    traffic.Write(1, 22, 300);
    model.Refresh();
    traffic.Refused(1, 40000);
    traffic.Unanswered(1, 253);
    traffic.monitor.Mark();
    model.Refresh();
    model.Refresh();

    ASSERT_EQ(model.rowCount(), 9);
    using C = BusMonitorModel;
    EXPECT_EQ(Column(model, C::Sequence), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(Column(model, C::Direction),
              (QStringList{"Sent", "Received", "Sent", "Received", "Sent", "Received", "Sent", "", ""}));
    EXPECT_EQ(Column(model, C::Function)[1], QStringLiteral("03 Read Holding Registers"));
    EXPECT_EQ(Column(model, C::Address),
              (QStringList{"101", "101", "22", "22", "40000", "40000", "253", "253", ""}));
    EXPECT_EQ(Column(model, C::Register)[3], QStringLiteral("Move speed"));
    EXPECT_EQ(Column(model, C::Register)[7], QStringLiteral("drive code"));
    // Requests show their count, replies their values, a write its value both ways, and the
    // exception reply nothing.
    EXPECT_EQ(Column(model, C::CountOrValues),
              (QStringList{"2", "10, 20", "300", "300", "1", "", "1", "1", ""}))
        << "a refusal's row shows no count that could read as a value";
    EXPECT_EQ(Column(model, C::Verdict),
              (QStringList{"OK", "OK", "OK", "OK", "OK", "Exception: 2 Illegal data address", "OK", "Timeout",
                           "Mark"}));
    EXPECT_EQ(Column(model, C::Latency)[1], QStringLiteral("1.0"));
    // The write request was recorded as six bytes, yet its cell shows eight, its CRC included.
    EXPECT_EQ(Column(model, C::Bytes)[2], QStringLiteral("01 06 00 16 01 2C 68 43"));
    using State = BusMonitorModel::RowState;
    // Exception replies and timeouts are Problem rows, marks are Mark rows, the rest Normal.
    EXPECT_EQ(State(model.data(model.index(5, 0), C::RowStateRole).toInt()), State::Problem);
    EXPECT_EQ(State(model.data(model.index(7, 0), C::RowStateRole).toInt()), State::Problem);
    EXPECT_EQ(State(model.data(model.index(8, 0), C::RowStateRole).toInt()), State::Mark);
    EXPECT_EQ(State(model.data(model.index(0, 0), C::RowStateRole).toInt()), State::Normal);
}

struct FilterCase
{
    const char* name;
    MonitorFilter filter;
    QStringList sequences;
};

void PrintTo(const FilterCase& param, std::ostream* out)
{
    *out << param.name;
}

class BusMonitorFilters : public testing::TestWithParam<FilterCase>
{
protected:
    TestSettings m_settings;
    RegisterNames m_names;
};

// Station 1 reads (1, 2) and writes (3, 4); station 2 is refused (5, 6); a mark (7); station 1's read
// gets no reply (8, 9).
TEST_P(BusMonitorFilters, ShowOnlyTheEntriesAskedForAndEveryMark)
{
    Traffic traffic;
    traffic.Read(1, 101, {1});
    traffic.Write(1, 22, 300);
    traffic.Refused(2, 40000);
    traffic.monitor.Mark();
    traffic.Unanswered(1, 253);
    // The model is built after the traffic, so its constructor already takes in the nine entries
    // without a Refresh.
    BusMonitorModel model(traffic.monitor, m_names);
    model.SetFilter(GetParam().filter);
    EXPECT_EQ(Column(model, BusMonitorModel::Sequence), GetParam().sequences);
    traffic.Read(2, 101, {1});
    model.Refresh();
    // The read of station 2 adds sequences 10 and 11 after the mark, so the mark's row in the
    // filtered view keeps its index in the expected list.
    EXPECT_EQ(model.RowOf(7), GetParam().sequences.indexOf(QStringLiteral("7")));
}

using Verdicts = MonitorFilter::Verdicts;
// Problems and Timeouts keep only the exception reply and the timeout, not their requests, which
// count as Ok; no case's list lacks mark 7.
INSTANTIATE_TEST_SUITE_P(
    Filters, BusMonitorFilters,
    testing::Values(FilterCase{"All", {}, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
                    FilterCase{"Station2", {.station = 2}, {"5", "6", "7"}},
                    FilterCase{"Writes", {.function = 0x06}, {"3", "4", "7"}},
                    FilterCase{"Problems", {.verdicts = Verdicts::Problems}, {"6", "7", "9"}},
                    FilterCase{"Timeouts", {.verdicts = Verdicts::Timeout}, {"7", "9"}},
                    FilterCase{
                        "ExceptionsOfStation1", {.station = 1, .verdicts = Verdicts::Exception}, {"7"}},
                    FilterCase{"Ok", {.verdicts = Verdicts::Ok}, {"1", "2", "3", "4", "5", "7", "8"}}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// A block of many registers shows its first values and bytes in the cells, and all of them in the
// tooltips.
TEST_F(BusMonitorTable, ALongReplyShowsItsBeginningAndTellsTheRestInTheTooltip)
{
    Traffic traffic;
    std::vector<uint16_t> values(50);
    for (uint16_t i = 0; i < values.size(); ++i)
        values[i] = i;
    traffic.Read(1, 0x1000, values);
    BusMonitorModel model(traffic.monitor, m_names);
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex valuesCell = model.index(1, BusMonitorModel::CountOrValues);
    const QModelIndex bytesCell = model.index(1, BusMonitorModel::Bytes);
    // Fifty values show as the first eight and an ellipsis; the tooltip keeps all of them.
    EXPECT_EQ(valuesCell.data().toString(), QStringLiteral("0, 1, 2, 3, 4, 5, 6, 7, …"));
    EXPECT_TRUE(valuesCell.data(Qt::ToolTipRole).toString().endsWith(QStringLiteral(", 48, 49")));
    // 24 bytes as two hex digits and a space each, less the last space, is 71 characters; the two
    // more are the shown ending after them.
    EXPECT_EQ(bytesCell.data().toString().size(), 24 * 3 - 1 + 2);
    EXPECT_TRUE(bytesCell.data().toString().startsWith(QStringLiteral("01 03 64 00 00 00 01 ")));
    // The tooltip holds every byte: 3 header bytes, 100 data bytes and a 2-byte CRC, 105 bytes in
    // 314 characters; 100 is the 0x64 byte count at the start of the cell.
    EXPECT_EQ(bytesCell.data(Qt::ToolTipRole).toString().size(), (3 + 100 + 2) * 3 - 1);
    EXPECT_EQ(model.index(1, BusMonitorModel::Register).data().toString(),
              QStringLiteral("sample memory, channel 1"));
}

// Five reads make ten entries in a ring of six, so sequences 5 to 10 remain; twenty more reads
// reach sequence 50 and still leave six rows.
TEST_F(BusMonitorTable, KeepsNoMoreRowsThanTheRingHolds)
{
    Traffic traffic(6);
    BusMonitorModel model(traffic.monitor, m_names);
    for (uint16_t address = 0; address < 5; ++address) {
        traffic.Read(1, address, {address});
        model.Refresh();
    }
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(Column(model, BusMonitorModel::Sequence).front(), QStringLiteral("5"));
    for (uint16_t address = 0; address < 20; ++address)
        traffic.Read(1, address, {address}); // many more than the ring holds between two looks
    model.Refresh();
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(Column(model, BusMonitorModel::Sequence).back(), QStringLiteral("50"));
}

// The register map's names follow the catalogue's language where they are shown; the traces of the
// command-line tool without DATA.db keep English ones.
TEST(BusMonitorNames, TheRegisterMapSpeaksTheCataloguesLanguage)
{
    // With this catalogue setting the Catalogue map gives the Chinese names below, while a default
    // RegisterNames keeps English.
    TestSettings chinese(QStringLiteral("[Language]\nLangCode=4\n"));
    const RegisterNames shown(MapNameLanguage::Catalogue);
    EXPECT_EQ(shown.Name(DriveRegister::DriverCode), QStringLiteral("驱动器代码"));
    // Base plus one ChannelStride is channel 2; the base address alone is channel 1, as the long
    // reply above shows.
    EXPECT_EQ(shown.Name(SampleMemory::Base + SampleMemory::ChannelStride),
              QStringLiteral("采样存储区，通道 2"));
    EXPECT_EQ(shown.Name(DriveRegister::ObjectRead1 + 1), QStringLiteral("对象读取 1 子索引"));
    EXPECT_EQ(RegisterNames().Name(DriveRegister::DriverCode), QStringLiteral("drive code"));
}

// The table name of the drive as DATA.db holds it, and the name of one of its registers, read here
// with queries of the test's own.
QString ParameterNameInDatabase(int driveCode, int address)
{
    CADO ado;
    ado.OpenConnection(DatabaseConnectionString());
    ado.OpenRecordset(QStringLiteral("SELECT ParaTable FROM DriverTable WHERE DriverCode = ?"), {driveCode});
    const QString table = CADO::VariantToText(ado.GetField(QStringLiteral("ParaTable"))) + GetTableSuffix();
    ado.Close();
    ado.OpenRecordset(QStringLiteral("SELECT ParameterName FROM %1 WHERE Address = ?").arg(table), {address});
    return ado.IsEOF() ? QString() : CADO::VariantToText(ado.GetField(QStringLiteral("ParameterName")));
}

TEST_F(BusMonitorTable, NamesRegistersByTheConnectedDrivesParameterTableAndSaves)
{
    MessageRecorder messages;
    SimSession drive;
    BusMonitorController controller(drive.session, BuiltDatabase());
    const QString speedName = ParameterNameInDatabase(257, DriveRegister::SpeedKp);
    ASSERT_FALSE(speedName.isEmpty());
    // The controller loads the table's names after the session connects, so the test polls for up
    // to 5000 ms; drive code 257 is the one whose table it expects.
    ASSERT_TRUE(WaitUntil([&] { return controller.Names().Name(DriveRegister::SpeedKp) == speedName; }, 5000))
        << controller.Names().Name(DriveRegister::SpeedKp).toStdString();
    // The drive code register keeps its built-in name even with the drive's table loaded.
    EXPECT_EQ(controller.Names().Name(DriveRegister::DriverCode), QStringLiteral("drive code"));

    // A real read through the session puts traffic in the ring; Refresh takes it in, and the last
    // row is named from the database.
    ASSERT_TRUE(drive.session.ReadNow(DriveRegister::SpeedKp).Ok());
    controller.Refresh();
    const BusMonitorModel& model = controller.Model();
    EXPECT_EQ(Column(model, BusMonitorModel::Register).back(), speedName);
    EXPECT_TRUE(controller.StatusText().endsWith(QStringLiteral(" recorded")))
        << controller.StatusText().toStdString();

    QTemporaryDir folder;
    // A save that works shows no message; a failing one returns false and shows exactly one.
    EXPECT_TRUE(controller.Save(folder.filePath(QStringLiteral("t.csv"))));
    EXPECT_GT(QFileInfo(folder.filePath(QStringLiteral("t.csv"))).size(), 0);
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_FALSE(controller.Save(folder.filePath(QStringLiteral("missing/t.csv"))));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_TRUE(
        messages.Messages().front().text.startsWith(QStringLiteral("The trace could not be saved: ")));

    // Clear empties the model the controller hands out, so the reference taken earlier sees no
    // rows.
    controller.Clear();
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
