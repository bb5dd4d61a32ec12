// The rotor and its load: one mass on a rigid coupling, or two masses on a compliant one, against the
// load's Coulomb and viscous friction. Stepped at the motor model's rate; the encoder sees the rotor.
#pragma once

#include "LoadModel.h"

class Mechanics
{
public:
    // A 60 mm closed-loop motor's rotor, and the friction of its bearings with a light guide.
    static constexpr double kRotorInertia = 3e-5;     // kg m²
    static constexpr double kViscousFriction = 4e-5;  // N m s/rad
    static constexpr double kCoulombFriction = 0.015; // N m

    explicit Mechanics(const LoadSettings& load);

    // Moves the masses over dt seconds under the motor's torque (N m).
    void Step(double motorTorque, double dt);

    double MotorAngle() const { return m_motor.angle; } // rad
    double MotorSpeed() const { return m_motor.speed; } // rad/s
    double LoadSpeed() const { return m_compliant ? m_load.speed : m_motor.speed; }
    // Rotor and load together, kg m².
    double TotalInertia() const { return m_motorInertia + m_loadInertia; }

private:
    struct Mass
    {
        double angle = 0;
        double speed = 0;
    };

    // The rigid axis: rotor and load as one mass, held by static friction until the torque exceeds it.
    void StepRigid(double motorTorque, double dt);
    // The rotor and the load each under the coupling's torque; the load held by static friction.
    void StepCompliant(double motorTorque, double dt);
    // The speed of a mass with friction after dt under `torque`; it never turns round on friction alone.
    double SpeedUnderFriction(double speed, double torque, double inertia, double dt) const;

    bool m_compliant = false;
    double m_motorInertia = kRotorInertia;
    double m_loadInertia = 0;
    double m_stiffness = 0; // N m/rad
    double m_damping = 0;   // N m s/rad
    double m_coulomb = 0;
    double m_viscous = 0;
    Mass m_motor;
    Mass m_load;
};
