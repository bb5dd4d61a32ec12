// The port doctor: why a serial port cannot be opened or no drive answers on it, each cause named with
// one fix. It reads what the system says of the port (SerialDevices.h) and never opens the port.
//   - the port does not exist;
//   - the user may not read and write it: its owner and group, whether DrovaExt's udev rule covers the
//     adapter and has been applied to it;
//   - another process holds it (named when /proc shows it to the user);
//   - ModemManager runs and the device has no ID_MM_DEVICE_IGNORE, so that it probes the port;
//   - brltty has claimed the adapter, or a CH340-family adapter that therefore has no port any more;
//   - an FTDI adapter's latency timer holds received bytes for more than 1 ms.
#pragma once

#include "CVXCOM.h"
#include "SerialDevices.h"

#include <QString>
#include <vector>

struct PortCause
{
    enum class Kind
    {
        NoSuchPort,
        NoPermission,
        HeldByProcess,
        HeldUnseen, // the port is busy, and no process that /proc shows holds it
        ModemManager,
        Brltty,
        FtdiLatency,
    };

    Kind kind = Kind::NoSuchPort;
    QString port; // the port as the user named it
    // NoPermission
    QString owner;
    QString group;
    bool groupMayOpen = false; // the group may read and write, so joining it helps
    bool ruleCovers = false;   // DrovaExt's udev rule covers the adapter (NoPermission, ModemManager)
    bool ruleApplied = false;  // the adapter carries the rule's "uaccess" tag
    // HeldByProcess, ModemManager, Brltty
    int pid = 0;
    QString program;
    // The adapter: its name in the rule's list, or what sysfs says of it; its USB ids
    QString adapter;
    QString vendor;
    QString product;
    bool isUsb = false;
    // FtdiLatency
    int latencyMs = 0;
    QString latencyFile;

    // What is wrong, and one way to put it right, in the catalogue's language.
    QString Text() const;
    QString Fix() const;
};

// The causes found on the port, in the order above. `openFailure` is how opening it failed, when it
// was tried: a busy port whose holder /proc does not show is then named as held all the same.
std::vector<PortCause> DiagnosePort(const QString& path, const SystemRoots& roots,
                                    LinkError openFailure = LinkError::None);
// Causes that belong to no port: brltty holding a CH340-family adapter, whose port is then gone.
std::vector<PortCause> DiagnoseSystem(const SystemRoots& roots);
