#include "CVXCOM.h"

#include "BusMonitor.h"
#include "RtuFrame.h"
#include "SerialLine.h"

#include <modbus.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <grp.h>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A line that never falls quiet (noise, a babbling device) ends a drain this long after the quiet time
// it waited for; the request then goes out and fails or succeeds on its own merits.
constexpr milliseconds DrainTimeLimit{500};
// Longest gap between two bytes of one reply; USB adapters deliver a reply in bursts.
constexpr uint16_t ByteTimeoutMs = 50;
constexpr uint16_t RegistersPerRequest = MODBUS_MAX_READ_REGISTERS; // 125
constexpr int HighestStation = 247;
constexpr uint8_t ReadFunction = 0x03;
constexpr uint8_t WriteFunction = 0x06;
constexpr uint8_t ExceptionFlag = 0x80;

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
    LinkError problem = LinkError::None; // why the settings cannot be used
    std::string problemText;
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

std::string Quoted(const char* text)
{
    return std::string("\"") + (text ? text : "") + "\"";
}

SerialSettings ParseSettings(const char* port, const char* baud, const char* dataBits, const char* parity,
                             const char* stopBits)
{
    SerialSettings settings;
    settings.port = port ? port : "";
    const auto refuse = [&](LinkError problem, std::string text) {
        settings.problem = problem;
        settings.problemText = std::move(text);
    };
    if (settings.port.empty())
        refuse(LinkError::BadSettings, "no serial port given");
    else if (!ParseDecimal(baud, settings.baud) || !IsSupportedBaudRate(settings.baud))
        refuse(LinkError::UnsupportedBaud, "unsupported baud rate " + Quoted(baud));
    else if (!ParseDecimal(dataBits, settings.dataBits) || settings.dataBits < 5 || settings.dataBits > 8)
        refuse(LinkError::BadSettings, "unsupported data bits " + Quoted(dataBits));
    else if (!ParseParity(parity, settings.parity))
        refuse(LinkError::BadSettings, "unsupported parity " + Quoted(parity));
    else if (!ParseDecimal(stopBits, settings.stopBits) || settings.stopBits < 1 || settings.stopBits > 2)
        refuse(LinkError::BadSettings, "unsupported stop bits " + Quoted(stopBits));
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

// Keeps other programs off the port while the link holds it: with TIOCEXCL the kernel refuses them
// (EBUSY, though not to the superuser), and the exclusive lock refuses another link even then.
// Returns 0 or the system's error.
int ClaimPort(int fd)
{
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0)
        return errno;
    return 0;
}

// Reads and discards whatever arrives until the line has been quiet for `quiet`, counting from
// `quietSince` as long as nothing arrives; a line that never falls quiet is left DrainTimeLimit after
// the quiet time. With a quiet time of zero, takes only the bytes already there, without waiting.
// Returns the number of bytes discarded.
uint64_t DrainLine(int fd, Clock::time_point quietSince, milliseconds quiet)
{
    const Clock::time_point limit = Clock::now() + quiet + DrainTimeLimit;
    uint64_t drained = 0;
    for (Clock::time_point now = Clock::now(); now <= limit; now = Clock::now()) {
        const auto untilQuiet = std::chrono::ceil<milliseconds>(std::min(quietSince + quiet, limit) - now);
        pollfd watch{fd, POLLIN, 0};
        const int ready = poll(&watch, 1, int(std::max<milliseconds::rep>(0, untilQuiet.count())));
        if (ready == 0)
            return drained;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return drained;
        }
        if (!(watch.revents & POLLIN))
            return drained; // hang-up or error: nothing more will arrive
        uint8_t sink[256];
        const ssize_t received = read(fd, sink, sizeof sink);
        if (received > 0) {
            drained += uint64_t(received);
            quietSince = Clock::now();
        } else if (received == 0 || (errno != EINTR && errno != EAGAIN)) {
            return drained; // the device is gone: nothing more will arrive
        }
    }
    return drained;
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
    case LinkError::PortBusy:
        return "the port is in use by another program";
    case LinkError::UnsupportedBaud:
        return "unsupported baud rate";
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

// A request as the link sends it, before libmodbus appends the CRC: station, function, then the
// address and the operand (a read's register count, a write's value), high bytes first.
using Request = std::array<uint8_t, 6>;

Request MakeRequest(uint8_t station, uint8_t function, uint16_t address, uint16_t operand)
{
    return {station,         function, uint8_t(address >> 8), uint8_t(address), uint8_t(operand >> 8),
            uint8_t(operand)};
}

// How one request ended: well, or the failure with the detail that its text names.
struct Outcome
{
    LinkError error = LinkError::None;
    std::string cause;
    int exceptionCode = 0;
};

