#include "tests/effect_chain/ChainTestSupport.h"

#include "effect_chain/InternalPluginFactory.h"
#include "effects/dynamics/BitCrusherProcessor.h"
#include "effects/dynamics/ChilteraProcessor.h"
#include "effects/dynamics/GaterProcessor.h"
#include "effects/dynamics/OverdriveProcessor.h"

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
    bool startsEnabled;
    /** Changes beyond the parameter array that the state must carry, and the check that it did. */
    std::function<void (InternalPlugin&)> changeExtraState;
    std::function<bool (InternalPlugin&)> extraStateCameBack;
};

const std::vector<EffectCase>& effectCases()
{
    static const std::vector<EffectCase> cases{
        {"Overdrive 5", 18, true, false, [] (InternalPlugin&) {}, [] (InternalPlugin&) { return true; }},
        {"BitCrusher", 17, true, true,
         [] (InternalPlugin& e) { dynamic_cast<BitCrusherProcessor&> (e).getFilter().setFilterType (0, 5); },
         [] (InternalPlugin& e) { return dynamic_cast<BitCrusherProcessor&> (e).getFilter().getFilterType() == 5; }},
        {"Chiltera", 38, true, false, [] (InternalPlugin&) {}, [] (InternalPlugin&) { return true; }},
        {"Chance Gate", 29, false, true,
         [] (InternalPlugin& e)
         {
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

juce::ValueTree throughBinaryStream (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return juce::ValueTree::readFromData (stream.getData(), stream.getDataSize());
}

InternalPlugin* effectIn (EffectsHost& chain, int slot)
{
    return dynamic_cast<InternalPlugin*> (chain.getSlotProcessor (slot));
}

InternalPlugin& loadInto (EffectsHost& chain, const EffectCase& c)
{
    chain.getSlot (0)->setDescription (describe (c), true);
    EXPECT_TRUE (pumpUntil ([&chain] { return effectIn (chain, 0) != nullptr; }));
    return *effectIn (chain, 0);
}
} // namespace

using DriveEffectsInChainsTest = ChainFixture;

TEST_F (DriveEffectsInChainsTest, FactoryMakesEachEffectWithItsIdNameAndTheGenericEditor)
{
    for (const auto& c : effectCases())
    {
        SCOPED_TRACE (c.name);
        auto effect = createInternalPlugin (c.typeId);
        ASSERT_NE (effect, nullptr);
        EXPECT_EQ (effect->getName(), c.name);
        EXPECT_EQ (effect->getTypeId(), c.typeId);
        EXPECT_EQ (effect->getPluginDescription().uniqueId, c.typeId);
        EXPECT_EQ (effect->getEnabledParam().getPlainValue() != 0.0f, c.startsEnabled);

        std::unique_ptr<juce::AudioProcessorEditor> editor (effect->createEditor());
        EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
        editor.reset();

        const auto identifier = describe (c).createIdentifierString();
        juce::KnownPluginList known;
        KnownPlugins::addBuiltInPluginDescriptions (known);
        EXPECT_EQ (known.getTypeForIdentifierString (identifier) != nullptr, c.offered);

        const auto found = KnownPlugins::findForStoredIdentifier (known, identifier);
        ASSERT_TRUE (found.has_value());
        EXPECT_EQ (found->uniqueId, c.typeId);
    }
}

TEST_F (DriveEffectsInChainsTest, EachEffectRunsInASlotAndItsStateRoundTripsThroughTheChainTree)
{
    for (const auto& c : effectCases())
    {
        SCOPED_TRACE (c.name);
        SetUp();
        auto& effect = loadInto (*chain, c);

        // Every parameter away from where it started, and the state beyond the parameters.
        for (int i = 0; i < effect.getNumParams(); ++i)
            effect.getParamAt (i)->setValueNotifying (std::fmod (0.31f + 0.17f * (float) i, 1.0f), true, 0.0);
        effect.getEnabledParam().setValueNotifying (1.0f, true, 0.0);
        c.changeExtraState (effect);
        pumpMessages (50);

        // The slot runs it: a block through the chain stays finite.
        juce::AudioBuffer<float> block (2, blockSize);
        block.makeCopyOf (signals::noise (blockSize, 2, 0.5f, 4), true);
        juce::MidiBuffer midi;
        chain->process (block, midi);
        EXPECT_TRUE (measure::allFinite (block));

        std::vector<float> values;
        for (int i = 0; i < effect.getNumParams(); ++i)
            values.push_back (effect.getParamAt (i)->getPlainValue());

        juce::ValueTree deck ("deck");
        chain->saveChain (deck);

        EffectsHost restored;
        restored.prepare (sampleRate, blockSize);
        ASSERT_TRUE (restored.loadChain (throughBinaryStream (deck)));

        auto cameBack = [&]
        {
            auto* loaded = effectIn (restored, 0);
            if (loaded == nullptr || loaded->isBusy() || !c.extraStateCameBack (*loaded))
                return false;

            for (int i = 0; i < loaded->getNumParams(); ++i)
                if (loaded->getParamAt (i)->getPlainValue() != values[(size_t) i])
                    return false;
            return true;
        };

        EXPECT_TRUE (pumpUntil (cameBack));

        if (auto* loaded = effectIn (restored, 0))
        {
            EXPECT_EQ (loaded->getTypeId(), c.typeId);
            for (int i = 0; i < loaded->getNumParams(); ++i)
                EXPECT_EQ (loaded->getParamAt (i)->getPlainValue(), values[(size_t) i])
                    << loaded->getParamAt (i)->getName (100);
        }

        TearDown();
    }
}
