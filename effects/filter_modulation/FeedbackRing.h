#pragma once

#include "dsp/LinearGlide.h"
#include "effects/filter_modulation/TempoLimits.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The feedback path of the flanger and vibrato: the wet signal, scaled by the feedback gain, joins
    the input again exactly one ring length later.

    The ring's storage is allocated once in prepare for the longest length it may take; a tempo change
    later only moves its logical length within that storage (space it grows into is silent), so the
    audio thread never allocates. The owner processes in pieces no longer than the ring, which keeps
    the delay exact when the ring is shorter than the host's block.

    Threads: prepare on the audio thread's prepare step, the rest on the audio thread.
*/
class FeedbackRing
{
public:
    /** The capacity that holds a sixteenth of the longest bar the rings follow (20 beats at 30 bpm):
        a slower or longer bar gives a shorter feedback delay rather than an allocation on the audio
        thread. */
    static int capacityFor (double sampleRate) noexcept
    {
        return juce::jmax (1, (int) (TempoLimits::longestBarSeconds * juce::jmax (1.0, sampleRate) / 16.0));
    }

    /** Allocates capacity samples per channel, clears them and sets the length; a new feedback
        gain glides there over glideSamples, sample by sample. */
    void prepare (int capacity, int initialLength, int glideSamples);

    /** Silences the ring and zeroes the gain it fades from. */
    void clear() noexcept;

    /** The length the ring wraps at, limited to 1..capacity; space beyond the old length is cleared.
        The position is kept within the new length. */
    void setLength (int newLength) noexcept;
    int getLength() const noexcept { return length; }
    int getCapacity() const noexcept { return storage.getNumSamples(); }

    /** Adds what was stored one ring length ago to the block's first n samples (n at most the length). */
    void addInto (juce::AudioBuffer<float>& block, int numSamples) noexcept;

    /** Stores the wet block (n samples) times the gain gliding to gain (the first block after
        prepare or clear starts at it), and moves the position on by n. */
    void store (const juce::AudioBuffer<float>& wet, int numSamples, float gain) noexcept;

private:
    juce::AudioBuffer<float> view() noexcept;

    juce::AudioBuffer<float> storage{2, 0};
    int length = 1;
    int position = 0;
    LinearGlide gain;
    bool fresh = true; // the next store starts at its gain
};
