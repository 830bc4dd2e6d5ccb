#pragma once

#include "filter_design/Biquad.h"

#include <array>

/** The three-band crossover of the multiband compressor: fourth-order Linkwitz-Riley low and high
    splits at two corner frequencies (200 Hz and 8 kHz unless set otherwise), with the low band passed
    through the upper split's all-pass, so the three bands add up to an all-pass: their sum has the
    level of the input at every frequency.

    Two channels. `prepare` (and `setCrossovers` before it) where the owner prepares; `process` and
    `reset` on the audio thread, allocation-free.
*/
class BandSplitter
{
public:
    enum Band
    {
        low = 0,
        mid,
        high,
        numBands
    };

    static constexpr int numChannels = 2;
    static constexpr double defaultLowCrossover = 200.0;
    static constexpr double defaultHighCrossover = 8000.0;

    /** Corner frequencies in Hz, applied by the next prepare. */
    void setCrossovers (double lowHz, double highHz) noexcept;

    /** Designs the sections for the rate (corners kept below Nyquist) and clears the history. */
    void prepare (double sampleRate) noexcept;

    /** Clears the history. Audio thread. */
    void reset() noexcept;

    /** Splits numSamples samples of one channel (0 or 1) into the three bands. Audio thread. */
    void process (int channel, const float* input, float* lowOut, float* midOut, float* highOut,
                  int numSamples) noexcept;

private:
    struct ChannelState
    {
        std::array<Dsp::DirectFormII, 2> lowPass, highPass, midLowPass, highHighPass;
        Dsp::DirectFormII lowAllPass;
    };

    double lowCrossover = defaultLowCrossover;
    double highCrossover = defaultHighCrossover;
    Dsp::Biquad lowSplitLow, lowSplitHigh, highSplitLow, highSplitHigh, highSplitAllPass;
    std::array<ChannelState, numChannels> states;
};
