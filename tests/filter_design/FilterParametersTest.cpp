/*
 * Pins down how filter designs describe, store and exchange their parameters, and which designs
 * the factory builds for a family and type. A control position from 0 to 1 becomes a native value
 * through ParamInfo; a design keeps native values in slots whose order depends on the design, so
 * callers find a slot by its kind. Tables hold the expected values and the tests loop over them.
 * The factory tests then tie each menu entry to the kinds its controls drive, so a new or
 * reordered design needs its table row changed too.
 */
#include "tests/filter_design/FilterTestHelpers.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace FilterParametersTests
{

using namespace Dsp;

// One point on a kind's curve. The test goes from control to native value and back, so the mapping
// has to be invertible at each listed point.
struct MappingCase
{
    ParamID kind;
    double control;
    double expectedNative;
    // In native units, and wider where the expected value is rounded: 4730 Hz stands for 10 *
    // 2204^0.8, about 4726.8 Hz, so that row allows 5 Hz.
    double tolerance;
};

// Control-to-native mappings the effects rely on, with the values their editors show.
const MappingCase mappingCases[] = {
    {idFrequency, 0.0, 10.0, 1.0e-9},
    {idFrequency, 1.0, 22040.0, 1.0e-6},
    {idFrequency, 0.1, 21.6, 0.05},  // parametric EQ band 1
    {idFrequency, 0.3, 100.7, 0.05}, // band 2
    {idFrequency, 0.5, 469.5, 0.05}, // band 3
    {idFrequency, 0.8, 4730.0, 5.0}, // band 4
    {idQ, 0.0, 1.0 / 16.0, 1.0e-12},
    {idQ, 0.5, 1.0, 1.0e-12},
    {idQ, 1.0, 16.0, 1.0e-12},
    {idBandwidth, 0.625, 2.0, 1.0e-12},
    {idBandwidthHz, 0.5, 10.0 * std::sqrt (2204.0), 1.0e-9},
    {idGain, 0.0, -24.0, 1.0e-12},
    {idGain, 0.75, 12.0, 1.0e-12},
    {idSlope, 0.0, 0.25, 1.0e-12},
    {idSlope, 1.0, 4.0, 1.0e-12},
    {idRippleDb, 1.0, 12.0, 1.0e-12},
    {idRippleDb, 0.0, 0.001, 1.0e-12},
    {idStopDb, 0.5, 31.5, 1.0e-12},
};

struct DefaultCase
{
    // Also printed on a failure, as a bare value, since this table carries no names.
    ParamID kind;
    double expected;
};

// The published defaults the effects start from.
const DefaultCase defaultCases[] = {
    {idSampleRate, 44100.0},
    {idFrequency, 2000.0},
    {idQ, 1.0},
    {idBandwidth, 1.0},
    {idBandwidthHz, 1720.0},
    {idGain, -6.0},
    {idSlope, 1.0},
    {idOrder, 2.0},
    {idRippleDb, 0.01},
    {idStopDb, 48.0},
    {idTransitionWidth, 0.0},
    {idPoleRho, 0.5},
    {idPoleTheta, juce::MathConstants<double>::halfPi},
    {idZeroRho, 0.5},
    {idZeroTheta, juce::MathConstants<double>::halfPi},
    {idPoleReal, 0.25},
    {idZeroReal, -0.25},
};

TEST (FilterParameters, ControlValuesMapToTheNativeValuesTheEditorsShow)
{
    for (const auto& c : mappingCases)
    {
        const auto info = ParamInfo::forKind (c.kind);
        EXPECT_NEAR (info.toNativeValue (c.control), c.expectedNative, c.tolerance)
            << info.getName() << " at control " << c.control;
        // The way back starts from the computed native value rather than the rounded table value,
        // so the tight 1.0e-9 holds even for rows with a wide tolerance.
        EXPECT_NEAR (info.toControlValue (info.toNativeValue (c.control)), c.control, 1.0e-9) << info.getName();
    }
}

TEST (FilterParameters, SkewedFrequencySliderReachesTheDesignThroughTheLogMapping)
{
    // The dynamic filter's "Freq" slider (10..22000 Hz, skew 0.2) hands its normalised position to the
    // frequency mapping: 200 Hz lands on 196.2 Hz, 1000 Hz on 628.4 Hz, the ends on 10 and 22040 Hz.
    const juce::NormalisableRange<double> slider (10.0, 22000.0, 0.0, 0.2);
    const auto frequency = ParamInfo::forKind (idFrequency);

    // For 200 Hz the slider gives (190 / 21990)^0.2 = 0.3866, and 10 * 2204^0.3866 is 196.2 Hz.
    // The two curves meet only roughly in between, so the shown and the designed frequency differ.
    const std::pair<double, double> cases[] = {{200.0, 196.2}, {1000.0, 628.4}, {10.0, 10.0}, {22000.0, 22040.0}};
    for (const auto& [shown, designed] : cases)
        EXPECT_NEAR (frequency.toNativeValue (slider.convertTo0to1 (shown)), designed, 0.05) << shown;
}

TEST (FilterParameters, KindsStartAtThePublishedDefaults)
{
    for (const auto& c : defaultCases)
        EXPECT_DOUBLE_EQ (ParamInfo::forKind (c.kind, 50).getDefaultValue(), c.expected) << c.kind;
}

TEST (FilterParameters, KindLookupFindsIndexOrMinusOne)
{
    SmoothedFilterDesign<Butterworth::Design::BandShelf<2>> shelf (50);

    // Slots are numbered per design: this shelf has an order in slot 1, which puts its frequency
    // in slot 2, while the band pass below has no order and keeps its frequency in slot 1. A fixed
    // index is therefore wrong across designs.
    const std::pair<ParamID, int> shelfCases[] = {{idSampleRate, 0}, {idOrder, 1}, {idFrequency, 2}, {idBandwidthHz, 3},
                                                  {idGain, 4},       {idQ, -1},    {idRippleDb, -1}};
    for (const auto& [kind, index] : shelfCases)
        EXPECT_EQ (shelf.findParamId (kind), index) << kind;

    FilterDesign<RBJ::Design::BandPass2> bandPass;
    EXPECT_EQ (bandPass.getNumParams(), 3);
    EXPECT_EQ (bandPass.findParamId (idBandwidth), 2);
    EXPECT_EQ (bandPass.findParamId (idGain), -1);
    EXPECT_STREQ (bandPass.getParamInfo (1).getLabel(), "Fc");
    EXPECT_STREQ (bandPass.getParamInfo (2).getLabel(), "BW");

    // Setting a kind the design lacks changes nothing.
    const auto before = bandPass.getParams();
    // 12 dB lies within the gain range, so it is the absent kind, not the value, that makes the
    // call do nothing.
    bandPass.setParamById (idGain, 12.0);
    EXPECT_EQ (bandPass.getParams(), before);
}

TEST (FilterParameters, ArraySetAndGetRoundTripWithClamping)
{
    SmoothedFilterDesign<RBJ::Design::LowShelf> shelf (1024);
    // A new design is usable before any value is set, as it starts from its defaults.
    EXPECT_EQ (shelf.getParams(), shelf.getDefaultParams());

    Params p;
    p[0] = 48000.0;
    p[1] = 500.0;
    p[2] = 9.0;
    p[3] = 2.0;
    // These values all lie within their ranges, so they must come back unchanged. The slots are
    // sample rate, frequency, gain and slope.
    shelf.setParams (p);
    EXPECT_EQ (shelf.getParams(), p);

    Params wild = p;
    wild[1] = 1.0e6;         // above the frequency range
    wild[2] = -100.0;        // below the gain range
    wild[3] = std::nan (""); // not a number: back to the default
    shelf.setParams (wild);
    EXPECT_DOUBLE_EQ (shelf.getParam (1), 22040.0);
    EXPECT_DOUBLE_EQ (shelf.getParam (2), -24.0);
    // The slope was 2.0 before this call, so 1.0 shows that a NaN brings back the default and
    // doesn't keep the previous value.
    EXPECT_DOUBLE_EQ (shelf.getParam (3), 1.0);

    shelf.setParam (1, 750.0);
    EXPECT_DOUBLE_EQ (shelf.getParam (1), 750.0);
    shelf.setParam (7, 1.0); // out of range: ignored
    EXPECT_DOUBLE_EQ (shelf.getParam (1), 750.0);

    // Orders are whole numbers within the design's own maximum.
    SmoothedFilterDesign<Butterworth::Design::LowShelf<2>> small (50);
    // 7 is over this design's maximum of 2 and gets clamped. Below, 7.4 is well under 50, so only
    // the rounding to 7 acts on it.
    small.setParamById (idOrder, 7.0);
    EXPECT_DOUBLE_EQ (small.getParam (small.findParamId (idOrder)), 2.0);
    SmoothedFilterDesign<Butterworth::Design::LowPass<50>> large (50);
    large.setParamById (idOrder, 7.4);
    EXPECT_DOUBLE_EQ (large.getParam (large.findParamId (idOrder)), 7.0);
}

TEST (FilterParameters, BandShelfTakesFrequencyAndBandwidthOverFromBandPass2)
{
    FilterDesign<RBJ::Design::BandPass2> bandPass;
    // All three values differ from the defaults of 44100, 2000 and 1, so a copy that silently did
    // nothing would show.
    bandPass.setParamById (idSampleRate, 48000.0);
    bandPass.setParamById (idFrequency, 196.2);
    bandPass.setParamById (idBandwidth, 2.5);

    SmoothedFilterDesign<RBJ::Design::BandShelf> shelf (1024);
    shelf.copyParamsFrom (&bandPass);

    EXPECT_DOUBLE_EQ (shelf.getParam (shelf.findParamId (idSampleRate)), 48000.0);
    EXPECT_DOUBLE_EQ (shelf.getParam (shelf.findParamId (idFrequency)), 196.2);
    EXPECT_DOUBLE_EQ (shelf.getParam (shelf.findParamId (idBandwidth)), 2.5);
    // The band pass has no gain to hand over, so the shelf ends up with the default.
    EXPECT_DOUBLE_EQ (shelf.getParam (shelf.findParamId (idGain)), -6.0);
}

TEST (FilterParameters, TakingOverClampsToTheNewRanges)
{
    // A Butterworth of order 9 hands its order to a shelf that only goes to 2; a custom design without a
    // frequency leaves the new design's frequency at its default.
    FilterDesign<Butterworth::Design::BandPass<50>> source;
    source.setParamById (idOrder, 9.0);
    source.setParamById (idFrequency, 300.0);

    FilterDesign<Butterworth::Design::LowShelf<2>> shelf;
    // Values travel by kind and pass through the target's own limits: the order drops from 9 to 2,
    // while 300 Hz fits and arrives as it is.
    shelf.copyParamsFrom (&source);
    EXPECT_DOUBLE_EQ (shelf.getParam (shelf.findParamId (idOrder)), 2.0);
    EXPECT_DOUBLE_EQ (shelf.getParam (shelf.findParamId (idFrequency)), 300.0);

    FilterDesign<Custom::Design::TwoPole> custom;
    shelf.copyParamsFrom (&custom);
    // The shelf held 300 Hz from the first copy. A kind the source lacks is reset to its default,
    // so nothing of an earlier design survives a takeover.
    EXPECT_DOUBLE_EQ (shelf.getParam (shelf.findParamId (idFrequency)), 2000.0);
    EXPECT_DOUBLE_EQ (shelf.getParam (shelf.findParamId (idGain)), -6.0);
}

// One menu entry with the kinds its two variable controls should reach. Family and type count from
// 1, and type numbers keep their meaning across families 1 to 7, which leaves gaps where a family
// has no such design.
struct MenuCase
{
    int family;
    int type;
    const char* name;
    int secondControlKind; // first kind present of gain, stop-band, ripple; -1 for none
    int thirdControlKind;  // first kind present of octaves, Hz, Q, slope; -1 for none
};

// Returns the first listed kind that the design has, so the order of the list sets the priority
// when several are present. A Chebyshev I High Pass, asked for gain, stop-band and ripple, has
// neither of the first two and gives idRippleDb.
int firstPresent (const Filter& f, std::initializer_list<ParamID> kinds)
{
    for (auto k : kinds)
        if (f.findParamId (k) >= 0)
            return k;
    return -1;
}

// Which design parameter each of the dynamic filter's second and third controls drives, per menu entry.
const MenuCase menuCases[] = {
    {1, 1, "RBJ Low Pass", -1, idQ},
    {1, 2, "RBJ High Pass", -1, idQ},
    {1, 3, "RBJ Band Pass 1", -1, idBandwidth},
    {1, 4, "RBJ Band Pass 2", -1, idBandwidth},
    {1, 5, "RBJ Band Stop", -1, idBandwidth},
    {1, 6, "RBJ Low Shelf", idGain, idSlope},
    {1, 7, "RBJ High Shelf", idGain, idSlope},
    {1, 8, "RBJ Band Shelf", idGain, idBandwidth},
    {1, 9, "RBJ All Pass", -1, idQ},
    {2, 1, "Butterworth Low Pass", -1, -1},
    {2, 4, "Butterworth Band Pass", -1, idBandwidthHz},
    {2, 6, "Butterworth Low Shelf", idGain, -1},
    {2, 8, "Butterworth Band Shelf", idGain, idBandwidthHz},
    {3, 2, "Chebyshev I High Pass", idRippleDb, -1},
    {3, 5, "Chebyshev I Band Stop", idRippleDb, idBandwidthHz},
    {3, 7, "Chebyshev I High Shelf", idGain, -1},
    {3, 8, "Chebyshev I Band Shelf", idGain, idBandwidthHz},
    {4, 1, "Chebyshev II Low Pass", idStopDb, -1},
    {4, 4, "Chebyshev II Band Pass", idStopDb, idBandwidthHz},
    {4, 6, "Chebyshev II Low Shelf", idGain, -1},
    {5, 1, "Elliptic Low Pass", idRippleDb, -1},
    {5, 5, "Elliptic Band Stop", idRippleDb, idBandwidthHz},
    {6, 2, "Bessel High Pass", -1, -1},
    {6, 4, "Bessel Band Pass", -1, idBandwidthHz},
    {6, 6, "Bessel Low Shelf", idGain, -1},
    {7, 1, "Legendre Low Pass", -1, -1},
    {7, 5, "Legendre Band Stop", -1, idBandwidthHz},
    {8, 1, "Custom Two-Pole", idGain, -1},
    {8, 2, "Custom One-Pole", idGain, -1},
};

TEST (FilterFactory, MenuEntriesBuildDesignsWhoseKindsMatchTheControls)
{
    for (const auto& c : menuCases)
    {
        const auto smoothed = FilterFactory::createSmoothed (c.family, c.type, 1024);
        const auto plain = FilterFactory::createPlain (c.family, c.type);
        // Both pointers are used below, so a missing design has to end the test here.
        ASSERT_NE (smoothed, nullptr) << c.name;
        ASSERT_NE (plain, nullptr) << c.name;

        EXPECT_STREQ (smoothed->getName(), c.name);
        // The factory's smoothed designs handle two channels, its plain ones a single channel.
        EXPECT_EQ (smoothed->getNumChannels(), 2);
        EXPECT_EQ (plain->getNumChannels(), 1);
        EXPECT_EQ (smoothed->getParamInfo (0).getId(), idSampleRate) << c.name;
        EXPECT_EQ (firstPresent (*smoothed, {idGain, idStopDb, idRippleDb}), c.secondControlKind) << c.name;
        EXPECT_EQ (firstPresent (*smoothed, {idBandwidth, idBandwidthHz, idQ, idSlope}), c.thirdControlKind) << c.name;
        // findParamId gives -1 for an absent kind, so the left side is false just for family 8,
        // the custom designs, which are set without a frequency.
        EXPECT_EQ (smoothed->findParamId (idFrequency) >= 0, c.family != 8) << c.name;
    }
}

TEST (FilterFactory, OrderRangesFollowTheFamily)
{
    // Only families whose type 1 has an order belong here, because the index found below goes
    // straight into getParamInfo. The default stays at 2 whether the maximum is 50 or 25.
    const std::pair<int, double> cases[] = {{2, 50.0}, {3, 50.0}, {4, 50.0}, {5, 50.0}, {6, 25.0}, {7, 25.0}};
    for (const auto& [family, maxOrder] : cases)
    {
        const auto f = FilterFactory::createSmoothed (family, 1, 1024);
        const auto info = f->getParamInfo (f->findParamId (idOrder));
        EXPECT_DOUBLE_EQ (info.getMin(), 1.0) << family;
        EXPECT_DOUBLE_EQ (info.getMax(), maxOrder) << family;
        EXPECT_DOUBLE_EQ (info.getDefaultValue(), 2.0) << family;
    }
}

TEST (FilterFactory, PairsWithoutADesignGiveNothing)
{
    // Covers numbers just outside the range, such as type 10 of family 1 or family 9, and gaps
    // inside it: family 2 has its band pass at type 4 and nothing at 3, and family 6 has a low
    // shelf at 6 but no high shelf at 7. Callers must check for null, as no substitute design is
    // given.
    const std::pair<int, int> missing[] = {{1, 0}, {1, 10}, {2, 3}, {2, 9}, {5, 6}, {5, 8},
                                           {6, 7}, {6, 8},  {7, 6}, {8, 3}, {0, 1}, {9, 1}};
    for (const auto& [family, type] : missing)
    {
        EXPECT_EQ (FilterFactory::createSmoothed (family, type, 1024), nullptr) << family << "/" << type;
        EXPECT_EQ (FilterFactory::createPlain (family, type), nullptr) << family << "/" << type;
    }
}

} // namespace FilterParametersTests
