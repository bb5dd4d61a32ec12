/*
 * Opens the simulated drive's serial line, either a new pseudo-terminal or an existing tty device,
 * sets it raw at the configured baud, and can place a symlink to it. Open first closes anything
 * still held, then opens the line, then places the link; on any failure it calls Close, so
 * descriptors and the link are released. LineBaud reads the rate back and maps it to bit/s by
 * searching the same table that BaudConstant uses.
 */
#include "SimPort.h"

#include "CVXCOM.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString ErrnoText(const char* what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

bool MakeRaw(int fd, speed_t baud, QString& error)
{
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        error = ErrnoText("tcgetattr");
        return false;
    }
    cfmakeraw(&settings); // 8 data bits, no parity
    // Clearing CSTOPB gives one stop bit; CLOCAL ignores the modem lines and CREAD turns the
    // receiver on.
    settings.c_cflag &= ~CSTOPB;
    settings.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&settings, baud);
    cfsetospeed(&settings, baud);
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        error = ErrnoText("tcsetattr");
        return false;
    }
    return true;
}

} // namespace

speed_t BaudConstant(int bitsPerSecond)
{
    // Rates outside the supported list give B0 before the switch; a supported rate with no case
    // here also falls through to B0.
    if (!IsSupportedBaudRate(bitsPerSecond))
        return B0;
    switch (bitsPerSecond) {
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    default:
        return B0;
    }
}

int BitsPerSecond(speed_t baud)
{
    // Reverse lookup through the supported rates: B19200 gives 19200, while B0 or any constant not
    // in the table gives 0.
    for (int rate : SupportedBaudRates())
        if (BaudConstant(rate) == baud)
            return rate;
    return 0;
}

int SimPort::LineBaud() const
{
    // A pseudo-terminal's settings are read from the held client side; a device has only m_fd.
    const int fd = m_heldClientFd >= 0 ? m_heldClientFd : m_fd;
    termios settings{};
    if (fd < 0 || tcgetattr(fd, &settings) != 0)
        return 0;
    return BitsPerSecond(cfgetispeed(&settings));
}

bool SimPort::Open(QString& error)
{
    // A reopen, such as the console's appear, starts from nothing held, so no descriptor or link
    // is carried over.
    Close();
    const bool opened = m_settings.device.isEmpty() ? OpenPseudoTerminal(error) : OpenDevice(error);
    if (opened && PlaceLink(error))
        return true;
    Close();
    return false;
}

bool SimPort::OpenPseudoTerminal(QString& error)
{
    m_fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) {
        error = ErrnoText("posix_openpt");
        return false;
    }
    char name[128];
    // The client side can be opened only after grantpt and unlockpt; ptsname_r gives its path.
    if (grantpt(m_fd) != 0 || unlockpt(m_fd) != 0 || ptsname_r(m_fd, name, sizeof name) != 0) {
        error = ErrnoText("pseudo-terminal set-up");
        return false;
    }
    m_terminalPath = QString::fromLocal8Bit(name);
    m_heldClientFd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_heldClientFd < 0) {
        error = ErrnoText("open pseudo-terminal");
        return false;
    }
    // Raw mode goes on the client side, which is where LineBaud reads it back.
    if (!MakeRaw(m_heldClientFd, m_settings.baud, error))
        return false;
    // Only the serving side is non-blocking; readers keep reading until EAGAIN.
    if (fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK) != 0) {
        error = ErrnoText("fcntl");
        return false;
    }
    return true;
}

bool SimPort::OpenDevice(QString& error)
{
    m_terminalPath = m_settings.device;
    // O_NONBLOCK stops open from waiting on modem lines before MakeRaw sets CLOCAL.
    m_fd = open(QFile::encodeName(m_settings.device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        error = ErrnoText(qPrintable(m_settings.device));
        return false;
    }
    if (!isatty(m_fd)) {
        error = QStringLiteral("%1 is no serial device").arg(m_settings.device);
        return false;
    }
    return MakeRaw(m_fd, m_settings.baud, error);
}

bool SimPort::PlaceLink(QString& error)
{
    if (m_settings.linkPath.isEmpty())
        return true;
    const QByteArray link = QFile::encodeName(m_settings.linkPath);
    // A link left behind by an earlier run is replaced; anything else at that path is not ours.
    const QFileInfo existing(m_settings.linkPath);
    if (existing.isSymLink()) {
        unlink(link.constData());
    } else if (existing.exists()) {
        error = QStringLiteral("%1 exists and is no symlink").arg(m_settings.linkPath);
        return false;
    }
    if (symlink(QFile::encodeName(m_terminalPath).constData(), link.constData()) != 0) {
        error = ErrnoText(link.constData());
        return false;
    }
    // Close removes only a link that this port placed.
    m_linkPlaced = true;
    return true;
}

void SimPort::Close()
{
    if (m_linkPlaced) {
        // Another simulator may have taken the path over since; its link stays.
        if (QFileInfo(m_settings.linkPath).symLinkTarget() == QFileInfo(m_terminalPath).absoluteFilePath())
            unlink(QFile::encodeName(m_settings.linkPath).constData());
        m_linkPlaced = false;
    }
    if (m_heldClientFd >= 0)
        close(m_heldClientFd);
    if (m_fd >= 0)
        close(m_fd);
    // Both descriptors are reset to -1, so a later Close, such as the destructor's, closes nothing
    // twice.
    m_heldClientFd = -1;
    m_fd = -1;
}