Outcome OutcomeOfSystemError(int error)
{
    if (error == ETIMEDOUT)
        return {LinkError::Timeout, {}};
    if (error == EMBBADCRC)
        return {LinkError::BadCrc, {}};
    if (error > EMBXGTAR && error <= EMBBADSLAVE)
        return {LinkError::BadReply, modbus_strerror(error)};
    // EIO, ENXIO, ENODEV or EBADF mean the device is gone (unplugged, or the far end closed).
    return {LinkError::IoError, SystemErrorText(error)};
}

std::string RegisterText(const uint8_t* frame)
{
    return "register " + std::to_string(frame[2] << 8 | frame[3]) + " with value " +
           std::to_string(frame[4] << 8 | frame[5]);
}

// Checks a reply of `length` bytes (CRC included and already checked) against its request. libmodbus
// read it by the shape its function code announces and checked nothing else.
Outcome CheckReply(const Request& request, const uint8_t* reply, int length)
{
    if (reply[0] != request[0])
        return {LinkError::BadReply, "the reply came from station " + std::to_string(reply[0])};
    if (reply[1] == (request[1] | ExceptionFlag)) {
        const int code = reply[2];
        if (code > 0 && code < MODBUS_EXCEPTION_MAX)
            return {LinkError::Exception,
                    std::string(modbus_strerror(MODBUS_ENOBASE + code)) + " (exception " +
                        std::to_string(code) + ")",
                    code};
        return {LinkError::BadReply,
                "exception code " + std::to_string(code) + " is none the protocol defines"};
    }
    if (reply[1] != request[1])
        return {LinkError::BadReply, "the reply is of function " + std::to_string(reply[1])};
    if (request[1] == ReadFunction) {
        const int dataBytes = 2 * (request[4] << 8 | request[5]);
        if (reply[2] != dataBytes || length != 3 + dataBytes + 2)
            return {LinkError::BadReply, "the reply holds " + std::to_string(reply[2]) +
                                             " data bytes instead of " + std::to_string(dataBytes)};
    } else if (length != int(request.size()) + 2 || !std::equal(request.begin(), request.end(), reply)) {
        return {LinkError::BadReply, "the echo names " + RegisterText(reply)};
    }
    return {};
}

} // namespace

struct CVXCOM::Impl
{
    // Held for a whole exchange (request and reply), and while the port is opened or closed.
    std::mutex exchangeLock;
    modbus_t* context = nullptr;
    BusMonitor* monitor = nullptr;
    uint16_t appliedTimeoutMs = 0;
    // The line is drained before the next request: after opening, after a failure and after stray
    // bytes. Nothing has been read from it since quietSince.
    bool lineNeedsDraining = false;
    bool openingDrainDue = false;
    Clock::time_point quietSince{};

    // Guards the settings and the names below; never held across I/O.
    mutable std::mutex settingsLock;
    SerialSettings settings;
    std::string openPort;
    std::string ownerGroup;
    bool onlyOwnerMayOpen = false;

    // Guards the statistics only, so that reading them never waits for an exchange.
    mutable std::mutex statisticsLock;
    LinkStatistics statistics;

    std::atomic<bool> open{false};
    std::atomic<bool> lowLatency{false};
    std::atomic<uint16_t> timeoutMs{500};
    std::atomic<int> openingDrainMs{-1}; // negative: the receive timeout
    std::atomic<int> useMode{0};

    void CloseLocked();
    bool OpenLocked(const SerialSettings& wanted);
    bool CheckDevicePath(const std::string& path);
    void FailOpen(int error, const std::string& path);
    void RememberPermission(const std::string& path);

    void PrepareExchange();
    Outcome Transact(const Request& request, uint8_t* reply);
    Outcome ReadRegisters(uint8_t station, uint16_t first, uint16_t count, uint16_t* values);
    void FailExchange(const Outcome& outcome, const RequestName& request);
    void Count(uint64_t LinkStatistics::*counter, uint64_t amount = 1);

    // Runs body() under the exchange lock after the line has been prepared; body returns the outcome
    // of its requests.
    template <typename Body> bool Exchange(const RequestName& name, Body&& body);
};

void CVXCOM::Impl::CloseLocked()
{
    if (!context)
        return;
    ioctl(modbus_get_socket(context), TIOCNXCL); // the mark outlives this descriptor on a shared terminal
    modbus_close(context);
    modbus_free(context);
    context = nullptr;
    open = false;
    std::lock_guard names(settingsLock);
    openPort.clear();
}

void CVXCOM::Impl::FailOpen(int error, const std::string& path)
{
    if (error == EACCES || error == EPERM)
        RememberPermission(path);
    else if (error == ENOENT || error == ENOTDIR)
        Fail(LinkError::NoSuchPort, "no such port: " + path);
    else if (error == ENOTTY || error == EINVAL)
        Fail(LinkError::NotSerialDevice, "not a serial device: " + path);
    else if (error == EBUSY || error == EWOULDBLOCK)
        Fail(LinkError::PortBusy, "port busy: " + path + " is held by another program");
    else
        Fail(LinkError::IoError, path + ": " + SystemErrorText(error));
}

