#pragma once

#include "core/DisplayMessage.h"
#include "tests/sampler/SamplePlayerFixture.h"
#include "turntable/Turntable.h"
#include "turntable/TurntableManager.h"
#include "tests/support/ShownMessages.h"

#include <vector>

namespace gravik::test
{
/** A deck manager with one deck at 48 kHz, 512-sample blocks and the shared play head at 120 bpm in
    4/4 (a bar of 96000 samples), and the fixture's sample player in the deck's list. Blocks run in
    the main processor's order: the deck's input stage, the speed pass, the players, the mix. */
class DeckFixture : public SamplePlayerFixture
{
protected:
    void SetUp() override
    {
        SamplePlayerFixture::SetUp();
        deck = &manager.addTurntable();
        deck->setPlayHead (&services->getPlayHead());
        linkedPlayers.add (player.get());
        deck->setPlayers (linkedPlayers);
        manager.addPlayers (linkedPlayers);
        manager.prepare (sampleRate(), blockSize);
        dispatch();
    }

    void TearDown() override
    {
        for (auto* p : linkedPlayers)
            p->setLinkedDeck (nullptr);
        SamplePlayerFixture::TearDown();
    }

    /** One block in the processor's order; returns the mixed output. The play head moves on. */
    juce::AudioBuffer<float> runDeckBlock (int numSamples = blockSize, juce::MidiBuffer* midi = nullptr)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        juce::MidiBuffer none;
        auto& events = midi != nullptr ? *midi : none;
        runInto (buffer, events);
        return buffer;
    }

    /** The same into a caller's buffer (no allocation of its own beyond the players'). */
    void runInto (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        const auto numSamples = buffer.getNumSamples();
        deck->processInputs (buffer, midi);
        manager.advanceDecks (buffer, midi);
        for (auto* p : linkedPlayers)
        {
            const juce::AudioBuffer<float> live (silence.getArrayOfWritePointers(), 2, numSamples);
            p->processLiveInput (live, midi);
            p->mixInto (buffer);
        }
        manager.processBlock (buffer, midi);
        moveHeadTo (songPosition + numSamples, host.info.getIsPlaying());
    }

    /** The deck's speeds of the last block. */
    std::vector<float> lastSpeeds (int numSamples = blockSize) const
    {
        const auto* values = deck->getBlockSpeeds (numSamples);
        return values != nullptr ? std::vector<float> (values, values + numSamples) : std::vector<float>();
    }

    /** Runs blocks of the given size for a time; returns every speed value, in order. */
    std::vector<float> speedsOver (int totalSamples, int size = blockSize)
    {
        std::vector<float> all;
        for (int done = 0; done < totalSamples; done += size)
        {
            runDeckBlock (size);
            const auto block = lastSpeeds (size);
            all.insert (all.end(), block.begin(), block.end());
        }
        return all;
    }

    MidiParam& param (int index) { return deck->getParameter (index); }

    /** Sets a deck parameter's plain value as a view would and lets its reaction run. */
    void set (int index, float plainValue)
    {
        auto& parameter = param (index);
        parameter.setValueNotifying (parameter.getNormalisableRange().convertTo0to1 (plainValue), true, 0.0);
        dispatch();
    }

    TurntableManager manager;
    Turntable* deck = nullptr;
    juce::Array<SamplePlayer*> linkedPlayers;
    juce::AudioBuffer<float> silence{2, blockSize * 4};
};
} // namespace gravik::test
