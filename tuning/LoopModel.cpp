/*
 * Models the speed loop from a PlantEstimate and drive registers, in frequency and in time.
 * LoopSettings::FromRegisters turns raw registers into physical gains, filter times, a notch and a
 * current limit. SpeedLoopMargins sweeps the open loop's response for crossover, phase margin,
 * phase crossover and sensitivity peak. SimulateLoop runs the position and speed loops step by
 * step with filters, delay, saturation and Coulomb friction, and SimulateSpeed keeps only its
 * speed trace.
 */
#include "LoopModel.h"

#include "DriveRegisters.h"
#include "LoopFilters.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <deque>
#include <numbers>

using namespace DriveRegister;

namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// The frequencies the open loop is looked at: log-spaced from 1 rad/s to the loop's Nyquist frequency.
constexpr double kLowestRadS = 1;
// π / 1e-4, about 31416 rad/s.
constexpr double kHighestRadS = kPi / 1e-4;
constexpr int kFrequencies = 600;

double Signed(const RegisterValues& registers, uint16_t address, double fallback)
{
    const auto found = registers.find(address);
    // The raw 16-bit value is read as signed, so 65535 becomes -1; the fallback applies only when
    // the address is absent.
    return found == registers.end() ? fallback : double(int16_t(found->second));
}

// Each part of the open loop at s = jω: its gain and its phase, the phase kept unwrapped by adding up
// the parts' own phases.
struct Response
{
    double gain = 1;
    double phase = 0; // rad
};

void Multiply(Response& response, Complex part)
{
    response.gain *= std::abs(part);
    // Summing each part's arg lets the phase pass -π, which the arg of the whole product could
    // not.
    response.phase += std::arg(part);
}

Response OpenLoop(const PlantEstimate& plant, const LoopSettings& loop, double omega)
{
    const Complex s(0, omega);
    Response response;
    Multiply(response, loop.speedKp + loop.speedKi / s);
    Multiply(response, 1.0 / (1.0 + s * loop.torqueFilterS));
    if (loop.notchHz > 0 && loop.notchQuality > 0) {
        const double w0 = 2 * kPi * loop.notchHz;
        Multiply(response, (s * s + w0 * w0) / (s * s + s * w0 / loop.notchQuality + w0 * w0));
    }
    // The delay lags the phase by ω·delay and leaves the gain unchanged.
    response.phase -= omega * plant.delayS;
    Multiply(response, 1.0 / (1.0 + s * loop.speedFilterS));
    Multiply(response, plant.gain / s);
    return response;
}

// The current through the lumped delay: what the loop decided delayS ago, between two steps by
// linear interpolation.
class DelayLine
{
public:
    DelayLine(double delayS, double stepS) : m_steps(delayS / stepS) {}

    double Step(double x)
    {
        // Newest at the front, so index n is the input n steps ago.
        m_line.push_front(x);
        const auto whole = size_t(m_steps);
        while (m_line.size() > whole + 2)
            m_line.pop_back();
        const double share = m_steps - double(whole);
        // Until the line fills, both indices clamp to the oldest input. e.g. 0.25 ms delay at 0.1
        // ms steps: 2.5 steps, halfway between the inputs 2 and 3 steps ago; a zero delay returns
        // the current input.
        const double a = m_line[std::min(whole, m_line.size() - 1)];
        const double b = m_line[std::min(whole + 1, m_line.size() - 1)];
        return a + (b - a) * share;
    }

private:
    double m_steps;
    std::deque<double> m_line;
};

// The speed an inertia reaches under the current against Coulomb friction; friction never turns it.
double Accelerate(double speed, double current, const PlantEstimate& plant, double dt)
{
    // At rest, a current within the friction cannot start the inertia.
    if (speed == 0 && std::fabs(current) <= plant.coulombA)
        return 0;
    // Friction opposes the motion, or the current when starting from rest.
    const double friction = std::copysign(plant.coulombA, speed != 0 ? speed : current);
    const double next = speed + plant.gain * (current - friction) * dt;
    // A step that would reverse the direction under a current friction outweighs stops at zero
    // instead.
    if (speed != 0 && (next > 0) != (speed > 0) && std::fabs(current) <= plant.coulombA)
        return 0;
    return next;
}

} // namespace

LoopSettings LoopSettings::FromRegisters(const RegisterValues& registers)
{
    LoopSettings loop;
    loop.speedKp = Signed(registers, SpeedKp, 0) * LoopUnit::SpeedKp;
    loop.speedKi = Signed(registers, SpeedKi, 0) * LoopUnit::SpeedKi;
    loop.positionKp = Signed(registers, PositionKp, 0) * LoopUnit::PositionKp;
    // Feed-forward is a percentage, so 100 gives a factor of 1.
    loop.speedFeedForward = Signed(registers, SpeedFeedForward, 0) / 100;
    loop.speedFilterS = Signed(registers, SpeedFeedbackFilter, 0) * LoopUnit::SpeedFeedbackFilter;
    loop.torqueFilterS = Signed(registers, TorqueCommandFilter, 0) * LoopUnit::TorqueCommandFilter;
    // An absent notch register reads as NotchOffHz, and any value outside (0, NotchOffHz) leaves
    // the notch off.
    const double notch = Signed(registers, NotchFrequency, LoopUnit::NotchOffHz);
    if (notch > 0 && notch < LoopUnit::NotchOffHz) {
        loop.notchHz = notch;
        loop.notchQuality = LoopUnit::NotchQuality(int(Signed(registers, NotchWidth, 0)));
    }
    // Rated current / 1000 times the current-limit percentage (100 when absent, clamped to
    // 0..100); e.g. 3000 and 50 give 1.5.
    loop.currentLimitA = Signed(registers, RatedCurrent, 0) / 1000 *
                         std::clamp(Signed(registers, CurrentLimit, 100), 0.0, 100.0) / 100;
    return loop;
}

