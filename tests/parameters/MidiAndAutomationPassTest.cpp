/*
 * Runs 24 mapped parameters through 208 prepared MIDI blocks and requires that the last 200 cause
 * no heap allocation on the thread that processes them. The setup, the blocks and the first 8
 * passes come before the counter starts, so only steady-state work is measured. Each pass feeds
 * the MIDI, runs the active automators, applies modulation and the timed queue, then moves the
 * play head on. One parameter is armed before the counted run, so the learning path is measured
 * too.
 */
#include "parameters/MidiParam.h"
#include "parameters/ParameterAutomator.h"
#include "core/CustomPlayHead.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace MidiAndAutomationPassTests
{

TEST (MidiAndAutomationPass, AllocatesNothingOnTheAudioThreadOnceWarmedUp)
{
    CustomPlayHead playHead;
    auto context = ParameterContext::getShared();
    context->setCurrentSampleRate (48000.0);
    context->setSharedPlayHead (&playHead);

    // Mapped parameters of every kind the block path meets: coarse and fine controllers, notes,
    // toggles, a timed queue, an automator and an envelope's modulation offset.
    std::vector<std::unique_ptr<MidiParam>> parameters;
    for (int i = 0; i < 24; ++i)
    {
        auto parameter =
            std::make_unique<MidiParam> ("P" + juce::String (i), juce::NormalisableRange<float> (0.0f, 10.0f));
        parameter->addMapping (MidiMapping (juce::MidiMessage::controllerEvent (1, i, 0), {}));
        parameter->addMapping (MidiMapping (juce::MidiMessage::noteOn (2, 40 + i, 1.0f), {}));
        parameters.push_back (std::move (parameter));
    }

    parameters[1]->addMapping (MidiMapping (juce::MidiMessage::controllerEvent (1, 100, 0), {}));
    // The mapping is looked up by channel and controller number, so the same message that created
    // it is built again here.
    parameters[1]->setFine (juce::MidiMessage::controllerEvent (1, 100, 0), true);
    parameters[2]->setMidiValueMode (1);
    parameters[3]->setMidiValueMode (2);
    parameters[4]->getValueObject()->setQueueEnabled (true);
    parameters[5]->getValueObject()->setBeatType (5);
    parameters[6]->setPitchMode (2741);
    for (int i = 8; i < 16; ++i)
        parameters[(size_t) i]->getAutomator().setEnabled (true);

    // The host's blocks, made beforehand: only the parameters' work is counted.
    std::vector<juce::MidiBuffer> blocks (208);
    for (int b = 0; b < (int) blocks.size(); ++b)
    {
        for (int e = 0; e < 32; ++e)
        {
            // 13 shares no factor with 24, so any 24 successive values of e give every n once, and
            // the 32 events of a block reach all the parameters.
            const auto n = (b * 7 + e * 13) % 24;
            blocks[(size_t) b].addEvent (juce::MidiMessage::controllerEvent (1, n, (b + e) % 128), e * 16);
            // The velocity passes through 0 (b = 0, e = 0 gives it at once), which MIDI treats as
            // a note-off, so releases are covered as well as presses.
            blocks[(size_t) b].addEvent (juce::MidiMessage::noteOn (2, 40 + n, (juce::uint8) ((b * 5 + e) % 128)),
                                         e * 16 + 1);
        }
        blocks[(size_t) b].addEvent (juce::MidiMessage::controllerEvent (1, 100, b % 128), 511);
    }

    // Created outside the lambda and reused for all blocks, so its own storage is not part of the
    // counted work.
    MidiLearnBlock learnBlock;
    auto runBlocks = [&] (int first, int count)
    {
        juce::MidiBuffer unused;
        for (int b = first; b < first + count; ++b)
        {
            // Half the parameters read the buffer, half the messages picked out once.
            learnBlock.fill (blocks[(size_t) b]);
            for (size_t i = 0; i < parameters.size(); ++i)
            {
                auto& parameter = *parameters[i];
                if (i % 2 == 0)
                    parameter.handleMidi (blocks[(size_t) b], unused, {}, parameter.getValue());
                else
                    parameter.handleMidi (learnBlock, {}, parameter.getValue());
            }

            for (auto& parameter : parameters)
            {
                if (parameter->isAutomationRunning())
                    parameter->getExistingAutomator()->processBlock (512, &playHead);
            }

            parameters[7]->setModulationOffset ((float) (b % 10) * 0.05f);
            parameters[4]->getValueObject()->fillBlockValues (512, 48000);
            // Moved on only after the whole block, so the automators of one pass all see the same
            // position and the next pass starts 512 samples later.
            playHead.advance (512, 48000.0f);
        }
    };

    // The warm-up has a thread of its own, joined before the counted one starts, so the two never
    // touch the parameters together.
    std::thread warmUp ([&] { runBlocks (0, 8); });
    warmUp.join();

    parameters[20]->startLearning(); // armed: the next message is handed to the message thread

    std::size_t allocations = 0;
    std::thread audio (
        [&]
        {
            // Constructed inside the thread function so that starting the thread is not counted;
            // the count is read before the counter goes out of scope.
            gravik::test::ScopedAllocationCounter counter;
            runBlocks (8, 200);
            allocations = counter.count();
        });
    audio.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_FALSE (parameters[20]->isArmed());
    // The context is shared beyond this test while the play head is a local, so the pointer must
    // be taken back before the head is destroyed.
    context->setSharedPlayHead (nullptr);
}

} // namespace MidiAndAutomationPassTests
