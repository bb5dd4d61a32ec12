// The serial line the simulated drive serves: a pseudo-terminal of its own or a given device, and
// optionally a symlink through which clients find it.
#pragma once

#include <QString>
#include <termios.h>

class SimPort
{
public:
    struct Settings
    {
        QString device;   // serve this device instead of a new pseudo-terminal
        QString linkPath; // a symlink to the terminal, made on Open and removed on Close
        speed_t baud = B38400;
    };

    explicit SimPort(Settings settings) : m_settings(std::move(settings)) {}
    ~SimPort() { Close(); }
    SimPort(const SimPort&) = delete;
    SimPort& operator=(const SimPort&) = delete;

    // Opens the line (raw, 8N1 at the baud rate) and places the link. False with the reason.
    bool Open(QString& error);
    // Closes the line and removes the link, if it still points at this line's terminal.
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    // The baud rate the line is set to now, in bit/s: what the client chose when it opened the
    // terminal (a pseudo-terminal keeps the client's settings); 0 when closed or not a rate we offer.
    int LineBaud() const;
    // The descriptor the drive reads requests from and writes replies to (non-blocking).
    int Fd() const { return m_fd; }
    // The path a client opens: the link when there is one, else the terminal or device.
    QString ClientPath() const
    {
        return m_settings.linkPath.isEmpty() ? m_terminalPath : m_settings.linkPath;
    }

private:
    bool OpenPseudoTerminal(QString& error);
    bool OpenDevice(QString& error);
    bool PlaceLink(QString& error);

    Settings m_settings;
    QString m_terminalPath;
    int m_fd = -1;
    // The client side of our own pseudo-terminal, held open so that the line stays usable (no EIO)
    // while no client has it open.
    int m_heldClientFd = -1;
    bool m_linkPlaced = false;
};

// The baud rate constant of a rate in bit/s; B0 for a rate the drive does not offer.
speed_t BaudConstant(int bitsPerSecond);
// The rate in bit/s of a baud rate constant; 0 for a rate the drive does not offer.
int BitsPerSecond(speed_t baud);
