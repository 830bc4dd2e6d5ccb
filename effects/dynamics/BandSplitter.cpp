/*
 * Splits a signal in two stages: the input is divided at the lower corner, and what lies above it
 * is divided again at the higher one. New corners reach the sound only through prepare, which
 * turns them into coefficients shared by both channels, while each channel keeps its own filter
 * history from one process call to the next.
 */
#include "effects/dynamics/BandSplitter.h"

#include "filter_design/CookbookCoefficients.h"

#include <algorithm>
#include <cmath>

namespace
{
// Two Butterworth sections make a Linkwitz-Riley split; their low and high outputs add up to the
// all-pass of the same Q.
constexpr double pi = 3.14159265358979323846;
constexpr double butterworthQ = 0.70710678118654752;

// Both passes use the same coefficients but separate histories; each gives -3 dB at the corner,
// together -6 dB.
double run (std::array<Dsp::DirectFormII, 2>& sections, const Dsp::Biquad& coefficients, double x) noexcept
{
    return sections[1].process (sections[0].process (x, coefficients), coefficients);
}
} // namespace

void BandSplitter::setCrossovers (double lowHz, double highHz) noexcept
{
    // The arguments may come in either order: 8000 and 200 give the same split as 200 and 8000.
    lowCrossover = std::max (1.0, std::min (lowHz, highHz));
    highCrossover = std::max (lowHz, highHz);
}

void BandSplitter::prepare (double sampleRate) noexcept
{
    if (sampleRate <= 0.0)
        sampleRate = 44100.0;

    // Radians per sample, with the corner held to 0.45 of the rate: at 16 kHz an 8 kHz corner
    // moves to 7.2 kHz.
    const auto corner = [sampleRate] (double hz) { return 2.0 * pi * std::min (hz, 0.45 * sampleRate) / sampleRate; };

    const auto lowW = corner (lowCrossover);
    const auto highW = corner (highCrossover);

    lowSplitLow = Dsp::CookbookCoefficients::lowPass (lowW, butterworthQ);
    lowSplitHigh = Dsp::CookbookCoefficients::highPass (lowW, butterworthQ);
    highSplitLow = Dsp::CookbookCoefficients::lowPass (highW, butterworthQ);
    highSplitHigh = Dsp::CookbookCoefficients::highPass (highW, butterworthQ);
    highSplitAllPass = Dsp::CookbookCoefficients::allPass (highW, butterworthQ);

    reset();
}

void BandSplitter::reset() noexcept { states.fill ({}); }

void BandSplitter::process (int channel, const float* input, float* lowOut, float* midOut, float* highOut,
                            int numSamples) noexcept
{
    auto& s = states[(size_t) (channel & 1)];

    for (int i = 0; i < numSamples; ++i)
    {
        // Read before any output is written, so one of the outputs may be the input buffer itself.
        const auto x = (double) input[i];

        // The low band takes the upper split's all-pass, so it stays in phase with mid + high.
        lowOut[i] = (float) s.lowAllPass.process (run (s.lowPass, lowSplitLow, x), highSplitAllPass);

        const auto upper = run (s.highPass, lowSplitHigh, x);
        midOut[i] = (float) run (s.midLowPass, highSplitLow, upper);
        highOut[i] = (float) run (s.highHighPass, highSplitHigh, upper);
    }
}
