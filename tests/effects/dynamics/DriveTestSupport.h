#pragma once

#include "tests/effects/filter_modulation/EffectTestSupport.h"

#include <cmath>
#include <complex>

namespace gravik::test
{
/** Amplitude of the harmonic h of f0 in a channel's stretch of samples, by a single-bin DFT. The
    stretch must hold a whole number of periods of f0 (then no window is needed); h = 0 gives the mean
    (signed: the DC offset). */
inline double harmonicAmplitude (const juce::AudioBuffer<float>& buffer, int channel, double f0, double sampleRate,
                                 int harmonic, int start, int length)
{
    const auto* samples = buffer.getReadPointer (channel, start);
    std::complex<double> sum;
    const auto w = juce::MathConstants<double>::twoPi * harmonic * f0 / sampleRate;

    for (int i = 0; i < length; ++i)
        sum += (double) samples[i] * std::polar (1.0, -w * i);

    return harmonic == 0 ? sum.real() / length : 2.0 * std::abs (sum) / length;
}

/** Effect tests with the shared sample rate known, as once a main processor has been prepared. */
class DriveEffectTest : public EffectTest
{
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        shared->setSampleRateAndBlockSize (44100.0, 512);
    }

    void TearDown() override { shared->setSampleRateAndBlockSize (0.0, 512); }
};
} // namespace gravik::test
