/*
 * Turns a family, a shape and parameter values into biquad sections in two stages: buildPrototype
 * makes an analogue low pass or low shelf, and BilinearTransform::toStages maps it to the wanted
 * shape, frequency and sample rate. The two designPoleFilter overloads differ only in where the
 * prototype comes from, a local object or a PrototypeCache, which itself calls buildPrototype.
 */
#include "filter_design/PoleDesign.h"

#include "filter_design/Bessel.h"
#include "filter_design/Butterworth.h"
#include "filter_design/ChebyshevI.h"
#include "filter_design/ChebyshevII.h"
#include "filter_design/Elliptic.h"
#include "filter_design/Legendre.h"

#include <algorithm>

namespace Dsp
{
namespace
{
// The tighter of the two limits applies: a maxOrder of 50 with Bessel is cut to 25.
int orderOf (PoleFamily family, const DesignValues& v, int maxOrder)
{
    return v.order (std::min (maxOrder, maxOrderOf (family)));
}
} // namespace

void buildPrototype (PoleFamily family, PassType pass, const DesignValues& v, int order, AnalogPrototype& prototype)
{
    // High and band shelves also start from the low shelf; the pass type itself matters only
    // later, in toStages.
    const bool shelf = isShelf (pass);

    switch (family)
    {
        case PoleFamily::butterworth:
            shelf ? Butterworth::lowShelfPrototype (prototype, order, v[idGain])
                  : Butterworth::lowPassPrototype (prototype, order);
            break;

        case PoleFamily::chebyshevI:
            shelf ? ChebyshevI::lowShelfPrototype (prototype, order, v[idGain], v[idRippleDb])
                  : ChebyshevI::lowPassPrototype (prototype, order, v[idRippleDb]);
            break;

        case PoleFamily::chebyshevII:
            shelf ? ChebyshevII::lowShelfPrototype (prototype, order, v[idGain], v[idStopDb])
                  : ChebyshevII::lowPassPrototype (prototype, order, v[idStopDb]);
            break;

        // Elliptic and Legendre ignore the shelf flag, as poleDesignExists rules out their
        // shelves.
        case PoleFamily::elliptic:
            Elliptic::lowPassPrototype (prototype, order, v[idRippleDb], v[idTransitionWidth]);
            break;

        case PoleFamily::bessel:
            shelf ? Bessel::lowShelfPrototype (prototype, order, v[idGain])
                  : Bessel::lowPassPrototype (prototype, order);
            break;

        case PoleFamily::legendre:
            Legendre::lowPassPrototype (prototype, order);
            break;
    }
}

int designPoleFilter (PoleFamily family, PassType pass, const DesignValues& v, int maxOrder, Biquad* out, int capacity)
{
    AnalogPrototype prototype;
    buildPrototype (family, pass, v, orderOf (family, v, maxOrder), prototype);
    return BilinearTransform::toStages (prototype, pass, v[idSampleRate], v[idFrequency], v[idBandwidthHz], out,
                                        capacity);
}

int designPoleFilter (PoleFamily family, PassType pass, const DesignValues& v, int maxOrder, Biquad* out, int capacity,
                      PrototypeCache& cache)
{
    // The reference points into the cache, whose next get() may overwrite it, so it is used at
    // once and not kept.
    const auto& prototype = cache.get (family, pass, v, orderOf (family, v, maxOrder));
    return BilinearTransform::toStages (prototype, pass, v[idSampleRate], v[idFrequency], v[idBandwidthHz], out,
                                        capacity);
}
} // namespace Dsp
