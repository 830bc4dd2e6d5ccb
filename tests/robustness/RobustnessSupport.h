#pragma once

#include "effect_chain/EffectsHost.h"
#include "effect_chain/PluginReferencer.h"
#include "effects/dynamics/GainProcessor.h"
#include "plugin_base/StateBlockCoding.h"
#include "tests/effect_chain/ChainTestSupport.h"
#include "tests/plugin_base/TestProcessor.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/SignalGenerators.h"

#include <cmath>

namespace gravik::test
{
/** True when neither the processor nor an effect in its chain has load-save work left. */
inline bool isQuiet (InternalPlugin& processor)
{
    if (processor.isBusy())
        return false;

    if (auto* chain = processor.getEffectsHost())
        for (int i = 0; i < chain->getNumSlots(); ++i)
            if (auto* inner = dynamic_cast<InternalPlugin*> (chain->getSlotProcessor (i));
                inner != nullptr && inner->isBusy())
                return false;

    return true;
}

/** Waits until a state hand-over has run its course: the apply run, then the slot changes it sends to
    the message thread and the effects' own apply runs. Quiet twice around a short pump, so messages
    raised by the last run are dispatched too. */
inline bool settle (InternalPlugin& processor, int timeoutMs)
{
    return pumpUntil (
        [&processor]
        {
            if (!isQuiet (processor))
                return false;

            pumpMessages (2);
            return isQuiet (processor);
        },
        timeoutMs);
}

/** Every registered parameter's host value is a number within 0..1. */
inline bool parametersInRange (InternalPlugin& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();
        if (!std::isfinite (value) || value < 0.0f || value > 1.0f)
            return false;
    }

    return true;
}

/** Runs blocks of a sine through the processor; true when every output sample is finite. */
inline bool processesFinite (InternalPlugin& processor, int numBlocks = 2)
{
    static const auto input = signals::sine (440.0, 44100.0, 512, 2, 0.5f);
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;

    for (int i = 0; i < numBlocks; ++i)
    {
        block.makeCopyOf (input);
        midi.clear();
        processor.processBlock (block, midi);

        if (!measure::allFinite (block))
            return false;
    }

    return true;
}

/** A top-level test processor prepared as a host prepares it, whose master chain holds the built-in
    gain in its first and third slots: its host block is the seed the damage starts from. */
class ChainedTestProcessor
{
public:
    ChainedTestProcessor()
    {
        processor.makeTopLevel();
        prepareForHost (processor, playHead);

        for (const auto [slotIndex, decibels] : {std::pair{0, -6.0f}, std::pair{2, 3.0f}})
        {
            auto* slot = processor.getEffectsHost()->getSlot (slotIndex);
            slot->setDescription (gainDescription(), true);
            pumpUntil ([slot] { return slot->hasProcessor(); });

            if (auto* gain = dynamic_cast<GainProcessor*> (processor.getEffectsHost()->getSlotProcessor (slotIndex)))
                gain->getGainParam().setPlainValue (decibels);
        }

        for (int i = 0; i < processor.getNumParams(); ++i)
            processor.param (i).setPlainValue (0.25f * (float) (i + 1));

        settle (processor, 5000);
    }

    juce::MemoryBlock hostBlock() { return hostBlockOf (processor); }

    FixedPlayHead playHead; // outlives the processor, which keeps a pointer to it
    TestProcessor processor;
};
} // namespace gravik::test
