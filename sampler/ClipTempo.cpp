/*
 * Stateless arithmetic relating clip length, host position and level. The host functions turn a
 * position into a bar fraction or a sample offset, the guessing functions fold a clip's length
 * into a plausible tempo range, and the gain functions go through decibels.
 */
#include "sampler/ClipTempo.h"

#include <cmath>

int ClipTempo::beatsPerBar (const juce::AudioPlayHead::PositionInfo& position) noexcept
{
    const auto signature = position.getTimeSignature();
    const auto numerator = signature.hasValue() ? signature->numerator : 4;
    return juce::jlimit (2, 20, numerator);
}

// At 4 beats, ppq 5 gives 0.25. A negative position is clamped to 0, and a non-finite one also
// gives 0.
double ClipTempo::barFraction (const juce::AudioPlayHead::PositionInfo& position) noexcept
{
    if (const auto bpm = position.getBpm(); bpm.hasValue() && *bpm == 0.0)
        return 0.0;

    const auto ppq = position.getPpqPosition().orFallback (0.0);
    const auto beats = (double) beatsPerBar (position);
    const auto fraction = juce::jlimit (0.0, 1.0, std::fmod (ppq, beats) / beats);
    return std::isfinite (fraction) && fraction < 1.0 ? fraction : 0.0;
}

float ClipTempo::estimateBpm (juce::int64 clipLength, double sampleRate) noexcept
{
    if ((double) clipLength > 60.0 * sampleRate)
        return 0.0f;

    if ((int) sampleRate == 0 || clipLength == 0)
        return 120.0f;

    // Treats the clip as four beats (4 x 60 = 240): 4 s gives 60, doubled below to 120.
    auto bpm = 240.0 / ((double) clipLength / sampleRate);

    for (int step = 0; step < 20 && (bpm < 80.0 || bpm > 200.0); ++step)
        bpm = bpm < 80.0 ? bpm * 2.0 : bpm / 2.0;

    // A negative length never reaches the range within 20 steps and ends here as 120.
    return bpm < 80.0 || bpm > 200.0 ? 120.0f : (float) bpm;
}

// Each doubling of the tempo doubles the measures: 8 s gives 30, then 60, then 120 bpm, hence 4
// measures; 1 s gives 240, then 120, hence 0.5.
float ClipTempo::guessMeasures (juce::int64 clipLength, int sampleRate) noexcept
{
    if (clipLength <= 0 || sampleRate <= 0)
        return 1.0f;

    auto bpm = 240.0 / ((double) clipLength / (double) sampleRate);
    double measures = 1.0;

    while (bpm < 80.0)
    {
        bpm *= 2.0;
        measures *= 2.0;
    }

    while (bpm > 180.0)
    {
        bpm /= 2.0;
        measures /= 2.0;
    }

    return (float) std::pow (2.0, std::round (std::log2 (measures)));
}

double ClipTempo::syncedPosition (double ppq, float syncedMeasures, int beats, int clipLength) noexcept
{
    const auto period = (double) syncedMeasures * (double) beats;

    // Written as a negation so that a NaN period is caught as well.
    if (!(period > 0.0) || clipLength <= 0 || !std::isfinite (ppq))
        return 0.0;

    // With 2 measures of 4 beats and 88200 samples, ppq 5 gives 5 / 8, sample 55125; ppq -1 wraps
    // to 7, sample 77175.
    auto phase = std::fmod (ppq, period);
    if (phase < 0.0)
        phase += period;

    return std::trunc (phase / period * (double) clipLength);
}

float ClipTempo::velocityToGain (float velocity) noexcept
{
    // Clamping at 0 first keeps pow from returning NaN for a negative velocity.
    const auto x = juce::jlimit (0.0f, 1.0f, std::pow (std::max (0.0f, velocity), 0.2f));
    const auto level = x * 80.0f - 80.0f;
    return level <= -100.0f ? 0.0f : std::pow (10.0f, level / 20.0f);
}

// Direction does not matter. Half of fullLevelSpeed gives 0.1 (-20 dB), standstill 0.01 (-40 dB).
float ClipTempo::linkedDeckGain (float speed) noexcept
{
    const auto magnitude = std::abs (speed);

    if (!(magnitude < fullLevelSpeed))
        return 1.0f;

    // (0.1 - |s|) / 0.1 x -40 dB, as a gain: 10^(-2 (0.1 - |s|) / 0.1).
    return std::pow (10.0f, -2.0f * (fullLevelSpeed - magnitude) / fullLevelSpeed);
}
