/*
 * Runs four effects, with their stages switched on, through the conditions an audio thread meets.
 * One test counts allocations once the effect is warm, one feeds it NaN and infinity and waits for
 * the sound to return, and one changes parameters and state from the message thread while another
 * thread processes blocks. All three build fresh processors from the same list of cases and
 * prepare them before the first block. Random parameter moves come from one shared helper with
 * fixed seeds, so the sequence of moves is the same on each run.
 */
#include "effects/dynamics/BitCrusherProcessor.h"
#include "effects/dynamics/ChilteraProcessor.h"
#include "effects/dynamics/GaterProcessor.h"
#include "effects/dynamics/OverdriveProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/dynamics/DriveTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <functional>
#include <thread>

namespace DriveEffectsThreadingTests
{

using namespace gravik::test;

// The name goes into the failure trace. The function gives each test a processor of its own, so no
// state carries over from one test to the next.
struct EffectCase
{
    const char* name;
    std::function<std::unique_ptr<InternalPlugin>()> make;
};

/** Each effect switched on, with every stage that can run running. */
std::vector<EffectCase> effectCases()
{
    return {
        {"Overdrive 5",
         []
         {
             auto overdrive = std::make_unique<OverdriveProcessor>();
             overdrive->getEnabledParam().setPlainValue (1.0f);
             // Counts on the shapers' parameters following distBParam without a gap; the cast is
             // needed because an enumerator plus an int is an int.
             for (int k = 0; k < OverdriveProcessor::numShapers; ++k)
                 overdrive->getParam ((OverdriveProcessor::ParamIndex) (OverdriveProcessor::distBParam + k))
                     .setPlainValue (50.0f);
             return overdrive;
         }},
        {"BitCrusher",
         []
         {
             auto crusher = std::make_unique<BitCrusherProcessor>();
             crusher->getParam (BitCrusherProcessor::rateReduxParam).setPlainValue (3.0f);
             crusher->getParam (BitCrusherProcessor::noiseParam).setPlainValue (-20.0f);
             return crusher;
         }},
        {"Chiltera",
         []
         {
             auto chiltera = std::make_unique<ChilteraProcessor>();
             chiltera->getEnabledParam().setPlainValue (1.0f);
             chiltera->getParam (ChilteraProcessor::limitParam).setPlainValue (1.0f);
             return chiltera;
         }},
        {"Chance Gate",
         []
         {
             auto gate = std::make_unique<GaterProcessor>();
             // Full probability on all 16 steps keeps the gate from closing by chance, which could
             // leave the recovery test with silence to measure.
             for (int step = 0; step < 16; ++step)
                 gate->getChances().setProbability (step, 1.0f);
             return gate;
         }},
    };
}

// nextInt gives 0 to count - 1 and nextFloat a value from 0 up to, but not including, 1. Any
// parameter can be drawn, even one that switches the effect off.
void moveAParameter (InternalPlugin& effect, juce::Random& random)
{
    if (auto* parameter = effect.getParamAt (random.nextInt (effect.getNumParams())))
        parameter->setValueNotifying (random.nextFloat(), true, 0.0);
}

using DriveEffectsThreadingTest = DriveEffectTest;

TEST_F (DriveEffectsThreadingTest, NoAllocationOnTheAudioThreadOnceWarm)
{
    for (const auto& c : effectCases())
    {
        SCOPED_TRACE (c.name);
        auto effect = c.make();
        prepare (*effect);

        const auto source = signals::noise (512, 2, 0.5f, 2);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (3);

        // Rounds 0 to 9 may still allocate, from 10 on nothing may, and from 20 on parameters move
        // as well. The beat advances by 512 / 22050, about 0.023: the length of 512 samples at
        // 44100 Hz and two beats a second.
        for (int round = 0; round < 80; ++round)
        {
            // The play head moves on (the gate's steps); parameters move between blocks.
            setTransport (true, 120.0, round * 512.0 / 22050.0);
            if (round >= 20)
            {
                // The move and the messages it sets off come before the counter exists, so what
                // they allocate is not held against the audio path.
                moveAParameter (*effect, random);
                pumpMessages (1);
            }

            // Shorter blocks, and one longer than prepared, must not allocate either.
            const auto length = round % 7 == 0 ? 100 : 512;
            // The last argument keeps the memory already held, so going down to 100 samples
            // (rounds 0, 7, 14 and so on) and back to 512 needs no new block.
            block.setSize (2, length, false, false, true);
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, source, channel, 0, length);
            midi.clear();

            ScopedAllocationCounter counter;
            effect->processBlock (block, midi);
            if (round >= 10)
                ASSERT_EQ (counter.count(), 0u) << "round " << round;
        }

        // The effect's own processing of a block longer than prepared runs in pieces, without allocating.
        juce::AudioBuffer<float> longBlock (2, 1500);
        // A new AudioBuffer's samples are not initialised. Both this buffer and its clearing come
        // before the counter, which is to see process alone.
        longBlock.clear();
        ScopedAllocationCounter counter;
        effect->process (longBlock, midi);
        EXPECT_EQ (counter.count(), 0u) << "a block longer than prepared";
    }
}

