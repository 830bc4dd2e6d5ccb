#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class SamplePlayer;

/** What a sample player needs of the deck it is linked to. The deck implements it (decks sit above
    the sample players in the build), and the main processor hands the player its decks.

    Per block the deck runs first and computes its per-sample speed; a linked player then reads its
    clip at those speeds, multiplied by its own, and mixes its output into the deck's buffer, so its
    loops follow the scratched deck, forwards or backwards.

    Threads: the block calls (`getBlockSpeeds`, `getMixBuffer`) on the audio thread, between the
    deck's own processing and its mix; the settings any thread (lock-free); `setFocusedPlayer` on the
    message thread.
*/
class LinkedDeck
{
public:
    virtual ~LinkedDeck() = default;

    /** The deck's speed for each sample of the current block (numSamples values), or null when it
        has none for a block of that length. Audio thread. */
    virtual const float* getBlockSpeeds (int numSamples) const noexcept = 0;

    /** The deck's audio buffer of the current block, into which linked players mix; null when there
        is none. Audio thread. */
    virtual juce::AudioBuffer<float>* getMixBuffer() noexcept = 0;

    /** The platter is held: its "Touch" is non-zero. */
    virtual bool isTouched() const noexcept = 0;

    /** The deck's "Play Speed" in semitones. */
    virtual float getPlaySpeedSemitones() const noexcept = 0;

    /** The deck's "Friction", normalised 0..1: how fast a linked player's speed follows its target. */
    virtual float getFriction() const noexcept = 0;

    /** Makes the player the deck's focused one; the deck broadcasts a change when it changed.
        Message thread. */
    virtual void setFocusedPlayer (SamplePlayer* player) = 0;
};
