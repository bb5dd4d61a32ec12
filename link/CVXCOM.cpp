#include "CVXCOM.h"

#include "RtuFrame.h"

#include <modbus.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// After a failed exchange, a reply that comes too late or stray bytes may still be on their way; they
// must never be read as the answer to the next request, which a reply of the same shape would pass
// for. So the next exchange first drains the line: after a timeout, until one more receive timeout
// has passed since the failure (a drive that answers late at all answers within that); then, and
// after any other failure, until the line has been quiet this long, which is longer than the 16 ms
// for which common USB serial adapters hold back received bytes.
constexpr std::chrono::milliseconds DrainQuietTime{25};
// A line that never falls quiet (noise, a babbling device) ends the drain this long after the time
// up to which a late reply was expected.
constexpr std::chrono::milliseconds DrainTimeLimit{500};
// Longest gap between two bytes of one reply; USB adapters deliver a reply in bursts.
constexpr uint16_t ByteTimeoutMs = 50;
constexpr uint16_t RegistersPerRequest = MODBUS_MAX_READ_REGISTERS; // 125
constexpr int HighestStation = 247;

struct Failure
{
    LinkError error = LinkError::None;
    int exceptionCode = 0;
    std::string text;
};

// Each thread sees the failure of its own last call, never a worker's.
thread_local Failure t_failure;

void Succeed()
{
    t_failure.error = LinkError::None;
    t_failure.exceptionCode = 0;
    t_failure.text.clear();
}

void Fail(LinkError error, std::string text, int exceptionCode = 0)
{
    t_failure.error = error;
    t_failure.exceptionCode = exceptionCode;
    t_failure.text = std::move(text);
}

std::string SystemErrorText(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

struct SerialSettings
{
    std::string port;
    int baud = 0;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;
    std::string problem; // why the settings cannot be used; empty when they can
};

// Whole text as a decimal number, nothing else: "38400" but not "38400x" or "".
bool ParseDecimal(const char* text, int& value)
{
    if (!text || !*text)
        return false;
    const char* end = text + std::strlen(text);
    const auto [last, error] = std::from_chars(text, end, value);
    return error == std::errc() && last == end;
}

// The rates the serial drivers (and libmodbus, which falls back to 9600 on any other) know.
bool IsStandardBaud(int baud)
{
    static constexpr int rates[] = {1200,  2400,   4800,   9600,   19200, 38400,
                                    57600, 115200, 230400, 460800, 921600};
    for (int rate : rates)
        if (baud == rate)
            return true;
    return false;
}

bool ParseParity(const char* text, char& parity)
{
    if (!text)
        return false;
    std::string upper(text);
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "NONE" || upper == "EVEN" || upper == "ODD") {
        parity = upper[0];
        return true;
    }
    return false;
}

SerialSettings ParseSettings(const char* port, const char* baud, const char* dataBits, const char* parity,
                             const char* stopBits)
{
    SerialSettings settings;
    settings.port = port ? port : "";
    if (settings.port.empty())
        settings.problem = "no serial port given";
    else if (!ParseDecimal(baud, settings.baud) || !IsStandardBaud(settings.baud))
        settings.problem = std::string("unsupported baud rate \"") + (baud ? baud : "") + "\"";
    else if (!ParseDecimal(dataBits, settings.dataBits) || settings.dataBits < 5 || settings.dataBits > 8)
        settings.problem = std::string("unsupported data bits \"") + (dataBits ? dataBits : "") + "\"";
    else if (!ParseParity(parity, settings.parity))
        settings.problem = std::string("unsupported parity \"") + (parity ? parity : "") + "\"";
    else if (!ParseDecimal(stopBits, settings.stopBits) || settings.stopBits < 1 || settings.stopBits > 2)
        settings.problem = std::string("unsupported stop bits \"") + (stopBits ? stopBits : "") + "\"";
    return settings;
}

