/*
 * Diagnoses why a serial port fails from what sysfs, /proc, the udev record and the device node
 * report, without opening the port. DiagnosePort describes the device once, then runs its checks
 * in a fixed order, each adding causes. DiagnoseSystem looks instead for adapters of one vendor id
 * that have no tty while brltty runs. AboutDevice fills the adapter fields the device-based causes
 * share, and Text and Fix turn a cause into catalogue text from those fields.
 */
#include "PortDoctor.h"

#include "CLanguageManager.h"
#include "SerialAdapters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Kind = PortCause::Kind;

// WCH's adapters (CH340, CH341, CH343, CH9102): brltty takes some of them for braille displays.
constexpr const char* Ch340FamilyVendor = "1a86";
constexpr const char* FtdiDriver = "ftdi_sio";
constexpr const char* AcmDriver = "cdc_acm";

// Exact match of both id strings against the rule's adapter list; null when the pair is not
// listed.
const SerialAdapterEntry* CoveredAdapter(const QString& vendor, const QString& product)
{
    for (const SerialAdapterEntry& entry : kSerialAdapters) {
        if (vendor == QLatin1String(entry.vendor) && product == QLatin1String(entry.product))
            return &entry;
    }
    return nullptr;
}

// Reentrant lookup into a local buffer. An unknown uid, a failed lookup or an entry too long for
// the buffer gives the number itself, such as "1000".
QString UserName(uid_t uid)
{
    char buffer[1024];
    passwd entry;
    passwd* found = nullptr;
    return getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found
               ? QString::fromLocal8Bit(found->pw_name)
               : QString::number(uid);
}

// As UserName, for groups: the number when no name is found.
QString GroupName(gid_t gid)
{
    char buffer[1024];
    group entry;
    group* found = nullptr;
    return getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found
               ? QString::fromLocal8Bit(found->gr_name)
               : QString::number(gid);
}

// The cause's fields that describe the adapter: its ids, its name in the rule's list (or what sysfs
// calls it), and whether the rule covers it.
PortCause AboutDevice(Kind kind, const SerialDevice& device)
{
    PortCause cause;
    cause.kind = kind;
    cause.port = device.path;
    // A non-USB device leaves the USB fields empty and ruleCovers false, so Text adds no rule
    // sentence and Fix goes by the group's mode.
    if (device.usb) {
        cause.isUsb = true;
        cause.vendor = device.usb->vendor;
        cause.product = device.usb->product;
        const SerialAdapterEntry* covered = CoveredAdapter(device.usb->vendor, device.usb->product);
        // A cdc_acm device counts as covered by its driver even when its ids are not listed.
        cause.ruleCovers = covered || device.driver == QLatin1String(AcmDriver);
        cause.adapter = covered ? QString::fromLatin1(covered->name) : device.usb->Label();
    }
    return cause;
}

