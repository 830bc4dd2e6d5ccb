#pragma once

#include <cmath>

/** Finds where one channel of a timecode signal crosses its running average.

    A comparator with hysteresis confirms a crossing once the signal is clear of the average on the
    other side; the crossing itself is dated where the signal last passed the average, interpolated
    between samples, so that the hysteresis delays the confirmation but not the time measured.

    The hysteresis follows the channel's own amplitude (the peaks between its crossings, fading
    while there are none): at least 30 % of it, so that clicks and noise well below the carrier
    cannot flip the comparator and flip it back, and never more than half, so that a quiet or slowly
    moving record still crosses. Within that span the user's threshold holds; below it a floor set
    from the gate keeps noise under the gate from crossing at all.

    The timecode decoder owns one per channel. Audio thread only.
*/
class TimecodeCrossingDetector
{
public:
    /** Forgets the signal (no amplitude known, below the average). */
    void reset() noexcept { *this = {}; }

    /** Starts again from the sample x, keeping the amplitude: no crossing lies before it. */
    void restartAt (float x, float average) noexcept
    {
        previous = x;
        age = 0.0f;
        wasRawAbove = above = x > average;
        peak = 0.0f;
    }

    /** How fast the amplitude fades while no crossings come: a factor per sample. */
    void setFade (float factorPerSample) noexcept { fade = factorPerSample; }

    /** Feeds one sample. Returns +1 when the comparator flips up, −1 when it flips down, 0
        otherwise; after a flip, crossingAge() tells how far back the crossing lies. spike is set
        when the sample stands far above the channel's amplitude, once that is known (a click, not
        the carrier).
        threshold is the user's hysteresis, floor the least hysteresis (signal units). */
    int process (float x, float average, float threshold, float floor, bool& spike) noexcept
    {
        const auto distance = x - average;
        const bool rawAbove = distance > 0.0f;
        age += 1.0f;

        if (rawAbove != wasRawAbove)
        {
            // Where the line between the two samples meets the average: 0 at the previous sample.
            const auto step = x - previous;
            const auto fraction = std::abs (step) > 1.0e-20f ? (average - previous) / step : 1.0f;
            age = 1.0f - (fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction));
            wasRawAbove = rawAbove;
        }

        previous = x;
        peak = std::abs (distance) > peak ? std::abs (distance) : peak;
        fadedHysteresis *= fade;

        const auto h = fadedHysteresis > floor ? fadedHysteresis : floor;
        spike = amplitude > 0.0f && std::abs (distance) > spikeOverHysteresis * h;
        int flip = 0;

        if (distance > h && !above)
            flip = 1;
        else if (distance < -h && above)
            flip = -1;

        if (flip != 0)
        {
            above = flip > 0;
            // Rises at once, falls over a few half cycles: bits pressed as level changes make
            // neighbouring half cycles differ by up to half. It fades (with the hysteresis) from
            // one crossing to the next.
            if (hysteresisAtFlip > 0.0f)
                amplitude *= fadedHysteresis / hysteresisAtFlip; // the fade since the last flip

            amplitude = peak > amplitude ? peak : amplitude + 0.3f * (peak - amplitude);
            fadedHysteresis = hysteresisAtFlip = hysteresisOf (amplitude, threshold);
            peak = 0.0f;
        }

        return flip;
    }

    /** Samples since the signal last passed its average (fractional). */
    float crossingAge() const noexcept { return age; }

    bool isAbove() const noexcept { return above; }

    /** The channel's amplitude (signal units) as of its last flip. */
    float getAmplitude() const noexcept { return amplitude; }

private:
    // The hysteresis is 30 % to half of the amplitude: a spike is 2.5 to 4 times the amplitude.
    static constexpr float spikeOverHysteresis = 8.0f;

    static float hysteresisOf (float amplitude, float threshold) noexcept
    {
        const auto upper = 0.5f * amplitude;
        const auto user = threshold < upper ? threshold : upper;
        const auto lower = 0.3f * amplitude;
        return user > lower ? user : lower;
    }

    float previous = 0.0f;
    float age = 0.0f;
    bool wasRawAbove = false;
    bool above = false;
    float peak = 0.0f;
    float amplitude = 0.0f; // as of the last flip
    float hysteresisAtFlip = 0.0f;
    float fadedHysteresis = 0.0f; // the hysteresis for the amplitude, fading since the last flip
    float fade = 1.0f;
};
