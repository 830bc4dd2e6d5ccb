#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Stacking (overdubbing): writes a block of input into a playing clip at the play speed, fading the
    old material by the stack decay.

    Per clip sample the stack gain u moves 0.001 towards 1 while stacking and towards 0 after it
    ended, so a stacking pass fades in and out over 1000 samples; the old material keeps
    1 - u (1 - D) of its level, D being the decay as a fraction (1 after stacking ended). With a
    decay of 100 % every pass adds the input on top, with 20 % the old material keeps a fifth of its
    level per pass, with 0 % the input replaces it.

    Audio thread only; no allocation.
*/
class StackWriter
{
public:
    /** Clip samples over which a pass fades in or out. */
    static constexpr int fadeSamples = 1000;

    /** Overdubs numSamples of input (first two channels, mono fills both) into the clip from
        writePosition, covering numSamples x tempo clip samples, wrapping at the clip's end. A position
        outside the clip (before its start, after its end) is first wrapped into it; a position that
        is not finite writes nothing. decay is the stack decay in percent (0..100), used while
        stacking. Returns the write position moved on and wrapped into the clip. */
    double write (const juce::AudioBuffer<float>& input, int numSamples, juce::AudioBuffer<float>& clip,
                  double writePosition, float tempo, float decayPercent, bool stacking) noexcept;

    /** The stack gain u, 0..1. */
    float getFade() const noexcept { return (float) fadeStep / (float) fadeSamples; }
    /** A pass that ended is still fading out. */
    bool isFading() const noexcept { return fadeStep > 0; }
    void reset() noexcept { fadeStep = 0; }

    /** The position wrapped into 0 <= p < length (length > 0), for any finite position. */
    static double floorModulo (double position, int length) noexcept;

private:
    int fadeStep = 0; // u in steps of 1 / fadeSamples, so that it lands on 0 and 1 exactly
};
