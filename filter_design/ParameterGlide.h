#pragma once

#include "filter_design/DesignValues.h"

namespace Dsp
{
/** The moving parameter values of a smoothed design. A new target is reached by a linear glide of every
    native value over the transition length; the sample rate and the order step at once (neither has a
    meaningful in-between value). During a glide the values advance in steps of stepSamples samples, on step
    boundaries counted from the glide's start, so the design is recomputed every stepSamples samples.

    Audio thread only.
*/
class ParameterGlide
{
public:
    static constexpr int stepSamples = 16;

    ParameterGlide (const KindList& kinds, int transitionSamples);

    /** Jumps to the values (no glide). */
    void setImmediately (const Params& values);

    /** Jumps to the values being approached. */
    void finish() { setImmediately (target); }

    /** Starts a glide from the present values to the target; a transition of 0 jumps. Returns false when the
        target is the one already being approached. */
    bool setTarget (const Params& target);

    /** True when the values differ from the ones being approached in a value that does not glide (the sample
        rate or the order): such a change starts the design afresh. */
    bool changesFixedValues (const Params& values) const;

    bool isGliding() const { return position < transitionSamples; }

    /** Samples until the values next move (at most maxSamples; all of them when at rest). */
    int samplesUntilNextStep (int maxSamples) const;

    /** Moves the glide on by samples (as returned by samplesUntilNextStep); returns true when the values changed. */
    bool advance (int samples);

    const Params& getCurrent() const { return current; }
    const Params& getTarget() const { return target; }
    int getTransitionSamples() const { return transitionSamples; }

private:
    bool glides (int index) const;

    KindList kinds;
    int transitionSamples = 0;
    int position = 0; // samples into the glide; equals transitionSamples at rest
    Params start, target, current;
};
} // namespace Dsp
