/*
 * Checks a single filter with interchangeable designs, and a four-band equaliser built from such
 * filters. A parameter's position is turned into a design value by a mapping that depends on the
 * kind of value, and that value reaches the design through the message loop. Tests therefore use
 * settle, or wait with pumpUntil, before they read the design or measure sound. The helpers
 * compare measured levels with the reported response, and design values with parameter positions.
 * State tests save one instance, load another and compare the two.
 */
#include "effects/filter_modulation/DynFilterProcessor.h"
#include "effects/filter_modulation/ParametricEQProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/filter_modulation/EffectTestSupport.h"
#include "tests/effects/filter_modulation/SineResponse.h"

#include <cmath>
#include <limits>

namespace DynFilterTests
{

using namespace gravik::test;

/** Counts the change messages a processor broadcasts. */
struct ChangeCounter : juce::ChangeListener
{
    // Registers for as long as the counter lives and keeps only a reference, so the source must
    // outlive it.
    explicit ChangeCounter (juce::ChangeBroadcaster& source) : broadcaster (source)
    {
        broadcaster.addChangeListener (this);
    }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    // JUCE merges change messages that are sent before the loop delivers them, so this counts
    // deliveries and not single changes.
    int count = 0;
};

/** The measured level at 20 frequencies against the level of the complex response the processor
    reports (at a fraction of the rate). */
template <typename Processor>
void expectResponseMatches (Processor& processor, double sampleRate)
{
    for (const auto f : logFrequencies (30.0, 16000.0, 20))
    {
        // The response is asked for at a fraction of the sample rate: 1000 Hz at 44100 Hz becomes
        // about 0.0227. Passing Hz here would read the wrong point.
        const auto expected = decibels (processor.getResponse (f / sampleRate));
        EXPECT_NEAR (measuredGainDb (processor, f, sampleRate), expected, 0.1) << f << " Hz";
    }
}

/** True when a design value of a kind is within a millionth of what a parameter's position gives it
    through the kind's control mapping (or the design has no such kind). */
bool holds (const DynFilterProcessor& filter, int kind, const MidiParam& parameter)
{
    // A kind the design does not have reads as NaN, which the return line accepts as held.
    const auto value = filter.getDesignValue (kind);
    const auto expected = DynFilterProcessor::toNative (kind, parameter.getNormalisedValue());
    // The 1 in the tolerance keeps it usable around zero, and the other part lets it grow with the
    // value: about 0.01 at 10000, a millionth at 0.
    return std::isnan (value) || std::abs (value - expected) <= 1.0e-6 * (1.0 + std::abs (expected));
}

/** Runs the message loop until every band's design holds its "Freq", "Gain" and "Res" (their change
    notifications take the message loop's time, longer under load). */
bool waitForBands (const ParametricEQProcessor& eq)
{
    // The result is false if the bands have not caught up when the waiting ends, so callers assert
    // it before they compare anything.
    return pumpUntil (
        [&eq]
        {
            for (int b = 0; b < ParametricEQProcessor::numBands; ++b)
            {
                const auto& band = eq.getBand (b);
                if (!holds (band, Dsp::idFrequency, band.getParam (DynFilterProcessor::freqParam))
                    || !holds (band, Dsp::idGain, band.getParam (DynFilterProcessor::gainParam))
                    || !holds (band, Dsp::idBandwidthHz, band.getParam (DynFilterProcessor::resParam)))
                    return false;
            }
            return true;
        });
}

juce::StringArray namesOf (const InternalPlugin& processor)
{
    // These are the displayed names, which change with the design; the identifiers stay fixed.
    // Comparing the lists thus also tells whether two instances were labelled for the same kind of
    // design.
    juce::StringArray names;
    for (int i = 0; i < processor.getNumParams(); ++i)
        names.add (processor.getParamAt (i)->getName (100));
    return names;
}

using DynFilterTest = EffectTest;
using ParametricEQTest = EffectTest;

TEST_F (DynFilterTest, FreshInstanceIsABandPassWhoseFrequencyFollowsTheControlMapping)
{
    DynFilterProcessor filter;
    // A parameter with nothing to drive is shown as "none", here the gain of a band pass, while
    // its identifier remains "Gain".
    EXPECT_EQ (namesOf (filter), juce::StringArray ({"Mix", "Fc", "none", "BW"}));
    for (int i = 0; i < DynFilterProcessor::numParams; ++i)
        EXPECT_EQ (filter.getParamAt (i)->getIdentifier().toString(),
                   juce::StringArray ({"Mix", "Freq", "Gain", "Res"})[i]);

    EXPECT_EQ (filter.getDesignName(), "RBJ Band Pass 2");
    EXPECT_EQ (filter.getFamily(), 1);
    EXPECT_EQ (filter.getType(), 4);
    EXPECT_NEAR (filter.getParam (DynFilterProcessor::freqParam).getPlainValue(), 200.0f, 0.01f);
    // The parameter reads 200 but the design holds 196.2. Only the position is shared, and the
    // design turns it into Hz with its own mapping, so the two figures are not meant to agree.
    EXPECT_NEAR (filter.getDesignValue (Dsp::idFrequency), 196.2, 0.05);

    settle (filter);
    // Read once before and once after settle, to show that the constructor already leaves the
    // design in its final state and no late notification moves it.
    EXPECT_NEAR (filter.getDesignValue (Dsp::idFrequency), 196.2, 0.05);

    // The gap widens further up: 1000 on the parameter is 628.4 Hz in the design.
    filter.getParam (DynFilterProcessor::freqParam).setPlainValue (1000.0f);
    EXPECT_TRUE (pumpUntil ([&filter] { return std::abs (filter.getDesignValue (Dsp::idFrequency) - 628.4) < 0.1; }));
}

TEST_F (DynFilterTest, ParametersAreRelabelledAfterEachDesign)
{
    struct Case
    {
        int family, type;
        const char* gainName;
        float gainStart, gainEnd;
        const char* resName;
        float resStart, resEnd;
        const char* resUnits;
    };

    const Case cases[] = {
        {1, 6, "Gain", -24.0f, 24.0f, "Slope", -2.0f, 2.0f, ""},    // RBJ low shelf
        {1, 1, "none", -24.0f, 24.0f, "Q", -4.0f, 4.0f, ""},        // RBJ low pass
        {1, 8, "Gain", -24.0f, 24.0f, "BW", -4.0f, 4.0f, ""},       // RBJ band shelf
        {2, 8, "Gain", -24.0f, 24.0f, "BW", 10.0f, 22040.0f, "Hz"}, // Butterworth band shelf
        {3, 1, "Ripple", 0.001f, 12.0f, "none", 10.0f, 22040.0f, ""},
        {4, 1, "Stop", 3.0f, 60.0f, "none", 10.0f, 22040.0f, ""}, // Chebyshev II low pass
        {5, 4, "Ripple", 0.001f, 12.0f, "BW", 10.0f, 22040.0f, "Hz"},
        {8, 1, "Gain", -24.0f, 24.0f, "none", 10.0f, 22040.0f, ""}, // custom two-pole
    };

    DynFilterProcessor filter;
    // The same filter goes through all the rows, so a label or range left over from the previous
    // design would be caught.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.family) + "/" + juce::String (c.type));
        ASSERT_TRUE (filter.setFilterType (c.family, c.type));
        auto& gain = filter.getParam (DynFilterProcessor::gainParam);
        auto& res = filter.getParam (DynFilterProcessor::resParam);

        EXPECT_EQ (gain.getName (100), c.gainName);
        EXPECT_EQ (res.getName (100), c.resName);
        // Ranges and units are compared only when the parameter drives something; in rows with
        // "none" those numbers are not checked.
        if (juce::String (c.gainName) != "none")
        {
            EXPECT_FLOAT_EQ (gain.getRangeStart(), c.gainStart);
            EXPECT_FLOAT_EQ (gain.getRangeEnd(), c.gainEnd);
            EXPECT_EQ (gain.getLabel(), "dB");
        }
        if (juce::String (c.resName) != "none")
        {
            EXPECT_FLOAT_EQ (res.getRangeStart(), c.resStart);
            EXPECT_FLOAT_EQ (res.getRangeEnd(), c.resEnd);
            EXPECT_EQ (res.getLabel(), c.resUnits);
        }
    }

