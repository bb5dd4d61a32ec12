// What the simulated drive is, and the shape of its capture memory (registers 69 and 70). The defaults
// are the drive the simulator is when no option says otherwise, and the drive the tests expect of it.
#pragma once

#include <cstdint>

struct DriveIdentity
{
    uint16_t driveCode = 257;
    uint16_t protocol = 310;
    uint16_t features = 6;
    uint16_t firmware = 123;
    uint16_t channels = 4;
    uint16_t samplesPerChannel = 500;
};
