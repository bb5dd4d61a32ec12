// Runs mbpoll, an independent Modbus RTU master, against a port: station 1, 38400 8N1, holding
// registers, 0-based addresses, one poll.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <vector>

struct MbPollResult
{
    int exitStatus = -1;
    QString output;                    // stdout and stderr together
    std::map<int, uint16_t> registers; // "[address]: value" lines

    bool Succeeded() const { return exitStatus == 0; }
};

// `first` and `count` name the registers; with values, mbpoll writes them (one value with function
// 06, several with 16) instead of reading. Extra options go before the port, e.g. {"-o", "0.2"}.
MbPollResult MbPoll(const QString& port, int first, int count = 1, const std::vector<uint16_t>& values = {},
                    const QStringList& extraOptions = {});

// The values read, in address order; fails the test with mbpoll's output when the read fails.
std::vector<uint16_t> MbRead(const QString& port, int first, int count = 1);
// Writes the values; fails the test with mbpoll's output when the write fails.
void MbWrite(const QString& port, int first, const std::vector<uint16_t>& values);
