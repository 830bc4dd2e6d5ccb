/*
 * Designs pole filters with and without a PrototypeCache and requires exactly equal sections, then
 * reads the cache's build counter. Each test walks the shapes table, gives every shape a cache and
 * starting values of its own, and compares after each change of a value. The two checks need each
 * other: equal sections do not show that the cache was used, and a low count does not show that
 * its result is right.
 */
#include "filter_design/Dsp.h"

#include <gtest/gtest.h>

#include <string>

namespace PrototypeCacheTests
{

using namespace Dsp;

struct Shape
{
    PoleFamily family;
    PassType pass;
    // The order is left out because it counts for every shape; the rebuild test appends it, so an
    // empty list still tests one change.
    std::vector<ParamID> shapeKinds; // the values besides the order that shape the prototype
};

const Shape shapes[] = {
    {PoleFamily::butterworth, PassType::lowPass, {}},
    {PoleFamily::butterworth, PassType::bandShelf, {idGain}},
    {PoleFamily::chebyshevI, PassType::highPass, {idRippleDb}},
    {PoleFamily::chebyshevI, PassType::lowShelf, {idGain, idRippleDb}},
    {PoleFamily::chebyshevII, PassType::bandStop, {idStopDb}},
    {PoleFamily::chebyshevII, PassType::highShelf, {idGain, idStopDb}},
    {PoleFamily::elliptic, PassType::lowPass, {idRippleDb, idTransitionWidth}},
    {PoleFamily::elliptic, PassType::bandPass, {idRippleDb, idTransitionWidth}},
    {PoleFamily::bessel, PassType::lowShelf, {idGain}},
    {PoleFamily::legendre, PassType::bandPass, {}},
};

constexpr int maxOrder = 12;
constexpr int capacity = maxOrder;

DesignValues startingValues()
{
    DesignValues v;
    v.set (idSampleRate, 48000.0);
    v.set (idOrder, 4.0);
    v.set (idFrequency, 900.0);
    v.set (idBandwidthHz, 300.0);
    v.set (idGain, 6.0);
    v.set (idRippleDb, 0.5);
    v.set (idStopDb, 40.0);
    v.set (idTransitionWidth, 0.0);
    return v;
}

/** The cached design must give exactly the sections a design made from scratch gives. */
void expectSameAsUncached (const Shape& s, const DesignValues& v, PrototypeCache& cache, const std::string& what)
{
    Biquad cached[capacity], fresh[capacity];
    const int n = designPoleFilter (s.family, s.pass, v, maxOrder, cached, capacity, cache);
    // A different section count ends this helper before the loop reads sections that one of the
    // designs did not fill.
    ASSERT_EQ (n, designPoleFilter (s.family, s.pass, v, maxOrder, fresh, capacity)) << what;

    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ (cached[i].b0, fresh[i].b0) << what << ", section " << i;
        EXPECT_EQ (cached[i].b1, fresh[i].b1) << what << ", section " << i;
        EXPECT_EQ (cached[i].b2, fresh[i].b2) << what << ", section " << i;
        EXPECT_EQ (cached[i].a1, fresh[i].a1) << what << ", section " << i;
        EXPECT_EQ (cached[i].a2, fresh[i].a2) << what << ", section " << i;
    }
}

TEST (PrototypeCache, KeepsThePrototypeWhileOnlyFrequencyBandwidthOrSampleRateMove)
{
    for (const auto& s : shapes)
    {
        const std::string name = std::to_string ((int) s.family) + "/" + std::to_string ((int) s.pass);
        PrototypeCache cache;
        auto v = startingValues();

        for (int i = 0; i < 20; ++i)
        {
            v.set (idFrequency, 200.0 + 400.0 * i);
            v.set (idBandwidthHz, 50.0 + 100.0 * i);
            v.set (idSampleRate, i < 10 ? 48000.0 : 96000.0);
            expectSameAsUncached (s, v, cache, name + ", step " + std::to_string (i));
        }

        // The first of the 20 steps builds and the other 19 must reuse; the uncached designs are
        // not given this cache.
        EXPECT_EQ (cache.getNumBuilds(), 1) << name;
    }
}

TEST (PrototypeCache, RebuildsWhenAValueThatShapesThePrototypeChanges)
{
    for (const auto& s : shapes)
    {
        const std::string name = std::to_string ((int) s.family) + "/" + std::to_string ((int) s.pass);
        PrototypeCache cache;
        auto v = startingValues();
        expectSameAsUncached (s, v, cache, name);

        auto kinds = s.shapeKinds;
        kinds.push_back (idOrder);
        int expectedBuilds = 1;

        for (auto kind : kinds)
        {
            v.set (kind, kind == idOrder ? 5.0 : v[kind] + 1.0);
            expectSameAsUncached (s, v, cache, name + ", kind " + std::to_string ((int) kind) + " changed");
            EXPECT_EQ (cache.getNumBuilds(), ++expectedBuilds) << name << ", kind " << (int) kind;
        }
    }
}

} // namespace PrototypeCacheTests
