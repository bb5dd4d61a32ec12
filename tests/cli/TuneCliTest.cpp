// drovaext-cli tune against the simulated drive: nothing moves without --yes; without --accept the
// drive ends with its own gains and the report says "restored"; with --accept the tuned gains stay, and
// the report holds the before and after figures, the moves and each register's value before and after.
#include "CliProcess.h"
#include "DriveRegisters.h"
#include "SimDrive.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TuneCli : public ::testing::Test
{
protected:
    // Every run is in English on the simulator's port, with the data home in the test's own
    // folder.
    CliRun Tune(const QStringList& arguments)
    {
        return RunCli(QStringList{QStringLiteral("--lang"), QStringLiteral("9"), QStringLiteral("--port"),
                                  m_sim.Port(), QStringLiteral("tune")} +
                          arguments,
                      {}, {QStringLiteral("XDG_DATA_HOME=") + m_data.path()});
    }
    QString ReportPath() const { return m_data.filePath(QStringLiteral("tune.json")); }
    // Reads the JSON report; a file that cannot be opened fails the expectation, and an invalid
    // document gives an empty object.
    QJsonObject Report() const
    {
        QFile file(ReportPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << ReportPath().toStdString();
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // Takes the simulator's reply as signed 16 bits, the form the report's gains are compared in:
    // a reply of "OK 65535" gives -1.
    int Held(uint16_t address)
    {
        const QString reply = m_sim.Command(QStringLiteral("get %1").arg(address));
        EXPECT_TRUE(reply.startsWith(QLatin1String("OK "))) << reply.toStdString();
        return int(int16_t(reply.mid(3).toUInt()));
    }
    int Writes()
    {
        int writes = 0;
        for (const RequestRecord& request : m_sim.Requests())
            writes += request.IsWrite();
        return writes;
    }
    // Every tuned register holds its value of the report's `side` ("before" or "after").
    void ExpectGainsOf(const QJsonObject& report, const QString& side)
    {
        // The side's gains map each register number, as text, to its value. An empty map fails at
        // once, so the loop below always has something to check.
        const QJsonObject gains = report[side].toObject()[QStringLiteral("gains")].toObject();
        ASSERT_FALSE(gains.isEmpty());
        for (auto it = gains.begin(); it != gains.end(); ++it)
            EXPECT_EQ(Held(uint16_t(it.key().toUInt())), it.value().toInt())
                << "register " << it.key().toStdString();
    }

    QTemporaryDir m_data;
    SimDrive m_sim;
};

TEST_F(TuneCli, NothingMovesWithoutYesOrWithABadEnvelope)
{
    // Four argument sets, each expected to end with 2: no --yes, a travel of 0, an unknown mode,
    // and --store without --accept.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("speed")},
          QStringList{QStringLiteral("speed"), QStringLiteral("--yes"), QStringLiteral("--travel"),
                      QStringLiteral("0")},
          QStringList{QStringLiteral("sideways"), QStringLiteral("--yes")},
          QStringList{QStringLiteral("speed"), QStringLiteral("--yes"), QStringLiteral("--store")}}) {
        const CliRun run = Tune(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(u' ').toStdString() << ": " << run.err.toStdString();
    }
    // None of the refused runs wrote to the drive.
    EXPECT_EQ(Writes(), 0);
}

TEST_F(TuneCli, WithoutAcceptTheDriveEndsWithItsOwnGainsAndWithAcceptTheTunedOnesStay)
{
    // Without --accept the drive must hold the before gains at the end, and the outcome reads
    // "restored".
    const CliRun restored =
        Tune({QStringLiteral("speed"), QStringLiteral("--yes"), QStringLiteral("--report"), ReportPath()});
    EXPECT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    QJsonObject report = Report();
    EXPECT_EQ(report[QStringLiteral("outcome")].toString(), QStringLiteral("restored"));
    ExpectGainsOf(report, QStringLiteral("before"));
    // A tune.md report is written beside the JSON one.
    EXPECT_TRUE(QFile::exists(m_data.filePath(QStringLiteral("tune.md"))));

    const CliRun accepted = Tune({QStringLiteral("speed"), QStringLiteral("--yes"),
                                  QStringLiteral("--accept"), QStringLiteral("--report"), ReportPath()});
    EXPECT_EQ(accepted.exitCode, 0) << accepted.err.toStdString();
    report = Report();
    EXPECT_EQ(report[QStringLiteral("outcome")].toString(), QStringLiteral("accepted"));
    ExpectGainsOf(report, QStringLiteral("after"));
    // Both sides must give overshoot, rise time, settling time and move count as numbers.
    for (const char* side : {"before", "after"}) {
        const QJsonObject figures = report[QLatin1String(side)].toObject();
        for (const char* key : {"overshoot_pct", "rise_ms", "settling_ms", "moves"})
            EXPECT_TRUE(figures[QLatin1String(key)].isDouble()) << side << "." << key;
    }
    // The tuned run made at least one move and at most 15.
    const int moves = report[QStringLiteral("after")].toObject()[QStringLiteral("moves")].toInt();
    EXPECT_GT(moves, 0);
    EXPECT_LE(moves, 15);
    // The report keeps each tuned register's before and after values; the speed gain's after value
    // is the one the drive now holds.
    const QJsonObject kp =
        report[QStringLiteral("gains")].toObject()[QString::number(DriveRegister::SpeedKp)].toObject();
    EXPECT_EQ(Held(DriveRegister::SpeedKp), kp[QStringLiteral("after")].toInt());
    // No --store was given, so the report records that nothing was stored.
    EXPECT_EQ(report[QStringLiteral("stored")].toBool(), false);
}

} // namespace
