#pragma once

#include "effect_chain/EffectsHost.h"
#include "effect_chain/KnownPlugins.h"
#include "effects/dynamics/GainProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/SignalGenerators.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <vector>

namespace gravik::test
{
/** The description the known list gives the built-in gain. */
inline juce::PluginDescription gainDescription()
{
    return KnownPlugins::describeBuiltIn ({"Gain", GainProcessor::gainTypeId});
}

/** A native description of a type id the factory does not make. */
inline juce::PluginDescription unknownBuiltInDescription()
{
    auto description = gainDescription();
    description.name = "Nothing";
    description.uniqueId = 41;
    return description;
}

/** Counts the change messages of a broadcaster. */
struct ChangeCounter : public juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& source) : broadcaster (source)
    {
        broadcaster.addChangeListener (this);
    }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

/** A built-in stand-in that records the MIDI it is given and adds a note-on of its own. */
class MidiProbe : public InternalPlugin
{
public:
    MidiProbe (int notePosition, int noteNumber) : position (notePosition), note (noteNumber) { finishConstruction(); }

    const juce::String getName() const override { return "Midi Probe"; }
    void prepare (double, int) override { heard.reserve (64); }
    juce::Component* createEffectUI() override { return nullptr; }

    void process (juce::AudioBuffer<float>&, juce::MidiBuffer& midi) override
    {
        heard.clear();
        for (const auto event : midi)
            heard.push_back ({event.samplePosition, event.getMessage().getNoteNumber()});

        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), position);
    }

    struct Heard
    {
        int position;
        int note;
        bool operator== (const Heard& other) const { return position == other.position && note == other.note; }
    };

    std::vector<Heard> heard;

private:
    const int position;
    const int note;
};

/** Shared set-up: throw-away data folders and a chain prepared at 44.1 kHz, 512 samples. */
class ChainFixture : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        EffectsHost::resetNumberingForTesting();
        chain = std::make_unique<EffectsHost>();
        chain->prepare (sampleRate, blockSize);
    }

    void TearDown() override
    {
        chain.reset();
        pumpMessages (20);
    }

    /** Loads the built-in gain into a slot (carried out on the message thread) and sets it. */
    GainProcessor& loadGain (EffectsHost& target, int slotIndex, float decibels, float mixPercent = 100.0f)
    {
        auto* slot = target.getSlot (slotIndex);
        slot->setDescription (gainDescription(), true);
        EXPECT_TRUE (pumpUntil ([slot] { return slot->hasProcessor(); }));

        auto* gain = dynamic_cast<GainProcessor*> (target.getSlotProcessor (slotIndex));
        gain->getGainParam().setPlainValue (decibels);
        slot->getEffect().getMixParam().setPlainValue (mixPercent);
        return *gain;
    }

    /** Runs blocks of a 1 kHz sine through the chain and returns the last block's output and input. */
    std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> runSine (int numBlocks)
    {
        const auto input = signals::sine (1000.0, sampleRate, blockSize * numBlocks, 2, 0.25f);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::AudioBuffer<float> inputBlock (2, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            for (int channel = 0; channel < 2; ++channel)
            {
                block.copyFrom (channel, 0, input, channel, b * blockSize, blockSize);
                inputBlock.copyFrom (channel, 0, input, channel, b * blockSize, blockSize);
            }

            midi.clear();
            chain->process (block, midi);
        }

        return {block, inputBlock};
    }

    TempDataRoot dataRoot;
    std::unique_ptr<EffectsHost> chain;
};
} // namespace gravik::test
