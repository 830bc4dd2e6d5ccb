/*
 * Puts a table of filter and modulation effects through the same four checks inside an effect
 * chain: creation by the factory, state round trip, recovery from non-finite input and
 * independence of the block length. The tests loop over the table and load each effect by its
 * description into a new chain. What differs between effects sits in small functions of each row,
 * so the tests themselves never need to know the processor type.
 */
#include "tests/effect_chain/BuiltInEffectChecks.h"
#include "tests/effect_chain/ChainTestSupport.h"

#include "effect_chain/InternalPluginFactory.h"
#include "effects/filter_modulation/AutoFilterProcessor.h"
#include "effects/filter_modulation/ChorusProcessor.h"
#include "effects/filter_modulation/DynFilterProcessor.h"
#include "effects/filter_modulation/EnvFollowerProcessor.h"
#include "effects/filter_modulation/FFTProcessor.h"
#include "effects/filter_modulation/FlangerProcessor.h"
#include "effects/filter_modulation/ParametricEQProcessor.h"
#include "effects/filter_modulation/RingModProcessor.h"
#include "effects/filter_modulation/TremoloProcessor.h"
#include "effects/filter_modulation/VibratoProcessor.h"
#include "effects/filter_modulation/WarpulseProcessor.h"

#include <cmath>
#include <functional>
#include <limits>

