#include "tests/effect_chain/ChainTestSupport.h"

#include "effect_chain/InternalPluginFactory.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/LimiterProcessor.h"
#include "effects/dynamics/MBandCompressorProcessor.h"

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
        {"Compressor", CompressorProcessor::compressorTypeId, true,
         [] (InternalPlugin& e)
         {
             auto& compressor = dynamic_cast<CompressorProcessor&> (e);
             compressor.setCompressorMode (GainComputer::expandUpward);
             compressor.setMidSideMode (true);
             compressor.setSideRouting (CompressorProcessor::sideDetector);
         },
         [] (InternalPlugin& e)
         {
             auto& compressor = dynamic_cast<CompressorProcessor&> (e);
             return compressor.getCompressorMode() == GainComputer::expandUpward && compressor.isMidSideMode()
                    && compressor.getSideRouting() == CompressorProcessor::sideDetector;
         }},
        {"Limiter", LimiterProcessor::limiterTypeId, true, [] (InternalPlugin&) {},
         [] (InternalPlugin&) { return true; }},
        {"Multiband Compressor", MBandCompressorProcessor::multibandTypeId, false, [] (InternalPlugin&) {},
         [] (InternalPlugin&) { return true; }},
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

using DynamicsEffectsInChainsTest = ChainFixture;

TEST_F (DynamicsEffectsInChainsTest, FactoryMakesEachEffectWithItsIdNameAndTheGenericEditor)
{
    for (const auto& c : effectCases())
    {
        SCOPED_TRACE (c.name);
        auto effect = createInternalPlugin (c.typeId);
        ASSERT_NE (effect, nullptr);
        EXPECT_EQ (effect->getName(), c.name);
        EXPECT_EQ (effect->getTypeId(), c.typeId);

        std::unique_ptr<juce::AudioProcessorEditor> editor (effect->createEditor());
        EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
        editor.reset();

        // The multiband compressor is made for stored chains only; it is not offered.
        const auto identifier = describe (c).createIdentifierString();
        juce::KnownPluginList known;
        KnownPlugins::addBuiltInPluginDescriptions (known);
        EXPECT_EQ (known.getTypeForIdentifierString (identifier) != nullptr, c.offered);
        const auto found = KnownPlugins::findForStoredIdentifier (known, identifier);
        ASSERT_TRUE (found.has_value());
        EXPECT_EQ (found->uniqueId, c.typeId);
    }
}

TEST_F (DynamicsEffectsInChainsTest, EachEffectProcessesInASlotAndItsStateRoundTrips)
{
    for (const auto& c : effectCases())
    {
        SCOPED_TRACE (c.name);
        SetUp();
        auto& effect = loadInto (*chain, c);

        // In the slot it sounds: a 1 kHz sine comes out, finite and not silent.
        const auto [output, input] = runSine (200);
        EXPECT_TRUE (measure::allFinite (output));
        EXPECT_GT (measure::rms (output, 0), 0.1 * measure::rms (input, 0));

        for (int i = 0; i < effect.getNumParams(); ++i)
            effect.getParamAt (i)->setValueNotifying (std::fmod (0.31f + 0.17f * (float) i, 1.0f), true, 0.0);
        c.changeExtraState (effect);
        pumpMessages (50);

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
            for (int i = 0; i < loaded->getNumParams(); ++i)
                EXPECT_EQ (loaded->getParamAt (i)->getPlainValue(), values[(size_t) i])
                    << loaded->getParamAt (i)->getName (100);
        }

        TearDown();
    }
}
