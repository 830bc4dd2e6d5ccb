#pragma once

#include "filter_design/DesignValues.h"

namespace Dsp
{
/** The moving parameter values of a smoothed design. A new target is reached by a linear glide of every
    native value over the transition length; the sample rate and the order step at once (neither has a
    meaningful in-between value).

    The glide is cut into steps of stepSamples samples, counted from its start (the last one may be shorter).
    The design is made exactly at each step's end and the filter moves its coefficients linearly, sample by
    sample, from one step's end to the next; so the values at a sample that is a multiple of stepSamples into
    the glide, and at its end, are exact whatever the block size.

    Audio thread only.
*/
class ParameterGlide
{
public:
    static constexpr int stepSamples = 8;

    ParameterGlide (const KindList& kinds, int transitionSamples);

    /** Jumps to the values (no glide). */
    void setImmediately (const Params& values);

    /** Starts a glide from the present values to the target; a transition of 0 jumps. Returns false when the
        target is the one already being approached. */
    bool setTarget (const Params& target);

    /** True when the values differ from the ones being approached in a value that does not glide (the sample
        rate or the order): such a change starts the design afresh. */
    bool changesFixedValues (const Params& values) const;

    bool isGliding() const { return position < transitionSamples; }

    /** Samples until the end of the present step (at most maxSamples; all of them when at rest). */
    int samplesUntilNextStep (int maxSamples) const;

    /** Moves the glide on by samples (as returned by samplesUntilNextStep); returns true when a step ended. */
    bool advance (int samples);

    /** The values at the present sample. */
    Params getCurrent() const { return valuesAt (position); }
    /** The values at the end of the present step (the target at rest). */
    Params getStepEnd() const { return valuesAt (stepEnd()); }
    const Params& getTarget() const { return target; }

    /** Samples into the present step, and its whole length. */
    int getPositionInStep() const { return position - stepStart(); }
    int getStepLength() const { return stepEnd() - stepStart(); }

    int getTransitionSamples() const { return transitionSamples; }

private:
    bool glides (int index) const;
    Params valuesAt (int glidePosition) const;
    int stepStart() const { return position - position % stepSamples; }
    int stepEnd() const;

    KindList kinds;
    int transitionSamples = 0;
    int position = 0; // samples into the glide; equals transitionSamples at rest
    Params start, target;
};
} // namespace Dsp
