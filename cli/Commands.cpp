// The one place where the commands of drovaext-cli are registered: each subsystem adds its list.
#include "AlarmCommands.h"
#include "CaptureCommands.h"
#include "CliCommand.h"
#include "DiagCommands.h"
#include "DoctorCommands.h"
#include "LinkCommands.h"
#include "ParamsCommands.h"

const std::vector<CliCommand>& AllCommands()
{
    static const std::vector<CliCommand> commands = [] {
        std::vector<CliCommand> all;
        for (std::vector<CliCommand> (*list)() :
             {LinkCommands, ParamsCommands, CaptureCommands, AlarmCommands, DiagCommands, DoctorCommands})
            for (CliCommand& command : list())
                all.push_back(std::move(command));
        return all;
    }();
    return commands;
}
