#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace gravik::test
{
/** A track to show in the views: four-to-the-floor kicks with a decay, softer off-beat hats and a
    bass line that changes every bar, so outlines and strips show beats and bars as a DJ expects.
    Stereo, at the given rate and tempo. */
inline juce::AudioBuffer<float> generatedTrack (double seconds, double rate, double bpm = 120.0)
{
    const auto length = (int) (seconds * rate);
    const auto beat = 60.0 / bpm * rate;
    juce::AudioBuffer<float> audio (2, length);
    juce::Random noise (1234);
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;

    for (int i = 0; i < length; ++i)
    {
        const auto inBeat = std::fmod ((double) i, beat);
        const auto beatIndex = (int) ((double) i / beat);
        const auto t = inBeat / rate;
        const auto kick = 0.9 * std::exp (-t * 9.0) * std::sin (twoPi * (50.0 + 80.0 * std::exp (-t * 30.0)) * t);
        const auto offBeat = std::fmod ((double) i + beat / 2.0, beat) / rate;
        const auto hat = 0.25 * std::exp (-offBeat * 60.0) * (noise.nextDouble() * 2.0 - 1.0);
        const auto bassNote = 55.0 * (1.0 + 0.25 * ((beatIndex / 4) % 3));
        const auto bass = 0.3 * (0.6 + 0.4 * std::exp (-t * 4.0)) * std::sin (twoPi * bassNote * (double) i / rate);
        audio.setSample (0, i, (float) (kick + hat + bass));
        audio.setSample (1, i, (float) (kick + 0.7 * hat + bass));
    }
    return audio;
}
} // namespace gravik::test
