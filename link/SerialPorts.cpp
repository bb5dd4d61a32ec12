/*
 * Gathers port paths either from Qt's serial port list or from /dev name patterns, sorts them
 * naturally, and appends the simulated drives' links without repeating a path. FindChangedPort
 * compares two such lists to pick a port that came or went.
 */
#include "SerialPorts.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>
#include <unistd.h>

namespace {

// Splits "ttyUSB12" into "ttyUSB" and 12; a name without trailing digits has number -1.
std::pair<QStringView, qlonglong> SplitTrailingNumber(QStringView path)
{
    qsizetype digitsStart = path.size();
    // Digits are counted back from the end, so ttyUSB12 splits at index 6; a name that is all
    // digits gives an empty stem.
    while (digitsStart > 0 && path[digitsStart - 1].isDigit())
        --digitsStart;
    if (digitsStart == path.size())
        return {path, -1};
    return {path.left(digitsStart), path.mid(digitsStart).toLongLong()};
}

void AppendMissing(QStringList& list, const QStringList& more)
{
    for (const QString& path : more) {
        // Keeps the first occurrence and the order of list, so scanned ports stay ahead of the
        // simulated ones.
        if (!list.contains(path))
            list.append(path);
    }
}

// Orders device paths by their text, then by their trailing number: ttyS2 before ttyS10.
void SortDevicePaths(QStringList& paths)
{
    std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        const auto [aStem, aNumber] = SplitTrailingNumber(a);
        const auto [bStem, bNumber] = SplitTrailingNumber(b);
        // Stems compare first, so ttyACM9 sorts before ttyS0. A name without digits gets -1 and
        // sorts ahead of the numbered names of its stem.
        if (const int order = aStem.compare(bStem); order != 0)
            return order < 0;
        return aNumber < bNumber;
    });
}

} // namespace

QString SimulatedPortDirectory()
{
    const QByteArray configured = qgetenv("DROVAEXT_SIM_DIR");
    if (!configured.isEmpty())
        return QString::fromLocal8Bit(configured);
    // The user id keeps each user's simulated drives in a folder of their own.
    return QStringLiteral("/tmp/drovaext-sim-%1").arg(getuid());
}

QStringList SimulatedPorts()
{
    const QDir directory(SimulatedPortDirectory());
    QStringList ports;
    for (const QFileInfo& entry :
         directory.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        // exists() follows the link: a drive that vanished leaves no dangling entry in the list.
        if (entry.isSymLink() && entry.exists())
            ports.append(entry.absoluteFilePath());
    }
    SortDevicePaths(ports);
    return ports;
}

QStringList ScanPorts()
{
    QStringList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.append(info.systemLocation());
    SortDevicePaths(ports);
    AppendMissing(ports, SimulatedPorts());
    return ports;
}

QStringList ListAllSerialDevices()
{
    static const QStringList kSerialNodes = {QStringLiteral("ttyS*"), QStringLiteral("ttyUSB*"),
                                             QStringLiteral("ttyACM*"), QStringLiteral("ttyAMA*"),
                                             QStringLiteral("rfcomm*")};
    const QDir dev(QStringLiteral("/dev"));
    QStringList devices;
    // QDir::System is needed because device nodes are not regular files; only names matching the
    // patterns are listed.
    for (const QString& name : dev.entryList(kSerialNodes, QDir::System | QDir::Files))
        devices.append(dev.filePath(name));
    SortDevicePaths(devices);
    AppendMissing(devices, SimulatedPorts());
    return devices;
}

QString FindChangedPort(const QStringList& a, const QStringList& b)
{
    // Both lists are scanned in order, so a = {ttyUSB0, ttyUSB1} and b = {ttyUSB0, ttyS0} give
    // ttyUSB1.
    for (const QString& path : a) {
        if (!b.contains(path))
            return path;
    }
    for (const QString& path : b) {
        if (!a.contains(path))
            return path;
    }
    return QString();
}
