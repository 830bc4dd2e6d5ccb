/*
 * Checks the two ways a parameter change travels. Its owner is called at once on a thread marked
 * as an audio thread, and otherwise when the message thread dispatches its requests; the host is
 * told later on the message thread, from a queue of fixed size. The tests make changes on a thread
 * of their own, join it, and then pump or dispatch messages on the test's thread, so what was
 * heard before and after that point can be told apart. Recorders on both sides keep values in
 * order, and one host also writes values back to provoke echoes.
 */
#include "core/AudioThreadMark.h"
#include "core/MessageThreadRequests.h"
#include "parameters/MidiParam.h"
#include "tests/parameters/ParameterTestProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace ParameterChangeDeliveryTests
{
/** Records what the owner hears, without allocating while its room lasts. */
struct OwnerRecorder : MidiParam::Owner
{
    struct Heard
    {
        int index;
        float value;
        double time;
        std::thread::id thread;
    };

    // Room is taken in advance because the callback also runs inside a region where allocations
    // are counted; past 64 entries, push_back would allocate and fail that check.
    OwnerRecorder() { heard.reserve (64); }

    void parameterChangedNow (int index, float value, double time) override
    {
        heard.push_back ({index, value, time, std::this_thread::get_id()});
    }

    // There is no lock: the tests read this after joining the thread that wrote it, or on the same
    // thread.
    std::vector<Heard> heard;
};

/** The values the host heard for one parameter, in order. */
std::vector<float> hostValues (const HostEventRecorder& host, int index)
{
    std::vector<float> values;
    for (const auto& event : host.events)
        if (event.kind == HostEventRecorder::Event::valueChanged && event.index == index)
            values.push_back (event.value);
    return values;
}

/** A processor with one registered 0..1 parameter that the given recorder owns. */
struct OwnedParameter
{
    explicit OwnedParameter (OwnerRecorder& owner)
    {
        processor.addListener (&host);
        parameter = processor.addRegistered (MidiParam::makeUnit ("Pad"));
        // The parameter is given the recorder's address, so each test declares the recorder first
        // and it outlives the parameter.
        parameter->setOwner (&owner);
    }

    // The recorder is declared after the processor and so destroyed before it; it has to be
    // detached while both still exist.
    ~OwnedParameter() { processor.removeListener (&host); }

    ParameterTestProcessor processor;
    HostEventRecorder host;
    MidiParam* parameter = nullptr;
};

TEST (ParameterChanges, APressAndItsReleaseInOneBlockActAtOnceInOrderAtTheirSamplesAndReachTheHostInOrder)
{
    OwnerRecorder owner;
    OwnedParameter pad (owner);
    pad.parameter->addMapping (MidiMapping (juce::MidiMessage::noteOn (1, 60, 1.0f), {}));

    juce::MidiBuffer block;
    // The sample positions 10 and 300 must come back as the times the owner hears. The mapping is
    // made from a note-on, yet the matching note-off has to count as its release.
    block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 10);
    block.addEvent (juce::MidiMessage::noteOff (1, 60), 300);

    // The block's MIDI on an audio thread of its own; the message thread does nothing meanwhile.
    std::thread::id audioThread;
    std::size_t allocations = 0;
    std::thread audio (
        [&]
        {
            const AudioThreadMark processing; // as the processing frame marks its thread
            audioThread = std::this_thread::get_id();
            juce::MidiBuffer unused;
            // Created after the buffer and the thread's own start-up, so that nothing but the MIDI
            // handling is counted.
            const gravik::test::ScopedAllocationCounter counter;
            pad.parameter->handleMidi (block, unused, {}, pad.parameter->getValue());
            allocations = counter.count();
        });
    audio.join();

    ASSERT_EQ (owner.heard.size(), 2u);
    EXPECT_EQ (owner.heard[0].value, 1.0f);
    EXPECT_EQ (owner.heard[0].time, 10.0);
    EXPECT_EQ (owner.heard[1].value, 0.0f);
    EXPECT_EQ (owner.heard[1].time, 300.0);
    for (const auto& heard : owner.heard)
    {
        EXPECT_EQ (heard.index, pad.parameter->getParameterIndex());
        EXPECT_EQ (heard.thread, audioThread) << "the owner hears a change on the thread that made it";
    }
    EXPECT_EQ (allocations, 0u) << "the owner's path allocates nothing on the audio thread";
    EXPECT_TRUE (hostValues (pad.host, 0).empty()) << "the host hears nothing on the audio thread";

    // Waiting ends at two values; the extra pumping after it gives a surplus third one the chance
    // to show up. The press must still be there although the parameter had already returned to 0
    // before the host heard anything.
    ASSERT_TRUE (gravik::test::pumpUntil ([&] { return hostValues (pad.host, 0).size() >= 2; }));
    gravik::test::pumpMessages (40);
    EXPECT_EQ (hostValues (pad.host, 0), (std::vector<float>{1.0f, 0.0f}));
}