    // A pair without a design changes nothing.
    EXPECT_FALSE (filter.setFilterType (5, 6));
    EXPECT_FALSE (filter.setFilterType (9, 1));
    // Both refused calls must leave family 8, set by the last row, in place.
    EXPECT_EQ (filter.getFamily(), 8);
}

TEST_F (DynFilterTest, ParametersDriveTheKindTheirLabelNamesAndNothingElse)
{
    DynFilterProcessor filter;
    settle (filter);

    filter.setFilterType (1, 6); // RBJ low shelf: "Gain" drives the gain, "Res" the slope
    // Type comes first, since it decides which design value a parameter drives and over which
    // range.
    filter.getParam (DynFilterProcessor::gainParam).setPlainValue (12.0f);
    filter.getParam (DynFilterProcessor::resParam).setPlainValue (1.0f);
    EXPECT_TRUE (pumpUntil (
        [&filter]
        {
            return std::abs (filter.getDesignValue (Dsp::idGain) - 12.0) < 1.0e-4
                   && std::abs (filter.getDesignValue (Dsp::idSlope) - 2.0) < 1.0e-4;
        }));

    // Chebyshev II low pass: "Gain" is the stop band; "Res" has nothing to drive and stays quiet.
    filter.setFilterType (4, 1);
    const auto before = filter.getDesignParams();
    {
        // The inner scope removes the listener again before the gain is moved below, where the
        // design is expected to change.
        ChangeCounter changes (filter);
        filter.getParam (DynFilterProcessor::resParam).setValueNotifying (0.9f, true, 0.0);
        settle (filter);
        EXPECT_EQ (changes.count, 0);
        // All design values are compared, so a value written to the wrong kind would show as well
        // as a needless message.
        EXPECT_EQ (filter.getDesignParams(), before);
    }

    filter.getParam (DynFilterProcessor::gainParam).setPlainValue (30.0f);
    // Under this design the gain parameter runs from 3 to 60 dB, and a plain 30 arrives as 30 dB.
    EXPECT_TRUE (pumpUntil ([&filter] { return std::abs (filter.getDesignValue (Dsp::idStopDb) - 30.0) < 1.0e-4; }));
}

