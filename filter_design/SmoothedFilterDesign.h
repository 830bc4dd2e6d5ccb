#pragma once

#include "filter_design/CascadeFilter.h"

namespace Dsp
{
/** A design whose parameter changes glide linearly, per native value, over transitionSamples samples (the
    effects use 1024, the parametric EQ's bands 50). Values set before the design has filtered anything since
    it was made or reset, and values set with a new sample rate or order, apply at once instead. Direct form I
    keeps the output continuous while the sections change.
*/
template <class DesignClass, int Channels = 2, class StateType = DirectFormI>
class SmoothedFilterDesign : public CascadeFilter<DesignClass, Channels, StateType>
{
public:
    explicit SmoothedFilterDesign (int transitionSamples)
        : CascadeFilter<DesignClass, Channels, StateType> (transitionSamples)
    {
    }
};
} // namespace Dsp
