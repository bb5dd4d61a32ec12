// The link to the drive: Modbus RTU over a serial device, one instance shared by every page and
// worker thread (g_Com). One mutex serialises whole exchanges, so threads never interleave on the wire.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class BusMonitor;

// Why the last exchange failed. Every failure is reported precisely; none is ever turned into data.
enum class LinkError
{
    None,
    NotOpen,          // no port is open
    NoSuchPort,       // the device path does not exist
    PermissionDenied, // the device exists but may not be opened (see PortOwnerGroup)
    NotSerialDevice,  // the path is a folder, a plain file or a device that is no terminal (/dev/null)
    PortBusy,         // another program (or another link) holds the device
    UnsupportedBaud,  // the baud rate is none of SupportedBaudRates()
    BadSettings,      // ConfigCom got no port name, or unusable data bits, parity or stop bits
    InvalidArgument,  // a station above 247, or a block that is empty or runs past register 0xFFFF
    Timeout,          // no complete reply within the receive timeout
    BadCrc,           // a reply arrived with a wrong checksum
    BadReply,         // wrong station, function, length or echo, an exception code that means nothing,
                      // or a reply followed by stray bytes
    Exception,        // the drive answered with a Modbus exception (see LastExceptionCode)
    IoError,          // the device failed while reading or writing (unplugged)
    // Reported by the drive session, never by the link itself:
    Cancelled, // the job was cancelled before this exchange
    NoAnswer,  // the job gave up after consecutive timeouts: the drive does not answer
};

const char* LinkErrorText(LinkError error);

// The baud rates the link opens a port at, lowest first: the one list that the command-line tool and
// the simulated drive offer; the connection page offers two of them, 38400 and 115200.
std::span<const int> SupportedBaudRates();
bool IsSupportedBaudRate(int baud);
// "9600, 19200, ...", for messages and help texts.
std::string SupportedBaudRatesText();

// What the link has seen on the wire since it was made or its statistics were reset.
struct LinkStatistics
{
    uint64_t exchanges = 0;         // requests sent; a block of more than 125 registers sends several
    uint64_t timeouts = 0;          // requests without a complete reply in time
    uint64_t crcErrors = 0;         // replies with a wrong checksum
    uint64_t exceptions = 0;        // requests the drive refused with an exception code
    uint64_t malformedReplies = 0;  // replies that failed as BadReply
    uint64_t strayBytesDrained = 0; // bytes that answered no request of this link, discarded
};

class CVXCOM
{
public:
    CVXCOM();
    ~CVXCOM(); // closes an open port
    CVXCOM(const CVXCOM&) = delete;
    CVXCOM& operator=(const CVXCOM&) = delete;

    // Port is a device path (/dev/ttyUSB0, a pseudo-terminal, a symlink). Baud one of
    // SupportedBaudRates(); data bits "5" to "8"; parity "NONE", "EVEN" or "ODD"; stop bits "1" or "2".
    // Returns non-zero when the settings are usable. Takes effect at the next OpenCom.
    int ConfigCom(const char* port, const char* baud, const char* dataBits, const char* parity,
                  const char* stopBits);
    // Non-zero: the port is open, and held so that no other program opens it meanwhile. The line is
    // not trusted yet: before its first request the link discards whatever arrives until the line has
    // been quiet for the opening drain time, so that a reply still on its way to an earlier user of
    // the port is never taken for an answer.
    int OpenCom();
    int CloseCom();               // non-zero: the port is closed
    int GetConnectStatus() const; // non-zero: a port is open
    // How long a reply may take. Also how long the line must stay quiet after a failed exchange, or
    // after stray bytes, before the next request goes out: RTU replies carry no request id, so a reply
    // that comes late could otherwise pass for the answer to the next request.
    void SetReceiveTimeOut(uint16_t milliseconds);
    // The quiet time the line must show before the first request after OpenCom; without a value (the
    // default), the receive timeout. For callers that open many links to peers known to be quiet.
    void SetOpeningDrainTime(std::optional<uint16_t> milliseconds);
    void SetCurrentUseMode(int mode); // 1 once connected to a drive, 0 at start and offline
    int GetCurrentUseMode() const;
    // Every frame sent and received from now on goes to `monitor` (none: to no monitor), which must
    // outlive the link or be replaced first.
    void SetMonitor(BusMonitor* monitor);
    // Whether the serial driver took the request for low latency when the port was opened: USB adapters
    // then hand over each reply at once; a pseudo-terminal refuses it, and the link goes on without.
    bool LowLatency() const;

    // A reply counts only as the whole answer to its request: from the station asked, of the function
    // and length asked (a write's echo equal to the request), with nothing right behind it (a reply
    // followed at once by more bytes may belong to an earlier request, and those bytes to this one).
    // Anything else fails as BadReply; a write may then have been carried out.

    // One register (function 03). -1 on failure; use ReadRegister to tell a failure from 0xFFFF.
    int16_t ReadAddressValue(uint8_t station, uint16_t address);
    // One register (function 06). Non-zero on success.
    int WriteAddressValue(uint8_t station, uint16_t address, int16_t value);
    // The raw reply frame of a block read: station, 03, byte count, data high byte first, CRC.
    // Blocks over 125 registers are read as several requests joined into one frame of that layout
    // (the byte count then holds the low 8 bits of the data length; the CRC covers the joined frame).
    // Empty on failure.
    std::vector<uint8_t> ReadBigData(uint8_t station, uint16_t first, uint16_t count);

    // For new callers: true and the value on success; false on failure (see LastError).
    bool ReadRegister(uint8_t station, uint16_t address, uint16_t& value);

    // Safe to call from any thread; never waits for an exchange in progress.
    LinkStatistics Statistics() const;
    void ResetStatistics();

    // The failure of the calling thread's last exchange (kept per thread, so a worker's failure is
    // never read by another thread).
    LinkError LastError() const;
    int LastExceptionCode() const; // Modbus exception code when LastError() is Exception
    // One line that names the failure and its circumstances (the port, the system's error, the
    // register), for a message or a log; empty after a success.
    std::string LastErrorText() const;
    // After PermissionDenied: the group that owns the device, for the user to join (usually dialout),
    // when that group may read and write it; otherwise empty.
    std::string PortOwnerGroup() const;
    // After PermissionDenied: true when neither the owning group nor others may read and write the
    // device, so that only its owner may open it and joining a group would not help.
    bool PortOnlyOwnerMayOpen() const;
    // The open port's path; while none is open, the configured one.
    std::string PortName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
