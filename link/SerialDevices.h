// What the system says about a serial port: its stable name in /dev/serial/by-id, the USB adapter
// behind it (vendor, product, serial number, interface) and its driver from sysfs, its udev properties
// and tags from the udev database, and who holds it from /proc. Read from files only, never by opening
// the port (which would toggle DTR and reset some boards). Each root can be replaced through an
// environment variable, so that tests give a tree of their own.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct SystemRoots
{
    QString serialById = QStringLiteral("/dev/serial/by-id"); // DROVAEXT_SERIAL_BY_ID_DIR
    QString sysClassTty = QStringLiteral("/sys/class/tty");   // DROVAEXT_SYS_CLASS_TTY_DIR
    QString proc = QStringLiteral("/proc");                   // DROVAEXT_PROC_DIR
    QString udevData = QStringLiteral("/run/udev/data");      // DROVAEXT_UDEV_DATA_DIR

    static SystemRoots FromEnvironment();
    // The USB devices beside the tty class: <sysClassTty>/../../bus/usb/devices.
    QString UsbDevices() const;
};

struct UsbAdapter
{
    QString vendor;  // "0403", as sysfs writes it
    QString product; // "6001"
    QString serial;  // empty when the adapter has none (CH340)
    QString manufacturer;
    QString productName;
    QString interface; // bInterfaceNumber of the port's interface, "00"; empty when not found
    QString busPort;   // the device's name in sysfs: "1-1.2", where it is plugged in

    // "FTDI FT232R USB UART (0403:6001)"
    QString Label() const;
};

struct SerialDevice
{
    QString path;       // as listed or typed: /dev/ttyUSB0, a simulated drive's link
    QString devicePath; // the device node it resolves to; empty when it does not exist
    QString byIdName;   // its link in /dev/serial/by-id; empty when it has none
    QString ttyName;    // ttyUSB0; empty for a pseudo-terminal
    QString driver;     // ftdi_sio, ch341, cp210x, pl2303, cdc_acm; empty when unknown
    std::optional<UsbAdapter> usb;
    // What stays the same when the device comes back: "usb 0403:6001 A50285BI if00", or a simulated
    // drive's published name "sim drive-1-4711". Empty when unknown (an on-board UART, a typed path).
    QString identity;

    // The by-id name first with the device path: "usb-FTDI_..._A50285BI-if00-port0 (/dev/ttyUSB0)"; the
    // path alone for a port without one.
    QString Label() const;
    // The name the port is remembered by: its by-id link, which survives a change of ttyUSB number, or
    // else its path.
    QString RememberedName() const { return byIdName.isEmpty() ? path : byIdName; }
};

SerialDevice DescribeSerialDevice(const QString& path, const SystemRoots& roots);
// The ports described, those with a by-id name first, each group in the order given.
QList<SerialDevice> DescribeSerialDevices(const QStringList& paths, const SystemRoots& roots);
// The index of the device that `remembered` names (its by-id name or its path), or -1.
int FindRememberedDevice(const QList<SerialDevice>& devices, const QString& remembered);

// The port's identity (SerialDevice::identity) under the roots of the environment.
QString PortIdentity(const QString& path);

// The device's udev properties (E: lines) and tags (G: and Q: lines) from the udev database.
struct UdevRecord
{
    QHash<QString, QString> properties;
    QStringList tags;
    bool found = false;
};
UdevRecord ReadUdevRecord(const SerialDevice& device, const SystemRoots& roots);

// A process that holds the device open, as /proc shows it to this user.
struct DeviceHolder
{
    int pid = 0;
    QString program; // its comm name
};
// Every visible process (other than this one) with the device open.
QList<DeviceHolder> DeviceHolders(const QString& devicePath, const SystemRoots& roots);
// The ids of the running processes of that name.
QList<int> ProcessesNamed(const QString& program, const SystemRoots& roots);
