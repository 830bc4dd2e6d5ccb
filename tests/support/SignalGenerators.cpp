/*
 * Builds repeatable test buffers and measures the buffers that come back. The generators return
 * newly allocated buffers and nothing here keeps shared state, so calls can come in any order. The
 * level measurements cover a range of one channel and give a linear value, which toDecibels
 * converts.
 */
#include "tests/support/SignalGenerators.h"

#include <cmath>

namespace gravik::test
{
namespace signals
{
juce::AudioBuffer<float> sine (double frequency, double sampleRate, int numSamples, int numChannels, float amplitude,
                               double startPhase)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);
    const auto step = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    for (int i = 0; i < numSamples; ++i)
    {
        // The phase comes from the index instead of a running sum, so rounding errors do not build
        // up over long signals.
        const auto v = amplitude * (float) std::sin (startPhase + step * i);
        for (int ch = 0; ch < numChannels; ++ch)
            b.setSample (ch, i, v);
    }
    return b;
}

juce::AudioBuffer<float> sweep (double f0, double f1, double sampleRate, int numSamples, int numChannels,
                                float amplitude)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);
    const auto duration = numSamples / sampleRate;
    const auto k = std::log (f1 / f0);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = i / sampleRate;
        // The integral of the frequency f0 * exp (t / duration * k), which keeps the phase
        // continuous while the pitch moves evenly in octaves. From 20 to 20000 Hz, k is about 6.91
        // and the frequency halfway about 632 Hz. f0 and f1 must be positive and differ, since k
        // is a divisor.
        const auto phase = juce::MathConstants<double>::twoPi * f0 * duration / k * (std::exp (t / duration * k) - 1.0);
        const auto v = amplitude * (float) std::sin (phase);
        for (int ch = 0; ch < numChannels; ++ch)
            b.setSample (ch, i, v);
    }
    return b;
}

juce::AudioBuffer<float> impulse (int numSamples, int position, int numChannels, float amplitude)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);
    b.clear();
    // A position outside the buffer gives plain silence.
    if (position >= 0 && position < numSamples)
        for (int ch = 0; ch < numChannels; ++ch)
            b.setSample (ch, position, amplitude);
    return b;
}

juce::AudioBuffer<float> noise (int numSamples, int numChannels, float amplitude, juce::int64 seed)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);
    juce::Random random (seed);
    // One generator runs on through the channels, so they differ, and the first is the same
    // however many follow.
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (ch, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
    return b;
}

juce::AudioBuffer<float> dc (int numSamples, int numChannels, float value)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, numSamples);
    return b;
}
} // namespace signals

namespace measure
{
namespace
{
int lengthOf (const juce::AudioBuffer<float>& b, int start, int length)
{
    // A negative length means up to the end: start 30 in 100 samples gives 70.
    return length < 0 ? b.getNumSamples() - start : length;
}
} // namespace

double rms (const juce::AudioBuffer<float>& b, int channel, int start, int length)
{
    const auto n = lengthOf (b, start, length);
    if (n <= 0)
        return 0.0;
    double sum = 0.0;
    for (int i = start; i < start + n; ++i)
        sum += (double) b.getSample (channel, i) * b.getSample (channel, i);
    return std::sqrt (sum / n);
}

double peak (const juce::AudioBuffer<float>& b, int channel, int start, int length)
{
    const auto n = lengthOf (b, start, length);
    double p = 0.0;
    // A NaN compares false and leaves p as it was, so only allFinite reveals it.
    for (int i = start; i < start + n; ++i)
        p = std::max (p, (double) std::abs (b.getSample (channel, i)));
    return p;
}

// The floor keeps log10 away from zero: silence reads as -240 dB, not minus infinity.
double toDecibels (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-12)); }

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}
} // namespace measure
} // namespace gravik::test
