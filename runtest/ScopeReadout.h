// The text the oscilloscope shows for its measuring cursors: the time at each cursor and between them,
// every drawn channel's value at each and the difference, and the step response of the measured channel
// between the cursors, with the reference it is measured against: the final value of its command when
// that command was captured too (speed command for speed feedback), otherwise its settled mean.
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

// The captured channel holding the command of a channel's quantity (speed command for speed feedback,
// position command for position feedback, acceleration command for acceleration feedback).
std::optional<int> CommandChannelOf(const ScopeChannels& channels, int channel);
// The channel measured unless the user chose another: the first drawn channel whose command was
// captured too, else the first drawn channel.
std::optional<int> DefaultMeasuredChannel(const ScopeChannels& channels);
// The step response of a channel over the sample indices first to last (both included), against its
// command's value at `last` when the command was captured, else against its settled mean. The run-test
// page's readout and the tuning assistant's figures both come from here.
std::optional<StepResponse> MeasureChannel(const ScopeChannels& channels, int channel, int first, int last);

// Nothing when no cursor is placed. Values are written with the decimals of the zoom level's labels.
// When both cursors are placed and measuredChannel is drawn, its line and the lines of its step response
// (the reference, or that there is no step; rise time and overshoot; settling time, peak and mean) are
// marked with a small triangle.
std::vector<ReadoutLine> CursorReadout(const ScopeChannels& channels, const ScopeCursors& cursors,
                                       int zoomLevel, std::optional<int> measuredChannel);
// The value the measured channel's step is measured against between the cursors, to be drawn; nothing
// without both cursors or without a step.
std::optional<double> ReadoutReference(const ScopeChannels& channels, const ScopeCursors& cursors,
                                       std::optional<int> measuredChannel);