// A path that is missing, a directory or a plain file is reported as such before libmodbus tries it.
bool CVXCOM::Impl::CheckDevicePath(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        FailOpen(errno, path);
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

// Names the owning group only when joining it would help: when the group may read and write.
void CVXCOM::Impl::RememberPermission(const std::string& path)
{
    constexpr mode_t GroupReadWrite = S_IRGRP | S_IWGRP;
    constexpr mode_t OthersReadWrite = S_IROTH | S_IWOTH;
    std::string text = "permission denied: " + path;
    std::string group;
    bool onlyOwner = false;
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if ((info.st_mode & GroupReadWrite) == GroupReadWrite) {
            group = GroupName(info.st_gid);
            text += " belongs to group " + group + "; join that group to use it";
        } else if ((info.st_mode & OthersReadWrite) != OthersReadWrite) {
            onlyOwner = true;
            text += " may be opened by its owner only";
        }
    }
    Fail(LinkError::PermissionDenied, std::move(text));
    std::lock_guard names(settingsLock);
    ownerGroup = std::move(group);
    onlyOwnerMayOpen = onlyOwner;
}

bool CVXCOM::Impl::OpenLocked(const SerialSettings& wanted)
{
    {
        std::lock_guard names(settingsLock);
        ownerGroup.clear();
        onlyOwnerMayOpen = false;
    }
    if (wanted.problem != LinkError::None) {
        Fail(wanted.problem, wanted.problemText);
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
    int error = modbus_connect(candidate) == 0 ? 0 : errno;
    if (error == 0) {
        error = ClaimPort(modbus_get_socket(candidate));
        if (error != 0)
            modbus_close(candidate); // restores the line settings the holder had
    }
    if (error != 0) {
        modbus_free(candidate);
        FailOpen(error, wanted.port);
        return false;
    }
    context = candidate;
    lowLatency = RequestLowLatency(modbus_get_socket(candidate));
    appliedTimeoutMs = 0;
    lineNeedsDraining = openingDrainDue = true;
    quietSince = Clock::now();
    {
        std::lock_guard names(settingsLock);
        openPort = wanted.port;
    }
    open = true;
    Succeed();
    return true;
}

void CVXCOM::Impl::Count(uint64_t LinkStatistics::*counter, uint64_t amount)
{
    std::lock_guard lock(statisticsLock);
    statistics.*counter += amount;
}

// Applies a changed receive timeout and makes sure that nothing on the line can pass for the answer to
// the next request. Bytes found waiting answer no request of this link (a duplicate or a very late
// reply), and more of the kind may follow, so they are treated like a failure: the line is drained
// until it has been quiet for a receive timeout (after opening, for the opening drain time).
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
    const int fd = modbus_get_socket(context);
    if (!lineNeedsDraining) {
        const uint64_t waiting = DrainLine(fd, Clock::now(), milliseconds(0));
        if (waiting == 0)
            return;
        Count(&LinkStatistics::strayBytesDrained, waiting);
        quietSince = Clock::now();
    }
    const int openingMs = openingDrainMs;
    const milliseconds quiet(openingDrainDue && openingMs >= 0 ? openingMs : wanted);
    Count(&LinkStatistics::strayBytesDrained, DrainLine(fd, quietSince, quiet));
    lineNeedsDraining = openingDrainDue = false;
}

// One request and its reply. A reply is trusted only when nothing follows it: checked at once, without
// waiting, so that a sound exchange costs no time.
Outcome CVXCOM::Impl::Transact(const Request& request, uint8_t* reply)
{
    Count(&LinkStatistics::exchanges);
    errno = 0;
    if (monitor)
        monitor->RecordRequest(request);
    if (modbus_send_raw_request(context, request.data(), int(request.size())) < 0)
        return OutcomeOfSystemError(errno);
    const int length = modbus_receive_confirmation(context, reply);
    const int error = errno;
    if (monitor)
        monitor->RecordReceived(reply, length, length < 0 && error == ETIMEDOUT,
                                length < 0 && error == EMBBADCRC);
    if (length < 0)
        return OutcomeOfSystemError(error);
    // A reply from another station comes back as length 0; CheckReply names the station.
    Outcome outcome = CheckReply(request, reply, length);
    if (outcome.error != LinkError::None && outcome.error != LinkError::Exception)
        return outcome;
    if (const uint64_t stray = DrainLine(modbus_get_socket(context), Clock::now(), milliseconds(0))) {
        Count(&LinkStatistics::strayBytesDrained, stray);
        return {LinkError::BadReply, "the reply was followed by " + std::to_string(stray) + " stray bytes"};
    }
    return outcome;
}

