// The commands of the alarms: the current alarm and the history with their names, grades and advice
// in the chosen language, and clearing either.
#pragma once

#include "CliCommand.h"

std::vector<CliCommand> AlarmCommands();