LoopMargins SpeedLoopMargins(const PlantEstimate& plant, const LoopSettings& loop)
{
    LoopMargins margins;
    double previousGain = 0;
    double previousOmega = 0;
    for (int k = 0; k < kFrequencies; ++k) {
        const double omega =
            kLowestRadS * std::pow(kHighestRadS / kLowestRadS, double(k) / (kFrequencies - 1));
        const Response response = OpenLoop(plant, loop, omega);
        const Complex open = std::polar(response.gain, response.phase);
        // The peak of 1/|1 + L| over all 600 frequencies.
        margins.sensitivityPeak = std::max(margins.sensitivityPeak, 1 / std::abs(1.0 + open));
        // Only the first downward pass of the gain through 1 counts; a loop whose gain never falls
        // below 1, or starts below it, keeps crossover 0.
        if (margins.crossoverRadS == 0 && k > 0 && previousGain >= 1 && response.gain < 1) {
            // Interpolated on the log scale between the two frequencies around it.
            const double share = std::log(previousGain) / (std::log(previousGain) - std::log(response.gain));
            margins.crossoverRadS = previousOmega * std::pow(omega / previousOmega, share);
            margins.phaseMarginDeg = 180 + OpenLoop(plant, loop, margins.crossoverRadS).phase * 180 / kPi;
        }
        // The first grid frequency where the unwrapped phase reaches -180°, not interpolated.
        if (margins.phaseCrossoverRadS == 0 && response.phase <= -kPi)
            margins.phaseCrossoverRadS = omega;
        previousGain = response.gain;
        previousOmega = omega;
    }
    return margins;
}

double OpenLoopGain(const PlantEstimate& plant, const LoopSettings& loop, double omegaRadS)
{
    return OpenLoop(plant, loop, omegaRadS).gain;
}

std::vector<double> SimulateSpeed(const PlantEstimate& plant, const LoopSettings& loop,
                                  const std::vector<double>& reference, double periodS, double stepS)
{
    return SimulateLoop(plant, loop, reference, periodS, stepS).speed;
}

SimulatedResponse SimulateLoop(const PlantEstimate& plant, const LoopSettings& loop,
                               const std::vector<double>& reference, double periodS, double stepS)
{
    SimulatedResponse response;
    // !(x > 0) also rejects NaN; the response is then empty.
    if (reference.empty() || !(periodS > 0) || !(stepS > 0))
        return response;
    // A whole number of steps to a sample of the reference, the command interpolated between samples.
    const int perSample = std::max(1, int(std::lround(periodS / stepS)));
    const double dt = periodS / perSample;
    FirstOrderLag speedFilter;
    FirstOrderLag torqueFilter;
    NotchFilter notch;
    speedFilter.Configure(loop.speedFilterS, dt);
    torqueFilter.Configure(loop.torqueFilterS, dt);
    notch.Configure(loop.notchHz, loop.notchQuality, dt, loop.notchHz <= 0);
    DelayLine delay(plant.delayS, dt);
    const double limit = loop.currentLimitA;
    double speed = 0, position = 0, commandPosition = 0, measured = 0, integral = 0, current = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        // Entry i is the state at the start of sample i, so the first entries are 0.
        response.speed.push_back(measured);
        response.current.push_back(current);
        // The last sample is held, with nothing to interpolate toward.
        const double next = i + 1 < reference.size() ? reference[i + 1] : reference[i];
        for (int k = 0; k < perSample; ++k) {
            const double command = reference[i] + (next - reference[i]) * k / perSample;
            commandPosition += command * dt;
            const double error =
                loop.speedFeedForward * command + loop.positionKp * (commandPosition - position) - measured;
            const double proportional = loop.speedKp * error;
            const double candidate = integral + loop.speedKi * error * dt;
            const double unclamped = proportional + candidate;
            // Conditional integration, as the drive does it.
            if (!((unclamped > limit && error > 0) || (unclamped < -limit && error < 0)))
                integral = std::clamp(candidate, -limit, limit);
            const double output = std::clamp(proportional + integral, -limit, limit);
            // Order: torque filter, notch, clamp to the limit, then the delay to the current that
            // drives the inertia.
            current = delay.Step(std::clamp(notch.Step(torqueFilter.Step(output)), -limit, limit));
            const double moved = Accelerate(speed, current, plant, dt);
            // Position is integrated by the trapezoid rule over the step.
            position += 0.5 * (speed + moved) * dt;
            speed = moved;
            // The filtered speed feeds the next substep's error, not the true speed.
            measured = speedFilter.Step(speed);
        }
    }
    return response;
}
