#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The program's soft clip of the output stages: y = 1.5 (x - x^3 / 3) for |x| <= 1, and +-1 beyond.
    A smooth knee that reaches full level exactly at |x| = 1 with a flat slope, so it never steps.

    Any thread; no allocation.
*/
struct SoftClip
{
    static float apply (float x) noexcept
    {
        if (x >= 1.0f)
            return 1.0f;
        if (x <= -1.0f)
            return -1.0f;
        return 1.5f * (x - x * x * x / 3.0f);
    }

    /** Clips numSamples samples of one channel in place. */
    static void apply (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = apply (samples[i]);
    }
};
