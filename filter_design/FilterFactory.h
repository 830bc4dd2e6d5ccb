#pragma once

#include "filter_design/Filter.h"

#include <memory>

namespace Dsp
{
/** Design families, numbered as the editors' family menus number them. */
enum class Family
{
    rbj = 1,
    butterworth = 2,
    chebyshevI = 3,
    chebyshevII = 4,
    elliptic = 5,
    bessel = 6,
    legendre = 7,
    custom = 8
};

/** Builds a design from a family and a type id, numbered as the editors' type menus number them:
    RBJ 1 low pass, 2 high pass, 3 band pass 1, 4 band pass 2, 5 band stop, 6 low shelf, 7 high shelf,
    8 band shelf, 9 all pass; the pole families 1 low pass, 2 high pass, 4 band pass, 5 band stop, 6 low shelf,
    7 high shelf, 8 band shelf (shelves only where the family has them: Butterworth and both Chebyshevs,
    and Bessel's low shelf); custom 1 two-pole, 2 one-pole. Pole families take orders up to 50 (Bessel and
    Legendre 25). Message thread: allocates.
*/
class FilterFactory
{
public:
    /** Two channels, direct form I, gliding over transitionSamples; null for a pair without a design. */
    static std::unique_ptr<Filter> createSmoothed (int family, int type, int transitionSamples);

    /** One channel, direct form II, no glide; null for a pair without a design. */
    static std::unique_ptr<Filter> createPlain (int family, int type);
};
} // namespace Dsp
