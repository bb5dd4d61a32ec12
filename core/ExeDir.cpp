#include "ExeDir.h"

#include <climits>
#include <unistd.h>

QString ExeDirOf(const QString& programPath)
{
    const qsizetype slash = programPath.lastIndexOf(u'/');
    return slash < 0 ? QString() : programPath.left(slash);
}

QString GetExeDir()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0)
        return QString();
    return ExeDirOf(QString::fromLocal8Bit(path, length));
}

QString EnvSettingPath()
{
    // Scripts and tests point a program at another settings file without touching the shipped one.
    const QString overridden = qEnvironmentVariable("DROVAEXT_ENV_SETTING");
    return overridden.isEmpty() ? GetExeDir() + QStringLiteral("/Init/EnvSetting.ini") : overridden;
}
