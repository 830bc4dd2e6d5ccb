/*
 * Hands the LFO's recorded edges to one step corrector per wet channel, so each channel's jumps
 * are measured and smoothed in its own signal.
 */
#include "effects/filter_modulation/LfoStepCorrector.h"

void LfoStepCorrector::prepare()
{
    events.reserve ((size_t) MinBlepCorrector::maxEvents);
    events.clear();
    reset();
}

void LfoStepCorrector::reset() noexcept
{
    for (auto& corrector : correctors)
        corrector.reset();
}

void LfoStepCorrector::process (WaveGenerator& lfo, juce::AudioBuffer<float>& wet, int numSamples, double sampleRate,
                                float overtoneFactor, bool enabled) noexcept
{
    lfo.takeEvents (events);

    const auto n = juce::jmin (numSamples, wet.getNumSamples());
    if (!enabled || n <= 0 || !(sampleRate > 0.0))
        return;

    // At 1 Hz, 48 kHz and an overtone factor of 1, a scale of 1024 gives 2 / 48000 x 1024 = 0.043.
    const auto depth =
        juce::jlimit (0.001f, 1.0f, (float) (lfo.getFrequencyHz() * 2.0 / sampleRate) * overtoneFactor * scale);

    for (int channel = 0; channel < juce::jmin (2, wet.getNumChannels()); ++channel)
    {
        auto& corrector = correctors[(size_t) channel];
        // jlimit lets a NaN through, since both its comparisons fail; full depth replaces it.
        corrector.setDepth (std::isfinite (depth) ? depth : 1.0f);
        corrector.addEvents (events);

        auto* samples = wet.getWritePointer (channel);
        corrector.placeEventsFromSignal (samples, n, 1.0f);
        corrector.process (samples, n);
    }
}