TEST_F (DynFilterTest, ANewDesignKeepsTheSharedValuesAndStartsTheRestAtDefaults)
{
    DynFilterProcessor filter;
    filter.getParam (DynFilterProcessor::resParam).setPlainValue (1.0f); // 2 octaves
    // Waiting here matters: the bandwidth must be in the design before the type changes, as it is
    // the design's values that are carried over.
    ASSERT_TRUE (pumpUntil ([&filter] { return std::abs (filter.getDesignValue (Dsp::idBandwidth) - 2.0) < 1.0e-6; }));

    filter.getParam (DynFilterProcessor::gainParam).setPlainValue (5.0f); // drives nothing yet
    settle (filter);

    filter.setFilterType (1, 8);
    EXPECT_EQ (filter.getDesignName(), "RBJ Band Shelf");
    EXPECT_NEAR (filter.getDesignValue (Dsp::idFrequency), 196.2, 0.05);
    EXPECT_NEAR (filter.getDesignValue (Dsp::idBandwidth), 2.0, 1.0e-6);
    // The 5 dB set earlier is not picked up. The band pass held no gain to pass on, so the new
    // design begins at its default of -6 dB even though the parameter had been moved.
    EXPECT_NEAR (filter.getDesignValue (Dsp::idGain), -6.0, 1.0e-9);
}

