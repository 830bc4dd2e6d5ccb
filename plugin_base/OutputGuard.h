#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The last line of defence of the top-level processor's output: a channel whose block holds a
    sample that is not finite, or whose peak magnitude exceeds the limit, is silenced for that block.

    The test keeps no state, so the output comes back with the next clean block. Called by the
    per-block frame on the audio thread; no allocation.
*/
struct OutputGuard
{
    /** Peak magnitude that still passes; anything above it (or a NaN or infinity) silences the channel. */
    static constexpr float limit = 20.0f;

    /** True when every sample of the channel is finite and within the limit. */
    static bool isChannelSafe (const float* samples, int numSamples) noexcept;

    /** Silences every unsafe channel of the block; returns how many were silenced. A block marked as
        cleared is left alone (it holds zeros). */
    static int silenceUnsafeChannels (juce::AudioBuffer<float>& block) noexcept;
};