std::string GroupName(gid_t group)
{
    char buffer[1024];
    struct group entry;
    struct group* found = nullptr;
    if (getgrgid_r(group, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->gr_name;
    return std::to_string(group);
}

// Reads and discards whatever arrives until `lateReplyDeadline` has passed and the line has been quiet
// for DrainQuietTime.
void DrainLine(int fd, Clock::time_point lateReplyDeadline)
{
    const Clock::time_point limit = std::max(Clock::now(), lateReplyDeadline) + DrainTimeLimit;
    uint8_t sink[256];
    for (Clock::time_point now = Clock::now(); now < limit; now = Clock::now()) {
        const auto untilDeadline = std::chrono::ceil<std::chrono::milliseconds>(lateReplyDeadline - now);
        pollfd watch{fd, POLLIN, 0};
        const int ready = poll(&watch, 1, int(std::max(DrainQuietTime, untilDeadline).count()));
        if (ready == 0)
            return;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (!(watch.revents & POLLIN))
            return; // hang-up or error: nothing more will arrive
        const ssize_t drained = read(fd, sink, sizeof sink);
        if (drained == 0 || (drained < 0 && errno != EINTR && errno != EAGAIN))
            return; // the device is gone: nothing more will arrive
    }
}

} // namespace

const char* LinkErrorText(LinkError error)
{
    switch (error) {
    case LinkError::None:
        return "no error";
    case LinkError::NotOpen:
        return "no port is open";
    case LinkError::NoSuchPort:
        return "no such port";
    case LinkError::PermissionDenied:
        return "permission denied";
    case LinkError::NotSerialDevice:
        return "not a serial device";
    case LinkError::BadSettings:
        return "unusable port settings";
    case LinkError::InvalidArgument:
        return "invalid request";
    case LinkError::Timeout:
        return "no reply from the drive";
    case LinkError::BadCrc:
        return "reply with a wrong checksum";
    case LinkError::BadReply:
        return "malformed reply";
    case LinkError::Exception:
        return "the drive refused the request";
    case LinkError::IoError:
        return "input/output error";
    case LinkError::Cancelled:
        return "cancelled";
    case LinkError::NoAnswer:
        return "the drive does not answer";
    }
    return "unknown error";
}

namespace {

// Names a request in failure texts; formatted only when the request fails.
struct RequestName
{
    const char* action; // "reading" or "writing"
    uint8_t station;
    uint16_t first;
    uint16_t count; // registers; 1 for a single register

    std::string Text(const std::string& port) const
    {
        std::string text = action;
        if (count == 1) {
            text += " register ";
        } else {
            text += ' ';
            text += std::to_string(count);
            text += " registers from ";
        }
        text += std::to_string(first);
        text += " of station ";
        text += std::to_string(station);
        if (!port.empty()) {
            text += " on ";
            text += port;
        }
        return text;
    }
};

} // namespace

struct CVXCOM::Impl
{
    // Held for a whole exchange (request and reply), and while the port is opened or closed.
    std::mutex exchangeLock;
    modbus_t* context = nullptr;
    bool lineNeedsDraining = false;
    Clock::time_point lateReplyDeadline{}; // a reply to a timed-out request may arrive until then
    uint16_t appliedTimeoutMs = 0;

    // Guards the settings and the names below; never held across I/O.
    mutable std::mutex settingsLock;
    SerialSettings settings;
    std::string openPort;
    std::string ownerGroup;

    std::atomic<bool> open{false};
    std::atomic<uint16_t> timeoutMs{500};
    std::atomic<int> useMode{0};

    void CloseLocked();
    void PrepareExchange();
    void FailExchange(int error, const RequestName& request);
    bool OpenLocked(const SerialSettings& wanted);
    bool CheckDevicePath(const std::string& path);
    void RememberOwnerGroup(const std::string& path);

    // Runs one request under the exchange lock; request(context) returns libmodbus's result, -1 on
    // failure.
    template <typename Request> bool Exchange(const RequestName& name, Request&& request);
};

void CVXCOM::Impl::CloseLocked()
{
    if (!context)
        return;
    modbus_close(context);
    modbus_free(context);
    context = nullptr;
    open = false;
    std::lock_guard names(settingsLock);
    openPort.clear();
}

// A path that is missing, a directory or a plain file is reported as such before libmodbus tries it.
bool CVXCOM::Impl::CheckDevicePath(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            Fail(LinkError::NoSuchPort, "no such port: " + path);
        else if (error == EACCES)
            Fail(LinkError::PermissionDenied, "permission denied: " + path);
        else
            Fail(LinkError::IoError, path + ": " + SystemErrorText(error));
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        Fail(LinkError::NotSerialDevice, "not a serial device: " + path + " is a directory");
        return false;
    }
    if (!S_ISCHR(info.st_mode)) {
        Fail(LinkError::NotSerialDevice, "not a serial device: " + path + " is no character device");
        return false;
    }
    return true;
}

