#include "ScopeHandOver.h"

#include <memory>

void HandOverCapture(ScopeChannels& channels, CapturedSamples capture,
                     const std::array<bool, 4>& boxesChecked, int64_t timeSpanMs)
{
    const int n = capture.samplesPerChannel;
    const std::array<uint16_t, 4>& codes = capture.block.channelCodes;
    for (int channel = 1; channel <= 4; ++channel)
        channels.SetChannelCode(channel, codes[size_t(channel - 1)]);
    channels.ClearTraces();
    for (int channel = 1; channel <= 4; ++channel)
        channels.SetChannelRange(channel, -5, 5);
    channels.SetIndexRange(0, n);
    channels.SetPointCount(uint16_t(n));
    channels.SetTimeRange(0, timeSpanMs);
    for (int channel = 1; channel <= 4; ++channel)
        channels.SetChannelVisible(channel, boxesChecked[size_t(channel - 1)]);
    // Channel 1 without a quantity is hidden; channels 3 and 4 with one show whatever their boxes say.
    if (codes[0] == 0)
        channels.SetChannelVisible(1, false);
    for (int channel = 3; channel <= 4; ++channel) {
        if (codes[size_t(channel - 1)] != 0)
            channels.SetChannelVisible(channel, true);
    }
    // The drive's last sample of a channel is not to be trusted: the one before stands in.
    for (int k = 0; k < 4 && n >= 2; ++k) {
        if (codes[size_t(k)] != 0) {
            int16_t* samples = capture.samples.data() + size_t(k) * size_t(n);
            samples[n - 1] = samples[n - 2];
        }
    }
    channels.ShowCapture(std::make_shared<const CapturedSamples>(std::move(capture)));
}
