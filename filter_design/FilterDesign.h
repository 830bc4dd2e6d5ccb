#pragma once

#include "filter_design/CascadeFilter.h"

namespace Dsp
{
/** A plain design: new values apply at the start of the next block, without a glide. The effects make a
    one-channel direct form II one to read a design's defaults or to carry values from one design to another.
*/
template <class DesignClass, int Channels = 1, class StateType = DirectFormII>
class FilterDesign : public CascadeFilter<DesignClass, Channels, StateType>
{
public:
    FilterDesign() : CascadeFilter<DesignClass, Channels, StateType> (0) {}
};
} // namespace Dsp