void CVXCOM::Impl::RememberOwnerGroup(const std::string& path)
{
    struct stat info;
    std::string group = stat(path.c_str(), &info) == 0 ? GroupName(info.st_gid) : std::string();
    Fail(LinkError::PermissionDenied,
         "permission denied: " + path +
             (group.empty() ? std::string() : " belongs to group " + group + "; join that group to use it"));
    std::lock_guard names(settingsLock);
    ownerGroup = std::move(group);
}

bool CVXCOM::Impl::OpenLocked(const SerialSettings& wanted)
{
    {
        std::lock_guard names(settingsLock);
        ownerGroup.clear();
    }
    if (!wanted.problem.empty()) {
        Fail(LinkError::BadSettings, wanted.problem);
        return false;
    }
    if (!CheckDevicePath(wanted.port))
        return false;

    modbus_t* candidate =
        modbus_new_rtu(wanted.port.c_str(), wanted.baud, wanted.parity, wanted.dataBits, wanted.stopBits);
    if (!candidate) {
        Fail(LinkError::BadSettings, "the serial settings were refused for " + wanted.port);
        return false;
    }
    modbus_set_debug(candidate, 0); // libmodbus would otherwise print every frame to stdout
    modbus_set_error_recovery(candidate, MODBUS_ERROR_RECOVERY_NONE); // the link recovers on its own
    if (modbus_connect(candidate) != 0) {
        const int error = errno;
        modbus_free(candidate);
        if (error == EACCES || error == EPERM)
            RememberOwnerGroup(wanted.port);
        else if (error == ENOENT)
            Fail(LinkError::NoSuchPort, "no such port: " + wanted.port);
        else if (error == ENOTTY || error == EINVAL)
            Fail(LinkError::NotSerialDevice, "not a serial device: " + wanted.port);
        else
            Fail(LinkError::IoError, wanted.port + ": " + SystemErrorText(error));
        return false;
    }
    context = candidate;
    appliedTimeoutMs = 0;
    lineNeedsDraining = false;
    modbus_flush(context);
    {
        std::lock_guard names(settingsLock);
        openPort = wanted.port;
    }
    open = true;
    Succeed();
    return true;
}

// Applies a changed receive timeout and starts from an empty input queue; after a failure the line is
// also drained, so that a late reply cannot pass for the answer to this request.
void CVXCOM::Impl::PrepareExchange()
{
    const uint16_t wanted = timeoutMs;
    if (wanted != appliedTimeoutMs) {
        const uint32_t response = wanted;
        const uint32_t byte = response < ByteTimeoutMs ? response : ByteTimeoutMs;
        modbus_set_response_timeout(context, response / 1000, response % 1000 * 1000);
        modbus_set_byte_timeout(context, byte / 1000, byte % 1000 * 1000);
        appliedTimeoutMs = wanted;
    }
    modbus_flush(context);
    if (lineNeedsDraining) {
        DrainLine(modbus_get_socket(context), lateReplyDeadline);
        modbus_flush(context);
        lineNeedsDraining = false;
    }
}

void CVXCOM::Impl::FailExchange(int error, const RequestName& request)
{
    lineNeedsDraining = true;
    LinkError kind = LinkError::IoError;
    int exceptionCode = 0;
    std::string cause;
    if (error == ETIMEDOUT) {
        kind = LinkError::Timeout;
        lateReplyDeadline = Clock::now() + std::chrono::milliseconds(appliedTimeoutMs);
    } else if (error == EMBBADCRC) {
        kind = LinkError::BadCrc;
    } else if (error > MODBUS_ENOBASE && error <= EMBXGTAR) {
        kind = LinkError::Exception;
        exceptionCode = error - MODBUS_ENOBASE;
        cause = std::string(modbus_strerror(error)) + " (exception " + std::to_string(exceptionCode) + ")";
    } else if (error >= EMBBADDATA && error <= EMBBADSLAVE) {
        kind = LinkError::BadReply;
        cause = modbus_strerror(error);
    } else {
        // EIO, ENXIO, ENODEV or EBADF mean the device is gone (unplugged, or the far end closed).
        cause = SystemErrorText(error);
    }
    std::string port;
    {
        std::lock_guard names(settingsLock);
        port = openPort;
    }
    std::string text = std::string(LinkErrorText(kind)) + ": " + request.Text(port);
    if (!cause.empty())
        text += ": " + cause;
    Fail(kind, std::move(text), exceptionCode);
}

