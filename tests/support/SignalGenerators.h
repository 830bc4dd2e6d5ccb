#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace gravik::test
{
/** Test signals, the same in every channel unless said otherwise. */
namespace signals
{
juce::AudioBuffer<float> sine (double frequency, double sampleRate, int numSamples, int numChannels = 2,
                               float amplitude = 1.0f, double startPhase = 0.0);

/** Logarithmic sweep from f0 to f1 over the whole length. */
juce::AudioBuffer<float> sweep (double f0, double f1, double sampleRate, int numSamples, int numChannels = 2,
                                float amplitude = 1.0f);

/** A single sample of the given amplitude at position, zero elsewhere. */
juce::AudioBuffer<float> impulse (int numSamples, int position = 0, int numChannels = 2, float amplitude = 1.0f);

/** Uniform white noise in [-amplitude, amplitude]; the same seed gives the same noise. Channels differ. */
juce::AudioBuffer<float> noise (int numSamples, int numChannels = 2, float amplitude = 1.0f, juce::int64 seed = 1);

/** A constant value. */
juce::AudioBuffer<float> dc (int numSamples, int numChannels, float value);
} // namespace signals

/** Measurements on buffers. */
namespace measure
{
double rms (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int length = -1);
double peak (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int length = -1);
double toDecibels (double gain);
/** True when every sample of every channel is finite. */
bool allFinite (const juce::AudioBuffer<float>& buffer);
} // namespace measure
} // namespace gravik::test
