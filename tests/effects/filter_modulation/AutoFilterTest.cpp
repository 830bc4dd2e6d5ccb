/*
 * Checks a filter whose type, cutoff and resonance come from parameters and whose brightness an
 * LFO can sweep. Some tests read the design's own values back after a type, parameter or state
 * change; others render noise and compare the output between settings or channel counts. Where a
 * parameter change is meant to reach the design through its notification, settle runs before the
 * design is read. Audio goes through run after prepare. Type numbers and picker positions are
 * separate scales, since the seven icons leave out types 3 and 9.
 */
#include "effects/filter_modulation/AutoFilterProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/filter_modulation/EffectTestSupport.h"

#include <cmath>

namespace AutoFilterTests
{

using namespace gravik::test;

/** High-frequency share of a stretch: RMS of the first difference over RMS; follows the spectral
    centroid of filtered noise. */
double brightness (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    // Both sums start at the second sample, so the difference never reaches back before the
    // stretch and the two have the same number of terms. Their ratio therefore needs no division
    // by the length. Uncorrelated samples give about 1.41, the square root of 2, and a slowly
    // moving signal gives a value near 0.
    double difference = 0.0, level = 0.0;
    for (int i = start + 1; i < start + length; ++i)
    {
        const auto x = (double) buffer.getSample (0, i);
        const auto d = x - (double) buffer.getSample (0, i - 1);
        difference += d * d;
        level += x * x;
    }
    // The floor keeps a silent stretch from dividing zero by zero; it comes out as 0.
    return std::sqrt (difference / juce::jmax (level, 1.0e-20));
}

using AutoFilterTest = EffectTest;

TEST_F (AutoFilterTest, PickerPositionsAndTypesMapBothWays)
{
    const std::pair<int, int> positionToType[] = {{1, 1}, {2, 2}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}};
    // From position 3 on the type is one higher than the position, because type 3 has no icon:
    // position 3 gives type 4 and position 7 gives type 8.
    for (const auto& [position, type] : positionToType)
    {
        EXPECT_EQ (AutoFilterProcessor::typeForPickerPosition (position), type) << position;
        EXPECT_EQ (AutoFilterProcessor::pickerPositionForType (type), position) << type;
    }

    // The types the seven-icon pickers never produce show outside or on top of the icons.
    EXPECT_EQ (AutoFilterProcessor::pickerPositionForType (3), 2);
    EXPECT_EQ (AutoFilterProcessor::pickerPositionForType (9), 8);
}

TEST_F (AutoFilterTest, TypeChangeBuildsTheKindAndCarriesSharedValues)
{
    AutoFilterProcessor filter;
    prepare (filter, 48000.0);

    struct Case
    {
        int type;
        const char* design;
        double second;       // the design's value after the cutoff
        // A negative value means the kind has no third value to check, and the loop then skips
        // values[3].
        double third = -1.0; // shelf slope or band width, when the kind has one
    };

    // Low pass first: Q is "Res" (1). Band passes take the band width's default of 1 octave; the
    // shelves take the gain's default of -6 dB (nothing shared carries one).
    const Case cases[] = {
        {1, "RBJ Low Pass", 1.0},         {4, "RBJ Band Pass 2", 1.0},      {3, "RBJ Band Pass 1", 1.0},
        {5, "RBJ Band Stop", 1.0},        {8, "RBJ Band Shelf", -6.0, 1.0}, {6, "RBJ Low Shelf", -6.0, 1.0},
        {7, "RBJ High Shelf", -6.0, 1.0}, {9, "RBJ All Pass", 1.0},         {2, "RBJ High Pass", 1.0}};

    // One filter goes through the cases in order, so each design starts from the values the one
    // before it left behind. Reordering the rows can change what is carried over, and the check
    // with type 42 below relies on the high pass being last.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.design);
        filter.setFilterType (0, c.type);
        const auto values = filter.getDesignParams();

        EXPECT_EQ (filter.getFilterType(), c.type);
        EXPECT_EQ (filter.getDesignName(), c.design);
        EXPECT_EQ (values[0], 48000.0);
        // The cutoff has to survive all nine type changes, so the same figure is expected in each
        // case.
        EXPECT_NEAR (values[1], 8000.1, 0.01);
        EXPECT_NEAR (values[2], c.second, 1.0e-9);
        if (c.third >= 0.0)
            EXPECT_NEAR (values[3], c.third, 1.0e-9);
    }

    // A type outside 1..9 is stored but keeps the design.
    filter.setFilterType (0, 42);
    // The stored number and the design part ways here: the type reads 42 while the design is still
    // the one built for type 2.
    EXPECT_EQ (filter.getFilterType(), 42);
    EXPECT_EQ (filter.getDesignName(), "RBJ High Pass");
}

