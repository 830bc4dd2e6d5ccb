/*
 * Processes audio on one thread while the message thread makes 4000 random changes to the same
 * chain: loading, swapping, emptying, gain moves, saving and restoring. The audio thread counts
 * blocks that are not finite or are louder than the input could allow, and the test reads the
 * counters once that thread has been joined.
 */
#include "tests/effect_chain/ChainTestSupport.h"

#include "tests/support/SignalGenerators.h"

#include <thread>

namespace ChainStressTests
{

using namespace gravik::test;

using ChainStressTest = ChainFixture;

TEST_F (ChainStressTest, AudioThreadRunsWhileTheMessageThreadAddsSwapsAndEmptiesSlots)
{
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<int> unsafeBlocks{0};

    std::thread audio (
        [&]
        {
            const auto source = signals::noise (blockSize, 2, 0.5f, 11);
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi, context;
            // Both buffers get their room before the loop, so adding an event to them need not
            // allocate while blocks are running.
            midi.ensureSize (4096);
            context.ensureSize (256);

            while (!stop.load())
            {
                block.makeCopyOf (source, true);
                midi.clear();
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 80), 7);

                chain->applyMidiLearn (midi, context);
                chain->process (block, midi);

                // Every gain stays at or below 0 dB and every mix is a crossfade, so nothing louder than
                // the input may come out.
                if (!measure::allFinite (block) || measure::peak (block, 0) > 0.5001
                    || measure::peak (block, 1) > 0.5001)
                    ++unsafeBlocks;
                ++blocks;
            }
        });

    // The fixed seed repeats the choice of operations, though not how the two threads interleave.
    juce::Random random (7);
    juce::ValueTree deck ("deck");
    constexpr int maxSlots = 14;

    for (int round = 0; round < 4000; ++round)
    {
        const auto numSlots = chain->getNumSlots();
        // The index may equal the slot count, which lets getSlot grow the chain by one; the cap
        // keeps it at 13 or below.
        const auto index = random.nextInt (juce::jmin (numSlots + 1, maxSlots));

        switch (random.nextInt (7))
        {
            case 0:
                chain->getSlot (index)->setDescription (gainDescription(), random.nextBool());
                break;
            case 1:
                chain->swapSlots (index, random.nextInt (numSlots));
                break;
            case 2:
                if (auto* slot = chain->getExistingSlot (index))
                    slot->emptySlot();
                break;
            case 3:
                if (numSlots < maxSlots)
                    chain->getFirstEmptySlot (gainDescription());
                break;
            case 4:
                // The new gain lies between -20 and 0 dB, which the peak limit in the audio loop
                // relies on.
                if (auto* gain = dynamic_cast<GainProcessor*> (chain->getSlotProcessor (index)))
                    gain->getGainParam().setPlainValue (-20.0f * random.nextFloat());
                break;
            case 5:
                chain->saveChain (deck);
                break;
            default:
                // The deck has no children until a save has run. A copy is loaded because loading
                // can add children to the tree it is given.
                if (deck.isValid() && deck.getNumChildren() > 0 && round % 5 == 0)
                    chain->loadChain (deck.createCopy());
                break;
        }

        if (round % 3 == 0)
            pumpMessages (1);
    }

    pumpMessages (100);
    stop = true;
    audio.join();

    // Guards against a pass in which the audio thread hardly ran beside the changes.
    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (unsafeBlocks.load(), 0);
}

} // namespace ChainStressTests
