/*
 * Interpolates a design's parameters towards a target as samples pass. The whole state is start,
 * target and position; the values and step boundaries are computed from these on demand. Callers
 * alternate samplesUntilNextStep and advance, so that no block crosses a step's end.
 */
#include "filter_design/ParameterGlide.h"

#include <algorithm>

namespace Dsp
{
ParameterGlide::ParameterGlide (const KindList& k, int transition)
    : kinds (k), transitionSamples (std::max (0, transition))
{
    position = transitionSamples;
}

bool ParameterGlide::glides (int index) const
{
    const auto id = kinds[index];
    return id != idSampleRate && id != idOrder;
}

void ParameterGlide::setImmediately (const Params& values)
{
    start = target = values;
    position = transitionSamples;
}

bool ParameterGlide::setTarget (const Params& newTarget)
{
    if (newTarget == target)
        return false;

    if (transitionSamples == 0)
    {
        setImmediately (newTarget);
        return true;
    }

    // Must be read before target is replaced, since it interpolates between the old start and
    // target. A glide interrupted midway thus continues without a jump.
    start = getCurrent();
    target = newTarget;

    for (int i = 0; i < kinds.size; ++i)
        if (!glides (i))
            start[i] = target[i];

    // A change of sample rate or order alone has nothing to glide.
    position = start == target ? transitionSamples : 0;
    return true;
}

bool ParameterGlide::changesFixedValues (const Params& values) const
{
    for (int i = 0; i < kinds.size; ++i)
        if (!glides (i) && values[i] != target[i])
            return true;
    return false;
}

Params ParameterGlide::valuesAt (int glidePosition) const
{
    if (glidePosition >= transitionSamples)
        return target;

    const double t = (double) glidePosition / transitionSamples;
    Params p = target;
    for (int i = 0; i < kinds.size; ++i)
        if (glides (i))
            p[i] = start[i] + (target[i] - start[i]) * t;
    return p;
}

int ParameterGlide::stepEnd() const
{
    // A transition of 20 samples has steps ending at 8, 16 and 20.
    return isGliding() ? std::min (transitionSamples, stepStart() + stepSamples) : transitionSamples;
}

int ParameterGlide::samplesUntilNextStep (int maxSamples) const
{
    return isGliding() ? std::min (maxSamples, stepEnd() - position) : maxSamples;
}

bool ParameterGlide::advance (int samples)
{
    if (!isGliding() || samples <= 0)
        return false;

    // Taken before position moves: from 5, advancing 3 reaches 8 and ends the step, but stepEnd()
    // would then already answer 16.
    const int end = stepEnd();
    position = std::min (end, position + samples);
    return position == end;
}
} // namespace Dsp