TEST_F (AutoFilterTest, ResIsTheQAfterATypeChangeAndGoesThroughTheDesignMappingWhenItMoves)
{
    AutoFilterProcessor filter;
    prepare (filter);
    auto& res = filter.getParam (AutoFilterProcessor::resParam);

    EXPECT_DOUBLE_EQ (filter.getDesignParams()[2], 1.0);

    // Moving away to 1.5 and back ends on the plain value 1 again, but the Q is now about 0.864
    // instead of 1. The same knob position can thus stand for two Q values, depending on whether a
    // type change or a movement set it last.
    res.setPlainValue (1.5f);
    settle (filter);
    res.setPlainValue (1.0f);
    settle (filter);

    // 1 on 0.1..2 is 0.4737 of the travel: Q = 2^(8 x 0.4737 - 4).
    EXPECT_NEAR (filter.getDesignParams()[2], std::pow (2.0, 8.0 * (0.9 / 1.9) - 4.0), 1.0e-4);
    EXPECT_NEAR (filter.getDesignParams()[2], 0.86, 0.005);

    // The next type change puts the plain value back as Q.
    res.getValueObject()->setValue (1.8f);
    filter.setFilterType (0, 1);
    // Through the movement mapping, 1.8 would give 2^(8 x 1.7/1.9 - 4), about 8.9, so this result
    // can come only from the plain value.
    EXPECT_NEAR (filter.getDesignParams()[2], 1.8, 1.0e-6);
}

TEST_F (AutoFilterTest, StoredTypeComesBackAndAStateWithoutOneLoadsLowPass)
{
    AutoFilterProcessor filter;
    filter.setFilterType (0, 5);
    auto tree = filter.createStateTree (false);
    EXPECT_EQ ((int) tree["filterType"], 5);
    EXPECT_TRUE (tree.getChildWithName ("LFO").isValid());

    AutoFilterProcessor restored;
    // A ValueTree is a shared handle, so the copy keeps the restored filter apart from the tree
    // that is edited below.
    restored.applyStateTree (tree.createCopy(), false);
    settle (restored);
    EXPECT_EQ (restored.getFilterType(), 5);
    EXPECT_EQ (restored.getDesignName(), "RBJ Band Stop");

    tree.removeProperty ("filterType", nullptr);
    // The same instance is loaded again while it holds type 5. Ending at type 1 shows that a
    // missing property resets the type instead of leaving the current one.
    restored.applyStateTree (tree, false);
    settle (restored);
    EXPECT_EQ (restored.getFilterType(), 1);
    EXPECT_EQ (restored.getDesignName(), "RBJ Low Pass");
}

TEST_F (AutoFilterTest, LfoSweepMovesTheBrightnessOfFilteredNoise)
{
    // Returns the brightest window divided by the dullest; 1 means the filter stood still. A new
    // filter per call keeps the two LFO amounts from affecting each other.
    auto brightnessSwing = [this] (float lfoAmount)
    {
        AutoFilterProcessor filter;
        prepare (filter);
        filter.getParam (AutoFilterProcessor::freqParam).setPlainValue (1500.0f);
        filter.getParam (AutoFilterProcessor::lfoFreqParam).setPlainValue (1.0f);
        filter.getParam (AutoFilterProcessor::lfoAmpParam).setPlainValue (lfoAmount);
        settle (filter);

        const auto output = run (filter, signals::noise (88200, 2, 0.5f, 4));
        double lowest = 1.0e9, highest = 0.0;
        // The first 8820 samples are left out so that the start-up does not count. The rest gives
        // 18 windows of 4410 samples, the last one ending exactly at 88200.
        for (int start = 8820; start + 4410 <= 88200; start += 4410)
        {
            const auto b = brightness (output, start, 4410);
            lowest = juce::jmin (lowest, b);
            highest = juce::jmax (highest, b);
        }
        return highest / lowest;
    };

    EXPECT_GT (brightnessSwing (100.0f), 2.0);
    // Noise differs a little from window to window even through a fixed filter, so the limit is
    // above 1.
    EXPECT_LT (brightnessSwing (0.0f), 1.25);
}

TEST_F (AutoFilterTest, FiltersChannelsZeroAndOneOnly)
{
    AutoFilterProcessor stereo, mono, wide;
    for (auto* filter : {&stereo, &mono, &wide})
    {
        prepare (*filter);
        filter->getParam (AutoFilterProcessor::freqParam).setPlainValue (500.0f);
    }

    // The stereo and mono inputs are copied from this three-channel noise, so that equal channels
    // carry identical samples and the outputs can be compared exactly.
    const auto noise = signals::noise (4096, 3, 0.5f, 8);
    juce::AudioBuffer<float> stereoInput (2, 4096), monoInput (1, 4096);
    for (int channel = 0; channel < 2; ++channel)
        stereoInput.copyFrom (channel, 0, noise, channel, 0, 4096);
    monoInput.copyFrom (0, 0, noise, 0, 0, 4096);

    const auto stereoOut = run (stereo, stereoInput);
    const auto monoOut = run (mono, monoInput);
    const auto wideOut = run (wide, noise);

    // Shows that the filter is really working; without this, a filter that passed everything
    // through would meet the equality checks below.
    EXPECT_LT (measure::rms (stereoOut, 0), 0.6 * measure::rms (stereoInput, 0));
    for (int i = 0; i < 4096; ++i)
    {
        ASSERT_EQ (monoOut.getSample (0, i), stereoOut.getSample (0, i)) << i;
        ASSERT_EQ (wideOut.getSample (1, i), stereoOut.getSample (1, i)) << i;
        // The third channel is compared with the input, not with another output: it must come
        // through untouched.
        ASSERT_EQ (wideOut.getSample (2, i), noise.getSample (2, i)) << i;
    }
}

} // namespace AutoFilterTests
