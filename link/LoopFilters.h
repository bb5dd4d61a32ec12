// The drive's signal filters as its loop registers define them, run once per loop period: the
// first-order lags of the speed feedback and the torque command, and the notch. The simulated drive
// runs them, and the tuning assistant's model of the loop runs the same.
#pragma once

// y follows x with the time constant tau; a tau of 0 passes x through.
class FirstOrderLag
{
public:
    void Configure(double tauS, double periodS);
    double Step(double x);
    void Reset(double value = 0) { m_y = value; }

private:
    double m_share = 1;
    double m_y = 0;
};

// A notch of the given centre and quality (bilinear, the centre pre-warped); off when the centre lies at
// or above 0.45 of the loop rate or at the drive's "off" value.
class NotchFilter
{
public:
    void Configure(double centreHz, double quality, double periodS, bool off);
    double Step(double x);
    void Reset();
    bool IsOn() const { return m_on; }

private:
    bool m_on = false;
    double m_b0 = 1, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    double m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};
