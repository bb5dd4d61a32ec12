// What one view of the oscilloscope shows: its extent in sample indices and in time, and the range of
// values of each of the four channels, each on its own axis.
#pragma once

#include <array>

struct ValueRange
{
    double minimum = 0;
    double maximum = 0;

    double Span() const { return maximum - minimum; }
    bool operator==(const ValueRange&) const = default;
};

struct ScopeLevel
{
    ValueRange index; // sample indices across the plot
    std::array<ValueRange, 4> channel;
    ValueRange time; // ms, for the time labels and the minor grid

    bool operator==(const ScopeLevel&) const = default;
};