TEST_F (DriveEffectsThreadingTest, NonFiniteBlockGivesSilenceThenTheEffectRecovers)
{
    for (const auto& c : effectCases())
    {
        SCOPED_TRACE (c.name);
        auto effect = c.make();
        prepare (*effect);

        auto clean = signals::noise (512, 2, 0.5f, 21);
        auto poisoned = clean;
        // One bad sample per channel, of a different kind and in a different place, so each
        // channel has to be caught.
        poisoned.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
        poisoned.setSample (1, 7, std::numeric_limits<float>::infinity());

        for (int b = 0; b < 20; ++b)
        {
            setTransport (true, 120.0, b * 512.0 / 22050.0);
            run (*effect, clean);
        }

        // The peak must be exactly 0 over the whole block, including the good samples before the
        // bad one.
        const auto silent = run (*effect, poisoned);
        EXPECT_EQ (measure::peak (silent, 0), 0.0);
        EXPECT_EQ (measure::peak (silent, 1), 0.0);

        juce::AudioBuffer<float> after;
        for (int b = 0; b < 20; ++b)
        {
            // 20 clean blocks and the poisoned one came before, so the count goes on from 21.
            setTransport (true, 120.0, (21 + b) * 512.0 / 22050.0);
            after = run (*effect, clean);
            ASSERT_TRUE (measure::allFinite (after)) << "block " << b;
        }

        // Silence is finite too, so the loop above would pass an effect that never came back. Only
        // the last block is measured, which leaves the effect 20 blocks to recover.
        EXPECT_GT (measure::rms (after, 0) + measure::rms (after, 1), 1.0e-3);
    }
}

TEST_F (DriveEffectsThreadingTest, MessageThreadChangesWhileBlocksRunKeepTheOutputFinite)
{
    for (const auto& c : effectCases())
    {
        SCOPED_TRACE (c.name);
        auto effect = c.make();
        prepare (*effect);
        setTransport (true);

        std::atomic<bool> stop{false};
        std::atomic<int> blocks{0}, unsafeBlocks{0};

        // The lambda borrows effect, stop and the counters by reference, so the thread must be
        // joined before they go out of scope. An ASSERT between here and the join would return
        // early and destroy a joinable thread, which ends the program.
        std::thread audio (
            [&]
            {
                const auto source = signals::noise (512, 2, 0.9f, 5);
                juce::AudioBuffer<float> block (2, 512);
                juce::MidiBuffer midi;

                while (!stop.load())
                {
                    // processBlock writes over its input, so the noise is copied in afresh for
                    // each block.
                    block.makeCopyOf (source, true);
                    midi.clear();
                    effect->processBlock (block, midi);

                    // The audio thread only counts; the verdict is given after the join.
                    if (!measure::allFinite (block))
                        ++unsafeBlocks;
                    ++blocks;
                }
            });

        juce::Random random (17);
        juce::ValueTree saved;

        for (int round = 0; round < 300; ++round)
        {
            moveAParameter (*effect, random);
            // Chances are not reached by moveAParameter, so the gate gets its own changes; for the
            // other effects the cast gives null.
            if (auto* gate = dynamic_cast<GaterProcessor*> (effect.get()))
                gate->getChances().setProbability (random.nextInt (16), random.nextFloat());

            if (round % 25 == 0)
                saved = effect->createStateTree (false);
            // States are saved every 25 rounds and put back at rounds 10, 60, 110 and so on. Round
            // 60 restores what round 50 saved, undoing ten rounds of moves while blocks are
            // running.
            if (round % 50 == 10 && saved.isValid())
                effect->applyStateTree (saved.createCopy(), false);
            // Messages run only in every fourth round, so several changes pile up before they are
            // handled.
            if (round % 4 == 0)
                pumpMessages (1);
        }

        // Settling comes before the stop, so the last pending changes still meet running blocks.
        settle (*effect);
        stop = true;
        audio.join();

        // Without enough blocks, a count of zero bad ones would prove nothing.
        EXPECT_GT (blocks.load(), 50);
        EXPECT_EQ (unsafeBlocks.load(), 0);
    }
}

} // namespace DriveEffectsThreadingTests
