#pragma once

#include "dsp/GainRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The dry/wet crossfade of a processor, a chain or a chain slot: the wet share moves linearly to its
    target (a GainRamp over the set length) and each block is mixed as wet × g + dry × (1 − g), g
    ramping across the block from where the previous block ended.

    Owned and used by one thread (the audio thread of its owner; the owner's prepare sets the length);
    no allocation.
*/
class DryWetRamp
{
public:
    /** Samples over which the next change of the wet share travels; 0 makes every change land within
        the block that asks for it. */
    void setRampLength (int numSamples) noexcept { wetShare.setRampLength (numSamples); }

    /** Jumps to a wet share and ends any ramp. */
    void setCurrentAndTarget (float share) noexcept { wetShare.setCurrentAndTarget (share); }

    /** The wet share reached at the end of the last block, and the one it moves to. */
    float getCurrent() const noexcept { return wetShare.getCurrent(); }
    float getTarget() const noexcept { return wetShare.getTarget(); }

    /** Moves the share towards target over numSamples and mixes in place into the wet block; the dry
        block is added to the channels it has. Audio thread. */
    void mixIntoWet (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry, int numSamples,
                     float target) noexcept;

    /** The same, mixing in place into the dry block; the wet block is added to the first numChannels
        channels. Audio thread. */
    void mixIntoDry (juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& wet, int numChannels,
                     int numSamples, float target) noexcept;

private:
    GainRamp wetShare;
};
