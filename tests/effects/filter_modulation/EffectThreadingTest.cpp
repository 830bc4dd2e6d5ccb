/*
 * Drives nine effects through one table of cases and checks two promises about processBlock: no
 * allocation once warm, and finite output while another thread changes settings. Each case
 * supplies a factory and a change that goes beyond moving parameters. The first test interleaves
 * changes and blocks on one thread, so allocations can be counted around the block alone. The
 * second runs blocks on a separate thread while the test's own thread changes parameters, kinds
 * and whole states, and shares only atomics and the effect itself with it.
 */
#include "effects/filter_modulation/AutoFilterProcessor.h"
#include "effects/filter_modulation/DynFilterProcessor.h"
#include "effects/filter_modulation/EnvFollowerProcessor.h"
#include "effects/filter_modulation/FFTProcessor.h"
#include "effects/filter_modulation/GraphicEQProcessor.h"
#include "effects/filter_modulation/MultiBandEQProcessor.h"
#include "effects/filter_modulation/ParametricEQProcessor.h"
#include "effects/filter_modulation/TremoloProcessor.h"
#include "effects/filter_modulation/WarpulseProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/filter_modulation/EffectTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <functional>
#include <thread>

namespace EffectThreadingTests
{

using namespace gravik::test;

/** One effect, and what the message thread may do to it while blocks run, beyond moving its
    parameters: change a kind, resize an engine, read a spectrum. */
struct EffectCase
{
    const char* name;
    std::function<std::unique_ptr<InternalPlugin>()> make;
    // Called on the test's thread, right after moveAParameter in both tests. The entries cast the
    // effect to a reference of their own type, so a factory paired with the wrong change throws
    // std::bad_cast instead of skipping the change.
    std::function<void (InternalPlugin&, juce::Random&)> messageThreadChange;
};

void changeKind (AutoFilterProcessor& filter, juce::Random& random)
{
    // nextInt excludes its limit, so the kinds tried here are 0 to 10.
    filter.setFilterType (0, random.nextInt (11));
    filter.getSpectrum().getMelSpectrum (64 + random.nextInt (256));
    filter.getMagnitude (0.5 * random.nextDouble()); // the response chart's read
}

std::vector<EffectCase> effectCases()
{
    return {
        {"FFT Processor", [] { return std::make_unique<FFTProcessor>(); },
         [] (InternalPlugin& effect, juce::Random& random)
         {
             auto& block = dynamic_cast<FFTProcessor&> (effect);
             // The shift is 0 to 9, which gives powers of two from 32 to 16384.
             block.setFftSize (32 << random.nextInt (10));
             block.getMelSpectrum (1 + random.nextInt (600));
         }},
        {"Tremolo", [] { return std::make_unique<TremoloProcessor>(); },
         [] (InternalPlugin& effect, juce::Random& random)
         {
             auto& lfo = dynamic_cast<TremoloProcessor&> (effect).getLfo();
             lfo.getParam ((WaveGenProcessor::ParamIndex) random.nextInt (WaveGenProcessor::numParams))
                 .setValueNotifying (random.nextFloat(), true, 0.0);
             lfo.getGenerator().setWaveType (random.nextInt (6));
         }},
        {"AutoFilter", [] { return std::make_unique<AutoFilterProcessor>(); },
         [] (InternalPlugin& effect, juce::Random& random)
         { changeKind (dynamic_cast<AutoFilterProcessor&> (effect), random); }},
        {"Envelope Follower", [] { return std::make_unique<EnvFollowerProcessor>(); },
         [] (InternalPlugin& effect, juce::Random&)
         {
             auto& follower = dynamic_cast<EnvFollowerProcessor&> (effect);
             // Both reads ask for up to 512 values and discard them; the point is a reader working
             // on the rings while blocks run.
             float drained[512];
             follower.levelRing.read (drained, 512);
             follower.envelopeRing.read (drained, 512);
         }},
        {"Warpulse", [] { return std::make_unique<WarpulseProcessor>(); },
         [] (InternalPlugin& effect, juce::Random& random)
         { changeKind (dynamic_cast<WarpulseProcessor&> (effect).getFilter(), random); }},
        {"MultiBand EQ", [] { return std::make_unique<MultiBandEQProcessor>(); },
         [] (InternalPlugin& effect, juce::Random& random)
         {
             auto& eq = dynamic_cast<MultiBandEQProcessor&> (effect);
             eq.getCurvePoint (random.nextInt (MultiBandEQProcessor::curvePoints));
             eq.getResponse (20.0 + 20000.0 * random.nextDouble());
         }},
        {"Graphic Equalizer", [] { return std::make_unique<GraphicEQProcessor>(); },
         [] (InternalPlugin& effect, juce::Random& random)
         {
             auto& eq = dynamic_cast<GraphicEQProcessor&> (effect);
             eq.getParamAt (GraphicEQProcessor::qParam)->setValueNotifying (random.nextFloat(), true, 0.0);
             eq.getSpectrum().getMelSpectrum (128);
         }},
        {"Dynamic Filter", [] { return std::make_unique<DynFilterProcessor>(); },
         [] (InternalPlugin& effect, juce::Random& random)
         {
             auto& filter = dynamic_cast<DynFilterProcessor&> (effect);
             filter.setFilterType (1 + random.nextInt (8), 1 + random.nextInt (9));
             filter.getResponse (0.5 * random.nextDouble());
         }},
        {"Parametric EQ", [] { return std::make_unique<ParametricEQProcessor>(); },
         [] (InternalPlugin& effect, juce::Random& random)
         {
             auto& eq = dynamic_cast<ParametricEQProcessor&> (effect);
             eq.getBand (random.nextInt (4)).getEnabledParam().setPlainValue ((float) random.nextInt (2));
             eq.getResponse (0.5 * random.nextDouble());
         }},
    };
}

/** A parameter of the effect's own array to a random value, as a host or a widget would. */
void moveAParameter (InternalPlugin& effect, juce::Random& random)
{
    // An index may have no parameter behind it, in which case this round moves nothing. The effect
    // needs at least one parameter slot, since nextInt requires a positive limit.
    if (auto* parameter = effect.getParamAt (random.nextInt (effect.getNumParams())))
        parameter->setValueNotifying (random.nextFloat(), true, 0.0);
}

using EffectThreadingTest = EffectTest;

// Rounds 0 to 9 warm the effect up uncounted, rounds 10 to 19 are counted with settings at rest,
// and rounds 20 to 59 are counted after a change before each block. An allocation that a change
// merely defers to the next block is therefore caught too.
TEST_F (EffectThreadingTest, NoAllocationOnTheAudioThreadOnceWarm)
{
    for (const auto& c : effectCases())
    {
        SCOPED_TRACE (c.name);
        auto effect = c.make();
        prepare (*effect);
        setTransport (true);

        const auto source = signals::noise (512, 2, 0.5f, 2);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (3);

        for (int round = 0; round < 60; ++round)
        {
            // Every change happens between blocks on this (message) thread; only the blocks are counted.
            if (round >= 20)
            {
                moveAParameter (*effect, random);
                c.messageThreadChange (*effect, random);
                pumpMessages (1);
            }

            // processBlock works in place, so the block is refilled each round; otherwise the
            // effect would be fed its own output.
            block.makeCopyOf (source, true);
            midi.clear();

            // Created after the refill and the message pumping, so that their allocations stay out
            // of the count.
            ScopedAllocationCounter counter;
            effect->processBlock (block, midi);
            if (round >= 10)
                ASSERT_EQ (counter.count(), 0u) << "round " << round;
        }
    }
}

TEST_F (EffectThreadingTest, MessageThreadChangesWhileBlocksRunKeepTheOutputFinite)
{
    for (const auto& c : effectCases())
    {
        SCOPED_TRACE (c.name);
        auto effect = c.make();
        prepare (*effect);
        setTransport (true);

        // From the thread's start to its join nothing may leave this function early: destroying a
        // joinable std::thread ends the program. Use EXPECT rather than ASSERT in between.
        std::atomic<bool> stop{false};
        std::atomic<int> blocks{0}, unsafeBlocks{0};

        std::thread audio (
            [&]
            {
                const auto source = signals::noise (512, 2, 0.5f, 5);
                juce::AudioBuffer<float> block (2, 512);
                juce::MidiBuffer midi;

                while (!stop.load())
                {
                    block.makeCopyOf (source, true);
                    midi.clear();
                    effect->processBlock (block, midi);

                    // Bad blocks are only counted here; the verdict is given after the join, on
                    // the test's thread.
                    if (!measure::allFinite (block))
                        ++unsafeBlocks;
                    ++blocks;
                }
            });

        juce::Random random (17);
        juce::ValueTree saved;

        for (int round = 0; round < 400; ++round)
        {
            moveAParameter (*effect, random);
            c.messageThreadChange (*effect, random);

            // States are saved at rounds 0, 25, 50 and so on, and applied at 10, 60, 110 and so
            // on, so the state applied at 60 is the one from round 50, ten rounds of changes old.
            // ValueTree copies share their data, hence createCopy, which keeps the saved tree
            // independent of what the effect does with its own.
            if (round % 25 == 0)
                saved = effect->createStateTree (false);
            if (round % 50 == 10 && saved.isValid())
                effect->applyStateTree (saved.createCopy(), false);
            if (round % 4 == 0)
                pumpMessages (1);
        }

        // Settling comes before the stop so that posted notifications and a state still being
        // applied are finished while blocks are running.
        settle (*effect);
        stop = true;
        audio.join();

        // Too few blocks would mean the changes hardly overlapped with processing, and the finite
        // result would prove little.
        EXPECT_GT (blocks.load(), 50);
        EXPECT_EQ (unsafeBlocks.load(), 0);
    }
}

} // namespace EffectThreadingTests
