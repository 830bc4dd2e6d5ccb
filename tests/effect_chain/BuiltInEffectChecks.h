#pragma once

#include "effect_chain/EffectsHost.h"
#include "effect_chain/InternalPluginFactory.h"
#include "effect_chain/KnownPlugins.h"
#include "plugin_base/InternalPlugin.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace gravik::test
{
/** The built-in effect in a chain's slot, or null. */
inline InternalPlugin* effectIn (EffectsHost& chain, int slot)
{
    return dynamic_cast<InternalPlugin*> (chain.getSlotProcessor (slot));
}

// Loading and restoring run on other threads; a loaded or sanitized machine may take long.
constexpr int effectLoadWaitMs = 60000;

/** Puts the effect into slot 0 and waits until the slot holds it. */
inline InternalPlugin& loadInto (EffectsHost& chain, const juce::PluginDescription& description)
{
    chain.getSlot (0)->setDescription (description, true);
    EXPECT_TRUE (pumpUntil ([&chain] { return effectIn (chain, 0) != nullptr; }, effectLoadWaitMs));
    return *effectIn (chain, 0);
}

/** The factory makes the effect by its id, with its name, its id in its description and its editor
    (its own, or the generic one); the known list offers it only when it is offered, and finds it for a
    stored slot anyway. */
inline void expectFactoryMakes (const juce::PluginDescription& listed, const char* name, int typeId, bool offered,
                                bool ownEditor = false)
{
    SCOPED_TRACE (name);
    auto effect = createInternalPlugin (typeId);
    ASSERT_NE (effect, nullptr);
    EXPECT_EQ (effect->getName(), name);
    EXPECT_EQ (effect->getTypeId(), typeId);
    EXPECT_EQ (effect->getPluginDescription().uniqueId, typeId);

    std::unique_ptr<juce::AudioProcessorEditor> editor (effect->createEditor());
    ASSERT_NE (editor.get(), nullptr);
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()) == nullptr, ownEditor);
    editor.reset();

    const auto identifier = listed.createIdentifierString();
    juce::KnownPluginList known;
    KnownPlugins::addBuiltInPluginDescriptions (known);
    EXPECT_EQ (known.getTypeForIdentifierString (identifier) != nullptr, offered);

    const auto found = KnownPlugins::findForStoredIdentifier (known, identifier);
    ASSERT_TRUE (found.has_value());
    EXPECT_EQ (found->uniqueId, typeId);
}

/** Moves every parameter of the effect in slot 0 away from where it started and lets `change` alter
    the state beyond them; saves the chain, reads it back through the binary form into a fresh chain,
    and expects the effect with every parameter and, by `cameBack`, the rest of its state. */
inline void expectChainStateRoundTrips (EffectsHost& chain, double sampleRate, int blockSize,
                                        const std::function<void (InternalPlugin&)>& change,
                                        const std::function<bool (InternalPlugin&)>& cameBack)
{
    auto* effect = effectIn (chain, 0);
    ASSERT_NE (effect, nullptr);

    for (int i = 0; i < effect->getNumParams(); ++i)
        effect->getParamAt (i)->setValueNotifying (std::fmod (0.31f + 0.17f * (float) i, 1.0f), true, 0.0);
    change (*effect);
    pumpMessages (50);

    std::vector<float> values;
    for (int i = 0; i < effect->getNumParams(); ++i)
        values.push_back (effect->getParamAt (i)->getPlainValue());

    juce::ValueTree deck ("deck");
    chain.saveChain (deck);
    juce::MemoryOutputStream stream;
    deck.writeToStream (stream);

    EffectsHost restored;
    restored.prepare (sampleRate, blockSize);
    ASSERT_TRUE (restored.loadChain (juce::ValueTree::readFromData (stream.getData(), stream.getDataSize())));

    EXPECT_TRUE (pumpUntil (
        [&]
        {
            auto* loaded = effectIn (restored, 0);
            if (loaded == nullptr || loaded->isBusy() || !cameBack (*loaded))
                return false;
            for (int i = 0; i < loaded->getNumParams(); ++i)
                if (loaded->getParamAt (i)->getPlainValue() != values[(size_t) i])
                    return false;
            return true;
        },
        effectLoadWaitMs));

    auto* loaded = effectIn (restored, 0);
    ASSERT_NE (loaded, nullptr) << restored.getSlot (0)->getRequestedDescription().name;
    EXPECT_EQ (loaded->getTypeId(), effect->getTypeId());
    for (int i = 0; i < loaded->getNumParams(); ++i)
        EXPECT_EQ (loaded->getParamAt (i)->getPlainValue(), values[(size_t) i])
            << loaded->getParamAt (i)->getName (100);
}
} // namespace gravik::test
