#include "Mechanics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The coupling is integrated in this many parts of a step, so that a resonance of some hundred hertz
// keeps its frequency and its damping.
constexpr int kCompliantSubsteps = 2;

} // namespace

Mechanics::Mechanics(const LoadSettings& load)
    : m_compliant(load.resonanceHz > 0), m_loadInertia(kRotorInertia * std::max(load.inertiaRatio, 0.0)),
      m_coulomb(kCoulombFriction * std::max(load.friction, 0.0)),
      m_viscous(kViscousFriction * std::max(load.friction, 0.0))
{
    if (m_compliant && m_loadInertia <= 0)
        m_compliant = false; // no load: nothing to resonate against
    if (!m_compliant)
        return;
    // The resonance the rotor feels, ωr² = K (1/Jm + 1/Jl): the stiffness and damping of the
    // coupling follow from the two inertias in series.
    const double omega = 2 * std::numbers::pi * load.resonanceHz;
    const double inSeries = m_motorInertia * m_loadInertia / (m_motorInertia + m_loadInertia);
    m_stiffness = omega * omega * inSeries;
    m_damping = 2 * std::max(load.resonanceDamping, 0.0) * omega * inSeries;
}

void Mechanics::Step(double motorTorque, double dt)
{
    if (m_compliant) {
        for (int i = 0; i < kCompliantSubsteps; ++i)
            StepCompliant(motorTorque, dt / kCompliantSubsteps);
    } else {
        StepRigid(motorTorque, dt);
    }
}

double Mechanics::SpeedUnderFriction(double speed, double torque, double inertia, double dt) const
{
    if (speed == 0 && std::fabs(torque) <= m_coulomb)
        return 0; // static friction holds
    const double friction = std::copysign(m_coulomb, speed != 0 ? speed : torque);
    const double next = speed + (torque - m_viscous * speed - friction) / inertia * dt;
    if (speed != 0 && (next > 0) != (speed > 0) && std::fabs(torque) <= m_coulomb)
        return 0;
    return next;
}

void Mechanics::StepRigid(double motorTorque, double dt)
{
    const double speed = SpeedUnderFriction(m_motor.speed, motorTorque, TotalInertia(), dt);
    m_motor.angle += 0.5 * (m_motor.speed + speed) * dt;
    m_motor.speed = speed;
}

void Mechanics::StepCompliant(double motorTorque, double dt)
{
    // Semi-implicit: the speeds from the coupling's torque now, the angles from the new speeds.
    const double coupling =
        m_stiffness * (m_motor.angle - m_load.angle) + m_damping * (m_motor.speed - m_load.speed);
    m_motor.speed += (motorTorque - coupling) / m_motorInertia * dt;
    m_load.speed = SpeedUnderFriction(m_load.speed, coupling, m_loadInertia, dt);
    m_motor.angle += m_motor.speed * dt;
    m_load.angle += m_load.speed * dt;
}
