#include "filter_design/PrototypeCache.h"

#include "filter_design/PoleDesign.h"

namespace Dsp
{
const AnalogPrototype& PrototypeCache::get (PoleFamily family, PassType pass, const DesignValues& v, int order)
{
    // Values a design lacks read as their defaults, so they never count as a change.
    const Shape wanted{(int) family, isShelf (pass),      order, v[idGain], v[idRippleDb],
                       v[idStopDb],  v[idTransitionWidth]};

    if (builds == 0 || !(wanted == shape))
    {
        buildPrototype (family, pass, v, order, prototype);
        shape = wanted;
        ++builds;
    }

    return prototype;
}
} // namespace Dsp
