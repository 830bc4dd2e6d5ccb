#include "filter_design/DesignValues.h"

#include <algorithm>
#include <cmath>

namespace Dsp
{
namespace
{
std::array<double, numParamIDs> makeDefaults()
{
    std::array<double, numParamIDs> d{};
    for (int i = 0; i < numParamIDs; ++i)
        d[(std::size_t) i] = ParamInfo::forKind ((ParamID) i, maxOrderAnyDesign).getDefaultValue();
    return d;
}
} // namespace

// The defaults are looked up once: a glide makes a set of values at every design step.
DesignValues::DesignValues()
{
    static const auto defaults = makeDefaults();
    values = defaults;
}

DesignValues DesignValues::from (const KindList& kinds, const Params& params, int maxOrder)
{
    DesignValues v;

    for (int i = 0; i < kinds.size; ++i)
        v.set (kinds[i], ParamInfo::forKind (kinds[i], maxOrder).clamp (params[i]));

    return v;
}

int DesignValues::order (int maxOrder) const
{
    const auto o = (*this)[idOrder];
    return std::clamp (std::isfinite (o) ? (int) std::lround (o) : 2, 1, std::max (1, maxOrder));
}
} // namespace Dsp
