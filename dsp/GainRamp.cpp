/*
 * Runs a linear ramp as a step and a sample count, which setTarget fixes and skip uses up.
 */
#include "dsp/GainRamp.h"

void GainRamp::setTarget (float newTarget) noexcept
{
    if (juce::approximatelyEqual (newTarget, target))
        return;

    target = newTarget;

    if (rampLength <= 0)
    {
        current = target;
        remaining = 0;
        return;
    }

    // A change in mid-ramp starts from the gain reached and takes the full length again.
    remaining = rampLength;
    step = (target - current) / (float) rampLength;
}

void GainRamp::setCurrentAndTarget (float value) noexcept
{
    current = target = value;
    remaining = 0;
}

float GainRamp::skip (int numSamples) noexcept
{
    if (numSamples <= 0 || remaining <= 0)
        return current;

    if (numSamples >= remaining)
    {
        // Assigning the target drops the rounding error of the added steps.
        current = target;
        remaining = 0;
        return current;
    }

    current += step * (float) numSamples;
    remaining -= numSamples;
    return current;
}
