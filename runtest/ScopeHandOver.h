// The hand-over of a complete capture to the oscilloscope's channels: codes, ranges and time span of the
// unzoomed view, the traces cleared, the channels made visible as their boxes say (channels 3 and 4
// whenever they carry a quantity), then the capture shown with each channel's last sample replaced by
// the one before.
//
// The run-test page's oscilloscope (Cscope) and the command-line tool's export both hand captures over
// this way.
#pragma once

#include "CaptureJobs.h"
#include "ScopeChannels.h"

#include <array>
#include <cstdint>

// The capture is taken, not copied: the channels keep it as it is handed over.
void HandOverCapture(ScopeChannels& channels, CapturedSamples capture,
                     const std::array<bool, 4>& boxesChecked, int64_t timeSpanMs);
