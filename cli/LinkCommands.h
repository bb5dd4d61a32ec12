// The commands of the link: identification, register reads and writes, raw block frames, a timing.
#pragma once

#include "CliCommand.h"

std::vector<CliCommand> LinkCommands();
