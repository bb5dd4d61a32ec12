// The port the user last connected to, remembered in the user's own settings file,
// $XDG_CONFIG_HOME/DrovaExt/DrovaExt.ini (~/.config when the variable is unset or not an absolute
// path), and never in the read-only Init/EnvSetting.ini. A USB adapter is remembered by its
// /dev/serial/by-id name, which it keeps when it comes back under another ttyUSB number.
#pragma once

#include <QString>

QString UserSettingsPath();
// The remembered port's name (a by-id link or a path); empty when none is.
QString LoadLastPort();
// False when the settings file could not be written.
bool SaveLastPort(const QString& name);
