// The port doctor from the command line: why a port cannot be used, each cause with one fix, read from
// the system's files without opening the port.
#pragma once

#include "CliCommand.h"

std::vector<CliCommand> DoctorCommands();
