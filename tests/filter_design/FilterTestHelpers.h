#pragma once

#include "filter_design/Dsp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>

namespace gravik::test
{
constexpr double pi = 3.14159265358979323846;

inline double toDb (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-300)); }

/** Magnitude in dB of a design's complex response at a frequency in Hz. */
inline double responseDb (const Dsp::Filter& filter, double frequency, double sampleRate)
{
    return toDb (std::abs (filter.response (frequency / sampleRate)));
}

/** The analogue frequency (relative to the cutoff) that the bilinear transform maps to a digital one. */
inline double warpedRatio (double frequency, double cutoff, double sampleRate)
{
    return std::tan (pi * frequency / sampleRate) / std::tan (pi * cutoff / sampleRate);
}

/** Runs the filter over every channel of the buffer (up to its channel count) in blocks of blockSize. */
inline void processInBlocks (Dsp::Filter& filter, juce::AudioBuffer<float>& buffer, int blockSize)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        float* channels[2] = {buffer.getWritePointer (0, start),
                              buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, start) : nullptr};
        filter.process (n, channels);
    }
}

/** Group delay in samples at a frequency, from the phase slope of the complex response. */
inline double groupDelay (const Dsp::Filter& filter, double frequency, double sampleRate)
{
    const double df = 0.01;
    const auto ratio =
        filter.response ((frequency + df) / sampleRate) / filter.response ((frequency - df) / sampleRate);
    return -std::arg (ratio) / (2.0 * pi * 2.0 * df / sampleRate);
}
} // namespace gravik::test