TEST (ParameterChanges, AFullQueueCountsWhatTheHostMissedAndTheHostStillEndsOnTheLatestValue)
{
    OwnerRecorder owner;
    OwnedParameter pad (owner);
    // The total spans all parameters and may have been raised by earlier tests, so the difference
    // is what counts.
    const auto lostBefore = MidiParam::getTotalLostChanges();

    // More presses and releases than the queue holds, with no message-thread pass between them.
    constexpr int changes = MidiParam::hostQueueSize + 7;
    std::thread writer (
        [&]
        {
            // The values alternate so that each call is a real change that needs its own place in
            // the queue.
            for (int k = 0; k < changes; ++k)
                pad.parameter->setValueNotifying (k % 2 == 0 ? 1.0f : 0.0f, true, 0.0);
        });
    writer.join();

    EXPECT_EQ (pad.parameter->getNumLostChanges(), 7u);
    EXPECT_EQ (MidiParam::getTotalLostChanges() - lostBefore, 7u);

    // One more than the queue holds: the queued changes, then a closing one that carries the
    // current value.
    ASSERT_TRUE (gravik::test::pumpUntil ([&] { return hostValues (pad.host, 0).size() > MidiParam::hostQueueSize; }));
    gravik::test::pumpMessages (40);
    const auto heard = hostValues (pad.host, 0);
    ASSERT_EQ (heard.size(), (size_t) MidiParam::hostQueueSize + 1);
    // The first changes survive and the last 7 are dropped, so entry k still has the value written
    // in round k.
    for (int k = 0; k < MidiParam::hostQueueSize; ++k)
        EXPECT_EQ (heard[(size_t) k], k % 2 == 0 ? 1.0f : 0.0f) << "change " << k;
    EXPECT_EQ (heard.back(), pad.parameter->getValue()) << "the latest value arrives after the lost ones";
}

TEST (ParameterChanges, ChangesMadeOffTheAudioThreadReachTheOwnerInOrderOnTheMessageThread)
{
    OwnerRecorder owner;
    OwnedParameter pad (owner);
    pad.parameter->setInverted (true);

    // A state's thread: a silent write, then a press and a release (inverted: held as 0 and 1).
    std::thread loader (
        [&]
        {
            {
                // The silence lasts as long as this object, so the inner braces end it before the
                // press and release that must be heard.
                const MidiParam::ScopedHostSilence silence;
                pad.parameter->setValueNotifying (0.5f, true, 0.0);
            }
            pad.parameter->setValueNotifying (1.0f, true, 0.0);
            pad.parameter->setValueNotifying (0.0f, true, 0.0);
        });
    loader.join();
    EXPECT_TRUE (owner.heard.empty()) << "nothing reaches the owner on a thread that runs no blocks";

    // Runs the waiting requests right here, which makes the test's thread the one the owner is
    // called on. Three writes were made, but the silent one adds no entry.
    MessageThreadRequests::dispatchNow();
    ASSERT_EQ (owner.heard.size(), 2u) << "a silent write is taken over without reactions";
    EXPECT_EQ (owner.heard[0].value, 1.0f) << "the owner hears the value as the parameter shows it";
    EXPECT_EQ (owner.heard[1].value, 0.0f);
    for (const auto& heard : owner.heard)
    {
        EXPECT_EQ (heard.thread, std::this_thread::get_id());
        EXPECT_EQ (heard.time, 0.0);
    }

    pad.parameter->setOwner (nullptr);
    pad.parameter->setValueNotifying (1.0f, true, 0.0);
    MessageThreadRequests::dispatchNow();
    EXPECT_EQ (owner.heard.size(), 2u) << "a parameter without owner tells nobody";
}

/** A host that sets each value it is told straight back when it differs from the parameter's, as a
    VST3 wrapper's controller does, guarded against its own echo. */
struct EchoingHost : juce::AudioProcessorListener
{
    explicit EchoingHost (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~EchoingHost() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // Counted before the guard, so calls caused by the host's own write-back are included and
        // a loop would show in the number.
        ++told;
        auto* parameter = processor.getParameters()[index];
        // Setting the value below calls the listeners again from within this call; the flag ends
        // that recursion. The comparison means that a value older than the current one would be
        // written back, which is the case the test provokes.
        if (echoing || parameter->getValue() == value)
            return;
        echoing = true;
        parameter->setValueNotifyingHost (value);
        echoing = false;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    bool echoing = false;
    int told = 0;
};

TEST (ParameterChanges, AHostThatSetsBackWhatItIsToldNeitherUndoesNewerChangesNorLoops)
{
    OwnerRecorder owner;
    OwnedParameter pad (owner);
    // Declared after the processor's holder, so it removes itself as a listener while the
    // processor still exists.
    EchoingHost host (pad.processor);

    // Queued changes older than the value they end on: told each, the host must not write them back.
    std::thread writer (
        [&]
        {
            // By the time the host hears the first 1, the parameter already holds 0.25. Were the
            // host's write-back to win, the parameter would end on an outdated value.
            for (const auto value : {1.0f, 0.0f, 1.0f, 0.25f})
                pad.parameter->setValueNotifying (value, true, 0.0);
        });
    writer.join();

    ASSERT_TRUE (gravik::test::pumpUntil ([&] { return hostValues (pad.host, 0).size() >= 4; }));
    gravik::test::pumpMessages (40);
    EXPECT_EQ (pad.parameter->getValue(), 0.25f);
    // The count is taken once things have settled and compared after another round of pumping; a
    // host and parameter answering each other would keep raising it.
    const auto toldSoFar = host.told;
    gravik::test::pumpMessages (40);
    EXPECT_EQ (host.told, toldSoFar) << "the host is told nothing more once the queue is empty";
    EXPECT_EQ (pad.parameter->getValue(), 0.25f);
}

} // namespace ParameterChangeDeliveryTests
