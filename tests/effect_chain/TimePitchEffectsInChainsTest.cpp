/*
 * Runs the time and pitch effects through the same two checks: the factory makes each one from its
 * description, and each one works in a chain slot and survives a save and load. Both tests walk
 * the one table from effectCases, whose entries also carry a pair of functions for state outside
 * the parameter array. The first function changes that state on the loaded effect, and the second
 * looks for the change on the effect that comes back.
 */
#include "tests/effect_chain/BuiltInEffectChecks.h"
#include "tests/effect_chain/ChainTestSupport.h"

#include "effect_chain/InternalPluginFactory.h"
#include "effects/time_pitch/CavernixProcessor.h"
#include "effects/time_pitch/DelayProcessor.h"
#include "effects/time_pitch/GlitchMachineProcessor.h"
#include "effects/time_pitch/ReverbProcessor.h"
#include "effects/time_pitch/StutterProcessor.h"
#include "effects/time_pitch/Vocoder.h"

#include <cmath>
#include <functional>

namespace TimePitchEffectsInChainsTests
{

using namespace gravik::test;

struct EffectCase
{
    const char* name;
    int typeId;
    bool offered;
    // These two flags are what expectFactoryMakes checks against. An effect that is not offered,
    // such as the Vocoder, can still be made by its id and loaded into a slot.
    bool ownEditor;
    /** Changes beyond the parameter array that the state must carry, and the check that it did. */
    std::function<void (InternalPlugin&)> changeExtraState;
    std::function<bool (InternalPlugin&)> extraStateCameBack;
};

// Shared by the change and its check, so both reach the same parameter. The reference cast throws
// std::bad_cast if the plug-in is of another type.
MidiParam& freqHiOf (InternalPlugin& cavernix)
{
    return dynamic_cast<CavernixProcessor&> (cavernix).getEqualiser().getParam (MultiBandEQProcessor::freqHiParam);
}

const std::vector<EffectCase>& effectCases()
{
    // Built on the first call and kept for the whole run. Entries with an empty change and a check
    // that is true have no extra state to follow.
    static const std::vector<EffectCase> cases{
        {"Reverb", ReverbProcessor::reverbTypeId, true, true,
         [] (InternalPlugin& e) { dynamic_cast<ReverbProcessor&> (e).getFilter().setFilterType (0, 2); },
         [] (InternalPlugin& e) { return dynamic_cast<ReverbProcessor&> (e).getFilter().getFilterType() == 2; }},
        {"Delay", DelayProcessor::delayTypeId, true, true,
         [] (InternalPlugin& e) { dynamic_cast<DelayProcessor&> (e).getTap (1).getFilter().setFilterType (0, 1); },
         [] (InternalPlugin& e)
         { return dynamic_cast<DelayProcessor&> (e).getTap (1).getFilter().getFilterType() == 1; }},
        {"Stutter", StutterProcessor::stutterTypeId, true, true, [] (InternalPlugin&) {},
         [] (InternalPlugin&) { return true; }},
        {"Glitch Machine", GlitchMachineProcessor::glitchMachineTypeId, true, true,
         [] (InternalPlugin& e)
         {
             auto& chances = dynamic_cast<GlitchMachineProcessor&> (e).getChances();
             // Each step gets its own value, from 0 to 0.9375, so steps that come back shifted or
             // swapped are noticed. Sixteenths are exact in a float, which lets the check compare
             // without a tolerance.
             for (int step = 0; step < 16; ++step)
                 chances.setProbability (step, (float) step / 16.0f);
         },
         [] (InternalPlugin& e)
         {
             auto& chances = dynamic_cast<GlitchMachineProcessor&> (e).getChances();
             for (int step = 0; step < 16; ++step)
                 if (chances.getProbability (step) != (float) step / 16.0f)
                     return false;
             return true;
         }},
        {"Vocoder", Vocoder::vocoderTypeId, false, true, [] (InternalPlugin&) {},
         [] (InternalPlugin&) { return true; }},
        {"Cavernix", CavernixProcessor::cavernixTypeId, true, true,
         // A setting of the equaliser that the effect does not show travels as its child state.
         [] (InternalPlugin& e) { freqHiOf (e).setValueNotifying (0.25f, true, 0.0); },
         [] (InternalPlugin& e) { return std::abs (freqHiOf (e).getValue() - 0.25f) < 1.0e-4f; }},
    };
    return cases;
}

juce::PluginDescription describe (const EffectCase& c) { return KnownPlugins::describeBuiltIn ({c.name, c.typeId}); }

using TimePitchEffectsInChainsTest = ChainFixture;

TEST_F (TimePitchEffectsInChainsTest, FactoryMakesEachEffectWithItsIdNameAndEditor)
{
    for (const auto& c : effectCases())
        expectFactoryMakes (describe (c), c.name, c.typeId, c.offered, c.ownEditor);

    // The convolution block is a building block only.
    EXPECT_EQ (createInternalPlugin (ConvolutionProcessor::convolutionTypeId), nullptr);
}

TEST_F (TimePitchEffectsInChainsTest, EachLoadsIntoASlotProcessesAndRoundTripsThroughTheChainTree)
{
    for (const auto& c : effectCases())
    {
        SCOPED_TRACE (c.name);
        // The fixture is set up anew for each effect so that no effect meets the chain of the one
        // before. The test framework also calls SetUp and TearDown around the whole test, so both
        // must bear being repeated.
        SetUp();
        loadInto (*chain, describe (c));

        // Switched on in the slot, and sound comes through.
        EXPECT_FLOAT_EQ (chain->getSlot (0)->getEffect().getEnabledParam().getPlainValue(), 1.0f);
        juce::AudioBuffer<float> block;
        juce::MidiBuffer midi;
        double level = 0.0;
        for (int b = 0; b < 20; ++b)
        {
            // The chain writes its output over the block, so the sine is made again for each pass.
            block = signals::sine (440.0, sampleRate, blockSize, 2, 0.5f);
            chain->process (block, midi);
            ASSERT_TRUE (measure::allFinite (block));
            // The loudest of the twenty blocks counts, so an effect may be quiet for some of them.
            // The input's RMS is about 0.35, well above the 0.05 asked for.
            level = juce::jmax (level, measure::rms (block, 0));
        }
        EXPECT_GT (level, 0.05);

        expectChainStateRoundTrips (*chain, sampleRate, blockSize, c.changeExtraState, c.extraStateCameBack);
        TearDown();
    }
}

} // namespace TimePitchEffectsInChainsTests