namespace FilterModulationEffectsInChainsTests
{

using namespace gravik::test;

// One row of the table. The functions receive the base type and cast it themselves; a cast to a
// reference throws on a wrong type, so a row that does not match its processor fails instead of
// passing unnoticed.
struct EffectCase
{
    const char* name;
    int typeId;
    bool offered;
    /** Settings under which the processing does not depend on the block length (the LFO sweeps of
        the filters are evaluated once per block, so they are held still; the swept delays move). */
    std::function<void (InternalPlugin&)> holdBlockIndependent;
    /** Changes beyond the parameter array that the state must carry, and the check that it did. */
    std::function<void (InternalPlugin&)> changeExtraState;
    // Rows without extra state return true, which leaves only the parameters to be compared. Other
    // rows must set a value that differs from the default, or the check would pass even if nothing
    // had been restored.
    std::function<bool (InternalPlugin&)> extraStateCameBack;
    /** The name of its entry in the built-in list, when that differs from the processor's. */
    const char* listedName = nullptr;
};

void holdFilterStill (AutoFilterProcessor& filter)
{
    // With a sweep depth of zero the filter's LFO no longer moves it, however often it is
    // evaluated.
    filter.getParam (AutoFilterProcessor::lfoAmpParam).setPlainValue (0.0f);
}

const std::vector<EffectCase>& effectCases()
{
    static const std::vector<EffectCase> cases{
        {"Envelope Follower", 1, false, [] (InternalPlugin&) {}, [] (InternalPlugin&) {},
         [] (InternalPlugin&) { return true; }},
        {"AutoFilter", 2, true, [] (InternalPlugin& e) { holdFilterStill (dynamic_cast<AutoFilterProcessor&> (e)); },
         [] (InternalPlugin& e) { dynamic_cast<AutoFilterProcessor&> (e).setFilterType (0, 5); },
         [] (InternalPlugin& e) { return dynamic_cast<AutoFilterProcessor&> (e).getFilterType() == 5; }},
        {"FFT Processor", 12, false, [] (InternalPlugin&) {}, [] (InternalPlugin&) {},
         [] (InternalPlugin&) { return true; }},
        {"Warpulse", 20, true,
         [] (InternalPlugin& e)
         {
             auto& warpulse = dynamic_cast<WarpulseProcessor&> (e);
             // Covers the enumerators from the first to the last inclusive, so it depends on the
             // modulation parameters staying contiguous and in this order. The inner filter has an
             // LFO of its own and is held separately.
             for (int index = WarpulseProcessor::mixModParam; index <= WarpulseProcessor::lfoAmpModParam; ++index)
                 warpulse.getParamAt (index)->setPlainValue (0.0f);
             holdFilterStill (warpulse.getFilter());
         },
         [] (InternalPlugin& e) { dynamic_cast<WarpulseProcessor&> (e).getFilter().setFilterType (0, 6); },
         [] (InternalPlugin& e) { return dynamic_cast<WarpulseProcessor&> (e).getFilter().getFilterType() == 6; }},
        {"Tremolo", 34, true, [] (InternalPlugin&) {},
         [] (InternalPlugin& e)
         { dynamic_cast<TremoloProcessor&> (e).getLfo().getGenerator().setWaveType (WaveGenerator::triangle); },
         [] (InternalPlugin& e) {
             return dynamic_cast<TremoloProcessor&> (e).getLfo().getGenerator().getWaveType()
                    == WaveGenerator::triangle;
         }},
        {"MultiBand EQ", 5, true, [] (InternalPlugin&) {}, [] (InternalPlugin&) {},
         [] (InternalPlugin&) { return true; }, "Multi Band EQ"},
        {"Graphic Equalizer", 39, true, [] (InternalPlugin&) {}, [] (InternalPlugin&) {},
         [] (InternalPlugin&) { return true; }},
        {"Dynamic Filter", 14, false, [] (InternalPlugin&) {},
         [] (InternalPlugin& e) { dynamic_cast<DynFilterProcessor&> (e).setFilterType (2, 8); },
         [] (InternalPlugin& e)
         {
             // Family and type are set together and must both return; comparing the type alone
             // would miss a lost family.
             const auto& filter = dynamic_cast<DynFilterProcessor&> (e);
             return filter.getFamily() == 2 && filter.getType() == 8;
         }},
        {"Parametric EQ", 6, false, [] (InternalPlugin&) {},
         [] (InternalPlugin& e)
         { dynamic_cast<ParametricEQProcessor&> (e).getBand (2).getEnabledParam().setPlainValue (0.0f); },
         [] (InternalPlugin& e)
         { return dynamic_cast<ParametricEQProcessor&> (e).getBand (2).getEnabledParam().getPlainValue() == 0.0f; }},
        {"Flanger", 8, true, [] (InternalPlugin&) {},
         [] (InternalPlugin& e)
         { dynamic_cast<FlangerProcessor&> (e).getLfo().getGenerator().setWaveType (WaveGenerator::triangle); },
         [] (InternalPlugin& e) {
             return dynamic_cast<FlangerProcessor&> (e).getLfo().getGenerator().getWaveType()
                    == WaveGenerator::triangle;
         }},
        {"Chorus", 15, true, [] (InternalPlugin&) {},
         [] (InternalPlugin& e)
         { dynamic_cast<ChorusProcessor&> (e).getLfo().getGenerator().setWaveType (WaveGenerator::risingSaw); },
         [] (InternalPlugin& e) {
             return dynamic_cast<ChorusProcessor&> (e).getLfo().getGenerator().getWaveType()
                    == WaveGenerator::risingSaw;
         }},
        {"Vibrato", 35, true, [] (InternalPlugin&) {},
         [] (InternalPlugin& e)
         { dynamic_cast<VibratoProcessor&> (e).getLfo().getGenerator().setWaveType (WaveGenerator::square); },
         [] (InternalPlugin& e) {
             return dynamic_cast<VibratoProcessor&> (e).getLfo().getGenerator().getWaveType() == WaveGenerator::square;
         }},
        {"RingMod", 32, true, [] (InternalPlugin&) {},
         [] (InternalPlugin& e)
         { dynamic_cast<RingModProcessor&> (e).getCarrier().getGenerator().setWaveType (WaveGenerator::triangle); },
         [] (InternalPlugin& e) {
             return dynamic_cast<RingModProcessor&> (e).getCarrier().getGenerator().getWaveType()
                    == WaveGenerator::triangle;
         }},
    };
    // The table is built on the first call and shared by the tests, which only read it.
    return cases;
}

juce::PluginDescription describe (const EffectCase& c)
{
    // The listed name wins where there is one: type 5 is looked up as "Multi Band EQ", although
    // its processor calls itself "MultiBand EQ".
    return KnownPlugins::describeBuiltIn ({c.listedName != nullptr ? c.listedName : c.name, c.typeId});
}

/** Runs the input through the chain in blocks of one size. */
juce::AudioBuffer<float> runChain (EffectsHost& chain, const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int position = 0; position < input.getNumSamples(); position += blockSize)
    {
        // The last block may be shorter: 12288 samples in blocks of 17 give 722 full blocks and
        // one of 14.
        const auto n = juce::jmin (blockSize, input.getNumSamples() - position);
        // The final argument avoids reallocation, so shrinking for the last block reuses the
        // memory. The contents need not survive, as the next lines overwrite them.
        block.setSize (2, n, false, false, true);
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, input, channel, position, n);

        // The chain writes its MIDI output into this buffer, so it is cleared to keep one block's
        // result from becoming the next one's input.
        midi.clear();
        chain.process (block, midi);

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, position, block, channel, 0, n);
    }

    return output;
}

class FilterModulationEffectsInChainsTest : public ChainFixture
{
protected:
    void SetUp() override
    {
        ChainFixture::SetUp();

        // The transport stands still unless a test starts it.
        struct Stopped : juce::AudioPlayHead
        {
            juce::Optional<PositionInfo> getPosition() const override { return PositionInfo(); }
        } stopped;
        // The play head belongs to the shared services and not to the chain, so a position set
        // elsewhere would otherwise carry over into these tests.
        ProcessorServices::getShared()->getPlayHead().updateFrom (&stopped);
    }
};

