#pragma once

#include "filter_design/Biquad.h"
#include "filter_design/DesignValues.h"

namespace Dsp::RBJ
{
/** The biquads of the Audio EQ Cookbook. */
enum class Type
{
    lowPass,
    highPass,
    bandPass1, // constant skirt gain, peak gain Q
    bandPass2, // constant 0 dB peak gain
    bandStop,
    lowShelf,
    highShelf,
    bandShelf, // the cookbook's peaking EQ
    allPass
};

constexpr KindList kindsOf (Type t)
{
    switch (t)
    {
        case Type::lowPass:
        case Type::highPass:
        case Type::allPass:
            return {idSampleRate, idFrequency, idQ};
        case Type::bandPass1:
        case Type::bandPass2:
        case Type::bandStop:
            return {idSampleRate, idFrequency, idBandwidth};
        case Type::lowShelf:
        case Type::highShelf:
            return {idSampleRate, idFrequency, idGain, idSlope};
        case Type::bandShelf:
            return {idSampleRate, idFrequency, idGain, idBandwidth};
    }
    return {};
}

constexpr const char* nameOf (Type t)
{
    constexpr const char* names[] = {"RBJ Low Pass",    "RBJ High Pass",  "RBJ Band Pass 1",
                                     "RBJ Band Pass 2", "RBJ Band Stop",  "RBJ Low Shelf",
                                     "RBJ High Shelf",  "RBJ Band Shelf", "RBJ All Pass"};
    return names[(int) t];
}

/** The cookbook coefficients of a type for the given values (normalised so that a0 = 1). */
Biquad design (Type type, const DesignValues& values);

/** Static description of one cookbook design, used as the DesignClass of FilterDesign and SmoothedFilterDesign. */
template <Type T>
struct CookbookDesign
{
    static constexpr int maxOrder = 2;
    static constexpr int maxStages = 1;
    static constexpr KindList kinds = kindsOf (T);
    static constexpr const char* name = nameOf (T);

    static int design (const DesignValues& values, Biquad* out)
    {
        out[0] = RBJ::design (T, values);
        return 1;
    }
};

namespace Design
{
using LowPass = CookbookDesign<Type::lowPass>;
using HighPass = CookbookDesign<Type::highPass>;
using BandPass1 = CookbookDesign<Type::bandPass1>;
using BandPass2 = CookbookDesign<Type::bandPass2>;
using BandStop = CookbookDesign<Type::bandStop>;
using LowShelf = CookbookDesign<Type::lowShelf>;
using HighShelf = CookbookDesign<Type::highShelf>;
using BandShelf = CookbookDesign<Type::bandShelf>;
using AllPass = CookbookDesign<Type::allPass>;
} // namespace Design
} // namespace Dsp::RBJ