std::optional<PortCause> NoPermission(const SerialDevice& device, const SystemRoots& roots,
                                      LinkError openFailure)
{
    const QByteArray node = QFile::encodeName(device.devicePath);
    // Read and write access ends the check, unless the open itself reported a denied permission;
    // then owner and mode are still reported.
    if (access(node.constData(), R_OK | W_OK) == 0 && openFailure != LinkError::PermissionDenied)
        return std::nullopt;
    struct stat info;
    if (stat(node.constData(), &info) != 0)
        return std::nullopt;
    PortCause cause = AboutDevice(Kind::NoPermission, device);
    cause.owner = UserName(info.st_uid);
    cause.group = GroupName(info.st_gid);
    // Both group bits are needed: read alone makes groupMayOpen false, and Fix gives the
    // owner-only remedy.
    cause.groupMayOpen = (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    cause.ruleApplied = ReadUdevRecord(device, roots).tags.contains(QStringLiteral("uaccess"));
    return cause;
}

void AddHolders(const SerialDevice& device, const SystemRoots& roots, LinkError openFailure,
                std::vector<PortCause>& causes)
{
    const QList<DeviceHolder> holders = DeviceHolders(device.devicePath, roots);
    for (const DeviceHolder& holder : holders) {
        // Each holder gives its own cause, so two holders yield two causes.
        PortCause cause =
            AboutDevice(holder.program == u"brltty" ? Kind::Brltty : Kind::HeldByProcess, device);
        cause.pid = holder.pid;
        cause.program = holder.program;
        if (cause.kind == Kind::Brltty)
            cause.adapter = device.Label();
        causes.push_back(cause);
    }
    // A busy open with no visible holder still yields HeldUnseen; this happens only when
    // openFailure is PortBusy.
    if (holders.isEmpty() && openFailure == LinkError::PortBusy)
        causes.push_back(AboutDevice(Kind::HeldUnseen, device));
}

std::optional<PortCause> ModemManagerProbes(const SerialDevice& device, const SystemRoots& roots)
{
    // Only USB devices are checked, and only while a process named ModemManager runs; its first
    // pid is reported.
    if (!device.usb)
        return std::nullopt;
    const QList<int> modemManager = ProcessesNamed(QStringLiteral("ModemManager"), roots);
    if (modemManager.isEmpty())
        return std::nullopt;
    // A udev property ID_MM_DEVICE_IGNORE of exactly "1" excludes the device, so no cause.
    if (ReadUdevRecord(device, roots).properties.value(QStringLiteral("ID_MM_DEVICE_IGNORE")) == u"1")
        return std::nullopt;
    PortCause cause = AboutDevice(Kind::ModemManager, device);
    cause.pid = modemManager.first();
    cause.program = QStringLiteral("ModemManager");
    return cause;
}

std::optional<PortCause> SlowFtdiLatency(const SerialDevice& device, const SystemRoots& roots)
{
    if (device.driver != QLatin1String(FtdiDriver))
        return std::nullopt;
    // The file lies under the tty's device link; a missing or unreadable file gives no cause.
    const QString file = roots.sysClassTty + u'/' + device.ttyName + QStringLiteral("/device/latency_timer");
    QFile timer(file);
    if (!timer.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool number = false;
    const int milliseconds = QString::fromLatin1(timer.readLine()).trimmed().toInt(&number);
    // Only a number above 1 is a cause: 16 gives one, while 1 or a non-numeric line gives none.
    if (!number || milliseconds <= 1)
        return std::nullopt;
    PortCause cause = AboutDevice(Kind::FtdiLatency, device);
    cause.latencyMs = milliseconds;
    cause.latencyFile = QFileInfo(file).canonicalFilePath();
    return cause;
}

// True when a tty of the tty class lies below the USB device's folder in sysfs.
bool HasTty(const QString& usbFolder, const SystemRoots& roots)
{
    const QDir ttys(roots.sysClassTty);
    for (const QFileInfo& tty : ttys.entryInfoList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot)) {
        // The trailing slash stops a sibling folder with the same prefix from matching, e.g. 1-1.2
        // against 1-1.
        if (tty.canonicalFilePath().startsWith(usbFolder + u'/'))
            return true;
    }
    return false;
}

} // namespace

std::vector<PortCause> DiagnosePort(const QString& path, const SystemRoots& roots, LinkError openFailure)
{
    std::vector<PortCause> causes;
    const SerialDevice device = DescribeSerialDevice(path, roots);
    // An empty device node path returns the single NoSuchPort cause, and no other check runs.
    if (device.devicePath.isEmpty()) {
        causes.push_back(AboutDevice(Kind::NoSuchPort, device));
        return causes;
    }
    if (std::optional<PortCause> cause = NoPermission(device, roots, openFailure))
        causes.push_back(*cause);
    AddHolders(device, roots, openFailure, causes);
    if (std::optional<PortCause> cause = ModemManagerProbes(device, roots))
        causes.push_back(*cause);
    if (std::optional<PortCause> cause = SlowFtdiLatency(device, roots))
        causes.push_back(*cause);
    return causes;
}

