#pragma once

#include "filter_design/BilinearTransform.h"
#include "filter_design/DesignValues.h"
#include "filter_design/PrototypeCache.h"

namespace Dsp
{
/** The pole-placement families; each builds an analogue prototype that BilinearTransform maps to sections. */
enum class PoleFamily
{
    butterworth,
    chebyshevI,
    chebyshevII,
    elliptic,
    bessel,
    legendre
};

constexpr bool isBandPass (PassType p)
{
    return p == PassType::bandPass || p == PassType::bandStop || p == PassType::bandShelf;
}

constexpr bool isShelf (PassType p)
{
    return p == PassType::lowShelf || p == PassType::highShelf || p == PassType::bandShelf;
}

constexpr int maxOrderOf (PoleFamily f)
{
    return f == PoleFamily::bessel || f == PoleFamily::legendre ? maxOrderBesselLegendre : maxOrderAnyDesign;
}

/** Which shapes each family offers: elliptic and Legendre have no shelves, Bessel only the low shelf. */
constexpr bool poleDesignExists (PoleFamily f, PassType p)
{
    switch (f)
    {
        case PoleFamily::elliptic:
        case PoleFamily::legendre:
            return !isShelf (p);
        case PoleFamily::bessel:
            return !isShelf (p) || p == PassType::lowShelf;
        default:
            return true;
    }
}

/** Parameter kinds of a design: sample rate, order, frequency, then bandwidth, gain and the family's own. */
constexpr KindList poleDesignKinds (PoleFamily f, PassType p)
{
    KindList k;
    k.ids[0] = idSampleRate;
    k.ids[1] = idOrder;
    k.ids[2] = idFrequency;
    k.size = 3;

    if (isBandPass (p))
        k.ids[(std::size_t) k.size++] = idBandwidthHz;

    if (isShelf (p))
        k.ids[(std::size_t) k.size++] = idGain;

    if (f == PoleFamily::chebyshevI || f == PoleFamily::elliptic)
        k.ids[(std::size_t) k.size++] = idRippleDb;
    else if (f == PoleFamily::chebyshevII)
        k.ids[(std::size_t) k.size++] = idStopDb;

    if (f == PoleFamily::elliptic)
        k.ids[(std::size_t) k.size++] = idTransitionWidth;

    return k;
}

constexpr const char* poleDesignName (PoleFamily f, PassType p)
{
    constexpr const char* names[6][7] = {
        {"Butterworth Low Pass", "Butterworth High Pass", "Butterworth Band Pass", "Butterworth Band Stop",
         "Butterworth Low Shelf", "Butterworth High Shelf", "Butterworth Band Shelf"},
        {"Chebyshev I Low Pass", "Chebyshev I High Pass", "Chebyshev I Band Pass", "Chebyshev I Band Stop",
         "Chebyshev I Low Shelf", "Chebyshev I High Shelf", "Chebyshev I Band Shelf"},
        {"Chebyshev II Low Pass", "Chebyshev II High Pass", "Chebyshev II Band Pass", "Chebyshev II Band Stop",
         "Chebyshev II Low Shelf", "Chebyshev II High Shelf", "Chebyshev II Band Shelf"},
        {"Elliptic Low Pass", "Elliptic High Pass", "Elliptic Band Pass", "Elliptic Band Stop", "", "", ""},
        {"Bessel Low Pass", "Bessel High Pass", "Bessel Band Pass", "Bessel Band Stop", "Bessel Low Shelf", "", ""},
        {"Legendre Low Pass", "Legendre High Pass", "Legendre Band Pass", "Legendre Band Stop", "", "", ""}};
    return names[(int) f][(int) p];
}

/** Builds the normalised analogue prototype of a family's shape (a low pass, or a low shelf for the shelves). */
void buildPrototype (PoleFamily family, PassType pass, const DesignValues& values, int order,
                     AnalogPrototype& prototype);

/** Designs the sections of a family's shape for the given values; returns the number of sections written. */
int designPoleFilter (PoleFamily family, PassType pass, const DesignValues& values, int maxOrder, Biquad* out,
                      int capacity);

/** The same, taking the prototype from the cache (built only when its shape changed). */
int designPoleFilter (PoleFamily family, PassType pass, const DesignValues& values, int maxOrder, Biquad* out,
                      int capacity, PrototypeCache& cache);

/** Static description of one pole-placement design, used as the DesignClass of FilterDesign and
    SmoothedFilterDesign. Order 1..MaxOrder; low pass, high pass and the low and high shelves need
    (MaxOrder + 1) / 2 sections, the band shapes MaxOrder.
*/
template <PoleFamily Family, PassType Pass, int MaxOrder>
struct PoleDesign
{
    static_assert (poleDesignExists (Family, Pass), "this family does not offer this shape");
    static_assert (MaxOrder >= 1 && MaxOrder <= maxOrderOf (Family), "order out of the family's range");

    static constexpr int maxOrder = MaxOrder;
    static constexpr int maxStages = isBandPass (Pass) ? MaxOrder : (MaxOrder + 1) / 2;
    static constexpr KindList kinds = poleDesignKinds (Family, Pass);
    static constexpr const char* name = poleDesignName (Family, Pass);

    /** What a filter keeps from one design to the next. */
    using Cache = PrototypeCache;

    static int design (const DesignValues& values, Biquad* out)
    {
        return designPoleFilter (Family, Pass, values, MaxOrder, out, maxStages);
    }

    static int design (const DesignValues& values, Biquad* out, Cache& cache)
    {
        return designPoleFilter (Family, Pass, values, MaxOrder, out, maxStages, cache);
    }
};
} // namespace Dsp
