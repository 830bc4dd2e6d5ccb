/*
 * Drives two small helpers that work block by block: a MIDI activity level and requests passed to
 * the message thread. The level is fed MIDI buffers in sequence, and each expected value builds on
 * the one before. The request tests register counting clients, raise requests, then pump the
 * message loop by hand, because a request is carried out only while messages are served.
 */
#include "core/MessageThreadRequests.h"
#include "plugin_base/MidiActivityLevel.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

namespace BlockHelpersTests
{

TEST (MidiActivityLevel, LevelJumpsToNewEventsAndFallsBackWithoutThem)
{
    using Message = juce::MidiMessage;
    struct Step
    {
        std::vector<Message> events;
        float levelAfter;
    };

    // The steps run in order on one level: 1.0 falls to 0.9, then to 0.81, before the controller
    // lifts it to 1.0 again.
    const Step steps[] = {
        {{Message::noteOn (1, 60, (juce::uint8) 127)}, 1.0f},
        {{Message::noteOn (1, 60, (juce::uint8) 0)}, 0.9f},                       // velocity 0 carries no value
        {{}, 0.81f},                                                              // no events: 10 % decay
        {{Message::controllerEvent (1, 1, 127), Message::noteOff (1, 60)}, 1.0f}, // last valued event counts
        {{Message::pitchWheel (1, 16383)}, 16383.0f / 16129.0f},                  // the top of the wheel is above 1
        {{Message::programChange (1, 3)}, 0.9f * 16383.0f / 16129.0f},
    };

    MidiActivityLevel level;
    for (const auto& step : steps)
    {
        juce::MidiBuffer midi;
        // Events at the same position keep the order in which they were added, so the step with
        // two events ends with the note-off.
        for (const auto& event : step.events)
            midi.addEvent (event, 0);
        level.addBlock (midi);
        EXPECT_NEAR (level.get(), step.levelAfter, 1.0e-5f);
    }
}

TEST (MidiActivityLevel, QuietLevelsDropToZero)
{
    MidiActivityLevel level;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 14), 0); // 0.11
    level.addBlock (midi);
    EXPECT_NEAR (level.get(), 14.0f / 127.0f, 1.0e-6f);

    level.addBlock ({}); // 0.099 is under the floor of 0.1 without events
    EXPECT_EQ (level.get(), 0.0f);

    midi.clear();
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 6), 0); // 0.047 is under 0.05 with events
    level.addBlock (midi);
    EXPECT_EQ (level.get(), 0.0f);
}

struct CountingClient : MessageThreadRequests::Client
{
    explicit CountingClient (int& counter) : calls (counter) { MessageThreadRequests::add (*this); }
    ~CountingClient() override { MessageThreadRequests::remove (*this); }

    void handleRaisedRequests() override
    {
        ++calls;
        onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    }

    // A reference to the test's own counter, so the count can still be read after the client has
    // been destroyed.
    int& calls;
    bool onMessageThread = false;
};

TEST (MessageThreadRequests, ARequestRaisedOnAnotherThreadIsCarriedOutOnceOnTheMessageThread)
{
    int calls = 0;
    CountingClient client (calls);
    std::thread audio (
        [&client]
        {
            for (int i = 0; i < 3; ++i)
                client.raiseRequest();
        });
    // Joining before any message is pumped puts all three raises ahead of the first tick;
    // otherwise a tick between them could rightly give a second call.
    audio.join();

    EXPECT_TRUE (gravik::test::pumpUntil ([&calls] { return calls > 0; }, 1000));
    // Keeps serving messages for a while after the first call, so that a surplus second call would
    // have time to arrive.
    gravik::test::pumpMessages (60);
    EXPECT_EQ (calls, 1) << "raised three times before the tick: carried out once";
    EXPECT_TRUE (client.onMessageThread);
}

TEST (MessageThreadRequests, AClientThatLeavesWithARaisedRequestIsNeverCalled)
{
    int stayingCalls = 0, leavingCalls = 0;
    CountingClient staying (stayingCalls);
    auto leaving = std::make_unique<CountingClient> (leavingCalls);

    leaving->raiseRequest();
    staying.raiseRequest();
    // Destroyed while its request is still pending: nothing has been pumped since it was raised.
    leaving.reset();

    // The staying client's call shows that raised requests have been served, which gives the zero
    // count of the other one its meaning.
    EXPECT_TRUE (gravik::test::pumpUntil ([&stayingCalls] { return stayingCalls > 0; }, 1000));
    EXPECT_EQ (leavingCalls, 0);
}

} // namespace BlockHelpersTests
