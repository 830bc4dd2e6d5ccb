#pragma once

#include "filter_design/ParamInfo.h"

#include <array>

namespace Dsp
{
/** The ordered parameter kinds of one design; index 0 is always the sample rate. */
struct KindList
{
    std::array<ParamID, maxParameters> ids{};
    int size = 0;

    constexpr KindList() = default;

    template <typename... Kinds>
    constexpr KindList (Kinds... kinds) : ids{kinds...}, size ((int) sizeof...(Kinds))
    {
    }

    constexpr ParamID operator[] (int index) const { return ids[(std::size_t) index]; }
};

/** A design's parameter values looked up by kind, for the design formulas. Kinds the design lacks read as
    their defaults, so a formula may ask for any kind.
*/
class DesignValues
{
public:
    DesignValues();

    /** Values of a parameter array laid out by the given kinds (each clamped to its range). */
    static DesignValues from (const KindList& kinds, const Params& params, int maxOrder);

    double operator[] (ParamID id) const { return values[(std::size_t) id]; }
    void set (ParamID id, double value) { values[(std::size_t) id] = value; }

    /** The order as a whole number within 1..maxOrder. */
    int order (int maxOrder) const;

private:
    std::array<double, numParamIDs> values{};
};
} // namespace Dsp
