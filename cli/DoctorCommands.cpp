/*
 * Implements the doctor command, which prints a heading for each port, its USB description, and
 * each cause found with its fix. It then adds the causes that belong to no port. It needs the
 * catalogue only for the language texts formatted by FormatLangText. The exit code is 3 when any
 * port or system cause was found, and 0 otherwise.
 */
#include "DoctorCommands.h"

#include "CLanguageManager.h"
#include "PortDoctor.h"
#include "SerialPorts.h"

namespace {

void PrintCauses(const std::vector<PortCause>& causes)
{
    for (const PortCause& cause : causes) {
        // Each cause takes two lines: its text, then its fix under the localized fix label.
        CliRun::Print(QStringLiteral("  - ") + cause.Text());
        CliRun::Print(QStringLiteral("    ") + FormatLangText(TextId::DoctorFixLabel, cause.Fix()));
    }
}

// One port: what it is, then each cause with its fix, or that none was found.
bool CheckPort(const QString& path, const SystemRoots& roots)
{
    const SerialDevice device = DescribeSerialDevice(path, roots);
    CliRun::Print(FormatLangText(TextId::DoctorHeading, device.Label()));
    // The USB line appears only for USB devices, and the driver is appended after ", " only when
    // it is known.
    if (device.usb)
        CliRun::Print(QStringLiteral("  %1%2").arg(
            device.usb->Label(), device.driver.isEmpty() ? QString() : QStringLiteral(", ") + device.driver));
    const std::vector<PortCause> causes = DiagnosePort(path, roots);
    // When no cause was found, the "nothing found" line is printed and PrintCauses then prints
    // nothing.
    if (causes.empty())
        CliRun::Print(QStringLiteral("  ") + FormatLangText(TextId::DoctorNothingFound, path));
    PrintCauses(causes);
    return causes.empty();
}

// The chosen port, or every port present, then what belongs to no port. Exit status 3 when anything
// was found.
int Doctor(CliRun& run)
{
    const SystemRoots roots = SystemRoots::FromEnvironment();
    // With no --port, every scanned port is checked; otherwise only the one given.
    const QStringList ports = run.Options().port.isEmpty() ? ScanPorts() : QStringList{run.Options().port};
    bool sound = true;
    for (const QString& port : ports)
        sound = CheckPort(port, roots) && sound;
    const std::vector<PortCause> system = DiagnoseSystem(roots);
    PrintCauses(system);
    // && binds tighter than ?:, so success needs every port sound and no system cause.
    return sound && system.empty() ? ExitSuccess : ExitPortUnavailable;
}

} // namespace

std::vector<CliCommand> DoctorCommands()
{
    std::vector<CliCommand> commands;
    commands.push_back({{QStringLiteral("doctor")},
                        QString(),
                        QStringLiteral("checks the --port given, or every port present, without opening it:\n"
                                       "permission, another program holding it, ModemManager, brltty, an\n"
                                       "FTDI adapter's latency timer; each cause with one fix; exit 3 when\n"
                                       "one is found"),
                        CommandNeeds::Catalogue,
                        [](Operands& operands) -> CommandAction {
                            // The doctor takes no operands; the port comes only from --port.
                            operands.AtMost(0);
                            return Doctor;
                        }});
    return commands;
}
