// The start-up settings of Init/EnvSetting.ini, read once into one typed value that the main window
// hands to its pages. The program never writes the file.
#pragma once

#include <QString>
#include <cstdint>

// Language code 4 selects the Chinese texts and tables; any other code English.
inline constexpr int32_t ChineseLangCode = 4;
inline constexpr int32_t EnglishLangCode = 9;
inline bool IsChineseLangCode(int32_t langCode)
{
    return langCode == ChineseLangCode;
}

struct AppSettings
{
    int32_t langCode = EnglishLangCode; // [Language] LangCode; default by the user's locale
    QString caption;                    // [Display] Caption: the main window's title
    int32_t connectPageLogoY = 0;       // [Display] ConnectPageShowLogoY: top of the logo, 0 none
    int32_t aboutPageLogoY = 0;         // [Display] AboutPageShowLogoY
    bool showDriverType = false;        // [Display] ShowDriverType: the drive-model field
    bool offlineMode = false;           // [ConnectType] OfflineMode: the offline-mode button
    bool torqueMode = false;            // [RunTest] TorqueMode: the current-loop test button
};

// Every key, with its default where the file, section or key is missing.
AppSettings ReadAppSettings(const QString& path);
// [Language] LangCode alone, as the text catalogue reads it when it is created.
int32_t ReadLangCode(const QString& path);