template <typename Request> bool CVXCOM::Impl::Exchange(const RequestName& name, Request&& request)
{
    std::lock_guard exchange(exchangeLock);
    if (!context) {
        Fail(LinkError::NotOpen, "no port is open");
        return false;
    }
    if (name.station > HighestStation) {
        Fail(LinkError::InvalidArgument, "station " + std::to_string(name.station) + " is above 247");
        return false;
    }
    modbus_set_slave(context, name.station);
    PrepareExchange();
    errno = 0;
    if (request(context) < 0) {
        FailExchange(errno, name);
        return false;
    }
    Succeed();
    return true;
}

CVXCOM::CVXCOM() : d(std::make_unique<Impl>())
{
    d->settings.problem = "the port is not configured";
}

CVXCOM::~CVXCOM()
{
    std::lock_guard exchange(d->exchangeLock);
    d->CloseLocked();
}

int CVXCOM::ConfigCom(const char* port, const char* baud, const char* dataBits, const char* parity,
                      const char* stopBits)
{
    SerialSettings settings = ParseSettings(port, baud, dataBits, parity, stopBits);
    const bool usable = settings.problem.empty();
    if (usable)
        Succeed();
    else
        Fail(LinkError::BadSettings, settings.problem);
    std::lock_guard lock(d->settingsLock);
    d->settings = std::move(settings);
    return usable ? 1 : 0;
}

int CVXCOM::OpenCom()
{
    std::lock_guard exchange(d->exchangeLock);
    SerialSettings wanted;
    {
        std::lock_guard lock(d->settingsLock);
        wanted = d->settings;
    }
    d->CloseLocked();
    return d->OpenLocked(wanted) ? 1 : 0;
}

int CVXCOM::CloseCom()
{
    std::lock_guard exchange(d->exchangeLock);
    d->CloseLocked();
    Succeed();
    return 1;
}

int CVXCOM::GetConnectStatus() const
{
    return d->open ? 1 : 0;
}

void CVXCOM::SetReceiveTimeOut(uint16_t milliseconds)
{
    d->timeoutMs = milliseconds > 0 ? milliseconds : uint16_t(1); // libmodbus refuses a zero timeout
}

void CVXCOM::SetCurrentUseMode(int mode)
{
    d->useMode = mode;
}

int CVXCOM::GetCurrentUseMode() const
{
    return d->useMode;
}

bool CVXCOM::ReadRegister(uint8_t station, uint16_t address, uint16_t& value)
{
    return d->Exchange({"reading", station, address, 1},
                       [&](modbus_t* context) { return modbus_read_registers(context, address, 1, &value); });
}

int16_t CVXCOM::ReadAddressValue(uint8_t station, uint16_t address)
{
    uint16_t value = 0;
    return ReadRegister(station, address, value) ? int16_t(value) : int16_t(-1);
}

int CVXCOM::WriteAddressValue(uint8_t station, uint16_t address, int16_t value)
{
    const bool written = d->Exchange({"writing", station, address, 1}, [&](modbus_t* context) {
        return modbus_write_register(context, address, uint16_t(value));
    });
    return written ? 1 : 0;
}

std::vector<uint8_t> CVXCOM::ReadBigData(uint8_t station, uint16_t first, uint16_t count)
{
    if (count == 0 || uint32_t(first) + count > 0x10000u) {
        Fail(LinkError::InvalidArgument, "block of " + std::to_string(count) + " registers from " +
                                             std::to_string(first) + " is empty or runs past register 65535");
        return {};
    }
    std::vector<uint16_t> registers(count);
    // One exchange for the whole block, so that no other thread's request lands between its parts.
    const bool read = d->Exchange({"reading", station, first, count}, [&](modbus_t* context) {
        for (uint32_t done = 0; done < count; done += RegistersPerRequest) {
            const int part = int(std::min<uint32_t>(RegistersPerRequest, count - done));
            if (modbus_read_registers(context, int(first + done), part, registers.data() + done) != part)
                return -1;
        }
        return 0;
    });
    if (!read)
        return {};

    return BuildReadReply(station, registers);
}

LinkError CVXCOM::LastError() const
{
    return t_failure.error;
}

int CVXCOM::LastExceptionCode() const
{
    return t_failure.exceptionCode;
}

std::string CVXCOM::LastErrorText() const
{
    return t_failure.text;
}

std::string CVXCOM::PortOwnerGroup() const
{
    std::lock_guard lock(d->settingsLock);
    return d->ownerGroup;
}

std::string CVXCOM::PortName() const
{
    std::lock_guard lock(d->settingsLock);
    return d->openPort.empty() ? d->settings.port : d->openPort;
}

