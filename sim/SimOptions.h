// The command line of drovaext-sim: what the simulated drive is, which faults it starts with, what
// machine its motor turns, and which clock it runs on. Also the number and word parsers the console
// shares with the options.
#pragma once

#include "DriveModel.h"
#include "FaultInjector.h"
#include "SimPort.h"

#include <QCoreApplication>
#include <QString>

#include <optional>
#include <vector>

struct SimOptions
{
    SimPort::Settings port;
    bool publish = false;
    uint8_t station = 1;
    DriveIdentity identity;
    QString statePath;
    QString databasePath;
    FaultSettings faults;
    std::vector<TargetedFailure> failures;
    CommandBehaviour store;
    CommandBehaviour reset;
    bool captureNeverCompletes = false;
    QString logPath;
    bool pace = false;
    uint32_t seed = 0;
    uint16_t alarm = 0; // raised at start when not 0
    PlantSettings plant;
    // The drive's time stands still but for the console's advance: for tests and for runs faster than
    // real time. The line's own timing (frame gaps, pacing) stays on the real clock.
    bool manualClock = false;
};

// Parses the program's arguments; prints the help and exits for --help, prints the problem and exits
// with status 2 for a bad option.
SimOptions ParseOptions(const QCoreApplication& app);

// The help of the console's commands, printed after the options' help.
extern const char* const kConsoleHelp;

// A whole number from low to high, decimal or hexadecimal with 0x, blanks around it allowed.
std::optional<int64_t> ParseInteger(const QString& text, int64_t low, int64_t high);
// A share from 0 to 1.
std::optional<double> ParseShare(const QString& text);
// "never" or "complete", as the capture command and option take them: whether captures never complete.
std::optional<bool> CaptureNeverCompletes(const QString& text);
