#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A gain that moves linearly to its target over a set number of samples.

    Unlike the framework's smoothed value, changing the ramp length leaves a ramp in progress alone:
    the new length applies from the next target change, which is what the channel strip needs when
    the sample rate changes under a running fade. A length of 0 makes every change a jump.

    Owned and used by one thread (the audio thread of its processor); no allocation.
*/
class GainRamp
{
public:
    /** Sets the number of samples of the next ramp; a ramp in progress keeps its pace. */
    void setRampLength (int numSamples) noexcept { rampLength = juce::jmax (0, numSamples); }
    int getRampLength() const noexcept { return rampLength; }

    /** Starts a ramp from the current gain to a new target (a jump when the length is 0). A target
        equal to the present one, within float tolerance, changes nothing. */
    void setTarget (float newTarget) noexcept;

    /** Jumps to a value and ends any ramp. */
    void setCurrentAndTarget (float value) noexcept;

    /** Moves the ramp on by numSamples and returns the gain reached. */
    float skip (int numSamples) noexcept;

    float getCurrent() const noexcept { return current; }
    float getTarget() const noexcept { return target; }
    bool isRamping() const noexcept { return remaining > 0; }
    /** Samples until the target is reached, and the change per sample until then: the gain k
        samples on is current + k x step while k is below the remaining count, then the target. */
    int getRemainingSamples() const noexcept { return remaining; }
    float getStepPerSample() const noexcept { return remaining > 0 ? step : 0.0f; }

private:
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    int remaining = 0;
    int rampLength = 0;
};
