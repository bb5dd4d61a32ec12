// The text the oscilloscope shows for its measuring cursors: the time at each cursor and between them,
// every drawn channel's value at each and the difference, and the step-response figures of one channel
// between the cursors.
#pragma once

#include "ScopeChannels.h"
#include "ScopeCursors.h"
#include "StepResponse.h"

#include <QString>

#include <optional>
#include <vector>

struct ReadoutLine
{
    QString text;
    int channel = 0; // 1 to 4: in that channel's colour; 0: neutral
};

// The samples of a channel from one cursor to the other, both included; empty unless both are placed.
std::vector<double> SamplesBetweenCursors(const ScopeChannels& channels, const ScopeCursors& cursors,
                                          int channel);

// Nothing when no cursor is placed. Values are written with the decimals of the zoom level's labels.
// When both cursors are placed and measuredChannel is drawn, its line and two lines of its step
// response (rise time and overshoot; settling time, peak and mean) are marked with a small triangle.
std::vector<ReadoutLine> CursorReadout(const ScopeChannels& channels, const ScopeCursors& cursors,
                                       int zoomLevel, std::optional<int> measuredChannel);
