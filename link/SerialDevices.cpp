/*
 * Builds a SerialDevice from a path by reading files only. The by-id folder maps device nodes back
 * to their stable links, and sysfs gives the tty's driver and the USB device found by walking up
 * the tty's parent folders. The identity string is then derived from those results. The udev
 * record and the /proc scans start from an already described device or its node path. Every lookup
 * goes through SystemRoots, and DescribeSerialDevices reads the by-id folder once for the whole
 * list.
 */
#include "SerialDevices.h"

#include "SerialPorts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace {

// An empty variable counts as unset.
QString RootFromEnvironment(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// The first line of a small file such as a sysfs attribute, trimmed; empty when it cannot be read.
QString ReadLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the first line is read; trimming drops the trailing newline that sysfs attributes end
    // with.
    return QString::fromUtf8(file.readLine()).trimmed();
}

// The by-id links by the device node each resolves to.
QHash<QString, QString> ByIdLinks(const SystemRoots& roots)
{
    QHash<QString, QString> links;
    const QDir folder(roots.serialById);
    // QDir::System admits links to device nodes, which Files alone leaves out. Each link is keyed
    // by the node it resolves to.
    for (const QFileInfo& entry : folder.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString target = entry.canonicalFilePath();
        // A broken link resolves to empty and is skipped. When two links resolve to the same node,
        // the first one listed keeps it.
        if (!target.isEmpty() && !links.contains(target))
            links.insert(target, entry.absoluteFilePath());
    }
    return links;
}

// Walks up from the tty's device folder in sysfs to the USB device it belongs to, noting the
// interface on the way; none for a port that is no USB device.
std::optional<UsbAdapter> FindUsbAdapter(const QString& ttyName, const SystemRoots& roots)
{
    // The sysfs root is two levels above the class folder, and the walk stops on leaving it, so it
    // never climbs past the tree the roots name.
    const QString sysRoot = QFileInfo(roots.sysClassTty + QStringLiteral("/../..")).canonicalFilePath();
    // The class entry is a link; resolving it gives the tty's real device folder, where the walk
    // starts.
    QString folder = QFileInfo(roots.sysClassTty + u'/' + ttyName).canonicalFilePath();
    QString interface;
    while (!folder.isEmpty() && folder.startsWith(sysRoot + u'/')) {
        // Only the nearest bInterfaceNumber is kept, since the interface folder is met before the
        // USB device above it.
        if (interface.isEmpty())
            interface = ReadLine(folder + QStringLiteral("/bInterfaceNumber"));
        // The first ancestor with idVendor is the USB device itself, and its folder name (such as
        // 1-1.2) becomes busPort.
        if (QFileInfo::exists(folder + QStringLiteral("/idVendor"))) {
            return UsbAdapter{.vendor = ReadLine(folder + QStringLiteral("/idVendor")),
                              .product = ReadLine(folder + QStringLiteral("/idProduct")),
                              .serial = ReadLine(folder + QStringLiteral("/serial")),
                              .manufacturer = ReadLine(folder + QStringLiteral("/manufacturer")),
                              .productName = ReadLine(folder + QStringLiteral("/product")),
                              .interface = interface,
                              .busPort = QFileInfo(folder).fileName()};
        }
        // Moves to the parent folder. Once above the sysfs root, the prefix test fails and the
        // walk ends with no adapter.
        folder = QFileInfo(folder).path();
    }
    return std::nullopt;
}

bool IsSimulatedPort(const QString& path)
{
    // Both folders are compared canonically, so a link reached through another spelling of the
    // folder still counts as simulated.
    const QString folder = QFileInfo(SimulatedPortDirectory()).canonicalFilePath();
    return !folder.isEmpty() && QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() == folder;
}

QString IdentityOf(const SerialDevice& device)
{
    // Serial and interface are appended only when known, so an adapter without a serial gives "usb
    // 0403:6001 if00". The tty number is never part of it.
    if (device.usb) {
        QString identity = QStringLiteral("usb %1:%2").arg(device.usb->vendor, device.usb->product);
        if (!device.usb->serial.isEmpty())
            identity += u' ' + device.usb->serial;
        if (!device.usb->interface.isEmpty())
            identity += QStringLiteral(" if") + device.usb->interface;
        return identity;
    }
    if (IsSimulatedPort(device.path))
        return QStringLiteral("sim ") + QFileInfo(device.path).fileName();
    return {};
}

SerialDevice Describe(const QString& path, const SystemRoots& roots, const QHash<QString, QString>& byId)
{
    SerialDevice device;
    device.path = path;
    // Empty when the path does not exist, which leaves the by-id name, ttyName, driver and usb
    // unset.
    device.devicePath = QFileInfo(path).canonicalFilePath();
    // The by-id table is keyed by node, so the link is found whatever path to the node was given.
    device.byIdName = byId.value(device.devicePath);
    const QString name = QFileInfo(device.devicePath).fileName();
    // Only a node with an entry in the tty class gets ttyName, driver and usb; for any other node
    // they stay empty.
    if (!name.isEmpty() && QFileInfo::exists(roots.sysClassTty + u'/' + name)) {
        device.ttyName = name;
        device.driver =
            QFileInfo(QFileInfo(roots.sysClassTty + u'/' + name + QStringLiteral("/device/driver"))
                          .canonicalFilePath())
                .fileName();
        device.usb = FindUsbAdapter(name, roots);
    }
    device.identity = IdentityOf(device);
    return device;
}

