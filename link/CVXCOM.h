// The link to the drive: Modbus RTU over a serial device, one instance shared by every page and
// worker thread (g_Com). One mutex serialises whole exchanges, so threads never interleave on the wire.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Why the last exchange failed. Every failure is reported precisely; none is ever turned into data.
enum class LinkError
{
    None,
    NotOpen,          // no port is open
    NoSuchPort,       // the device path does not exist
    PermissionDenied, // the device exists but may not be opened (see PortOwnerGroup)
    NotSerialDevice,  // the path exists but is no serial device, or its settings were refused
    BadSettings,      // ConfigCom got an unusable port name, baud rate, data bits, parity or stop bits
    InvalidArgument,  // a station above 247, or a block that is empty or runs past register 0xFFFF
    Timeout,          // no complete reply within the receive timeout
    BadCrc,           // a reply arrived with a wrong checksum
    BadReply,         // wrong station, wrong function, wrong length
    Exception,        // the drive answered with a Modbus exception (see LastExceptionCode)
    IoError,          // the device failed while reading or writing (unplugged)
    // Reported by the drive session, never by the link itself:
    Cancelled,        // the job was cancelled before this exchange
    NoAnswer,         // the job gave up after consecutive timeouts: the drive does not answer
};

const char* LinkErrorText(LinkError error);

class CVXCOM
{
public:
    CVXCOM();
    ~CVXCOM(); // closes an open port
    CVXCOM(const CVXCOM&) = delete;
    CVXCOM& operator=(const CVXCOM&) = delete;

    // Port is a device path (/dev/ttyUSB0, a pseudo-terminal, a symlink). Baud "38400", "115200" or
    // another standard rate; data bits "8"; parity "NONE", "EVEN" or "ODD"; stop bits "1" or "2".
    // Returns non-zero when the settings are usable. Takes effect at the next OpenCom.
    int ConfigCom(const char* port, const char* baud, const char* dataBits, const char* parity,
                  const char* stopBits);
    int OpenCom();                // non-zero: the port is open
    int CloseCom();               // non-zero: the port is closed
    int GetConnectStatus() const; // non-zero: a port is open
    void SetReceiveTimeOut(uint16_t milliseconds);
    void SetCurrentUseMode(int mode); // 1 once connected to a drive, 0 at start and offline
    int GetCurrentUseMode() const;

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

    // The failure of the calling thread's last exchange (kept per thread, so a worker's failure is
    // never read by another thread).
    LinkError LastError() const;
    int LastExceptionCode() const; // Modbus exception code when LastError() is Exception
    // One line that names the failure and its circumstances (the port, the system's error, the
    // register), for a message or a log; empty after a success.
    std::string LastErrorText() const;
    // After PermissionDenied: the group that owns the device, for the user to join (usually dialout).
    std::string PortOwnerGroup() const;
    // The open port's path; while none is open, the configured one.
    std::string PortName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
