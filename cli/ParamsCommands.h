// The commands of the drive's parameters: read the whole table into a parameter file, download a file,
// compare a file with the drive, store, factory reset, and list the backups taken before each change.
#pragma once

#include "CliCommand.h"

std::vector<CliCommand> ParamsCommands();