TEST_F (DynFilterTest, MeasuredResponseMatchesTheDesign)
{
    struct Case
    {
        int family, type;
        float freq, gain, res;
    };
    const Case cases[] = {
        {1, 4, 200.0f, 0.0f, 0.0f},     // the default band pass
        {1, 8, 2000.0f, 9.0f, 0.5f},    // RBJ band shelf, +9 dB, 2^(8*0.5625-4) octaves
        {2, 1, 3000.0f, 0.0f, 0.0f},    // Butterworth low pass
        {3, 5, 1500.0f, 1.0f, 4000.0f}, // Chebyshev I band stop
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.family) + "/" + juce::String (c.type));
        // A new filter for each case keeps values of one design from being carried into the next.
        DynFilterProcessor filter;
        ASSERT_TRUE (filter.setFilterType (c.family, c.type));
        // Set after the type, because the type gives the parameters their ranges: 4000 for "Res"
        // fits a bandwidth in Hz, but not the -4 to 4 used for octaves.
        filter.getParam (DynFilterProcessor::freqParam).setPlainValue (c.freq);
        filter.getParam (DynFilterProcessor::gainParam).setPlainValue (c.gain);
        filter.getParam (DynFilterProcessor::resParam).setPlainValue (c.res);
        settle (filter);
        filter.applyParametersToDesign(); // however late the notifications
        prepare (filter, 44100.0);

        expectResponseMatches (filter, 44100.0);
    }
}

TEST_F (DynFilterTest, SwitchedOffItPassesAndANonFiniteBlockIsSilencedOnce)
{
    DynFilterProcessor filter;
    prepare (filter);
    const auto input = signals::noise (2048, 2, 0.5f, 9);

    // Switched off, the filter must hand back the input bit for bit, so the samples are compared
    // without a tolerance.
    filter.getEnabledParam().setPlainValue (0.0f);
    const auto passed = run (filter, input);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (passed.getSample (channel, i), input.getSample (channel, i));

    filter.getEnabledParam().setPlainValue (1.0f);
    // Runs the filter normally once, so that it holds real signal history when the bad block
    // arrives.
    run (filter, input);

    auto poisoned = signals::noise (512, 2, 0.5f, 10);
    // A single NaN in channel 1 is enough; the checks below expect both channels to be silent for
    // the whole 512 samples.
    poisoned.setSample (1, 17, std::numeric_limits<float>::quiet_NaN());
    const auto silent = run (filter, poisoned);
    EXPECT_EQ (measure::peak (silent, 0), 0.0);
    EXPECT_EQ (measure::peak (silent, 1), 0.0);

    const auto after = run (filter, input);
    // In a recursive filter a NaN kept in the state would spread into all later output. Finite
    // samples here, together with a level above 0.01, show that the filter recovers and does not
    // just stay silent.
    EXPECT_TRUE (measure::allFinite (after));
    EXPECT_GT (measure::rms (after, 0), 0.01);
}

TEST_F (DynFilterTest, StateCarriesTheDesignAndAnEditorLeavesItAlone)
{
    DynFilterProcessor filter;
    filter.setFilterType (2, 8); // Butterworth band shelf
    filter.getParam (DynFilterProcessor::freqParam).setPlainValue (3000.0f);
    filter.getParam (DynFilterProcessor::gainParam).setPlainValue (-7.0f);
    filter.getParam (DynFilterProcessor::resParam).setPlainValue (800.0f);
    settle (filter);

    std::unique_ptr<juce::AudioProcessorEditor> editor (filter.createEditor());
    settle (filter);
    // JUCE requires an editor to be deleted before its processor, and here it goes before the
    // state is saved as well.
    editor.reset();
    EXPECT_EQ (filter.getDesignName(), "Butterworth Band Shelf");

    const auto saved = filter.createStateTree (false);
    const auto designed = filter.getDesignParams();

    DynFilterProcessor restored;
    restored.applyStateTree (saved.createCopy(), false);
    settle (restored);
    EXPECT_EQ (restored.getFamily(), 2);
    EXPECT_EQ (restored.getType(), 8);
    // The names depend on the design, so equal lists show that the restored filter was relabelled
    // after loading.
    EXPECT_EQ (namesOf (restored), namesOf (filter));
    for (int i = 0; i < DynFilterProcessor::numParams; ++i)
        EXPECT_FLOAT_EQ (restored.getParamAt (i)->getPlainValue(), filter.getParamAt (i)->getPlainValue()) << i;

    const auto values = restored.getDesignParams();
    for (int i = 0; i < Dsp::maxParameters; ++i)
        EXPECT_NEAR (values[i], designed[i], 1.0e-6 * (1.0 + std::abs (designed[i]))) << i;

    // A state from before the design was stored, and one naming no design, give the band pass.
    for (const auto& change : {std::pair<const char*, int>{"family", -1}, {"type", 42}})
    {
        // Each variant edits its own copy, as changes to the tree itself would carry over to the
        // next round.
        auto older = saved.createCopy();
        // The -1 is only a marker for removing both properties. The other entry keeps family 2 and
        // stores type 42, a pair that names no design.
        if (change.second < 0)
            older.removeProperty ("family", nullptr), older.removeProperty ("type", nullptr);
        else
            older.setProperty (change.first, change.second, nullptr);

        DynFilterProcessor fallback;
        // Starts from a different design on purpose: a new instance is already a band pass, and
        // the check would then pass even if loading did nothing.
        fallback.setFilterType (3, 1);
        fallback.applyStateTree (older, false);
        settle (fallback);
        EXPECT_EQ (fallback.getDesignName(), "RBJ Band Pass 2") << change.first;
    }
}

