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
    start = target = current = values;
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

    start = current;
    target = newTarget;

    for (int i = 0; i < kinds.size; ++i)
        if (!glides (i))
            start[i] = current[i] = target[i];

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

int ParameterGlide::samplesUntilNextStep (int maxSamples) const
{
    if (!isGliding())
        return maxSamples;

    const int toStepBoundary = stepSamples - position % stepSamples;
    return std::min ({maxSamples, toStepBoundary, transitionSamples - position});
}

bool ParameterGlide::advance (int samples)
{
    if (!isGliding())
        return false;

    position = std::min (transitionSamples, position + samples);

    if (position == transitionSamples)
    {
        current = target;
        return true;
    }

    if (position % stepSamples != 0)
        return false;

    const double t = (double) position / transitionSamples;
    for (int i = 0; i < kinds.size; ++i)
        if (glides (i))
            current[i] = start[i] + (target[i] - start[i]) * t;

    return true;
}
} // namespace Dsp
