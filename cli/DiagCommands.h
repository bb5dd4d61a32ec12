// The commands of the diagnostic windows: object-dictionary entries read and written, and any
// internal register read through the register window.
#pragma once

#include "CliCommand.h"

std::vector<CliCommand> DiagCommands();
