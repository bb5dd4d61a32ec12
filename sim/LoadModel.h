// The machine behind the simulated motor: the load's inertia, a coupling that may be compliant, and the
// friction of the whole. The drive knows none of this; it sees the motor through its encoder and the
// current it drives (MODEL.md in this folder gives the equations and the defaults).
#pragma once

#include <QString>

#include <optional>

struct LoadSettings
{
    // The physical load's inertia as a factor of the rotor's: 1 is a load as heavy as the rotor.
    double inertiaRatio = 1.0;
    // The coupling's resonance (Hz) as the motor feels it; 0: a rigid coupling.
    double resonanceHz = 0.0;
    // The coupling's damping ratio at that resonance.
    double resonanceDamping = 0.08;
    // A factor of the Coulomb and viscous friction (1: the 60 mm motor's own bearings and a light guide).
    double friction = 1.0;

    bool operator==(const LoadSettings&) const = default;
};

// The load presets of --load: light, medium, heavy, resonant. Nothing for any other name.
std::optional<LoadSettings> LoadPreset(const QString& name);
// "light, medium, heavy, resonant", for messages and help texts.
QString LoadPresetNames();
