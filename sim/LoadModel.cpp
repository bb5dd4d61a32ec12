#include "LoadModel.h"

#include <QStringList>

namespace {

struct Preset
{
    const char* name;
    LoadSettings settings;
};

// light: a pulley as heavy as the rotor; medium: a small table; heavy: a belt axis with a carriage
// and the friction of its guides; resonant: the medium table on a long, soft shaft coupling.
const Preset kPresets[] = {
    {"light", {.inertiaRatio = 1.0, .resonanceHz = 0.0, .resonanceDamping = 0.08, .friction = 1.0}},
    {"medium", {.inertiaRatio = 5.0, .resonanceHz = 0.0, .resonanceDamping = 0.08, .friction = 1.0}},
    {"heavy", {.inertiaRatio = 20.0, .resonanceHz = 0.0, .resonanceDamping = 0.08, .friction = 2.5}},
    {"resonant", {.inertiaRatio = 5.0, .resonanceHz = 250.0, .resonanceDamping = 0.05, .friction = 1.0}},
};

} // namespace

std::optional<LoadSettings> LoadPreset(const QString& name)
{
    for (const Preset& preset : kPresets) {
        if (name == QLatin1String(preset.name))
            return preset.settings;
    }
    return std::nullopt;
}

QString LoadPresetNames()
{
    QStringList names;
    for (const Preset& preset : kPresets)
        names << QLatin1String(preset.name);
    return names.join(QStringLiteral(", "));
}
