/*
 * Runs four built-in effects through the same checks: what the factory makes for their type id,
 * and whether their state survives the chain tree. effectCases() is the table behind both tests;
 * each row pairs a function that alters state outside the parameter array with one that confirms
 * it came back. To cover another effect, add a row whose two functions agree on the same values.
 */
#include "tests/effect_chain/BuiltInEffectChecks.h"
#include "tests/effect_chain/ChainTestSupport.h"

#include "effect_chain/InternalPluginFactory.h"
#include "effects/dynamics/BitCrusherProcessor.h"
#include "effects/dynamics/ChilteraProcessor.h"
#include "effects/dynamics/GaterProcessor.h"
#include "effects/dynamics/OverdriveProcessor.h"

#include <cmath>
#include <functional>

namespace DriveEffectsInChainsTests
{

using namespace gravik::test;

// One row of the table. extraStateCameBack must accept exactly what changeExtraState sets; an
// effect without such state uses an empty change and a check that returns true.
struct EffectCase
{
    const char* name;
    int typeId;
    bool offered;
    bool startsEnabled;
    /** Changes beyond the parameter array that the state must carry, and the check that it did. */
    std::function<void (InternalPlugin&)> changeExtraState;
    std::function<bool (InternalPlugin&)> extraStateCameBack;
};

// The table is built on the first call and lives until the program ends, so references to its rows
// stay valid.
const std::vector<EffectCase>& effectCases()
{
    static const std::vector<EffectCase> cases{
        {"Overdrive 5", 18, true, false,
         [] (InternalPlugin& e)
         {
             // Inner settings the overdrive does not show travel in the inner stages' own states.
             auto& overdrive = dynamic_cast<OverdriveProcessor&> (e);
             overdrive.getCompressor().setCompressorMode (GainComputer::expandDownward);
             overdrive.getCompressor().getParam (CompressorProcessor::kneeParam).setPlainValue (0.125f);
             overdrive.getEqualiser().getParam (MultiBandEQProcessor::freqHiParam).setPlainValue (5000.0f);
         },
         [] (InternalPlugin& e)
         {
             auto& overdrive = dynamic_cast<OverdriveProcessor&> (e);
             // The knee is compared exactly because 0.125 has an exact float form; the frequency
             // may be up to 1 off after the round trip.
             return overdrive.getCompressor().getCompressorMode() == GainComputer::expandDownward
                    && overdrive.getCompressor().getParam (CompressorProcessor::kneeParam).getPlainValue() == 0.125f
                    && std::abs (overdrive.getEqualiser().getParam (MultiBandEQProcessor::freqHiParam).getPlainValue()
                                 - 5000.0f)
                           < 1.0f;
         }},
        {"BitCrusher", 17, true, true,
         [] (InternalPlugin& e) { dynamic_cast<BitCrusherProcessor&> (e).getFilter().setFilterType (0, 5); },
         [] (InternalPlugin& e) { return dynamic_cast<BitCrusherProcessor&> (e).getFilter().getFilterType() == 5; }},
        {"Chiltera", 38, true, false, [] (InternalPlugin&) {}, [] (InternalPlugin&) { return true; }},
        {"Chance Gate", 29, false, true,
         [] (InternalPlugin& e)
         {
             // Each step gets a different value, from 0 to 15/16, so swapped or shifted steps are
             // noticed. Sixteenths are exact in a float, which allows the plain comparison in the
             // check.
             auto& chances = dynamic_cast<GaterProcessor&> (e).getChances();
             for (int step = 0; step < 16; ++step)
                 chances.setProbability (step, (float) step / 16.0f);
         },
         [] (InternalPlugin& e)
         {
             auto& chances = dynamic_cast<GaterProcessor&> (e).getChances();
             for (int step = 0; step < 16; ++step)
                 if (chances.getProbability (step) != (float) step / 16.0f)
                     return false;
             return true;
         }},
    };
    return cases;
}

juce::PluginDescription describe (const EffectCase& c) { return KnownPlugins::describeBuiltIn ({c.name, c.typeId}); }

using DriveEffectsInChainsTest = ChainFixture;

TEST_F (DriveEffectsInChainsTest, FactoryMakesEachEffectWithItsIdNameAndItsOwnEditor)
{
    for (const auto& c : effectCases())
    {
        expectFactoryMakes (describe (c), c.name, c.typeId, c.offered, true);
        // A fresh instance is made here so that the switch is read as the constructor left it.
        EXPECT_EQ (createInternalPlugin (c.typeId)->getEnabledParam().getPlainValue() != 0.0f, c.startsEnabled)
            << c.name;
    }
}

TEST_F (DriveEffectsInChainsTest, EachEffectRunsInASlotAndItsStateRoundTripsThroughTheChainTree)
{
    for (const auto& c : effectCases())
    {
        SCOPED_TRACE (c.name);
        // The fixture has already run SetUp once; calling it again for each row replaces the
        // chain, so no effect inherits slots from the row before. The matching TearDown at the end
        // leaves chain null, which the fixture's own final TearDown accepts.
        SetUp();
        loadInto (*chain, describe (c));

        // Every parameter away from where it started, switched on, and the state beyond the parameters.
        const auto change = [&c] (InternalPlugin& effect)
        {
            // Overdrive 5 and Chiltera start switched off, so the switch is set explicitly for
            // every row.
            effect.getEnabledParam().setValueNotifying (1.0f, true, 0.0);
            c.changeExtraState (effect);
        };
        expectChainStateRoundTrips (*chain, sampleRate, blockSize, change, c.extraStateCameBack);

        // The slot runs it so set: a block through the chain stays finite.
        juce::AudioBuffer<float> block (2, blockSize);
        block.makeCopyOf (signals::noise (blockSize, 2, 0.5f, 4), true);
        juce::MidiBuffer midi;
        // This runs after the round trip on the original chain, so the effect processes with the
        // altered settings, not its defaults.
        chain->process (block, midi);
        EXPECT_TRUE (measure::allFinite (block));

        TearDown();
    }
}

} // namespace DriveEffectsInChainsTests
