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

using namespace gravik::test;

namespace
{
struct EffectCase
{
    const char* name;
    int typeId;
    bool offered;
    /** Changes beyond the parameter array that the state must carry, and the check that it did. */
    std::function<void (InternalPlugin&)> changeExtraState;
    std::function<bool (InternalPlugin&)> extraStateCameBack;
};

const std::vector<EffectCase>& effectCases()
{
    static const std::vector<EffectCase> cases{
        {"Reverb", ReverbProcessor::reverbTypeId, true,
         [] (InternalPlugin& e) { dynamic_cast<ReverbProcessor&> (e).getFilter().setFilterType (0, 2); },
         [] (InternalPlugin& e) { return dynamic_cast<ReverbProcessor&> (e).getFilter().getFilterType() == 2; }},
        {"Delay", DelayProcessor::delayTypeId, true,
         [] (InternalPlugin& e) { dynamic_cast<DelayProcessor&> (e).getTap (1).getFilter().setFilterType (0, 1); },
         [] (InternalPlugin& e)
         { return dynamic_cast<DelayProcessor&> (e).getTap (1).getFilter().getFilterType() == 1; }},
        {"Stutter", StutterProcessor::stutterTypeId, true, [] (InternalPlugin&) {},
         [] (InternalPlugin&) { return true; }},
        {"Glitch Machine", GlitchMachineProcessor::glitchMachineTypeId, true,
         [] (InternalPlugin& e)
         {
             auto& chances = dynamic_cast<GlitchMachineProcessor&> (e).getChances();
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
        {"Vocoder", Vocoder::vocoderTypeId, false, [] (InternalPlugin&) {}, [] (InternalPlugin&) { return true; }},
        {"Cavernix", CavernixProcessor::cavernixTypeId, true, [] (InternalPlugin&) {},
         [] (InternalPlugin&) { return true; }},
    };
    return cases;
}

juce::PluginDescription describe (const EffectCase& c) { return KnownPlugins::describeBuiltIn ({c.name, c.typeId}); }

InternalPlugin* effectIn (EffectsHost& chain, int slot)
{
    return dynamic_cast<InternalPlugin*> (chain.getSlotProcessor (slot));
}
} // namespace

using TimePitchEffectsInChainsTest = ChainFixture;

TEST_F (TimePitchEffectsInChainsTest, FactoryMakesEachEffectWithItsIdNameAndTheGenericEditor)
{
    juce::KnownPluginList known;
    KnownPlugins::addBuiltInPluginDescriptions (known);

    for (const auto& c : effectCases())
    {
        SCOPED_TRACE (c.name);
        auto effect = createInternalPlugin (c.typeId);
        ASSERT_NE (effect, nullptr);
        EXPECT_EQ (effect->getName(), c.name);
        EXPECT_EQ (effect->getTypeId(), c.typeId);
        EXPECT_EQ (effect->getPluginDescription().uniqueId, c.typeId);

        std::unique_ptr<juce::AudioProcessorEditor> editor (effect->createEditor());
        EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
        editor.reset();

        const auto identifier = describe (c).createIdentifierString();
        EXPECT_EQ (known.getTypeForIdentifierString (identifier) != nullptr, c.offered);
    }

    // The convolution block is a building block only.
    EXPECT_EQ (createInternalPlugin (ConvolutionProcessor::convolutionTypeId), nullptr);
}

TEST_F (TimePitchEffectsInChainsTest, EachLoadsIntoASlotProcessesAndRoundTripsThroughTheChainTree)
{
    for (const auto& c : effectCases())
    {
        SCOPED_TRACE (c.name);
        SetUp();

        chain->getSlot (0)->setDescription (describe (c), true);
        ASSERT_TRUE (pumpUntil ([this] { return effectIn (*chain, 0) != nullptr; }));
        auto& effect = *effectIn (*chain, 0);

        // Switched on in the slot, and sound comes through.
        EXPECT_FLOAT_EQ (chain->getSlot (0)->getEffect().getEnabledParam().getPlainValue(), 1.0f);
        juce::AudioBuffer<float> block;
        juce::MidiBuffer midi;
        double level = 0.0;
        for (int b = 0; b < 20; ++b)
        {
            block = signals::sine (440.0, sampleRate, blockSize, 2, 0.5f);
            chain->process (block, midi);
            ASSERT_TRUE (measure::allFinite (block));
            level = juce::jmax (level, measure::rms (block, 0));
        }
        EXPECT_GT (level, 0.05);

        for (int i = 0; i < effect.getNumParams(); ++i)
            effect.getParamAt (i)->setValueNotifying (std::fmod (0.31f + 0.17f * (float) i, 1.0f), true, 0.0);
        c.changeExtraState (effect);
        pumpMessages (50);

        std::vector<float> values;
        for (int i = 0; i < effect.getNumParams(); ++i)
            values.push_back (effect.getParamAt (i)->getPlainValue());

        juce::ValueTree deck ("deck");
        chain->saveChain (deck);
        juce::MemoryOutputStream stream;
        deck.writeToStream (stream);

        EffectsHost restored;
        restored.prepare (sampleRate, blockSize);
        ASSERT_TRUE (restored.loadChain (juce::ValueTree::readFromData (stream.getData(), stream.getDataSize())));

        EXPECT_TRUE (pumpUntil (
            [&]
            {
                auto* loaded = effectIn (restored, 0);
                if (loaded == nullptr || loaded->isBusy() || !c.extraStateCameBack (*loaded))
                    return false;
                for (int i = 0; i < loaded->getNumParams(); ++i)
                    if (loaded->getParamAt (i)->getPlainValue() != values[(size_t) i])
                        return false;
                return true;
            }));

        auto* loadedEffect = effectIn (restored, 0);
        EXPECT_NE (loadedEffect, nullptr) << restored.getSlot (0)->getRequestedDescription().name;
        if (loadedEffect != nullptr)
            EXPECT_FALSE (loadedEffect->isBusy());
        if (auto* loaded = loadedEffect)
            for (int i = 0; i < loaded->getNumParams(); ++i)
                EXPECT_EQ (loaded->getParamAt (i)->getPlainValue(), values[(size_t) i])
                    << loaded->getParamAt (i)->getName (100);

        TearDown();
    }
}
