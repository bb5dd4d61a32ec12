// The one place where the commands of drovaext-cli are registered: each subsystem adds its list.
#include "CaptureCommands.h"
#include "CliCommand.h"
#include "LinkCommands.h"

const std::vector<CliCommand>& AllCommands()
{
    static const std::vector<CliCommand> commands = [] {
        std::vector<CliCommand> all;
        for (std::vector<CliCommand> (*list)() : {LinkCommands, CaptureCommands})
            for (CliCommand& command : list())
                all.push_back(std::move(command));
        return all;
    }();
    return commands;
}