Outcome CVXCOM::Impl::ReadRegisters(uint8_t station, uint16_t first, uint16_t count, uint16_t* values)
{
    uint8_t reply[MODBUS_RTU_MAX_ADU_LENGTH];
    Outcome outcome = Transact(MakeRequest(station, ReadFunction, first, count), reply);
    if (outcome.error == LinkError::None) {
        for (uint16_t i = 0; i < count; ++i)
            values[i] = uint16_t(reply[3 + 2 * i] << 8 | reply[4 + 2 * i]);
    }
    return outcome;
}

// A refusal is a whole reply that answers this request, like a success; every other failure leaves the
// line in doubt, so it is drained before the next request.
void CVXCOM::Impl::FailExchange(const Outcome& outcome, const RequestName& request)
{
    switch (outcome.error) {
    case LinkError::Exception:
        Count(&LinkStatistics::exceptions);
        break;
    case LinkError::Timeout:
        Count(&LinkStatistics::timeouts);
        break;
    case LinkError::BadCrc:
        Count(&LinkStatistics::crcErrors);
        break;
    case LinkError::BadReply:
        Count(&LinkStatistics::malformedReplies);
        break;
    default:
        break;
    }
    if (outcome.error != LinkError::Exception) {
        lineNeedsDraining = true;
        quietSince = Clock::now();
    }
    std::string port;
    {
        std::lock_guard names(settingsLock);
        port = openPort;
    }
    std::string text = std::string(LinkErrorText(outcome.error)) + ": " + request.Text(port);
    if (!outcome.cause.empty())
        text += ": " + outcome.cause;
    Fail(outcome.error, std::move(text), outcome.exceptionCode);
}

template <typename Body> bool CVXCOM::Impl::Exchange(const RequestName& name, Body&& body)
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
    const Outcome outcome = body();
    if (outcome.error != LinkError::None) {
        FailExchange(outcome, name);
        return false;
    }
    Succeed();
    return true;
}

CVXCOM::CVXCOM() : d(std::make_unique<Impl>())
{
    d->settings.problem = LinkError::BadSettings;
    d->settings.problemText = "the port is not configured";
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
    const bool usable = settings.problem == LinkError::None;
    if (usable)
        Succeed();
    else
        Fail(settings.problem, settings.problemText);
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

void CVXCOM::SetOpeningDrainTime(std::optional<uint16_t> milliseconds)
{
    d->openingDrainMs = milliseconds ? int(*milliseconds) : -1;
}

void CVXCOM::SetCurrentUseMode(int mode)
{
    d->useMode = mode;
}

int CVXCOM::GetCurrentUseMode() const
{
    return d->useMode;
}

void CVXCOM::SetMonitor(BusMonitor* monitor)
{
    std::lock_guard exchange(d->exchangeLock);
    d->monitor = monitor;
}

bool CVXCOM::LowLatency() const
{
    return d->lowLatency;
}

bool CVXCOM::ReadRegister(uint8_t station, uint16_t address, uint16_t& value)
{
    return d->Exchange({"reading", station, address, 1},
                       [&] { return d->ReadRegisters(station, address, 1, &value); });
}

int16_t CVXCOM::ReadAddressValue(uint8_t station, uint16_t address)
{
    uint16_t value = 0;
    return ReadRegister(station, address, value) ? int16_t(value) : int16_t(-1);
}

int CVXCOM::WriteAddressValue(uint8_t station, uint16_t address, int16_t value)
{
    const bool written = d->Exchange({"writing", station, address, 1}, [&] {
        uint8_t echo[MODBUS_RTU_MAX_ADU_LENGTH];
        return d->Transact(MakeRequest(station, WriteFunction, address, uint16_t(value)), echo);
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
    const bool read = d->Exchange({"reading", station, first, count}, [&] {
        Outcome outcome;
        for (uint32_t done = 0; done < count && outcome.error == LinkError::None;
             done += RegistersPerRequest) {
            const auto part = uint16_t(std::min<uint32_t>(RegistersPerRequest, count - done));
            outcome = d->ReadRegisters(station, uint16_t(first + done), part, registers.data() + done);
        }
        return outcome;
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

bool CVXCOM::PortOnlyOwnerMayOpen() const
{
    std::lock_guard lock(d->settingsLock);
    return d->onlyOwnerMayOpen;
}

LinkStatistics CVXCOM::Statistics() const
{
    std::lock_guard lock(d->statisticsLock);
    return d->statistics;
}

void CVXCOM::ResetStatistics()
{
    std::lock_guard lock(d->statisticsLock);
    d->statistics = {};
}

std::string CVXCOM::PortName() const
{
    std::lock_guard lock(d->settingsLock);
    return d->openPort.empty() ? d->settings.port : d->openPort;
}
