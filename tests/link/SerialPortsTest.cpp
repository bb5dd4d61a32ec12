// Port discovery and the comparison the link watch makes between two scans.
#include "SerialPorts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One case for FindChangedPort: a and b are two scans of the ports, expected is the port the call
// should return for them, and an empty QString means no port differs.
struct ChangedPortCase
{
    const char* name;
    QStringList a;
    QStringList b;
    QString expected;
};

// gtest finds this overload by argument-dependent lookup, so a failing case is reported by its
// name rather than as raw bytes of the struct.
void PrintTo(const ChangedPortCase& c, std::ostream* out)
{
    *out << c.name;
}

class FindChangedPortTest : public testing::TestWithParam<ChangedPortCase>
{
};

TEST_P(FindChangedPortTest, FindsTheFirstDifference)
{
    const ChangedPortCase& c = GetParam();
    // The cases pin down the order of the search: ports of a missing from b are checked first, in
    // a's order, then ports of b missing from a, in b's order; equal sets in any order give an
    // empty string.
    EXPECT_EQ(FindChangedPort(c.a, c.b), c.expected);
}

const QString kUsb0 = QStringLiteral("/dev/ttyUSB0");
const QString kUsb1 = QStringLiteral("/dev/ttyUSB1");
const QString kAcm0 = QStringLiteral("/dev/ttyACM0");

// The name generator turns each case's name into the test's suffix, so every case must carry a
// distinct name made of characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindChangedPortTest,
    testing::Values(ChangedPortCase{"BothEmpty", {}, {}, QString()},
                    ChangedPortCase{"SameSets", {kUsb0, kAcm0}, {kUsb0, kAcm0}, QString()},
                    ChangedPortCase{"SameSetsInAnotherOrder", {kAcm0, kUsb0}, {kUsb0, kAcm0}, QString()},
                    // A port only in the first list wins over one only in the second.
                    ChangedPortCase{"AppearedBeatsVanished", {kAcm0, kUsb1}, {kUsb0, kAcm0}, kUsb1},
                    ChangedPortCase{"FirstOfSeveralInListOrder", {kUsb1, kUsb0}, {}, kUsb1},
                    ChangedPortCase{"OnlyVanished", {kAcm0}, {kUsb0, kAcm0}, kUsb0},
                    ChangedPortCase{"SecondListOrderCounts", {}, {kAcm0, kUsb0}, kAcm0}),
    [](const testing::TestParamInfo<ChangedPortCase>& info) { return std::string(info.param.name); });

// A folder of simulated drive links: some point at existing files (standing in for pseudo-terminals),
// one dangles, as a drive that ended without removing its link would leave it.
class SimulatedPortsTest : public testing::Test
{
protected:
    // Points DROVAEXT_SIM_DIR at a fresh sim folder inside the temporary directory and keeps the
    // earlier value for TearDown; a failed ASSERT here stops the test before its body runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_simDir = m_root.filePath(QStringLiteral("sim"));
        ASSERT_TRUE(QDir().mkpath(m_simDir));
        m_previous = qgetenv("DROVAEXT_SIM_DIR");
        qputenv("DROVAEXT_SIM_DIR", m_simDir.toLocal8Bit());
    }

    // An earlier value that was set but empty cannot be told from an unset one here, so both end
    // up unset.
    void TearDown() override
    {
        if (m_previous.isEmpty())
            qunsetenv("DROVAEXT_SIM_DIR");
        else
            qputenv("DROVAEXT_SIM_DIR", m_previous);
    }

    // Creates an empty file outside the sim folder and returns its path; the file is closed when
    // the QFile leaves scope, and the test fails without stopping if it cannot be created.
    QString Target(const QString& name)
    {
        const QString path = m_root.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    // The link may point at a path that does not exist, which is how the dangling drive link is
    // made.
    QString Link(const QString& name, const QString& target)
    {
        const QString path = QDir(m_simDir).filePath(name);
        EXPECT_TRUE(QFile::link(target, path));
        return path;
    }

    QTemporaryDir m_root;
    QString m_simDir;
    QByteArray m_previous;
};

// Natural order puts drive-1-9 before drive-1-10, though plain string order would not; the
// dangling drive-2-11 is left out, and the list holds the links' own paths, not their targets.
TEST_F(SimulatedPortsTest, ListsLinksWhoseTargetExistsInNaturalOrder)
{
    const QString drive10 = Link(QStringLiteral("drive-1-10"), Target(QStringLiteral("pty10")));
    const QString drive9 = Link(QStringLiteral("drive-1-9"), Target(QStringLiteral("pty9")));
    Link(QStringLiteral("drive-2-11"), m_root.filePath(QStringLiteral("gone")));
    Target(QStringLiteral("not-a-link")); // a plain file outside the folder is no port either

    EXPECT_EQ(SimulatedPorts(), (QStringList{drive9, drive10}));
}

// The full list depends on the host's devices; besides the one link, each entry must look like a
// kernel serial device node, and neither list may hold /dev/pts terminals.
TEST_F(SimulatedPortsTest, ScanAndFullListIncludeTheLinksButNoTerminalOfOthers)
{
    const QString drive = Link(QStringLiteral("drive-1-42"), Target(QStringLiteral("pty42")));

    const QStringList scanned = ScanPorts();
    const QStringList all = ListAllSerialDevices();
    for (const QStringList& ports : {scanned, all}) {
        EXPECT_EQ(ports.count(drive), 1);
        for (const QString& port : ports)
            EXPECT_FALSE(port.startsWith(QStringLiteral("/dev/pts/"))) << port.toStdString();
    }
    const QRegularExpression deviceNode(QStringLiteral("^/dev/(ttyS|ttyUSB|ttyACM|ttyAMA|rfcomm)\\d+$"));
    for (const QString& port : all) {
        if (port != drive) {
            EXPECT_TRUE(deviceNode.match(port).hasMatch()) << port.toStdString();
        }
    }
}

// The variable is changed inside the test body; TearDown still restores the value saved in SetUp.
TEST_F(SimulatedPortsTest, AMissingFolderGivesNoSimulatedPorts)
{
    qputenv("DROVAEXT_SIM_DIR", m_root.filePath(QStringLiteral("absent")).toLocal8Bit());
    EXPECT_TRUE(SimulatedPorts().isEmpty());
}

// Deleting the target leaves the link dangling, so it drops out of the next scan; with nothing new
// in after, FindChangedPort reports the vanished link.
TEST_F(SimulatedPortsTest, ARemovedLinkLeavesTheScan)
{
    const QString target = Target(QStringLiteral("pty7"));
    const QString drive = Link(QStringLiteral("drive-1-7"), target);
    const QStringList before = ScanPorts();
    ASSERT_TRUE(QFile::remove(target));
    const QStringList after = ScanPorts();

    EXPECT_EQ(FindChangedPort(after, before), drive);
}

} // namespace
