/*
 * Reads the settings file key by key through CIni into one AppSettings. The language code has its
 * own reader, which ReadAppSettings reuses.
 */
#include "Settings.h"

#include "CIni.h"

AppSettings ReadAppSettings(const QString& path)
{
    CIni ini;
    ini.SetPath(path);
    AppSettings settings;
    // The file is read a second time through ReadLangCode, so both readers apply the same default.
    settings.langCode = ReadLangCode(path);
    // A missing caption gives "DrovaExt", and missing logo positions give 0, meaning no logo.
    settings.caption =
        ini.GetString(QStringLiteral("Display"), QStringLiteral("Caption"), QStringLiteral("DrovaExt"));
    settings.connectPageLogoY =
        ini.GetInt(QStringLiteral("Display"), QStringLiteral("ConnectPageShowLogoY"), 0);
    settings.aboutPageLogoY = ini.GetInt(QStringLiteral("Display"), QStringLiteral("AboutPageShowLogoY"), 0);
    settings.showDriverType = ini.GetBool(QStringLiteral("Display"), QStringLiteral("ShowDriverType"));
    settings.offlineMode = ini.GetBool(QStringLiteral("ConnectType"), QStringLiteral("OfflineMode"));
    settings.torqueMode = ini.GetBool(QStringLiteral("RunTest"), QStringLiteral("TorqueMode"));
    return settings;
}

int32_t ReadLangCode(const QString& path)
{
    CIni ini;
    ini.SetPath(path);
    return ini.GetInt(QStringLiteral("Language"), QStringLiteral("LangCode"), DefaultLangCode());
}