std::vector<PortCause> DiagnoseSystem(const SystemRoots& roots)
{
    std::vector<PortCause> causes;
    // Without a running brltty the list is empty; every cause carries its first pid.
    const QList<int> brltty = ProcessesNamed(QStringLiteral("brltty"), roots);
    if (brltty.isEmpty())
        return causes;
    const QDir usb(roots.UsbDevices());
    for (const QFileInfo& entry : usb.entryInfoList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot)) {
        const QString folder = entry.canonicalFilePath();
        QFile vendor(folder + QStringLiteral("/idVendor"));
        // A folder counts when idVendor reads the vendor id and no tty lies below it; an
        // unreadable idVendor skips it.
        if (!vendor.open(QIODevice::ReadOnly) || vendor.readLine().trimmed() != Ch340FamilyVendor ||
            HasTty(folder, roots))
            continue;
        PortCause cause;
        cause.kind = Kind::Brltty;
        cause.pid = brltty.first();
        cause.program = QStringLiteral("brltty");
        cause.isUsb = true;
        cause.vendor = QString::fromLatin1(Ch340FamilyVendor);
        QFile product(folder + QStringLiteral("/idProduct"));
        cause.product =
            product.open(QIODevice::ReadOnly) ? QString::fromLatin1(product.readLine().trimmed()) : QString();
        // The adapter is named by its ids and the sysfs folder name; the product is empty when
        // idProduct cannot be read.
        cause.adapter = QStringLiteral("%1:%2 (USB %3)").arg(cause.vendor, cause.product, entry.fileName());
        causes.push_back(cause);
    }
    return causes;
}

QString PortCause::Text() const
{
    switch (kind) {
    case Kind::NoSuchPort:
        return FormatLangText(TextId::DoctorNoSuchPort, port);
    case Kind::NoPermission: {
        QString text = FormatLangText(TextId::DoctorNoPermission, port, owner, group);
        // Only USB causes get a rule sentence. An uncovered adapter says so; a covered one without
        // the tag names the adapter.
        if (isUsb && !ruleCovers)
            text += u' ' + GetLangText(TextId::DoctorRuleDoesNotCover);
        else if (isUsb && !ruleApplied)
            text += u' ' + FormatLangText(TextId::DoctorRuleCovers, adapter);
        return text;
    }
    case Kind::HeldByProcess:
        return FormatLangText(TextId::DoctorHeldByProcess, port, program, pid);
    case Kind::HeldUnseen:
        return FormatLangText(TextId::DoctorHeldUnseen, port);
    case Kind::ModemManager:
        return FormatLangText(TextId::DoctorModemManager, pid, port);
    case Kind::Brltty:
        return FormatLangText(TextId::DoctorBrltty, pid, adapter);
    case Kind::FtdiLatency:
        return FormatLangText(TextId::DoctorFtdiLatency, port, latencyMs);
    }
    return {};
}

QString PortCause::Fix() const
{
    const QString rule = QString::fromLatin1(kUdevRuleName);
    switch (kind) {
    case Kind::NoSuchPort:
        return GetLangText(TextId::DoctorNoSuchPortFix);
    case Kind::NoPermission:
        // The rule is offered when it covers the adapter but is not applied; otherwise the group
        // is joined only if it may read and write.
        if (ruleCovers && !ruleApplied)
            return FormatLangText(TextId::DoctorApplyRuleFix, rule);
        if (groupMayOpen)
            return FormatLangText(TextId::DoctorJoinGroupFix, group, group);
        return GetLangText(TextId::DoctorOwnerOnlyFix);
    case Kind::HeldByProcess:
        return FormatLangText(TextId::DoctorHeldByProcessFix, pid);
    case Kind::HeldUnseen:
        return FormatLangText(TextId::DoctorHeldUnseenFix, port);
    case Kind::ModemManager:
        // A listed adapter gets the rule fix; any other gets an ignore fix from its ids, e.g. abcd
        // and 1234 give abcd-1234.
        if (CoveredAdapter(vendor, product))
            return FormatLangText(TextId::DoctorApplyRuleFix, rule);
        return FormatLangText(TextId::DoctorModemManagerIgnoreFix, vendor, product, vendor + u'-' + product);
    case Kind::Brltty:
        return GetLangText(TextId::DoctorBrlttyFix);
    case Kind::FtdiLatency:
        return FormatLangText(TextId::DoctorFtdiLatencyFix, latencyFile);
    }
    return {};
}
