#pragma once

#include "filter_design/Biquad.h"
#include "filter_design/DesignValues.h"

namespace Dsp::Custom
{
/** Filters placed directly by their poles and zeros, scaled by a gain in dB. */
enum class Type
{
    twoPole, // a conjugate pole pair and a conjugate zero pair, each by radius and angle
    onePole  // one real pole and one real zero
};

constexpr KindList kindsOf (Type t)
{
    if (t == Type::twoPole)
        return {idSampleRate, idPoleRho, idPoleTheta, idZeroRho, idZeroTheta, idGain};
    return {idSampleRate, idPoleReal, idZeroReal, idGain};
}

/** The section for the given values. */
Biquad design (Type type, const DesignValues& values);

template <Type T>
struct PoleZeroDesign
{
    static constexpr int maxOrder = 2;
    static constexpr int maxStages = 1;
    static constexpr KindList kinds = kindsOf (T);
    static constexpr const char* name = T == Type::twoPole ? "Custom Two-Pole" : "Custom One-Pole";

    static int design (const DesignValues& values, Biquad* out)
    {
        out[0] = Custom::design (T, values);
        return 1;
    }
};

namespace Design
{
using TwoPole = PoleZeroDesign<Type::twoPole>;
using OnePole = PoleZeroDesign<Type::onePole>;
} // namespace Design
} // namespace Dsp::Custom
