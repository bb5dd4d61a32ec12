// The run test from the command line: start one of the three tests with its parameters, take one
// capture as the run-test page does, stop the test, and write the capture as CSV.
#pragma once

#include "CliCommand.h"

std::vector<CliCommand> CaptureCommands();
