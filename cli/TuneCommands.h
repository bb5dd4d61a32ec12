// The guided tuning from the command line: the assistant's run inside the envelope given, confirmed by
// --yes, ending with the tuned gains (--accept, stored with --store) or the drive's own, and its report.
#pragma once

#include "CliCommand.h"

std::vector<CliCommand> TuneCommands();
