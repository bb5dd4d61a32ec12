// Discovery of serial devices: the device paths present now, and the folder in which simulated drives
// publish links to their pseudo-terminals, so that a simulated drive appears and vanishes like a USB
// adapter. Pseudo-terminals in /dev/pts are never listed by themselves: they belong to other programs.
#pragma once

#include <QString>
#include <QStringList>

// The folder where simulated drives place symlinks to their pseudo-terminals: $DROVAEXT_SIM_DIR when
// set, otherwise /tmp/drovaext-sim-<uid>.
QString SimulatedPortDirectory();

// The links in SimulatedPortDirectory() whose pseudo-terminal still exists, in natural order.
QStringList SimulatedPorts();

// The serial ports present now: the ports the system reports (USB adapters, on-board UARTs), then the
// simulated drives' links, each once. A port that another program (or our own link) holds open is
// present as well. This is what the port box offers and what the link watch compares.
QStringList ScanPorts();

// Every serial device node present, whether or not the system reports a device behind it: /dev/ttyS*,
// ttyUSB*, ttyACM*, ttyAMA*, rfcomm*, then the simulated drives' links.
QStringList ListAllSerialDevices();

// The first path of a that does not occur in b; failing that, the first path of b that does not occur
// in a; failing that, the empty string. Given the ports present now and the ports present when the
// link was lost, a port that has appeared since is preferred over one that has gone.
QString FindChangedPort(const QStringList& a, const QStringList& b);
