// The simulated drive's register map in-process, on a clock the test moves: a model made for each
// test, and reads and writes of its registers as a master makes them.
#pragma once

#include "DriveModel.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Each test gets a fresh fixture. drive is declared last so that now and reports, which the
// model's callbacks reach through this, are built before MakeModel runs in its initializer.
class SimDriveModel : public ::testing::Test
{
public:
    std::unique_ptr<DriveModel> MakeModel(DriveIdentity identity = {},
                                          ParameterTable parameters = BuiltInParameters(),
                                          QString statePath = QString(), const PlantSettings& plant = {})
    {
        // The model's clock returns now, so model time moves only when a test changes now. Every
        // message the model reports is appended to reports, where tests count or print them.
        return std::make_unique<DriveModel>(
            identity, std::move(parameters), NonVolatileStore(statePath), 7, [this] { return now; },
            [this](const QString& message) { reports << message; }, plant);
    }

    ModbusException Write(uint16_t address, uint16_t value)
    {
        return drive->WriteRegisters(address, std::span(&value, 1));
    }
    ModbusException WriteBlock(uint16_t first, std::vector<uint16_t> values)
    {
        return drive->WriteRegisters(first, values);
    }
    std::vector<uint16_t> ReadBlock(uint16_t first, uint16_t count,
                                    ModbusException expected = ModbusException::None)
    {
        std::vector<uint16_t> values(count);
        // A wrong exception is recorded as a test failure, but the buffer is returned anyway, so
        // callers that only check the exception can ignore the result.
        EXPECT_EQ(drive->ReadRegisters(first, values), expected) << "reading " << count << " from " << first;
        return values;
    }
    uint16_t Read(uint16_t address)
    {
        // Goes through Peek rather than ReadRegisters. An unreadable register fails the test and
        // yields a marker word instead of throwing.
        const std::optional<uint16_t> value = drive->Peek(address);
        EXPECT_TRUE(value) << "register " << address << " is not readable";
        return value.value_or(0xDEAD);
    }
    int32_t Read32(uint16_t high)
    {
        // The high word sits at high and the low word at high + 1. For example, 0xFFFF then 0xF060
        // gives 0xFFFFF060, which is -4000.
        return static_cast<int32_t>(uint32_t{Read(high)} << 16 | Read(high + 1));
    }

    RtuClock::time_point now{std::chrono::hours(1)};
    QStringList reports;
    std::unique_ptr<DriveModel> drive = MakeModel();
};
