/*
 * Turns a host's tempo and time signature into a bar length in samples that the buffers can hold.
 * tempoOf and beatsPerBarOf replace missing or unusable values, samplesPerMeasure multiplies them
 * out, and longestMeasureSamples supplies its upper bound.
 */
#include "effects/filter_modulation/TempoLimits.h"

#include <cmath>

namespace TempoLimits
{
double usableTempo (double bpm) noexcept { return std::isfinite (bpm) && bpm > 0.0 ? bpm : defaultTempo; }

int usableBeatsPerBar (int numerator) noexcept
{
    if (numerator <= 0)
        return 4;

    return juce::jmin (mostBeatsPerBar, numerator);
}

double tempoOf (const juce::AudioPlayHead::PositionInfo& position) noexcept
{
    return usableTempo (position.getBpm().orFallback (defaultTempo));
}

int beatsPerBarOf (const juce::AudioPlayHead::PositionInfo& position) noexcept
{
    const auto signature = position.getTimeSignature();
    return usableBeatsPerBar (signature.hasValue() ? signature->numerator : 4);
}

int samplesPerMeasure (const juce::AudioPlayHead::PositionInfo& position, double sampleRate) noexcept
{
    const auto rate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 44100.0;
    const auto beats = juce::jlimit (2, mostBeatsPerBar, beatsPerBarOf (position));
    // In double precision first: a bar at a crawling tempo is far beyond what an int holds.
    const auto samples = 60.0 / tempoOf (position) * beats * rate;
    // At 120 bpm, 4 beats and 44100 Hz this is 88200 samples, far below the cap of 1764000 (40
    // seconds). The lower bound keeps a bar at an extremely fast tempo from becoming 0 samples.
    return (int) juce::jlimit (1.0, (double) longestMeasureSamples (rate), samples);
}

int longestMeasureSamples (double sampleRate) noexcept
{
    const auto rate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 44100.0;
    return juce::jmax (1, (int) (longestBarSeconds * rate));
}
} // namespace TempoLimits
