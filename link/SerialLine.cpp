/*
 * Keeps the supported baud rates with a membership test and a comma-joined text of them. It also
 * switches an open line's driver to low-latency mode through the serial ioctls.
 */
#include "SerialLine.h"

#include "CVXCOM.h"

#include <algorithm>
#include <linux/serial.h>
#include <sys/ioctl.h>

std::span<const int> SupportedBaudRates()
{
    static constexpr int rates[] = {9600, 19200, 38400, 57600, 115200, 230400};
    return rates;
}

bool IsSupportedBaudRate(int baud)
{
    return std::ranges::find(SupportedBaudRates(), baud) != SupportedBaudRates().end();
}

std::string SupportedBaudRatesText()
{
    std::string text;
    for (int rate : SupportedBaudRates())
        text += (text.empty() ? "" : ", ") + std::to_string(rate);
    return text;
}

bool RequestLowLatency(int fd)
{
    serial_struct serial{};
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return false;
    // When the flag is already set nothing is written, so the call succeeds even where the set
    // ioctl would be refused.
    if (serial.flags & ASYNC_LOW_LATENCY)
        return true;
    serial.flags |= ASYNC_LOW_LATENCY;
    return ioctl(fd, TIOCSSERIAL, &serial) == 0;
}
