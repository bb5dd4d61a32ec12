// The CSV export of a capture and the atomic write that both exports use.
#include "CaptureCsv.h"
#include "DesktopTest.h"
#include "Quantities.h"
#include "ScopeTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CaptureCsvTest : public testing::Test
{
protected:
    CaptureCsvTest()
    {
        // Four samples 0.5 ms apart; channel 2 hidden, channel 4 without a quantity.
        m_scope.channels.SetChannelVisible(2, false);
        m_scope.Show({{0, 10, -20, -20}, {1, 2, 3, 3}, {480, 479, 478, 478}});
    }

    TestSettings m_english;
    TestScope m_scope{{Quantity::SpeedCommand, Quantity::SpeedFeedback, Quantity::BusVoltage}, 4, 2, 5};
};

TEST_F(CaptureCsvTest, OneColumnPerDrawnChannelHeadedByItsQuantity)
{
    EXPECT_EQ(CaptureCsv(m_scope.channels, QStringLiteral("Time(ms)")),
              QByteArray("Time(ms),Speed Command(rpm),Bus Voltage(0.1V)\r\n"
                         "0,0,480\r\n"
                         "0.5,10,479\r\n"
                         "1,-20,478\r\n"
                         "1.5,-20,478\r\n"));
}

TEST_F(CaptureCsvTest, NumbersKeepTheirPointUnderAnyLocaleAndOddHeadingsAreQuoted)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German));
    const QByteArray csv = CaptureCsv(m_scope.channels, QStringLiteral("Zeit, \"ms\""));
    QLocale::setDefault(previous);
    EXPECT_TRUE(csv.startsWith("\"Zeit, \"\"ms\"\"\",Speed Command(rpm),")) << csv.constData();
    EXPECT_TRUE(csv.contains("\r\n0.5,10,479\r\n")) << csv.constData();
}

TEST_F(CaptureCsvTest, AChannelWithoutSamplesLeavesEmptyCells)
{
    // Channel 2 shows a quantity the capture did not take.
    TestScope scope({Quantity::SpeedCommand, Quantity::SpeedFeedback}, 3, 3, 5);
    scope.Show({{1, 2, 3}});
    EXPECT_EQ(CaptureCsv(scope.channels, QStringLiteral("t")),
              QByteArray("t,Speed Command(rpm),Speed Feedback(rpm)\r\n0,1,\r\n1,2,\r\n2,3,\r\n"));
}

TEST(SaveAtomically, WritesTheWholeFileOrLeavesTheOldOneAsItWas)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("capture.csv"));
    const auto writing = [](const QByteArray& bytes) {
        return [bytes](QIODevice& device) { return device.write(bytes) == bytes.size(); };
    };
    EXPECT_EQ(SaveAtomically(path, writing("first")), QString());

    // A writer that fails halfway leaves the first file.
    const QString reason = SaveAtomically(path, [](QIODevice& device) {
        device.write("partial");
        return false;
    });
    EXPECT_FALSE(reason.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("first"));
    file.close();
    EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files), QStringList{QStringLiteral("capture.csv")});

    // A folder that does not exist: the reason is the system's.
    EXPECT_FALSE(
        SaveAtomically(directory.filePath(QStringLiteral("missing/capture.csv")), writing("x")).isEmpty());
}

} // namespace
