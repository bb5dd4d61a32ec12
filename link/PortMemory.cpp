/*
 * Keeps the last port's name under one key of an INI file in the user's config folder. Each load
 * and save opens the file afresh, so the next load sees a save.
 */
#include "PortMemory.h"

#include <QDir>
#include <QSettings>

namespace {

const QString PortKey = QStringLiteral("Connection/Port");

} // namespace

QString UserSettingsPath()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/DrovaExt/DrovaExt.ini");
}

QString LoadLastPort()
{
    return QSettings(UserSettingsPath(), QSettings::IniFormat).value(PortKey).toString();
}

bool SaveLastPort(const QString& name)
{
    QSettings settings(UserSettingsPath(), QSettings::IniFormat);
    settings.setValue(PortKey, name);
    settings.sync();
    // sync() forces the write now, so status() can report a failure before returning.
    return settings.status() == QSettings::NoError;
}
