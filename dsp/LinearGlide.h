#pragma once

#include <juce_core/juce_core.h>

/** A value that glides linearly to a new target over a fixed number of samples, read per sample.

    The value k samples into a glide is computed from k itself, never accumulated, so a glide sounds
    the same whatever the block lengths it is read in. A new target starts a fresh glide from the value
    reached; a length of 0 makes every change a jump.

    Owned and used by one thread (the audio thread of its owner); no allocation.
*/
class LinearGlide
{
public:
    /** Samples of the next glide; a glide in progress keeps its pace. */
    void setLength (int numSamples) noexcept { length = juce::jmax (0, numSamples); }

    /** Jumps to a value and ends any glide. */
    void reset (double value) noexcept
    {
        from = to = value;
        elapsed = 0;
        gliding = false;
    }

    /** Starts a glide from the value reached to newTarget, unless that is the target already. */
    void setTarget (double newTarget) noexcept
    {
        if (newTarget == to)
            return;

        from = valueAt (0);
        to = newTarget;
        elapsed = 0;
        gliding = length > 0;
    }

    /** The value k samples on from the present one. */
    double valueAt (int k) const noexcept
    {
        if (!gliding || elapsed + k >= length)
            return to;
        return from + (to - from) * ((double) (elapsed + k) / (double) length);
    }

    /** Moves the glide on by numSamples. */
    void advance (int numSamples) noexcept
    {
        if (!gliding)
            return;
        elapsed += juce::jmax (0, numSamples);
        gliding = elapsed < length;
    }

    /** Samples until the target is reached (0 when not gliding). */
    int getRemaining() const noexcept { return gliding ? length - elapsed : 0; }

    double getCurrent() const noexcept { return valueAt (0); }
    double getTarget() const noexcept { return to; }
    bool isGliding() const noexcept { return gliding; }

private:
    double from = 0.0, to = 0.0;
    int elapsed = 0;
    int length = 0;
    bool gliding = false;
};
