#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The effects' check against non-finite audio: a block that carries a NaN or an infinity is turned
    into silence by the effect (which also clears its own history), so such a value never reaches an
    output and the next clean block is processed normally again.

    Audio thread; no allocation.
*/
struct NonFiniteGuard
{
    /** True when every sample of the first numChannels channels (all when negative) over the first
        numSamples samples is finite. */
    static bool isFinite (const juce::AudioBuffer<float>& block, int numChannels = -1, int numSamples = -1) noexcept;

    /** Clears the block and returns true when it held a non-finite sample; otherwise leaves it and
        returns false. */
    static bool silenceIfNonFinite (juce::AudioBuffer<float>& block) noexcept;
};
