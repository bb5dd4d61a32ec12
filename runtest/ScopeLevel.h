// What one view of the oscilloscope shows: its extent in sample indices and in time, and the range of
// values of each of the four channels, each on its own axis.
#pragma once

#include <array>

// The oscilloscope's channels are numbered 1 to kScopeChannels, as the run-test page numbers them.
inline constexpr int kScopeChannels = 4;

constexpr bool IsScopeChannel(int channel)
{
    return channel >= 1 && channel <= kScopeChannels;
}

struct ValueRange
{
    double minimum = 0;
    double maximum = 0;

    double Span() const { return maximum - minimum; }
    bool operator==(const ValueRange&) const = default;
};

struct ScopeLevel
{
    ValueRange index;                               // sample indices across the plot
    std::array<ValueRange, kScopeChannels> channel; // channel k at k - 1
    ValueRange time;                                // ms, for the time labels and the minor grid

    bool operator==(const ScopeLevel&) const = default;
};
