// The bus monitor window over a drive session connected to the simulated drive: rows arriving on its
// timer, the result filter, pause, and the freeze after a reply with a wrong checksum with its resume.
#include "CBusMonitor.h"
#include "BuiltDatabase.h"

#include "CADO.h"
#include "DesktopTest.h"
#include "DriveRegisters.h"
#include "QStringPrinter.h"
#include "SimSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// The desktop test environment is registered by BusMonitorModelTest.cpp, once for the program.

class MonitorWindow : public testing::Test
{
protected:
    // The fixture's members are built in declaration order, so the simulated drive and its session
    // exist before the window is built over that session, and the window is destroyed before them.
    MonitorWindow() : m_window(m_drive.session, BuiltDatabase())
    {
        m_window.show();
        // Clearing right after the window is shown drops the frames of the connection's exchange,
        // so every test counts only the rows its own requests make.
        m_window.Controller().Clear(); // the identification at connection
    }

    int Rows() { return m_window.Table().model()->rowCount(); }
    // Waits for the window's timer to show `rows` rows.
    bool ShowsRows(int rows)
    {
        // The condition is polled for up to 3000 ms and must match exactly: too many rows also
        // ends in false, and the caller's assertion then reports the count.
        return WaitUntil([&] { return Rows() == rows; }, 3000);
    }
    template <typename Widget> Widget& Control(const char* name)
    {
        // The child is looked up by object name, and a missing control is reported with that name.
        Widget* widget = m_window.findChild<Widget*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }
    QString Cell(int row, int column)
    {
        // Reads the cell's text through the model's default data role.
        return m_window.Table().model()->index(row, column).data().toString();
    }

    TestSettings m_settings;
    MessageRecorder m_messages;
    SimSession m_drive;
    CBusMonitor m_window;
};

TEST_F(MonitorWindow, ShowsTheTrafficAsItComesAndFiltersItByResult)
{
    // A good read and a read of address 40000, which the drive refuses, each record a request row
    // and a reply row: four rows in all, with row 1 being the first reply.
    ASSERT_TRUE(m_drive.session.ReadNow(DriveRegister::DriverCode).Ok());
    ASSERT_FALSE(m_drive.session.ReadNow(40000).Ok());
    ASSERT_TRUE(ShowsRows(4)) << Rows();
    EXPECT_EQ(Cell(1, BusMonitorModel::CountOrValues), QStringLiteral("257"));

    auto& verdicts = Control<QComboBox>("verdictFilter");
    // The Problems entry is chosen by its item data rather than its position; the row count
    // changes without waiting for the timer.
    verdicts.setCurrentIndex(verdicts.findData(int(MonitorFilter::Verdicts::Problems)));
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Cell(0, BusMonitorModel::Verdict), QStringLiteral("Exception: 2 Illegal data address"));
    // Index 0 brings back all four rows.
    verdicts.setCurrentIndex(0);
    EXPECT_EQ(Rows(), 4);
}

TEST_F(MonitorWindow, PauseKeepsNewFramesOutUntilReleased)
{
    Control<QPushButton>("pauseButton").click();
    ASSERT_TRUE(m_drive.session.ReadNow(DriveRegister::DriverCode).Ok());
    // Three refresh intervals give the timer time to show any frame that had been recorded, so
    // zero rows means nothing was kept.
    ProcessEventsFor(3 * CBusMonitor::RefreshIntervalMs);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Control<QLabel>("statusLabel").text(), QStringLiteral("Paused: no frames are recorded."));

    Control<QPushButton>("pauseButton").click();
    ASSERT_TRUE(m_drive.session.ReadNow(DriveRegister::DriverCode).Ok());
    // Only the new request and its reply appear, because frames sent during the pause were never
    // recorded.
    EXPECT_TRUE(ShowsRows(2));
}

TEST_F(MonitorWindow, StopsTheChosenFramesAfterABadChecksumAndResumes)
{
    // One frame is kept after the trigger before recording stops.
    Control<QSpinBox>("framesAfterBox").setValue(1);
    Control<QCheckBox>("crcTrigger").setChecked(true);
    // Resume stays disabled until a trigger has stopped recording.
    EXPECT_FALSE(Control<QPushButton>("resumeButton").isEnabled());
    m_drive.Command(QStringLiteral("faults loss=0 crc=1 delay=0"));
    EXPECT_EQ(m_drive.session.ReadNow(DriveRegister::DriverCode).status.error, LinkError::BadCrc);
    // The faults are turned off again, so the next reads get good replies.
    m_drive.Command(QStringLiteral("faults loss=0 crc=0 delay=0"));
    ASSERT_TRUE(m_drive.session.ReadNow(DriveRegister::Features).Ok());
    // Of these two reads, only the first request is the single frame kept after the bad reply; the
    // rest are left out.
    ASSERT_TRUE(m_drive.session.ReadNow(DriveRegister::Features).Ok());

    ASSERT_TRUE(WaitUntil([&] { return Control<QPushButton>("resumeButton").isEnabled(); }, 3000));
    EXPECT_EQ(Rows(), 3) << "the request, its damaged reply and one frame after it";
    EXPECT_EQ(Cell(1, BusMonitorModel::Verdict), QStringLiteral("Bad CRC"));
    // The status names the stopped entry by the sequence shown in the damaged reply's row.
    EXPECT_EQ(Control<QLabel>("statusLabel").text(),
              QStringLiteral("Stopped after entry %1 (Bad CRC) and 1 frames more.")
                  .arg(Cell(1, BusMonitorModel::Sequence)));

    Control<QPushButton>("resumeButton").click();
    EXPECT_FALSE(Control<QPushButton>("resumeButton").isEnabled());
    ASSERT_TRUE(m_drive.session.ReadNow(DriveRegister::Features).Ok());
    // After resuming, one read adds its request and reply: 3 + 2 = 5. Frames sent while recording
    // was stopped stay out.
    EXPECT_TRUE(ShowsRows(5));
}

} // namespace