// Only numeric folders of /proc are processes; entries such as self are skipped.
bool IsProcessFolder(const QString& name)
{
    bool number = false;
    name.toInt(&number);
    return number;
}

} // namespace

SystemRoots SystemRoots::FromEnvironment()
{
    const SystemRoots defaults;
    // Each root falls back to its default member value when its variable is empty or unset.
    return {RootFromEnvironment("DROVAEXT_SERIAL_BY_ID_DIR", defaults.serialById),
            RootFromEnvironment("DROVAEXT_SYS_CLASS_TTY_DIR", defaults.sysClassTty),
            RootFromEnvironment("DROVAEXT_PROC_DIR", defaults.proc),
            RootFromEnvironment("DROVAEXT_UDEV_DATA_DIR", defaults.udevData)};
}

QString SystemRoots::UsbDevices() const
{
    // cleanPath removes the two .. steps textually, without following links.
    return QDir::cleanPath(sysClassTty + QStringLiteral("/../../bus/usb/devices"));
}

QString UsbAdapter::Label() const
{
    // When one of the two names is empty, trimming removes the leftover space; when both are
    // empty, only the ids are shown.
    QString name = QStringList{manufacturer, productName}.join(u' ').trimmed();
    const QString ids = QStringLiteral("%1:%2").arg(vendor, product);
    return name.isEmpty() ? ids : QStringLiteral("%1 (%2)").arg(name, ids);
}

QString SerialDevice::Label() const
{
    if (byIdName.isEmpty())
        return path;
    // Only the link's file name is shown, not its folder.
    return QStringLiteral("%1 (%2)").arg(QFileInfo(byIdName).fileName(), path);
}

SerialDevice DescribeSerialDevice(const QString& path, const SystemRoots& roots)
{
    return Describe(path, roots, ByIdLinks(roots));
}

QList<SerialDevice> DescribeSerialDevices(const QStringList& paths, const SystemRoots& roots)
{
    const QHash<QString, QString> byId = ByIdLinks(roots);
    QList<SerialDevice> named;
    QList<SerialDevice> others;
    for (const QString& path : paths) {
        SerialDevice device = Describe(path, roots, byId);
        (device.byIdName.isEmpty() ? others : named).append(std::move(device));
    }
    return named + others;
}

int FindRememberedDevice(const QList<SerialDevice>& devices, const QString& remembered)
{
    if (remembered.isEmpty())
        return -1;
    for (qsizetype i = 0; i < devices.size(); ++i) {
        // A name saved from RememberedName matches whether it is a by-id link or a path, and the
        // first match wins.
        if (devices[i].byIdName == remembered || devices[i].path == remembered)
            return int(i);
    }
    return -1;
}

QString PortIdentity(const QString& path)
{
    // Reads the by-id folder and sysfs afresh on each call.
    return DescribeSerialDevice(path, SystemRoots::FromEnvironment()).identity;
}

UdevRecord ReadUdevRecord(const SerialDevice& device, const SystemRoots& roots)
{
    UdevRecord record;
    if (device.ttyName.isEmpty())
        return record;
    // The dev attribute holds major:minor, and the udev database names a character device's record
    // c followed by those numbers.
    const QString numbers = ReadLine(roots.sysClassTty + u'/' + device.ttyName + QStringLiteral("/dev"));
    QFile file(roots.udevData + QStringLiteral("/c") + numbers);
    // An unknown device number or a missing record leaves found false and the record empty.
    if (numbers.isEmpty() || !file.open(QIODevice::ReadOnly))
        return record;
    record.found = true;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1String("E:")))
            record.properties.insert(line.mid(2).section(u'=', 0, 0), line.section(u'=', 1));
        else if (line.startsWith(QLatin1String("G:")) || line.startsWith(QLatin1String("Q:")))
            record.tags.append(line.mid(2));
    }
    return record;
}

QList<DeviceHolder> DeviceHolders(const QString& devicePath, const SystemRoots& roots)
{
    QList<DeviceHolder> holders;
    if (devicePath.isEmpty())
        return holders;
    // This process is skipped, so the program's own open port is never reported as held.
    const QString ownPid = QString::number(getpid());
    const QString deviceName = QFileInfo(devicePath).fileName();
    const QDir proc(roots.proc);
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!IsProcessFolder(pid) || pid == ownPid)
            continue;
        // A process of another user keeps its descriptors to itself: the listing comes back empty.
        const QDir descriptors(proc.filePath(pid + QStringLiteral("/fd")));
        for (const QFileInfo& entry :
             descriptors.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            const QString target = entry.symLinkTarget();
            // The cheap file-name test runs first, and only a match is resolved and compared. The
            // caller must pass devicePath in canonical form, or nothing matches.
            if (QFileInfo(target).fileName() == deviceName &&
                QFileInfo(target).canonicalFilePath() == devicePath) {
                holders.append({pid.toInt(), ReadLine(proc.filePath(pid + QStringLiteral("/comm")))});
                // One descriptor is enough, so each process appears at most once.
                break;
            }
        }
    }
    return holders;
}

QList<int> ProcessesNamed(const QString& program, const SystemRoots& roots)
{
    QList<int> pids;
    const QDir proc(roots.proc);
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // comm is compared whole. The kernel truncates it to 15 characters, so a longer program
        // name never matches.
        if (IsProcessFolder(pid) && ReadLine(proc.filePath(pid + QStringLiteral("/comm"))) == program)
            pids.append(pid.toInt());
    }
    return pids;
}
