// The text the oscilloscope shows for its measuring cursors: the time at each cursor and between them,
// every drawn channel's value at each and the difference, and the step-response figures of one channel
// between the cursors.
#pragma once

#include "ScopeModel.h"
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
std::vector<double> SamplesBetweenCursors(const ScopeModel& model, int channel);

// Nothing when no cursor is placed. The step-response lines belong to measuredChannel when both cursors
// are placed and it is drawn.
std::vector<ReadoutLine> CursorReadout(const ScopeModel& model, std::optional<int> measuredChannel);
