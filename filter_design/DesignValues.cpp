#include "filter_design/DesignValues.h"

#include <algorithm>
#include <cmath>

namespace Dsp
{
DesignValues::DesignValues()
{
    for (int i = 0; i < numParamIDs; ++i)
        values[(std::size_t) i] = ParamInfo::forKind ((ParamID) i, maxOrderAnyDesign).getDefaultValue();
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