//==============================================================================
TEST_F (ParametricEQTest, FreshInstanceIsFlatWithFourShelvesAtTheirFrequencies)
{
    ParametricEQProcessor eq;
    // Three parameters for each of four bands, in the order frequency, gain, width. Parameter i
    // belongs to band i / 3, so index 4 is the gain of band 1.
    ASSERT_EQ (eq.getNumParams(), 12);
    EXPECT_EQ (namesOf (eq), juce::StringArray (
                                 {"Fc", "Gain", "none", "Fc", "Gain", "BW", "Fc", "Gain", "BW", "Fc", "Gain", "none"}));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (eq.getParamAt (i)->getIdentifier().toString(), "p" + juce::String (i));

    const char* designs[] = {"Butterworth Low Shelf", "Butterworth Band Shelf", "Butterworth Band Shelf",
                             "Butterworth High Shelf"};
    const double frequencies[] = {21.6, 100.7, 469.5, 4730.0};
    for (int b = 0; b < ParametricEQProcessor::numBands; ++b)
    {
        auto& band = eq.getBand (b);
        EXPECT_EQ (band.getDesignName(), designs[b]);
        // The tolerance is 0.2 percent of the frequency, about 0.04 Hz for the lowest band and 9.5
        // Hz for the highest.
        EXPECT_NEAR (band.getDesignValue (Dsp::idFrequency), frequencies[b], frequencies[b] * 0.002) << b;
        // The starting gain is 0.01 dB and not exactly zero, which is why the response below is
        // only expected to be nearly flat.
        EXPECT_NEAR (band.getDesignValue (Dsp::idGain), 0.01, 1.0e-4) << b;
        EXPECT_EQ (band.getDesignValue (Dsp::idOrder), 2.0);
    }

    // Four shelves at 0.01 dB each: where two overlap the sum is still well under a fiftieth of a dB.
    settle (eq);
    prepare (eq);
    for (const auto f : logFrequencies (30.0, 16000.0, 8))
    {
        const auto expected = decibels (eq.getResponse (f / 44100.0));
        EXPECT_NEAR (expected, 0.0, 0.025) << f << " Hz";
        EXPECT_NEAR (measuredGainDb (eq, f, 44100.0), expected, 0.01) << f << " Hz";
    }
}