TEST_F (FilterModulationEffectsInChainsTest, FactoryMakesEachEffectWithItsIdNameAndEditor)
{
    // Offered effects are in the known list; the others are found only for stored slots.
    for (const auto& c : effectCases())
        expectFactoryMakes (describe (c), c.name, c.typeId, c.offered, true); // each has its own editor

    // A stored identifier that matches no built-in gives an empty optional, which a caller has to
    // check before use.
    EXPECT_FALSE (KnownPlugins::findForStoredIdentifier ({}, "custom-Nothing-0-29").has_value());
}

TEST_F (FilterModulationEffectsInChainsTest, StateRoundTripsThroughTheChainTree)
{
    for (const auto& c : effectCases())
    {
        SCOPED_TRACE (c.name);
        // Called by hand so that each row gets a new chain. GoogleTest also calls SetUp before the
        // body and TearDown after it, so both have to cope with being called twice in a row.
        SetUp();
        loadInto (*chain, describe (c));
        // The row's functions change the extra state before saving and test it after restoring, so
        // the shared check stays free of effect types.
        expectChainStateRoundTrips (*chain, sampleRate, blockSize, c.changeExtraState, c.extraStateCameBack);
        TearDown();
    }
}

TEST_F (FilterModulationEffectsInChainsTest, NonFiniteBlockGivesOneSilentBlockThenTheEffectRecovers)
{
    for (const auto& c : effectCases())
    {
        SCOPED_TRACE (c.name);
        SetUp();
        loadInto (*chain, describe (c));

        auto clean = signals::noise (blockSize, 2, 0.5f, 21);
        auto poisoned = clean;
        // Each channel gets one bad value of a different kind, at different positions.
        poisoned.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
        poisoned.setSample (1, 7, std::numeric_limits<float>::infinity());

        // Fills delay lines and lets fades finish, so that silence in the next block is caused by
        // the bad samples and not by a cold start.
        for (int b = 0; b < 20; ++b)
            runChain (*chain, clean, blockSize);

        // Both channels must be exactly zero for the whole block, including the samples before the
        // bad ones.
        const auto silent = runChain (*chain, poisoned, blockSize);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (measure::peak (silent, channel), 0.0) << channel;

        juce::AudioBuffer<float> after;
        // A NaN kept in a filter or a feedback path would return in every later block, so three
        // clean blocks are checked for finite output.
        for (int b = 0; b < 3; ++b)
        {
            after = runChain (*chain, clean, blockSize);
            EXPECT_TRUE (measure::allFinite (after)) << "block " << b;
        }

        // Finite output alone would also be met by an effect that stays mute, so the third block
        // has to carry a real level on both channels.
        EXPECT_GT (measure::rms (after, 0), 0.02);
        EXPECT_GT (measure::rms (after, 1), 0.02);

        TearDown();
    }
}

TEST_F (FilterModulationEffectsInChainsTest, OutputDoesNotDependOnTheBlockLength)
{
    constexpr int largestBlock = 4096;
    // Three times the largest block, 12288 samples, leaves two full blocks to compare once the
    // opening one is skipped.
    const auto input = signals::noise (3 * largestBlock, 2, 0.5f, 33);

    for (const auto& c : effectCases())
    {
        SCOPED_TRACE (c.name);

        auto render = [&] (int size)
        {
            EffectsHost host;
            // Prepared for 4096 whatever size is rendered, so the runs differ only in how the
            // input is cut up.
            host.prepare (sampleRate, largestBlock);
            auto& effect = loadInto (host, describe (c));
            // Applied before any audio runs, followed by a pump so that changes passed on through
            // the message loop have arrived when rendering starts.
            c.holdBlockIndependent (effect);
            pumpMessages (50);
            return runChain (host, input, size);
        };

        const auto reference = render (512);
        // The sizes cover single samples, lengths that do not divide the reference's 512, and the
        // largest block the host was prepared for.
        for (const auto size : {1, 2, 3, 17, largestBlock})
        {
            const auto output = render (size);

            // From the end of the longest first block on: the opening fades span the first block.
            for (int channel = 0; channel < 2; ++channel)
                for (int i = largestBlock; i < input.getNumSamples(); ++i)
                    ASSERT_NEAR (output.getSample (channel, i), reference.getSample (channel, i), 1.0e-5f)
                        << "blocks of " << size << ", channel " << channel << ", sample " << i;
        }
    }
}

} // namespace FilterModulationEffectsInChainsTests