TEST_F (ParametricEQTest, SharedParametersMoveTheBandsAndASwitchedOffBandDropsOut)
{
    ParametricEQProcessor eq;
    // These are positions from 0 to 1, three per band, not plain values.
    const float settings[12] = {0.35f, 0.7f, 0.5f, 0.5f, 0.25f, 0.6f, 0.7f, 0.8f, 0.55f, 0.85f, 0.3f, 0.5f};
    for (int i = 0; i < 12; ++i)
        eq.getParamAt (i)->setValueNotifying (settings[i], true, 0.0);
    ASSERT_TRUE (waitForBands (eq));

    // The band's own parameter is the same value.
    EXPECT_EQ (eq.getBand (1).getParam (DynFilterProcessor::gainParam).getPlainValue(),
               eq.getParamAt (4)->getPlainValue());
    // Position 0.25 on the -24 to 24 dB scale gives -12 dB.
    EXPECT_NEAR (eq.getBand (1).getDesignValue (Dsp::idGain), -24.0 + 48.0 * 0.25, 1.0e-3);

    prepare (eq);
    expectResponseMatches (eq, 44100.0);

    // Read at the centre of the third band, whose frequency position is 0.7. Its gain position of
    // 0.8 means 14.4 dB, so switching it off must lower the level there by well over the 6 dB
    // asked for.
    const auto withBandThree = eq.getResponse (DynFilterProcessor::toNative (Dsp::idFrequency, 0.7) / 44100.0);
    eq.getBand (2).getEnabledParam().setPlainValue (0.0f);
    const auto withoutBandThree = eq.getResponse (DynFilterProcessor::toNative (Dsp::idFrequency, 0.7) / 44100.0);
    EXPECT_GT (decibels (withBandThree) - decibels (withoutBandThree), 6.0);
    // Measured again, so that the audio has to lose the band as well as the reported response.
    expectResponseMatches (eq, 44100.0);
}

TEST_F (ParametricEQTest, StateRestoresTheBandsWithOrWithoutTheirOwnChildren)
{
    ParametricEQProcessor eq;
    // Steps of 0.31, wrapped at 1, give twelve different positions: 0.23, 0.54, 0.85, 0.16 and so
    // on. Two parameters swapped while loading would therefore be noticed.
    for (int i = 0; i < 12; ++i)
        eq.getParamAt (i)->setValueNotifying (std::fmod (0.23f + 0.31f * (float) i, 1.0f), true, 0.0);
    // The switch is not among the twelve parameters, so it can be restored only from the band's
    // own part of the state.
    eq.getBand (3).getEnabledParam().setPlainValue (0.0f);
    ASSERT_TRUE (waitForBands (eq));

    const auto saved = eq.createStateTree (false);

    // Compares both the shared parameters and the designs made from them, as either could be right
    // without the other. The switch is compared only when the loaded state contained the bands.
    auto expectSameBands = [&eq] (ParametricEQProcessor& restored, bool withSwitch)
    {
        for (int i = 0; i < 12; ++i)
            EXPECT_FLOAT_EQ (restored.getParamAt (i)->getPlainValue(), eq.getParamAt (i)->getPlainValue()) << i;

        for (int b = 0; b < ParametricEQProcessor::numBands; ++b)
        {
            const auto expected = eq.getBand (b).getDesignParams(), actual = restored.getBand (b).getDesignParams();
            for (int k = 0; k < Dsp::maxParameters; ++k)
                EXPECT_NEAR (actual[k], expected[k], 1.0e-4 * (1.0 + std::abs (expected[k]))) << b << "/" << k;
        }

        if (withSwitch)
            EXPECT_EQ (restored.getBand (3).getEnabledParam().getPlainValue(), 0.0f);
    };

    ParametricEQProcessor whole;
    whole.applyStateTree (saved.createCopy(), false);
    settle (whole);
    // The bands are processors with notifications of their own, so each is settled in addition to
    // the equaliser.
    for (int b = 0; b < ParametricEQProcessor::numBands; ++b)
        settle (whole.getBand (b));
    EXPECT_TRUE (waitForBands (whole));
    expectSameBands (whole, true);

    // An older state carries only "p0" .. "p11": the bands follow them.
    auto older = saved.createCopy();
    // Removes "band0" to "band3" from the copy, which leaves the designs nothing to come from but
    // the twelve shared values.
    for (int b = 0; b < ParametricEQProcessor::numBands; ++b)
        older.removeChild (older.getChildWithName ("band" + juce::String (b)), nullptr);

    ParametricEQProcessor fromValues;
    fromValues.applyStateTree (older, false);
    settle (fromValues);
    EXPECT_TRUE (waitForBands (fromValues));
    // The switch is left out here, because this state no longer says that band 3 was off.
    expectSameBands (fromValues, false);
}

} // namespace DynFilterTests
