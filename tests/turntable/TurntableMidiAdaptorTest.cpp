#include "turntable/TurntableMidiAdaptor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/turntable/DeckFixture.h"
#include "tests/turntable/MidiPlatterStream.h"

#include <array>
#include <cmath>
#include <vector>

namespace TurntableMidiAdaptorTests
{

using namespace gravik::test;

std::atomic<juce::int64> clockOffsetMs{0};
juce::int64 offsetClock() { return (juce::int64) juce::Time::getMillisecondCounter() + clockOffsetMs.load(); }

constexpr int channel = 1, jogController = 20, touchNote = 60, positionController = 30;

class MidiPlatter : public DeckFixture
{
protected:
    void SetUp() override
    {
        DeckFixture::SetUp();
        TurntableMidiAdaptor::setClockForTesting (&offsetClock);
        adaptor().setUseControl (false); // the speeds themselves, not their low-pass
    }

    void TearDown() override
    {
        TurntableMidiAdaptor::setClockForTesting (nullptr);
        DeckFixture::TearDown();
    }

    TurntableMidiAdaptor& adaptor() { return deck->getMidiAdaptor(); }

    void map (int index, const juce::MidiMessage& message) { param (index).addMapping (MidiMapping (message, {})); }

    /** Runs the adaptor alone over the stream from the current stream time; returns the platter
        speed (output + motor) at the end of the last block. Where asked, checks that no block
        allocates (the tests' audio thread is the message thread, so parameter writes that would
        only raise a request there write their trees here). */
    float run (const MidiPlatterStream& stream, int blocks, bool allocationFree = false)
    {
        for (int b = 0; b < blocks; ++b)
        {
            const auto midi = stream.block (streamTime, blockSize);
            {
                ScopedAllocationCounter counter;
                adaptor().processBlock (midi, blockSize);
                EXPECT_TRUE (!allocationFree || counter.count() == 0u) << "block at " << streamTime;
            }
            streamTime += blockSize;
        }
        return adaptor().getOutput()[blockSize - 1] + deck->getMotorSpeed();
    }

    std::int64_t streamTime = 0;
};

TEST_F (MidiPlatter, VelocityTicksGiveSpeedsFromTheirSpacingAndNearValuesMultiply)
{
    map (Turntable::touchIndex, juce::MidiMessage::noteOn (channel, touchNote, (juce::uint8) 127));
    map (Turntable::tickForwardIndex, juce::MidiMessage::controllerEvent (channel, jogController, 65));
    map (Turntable::tickBackIndex, juce::MidiMessage::controllerEvent (channel, jogController, 63));
    const auto unit = param (Turntable::sensitivityIndex).getNormalisedValue() * 250.0f + 10.0f;

    struct Row
    {
        int value;
        double spacing;
        float speed;
    };
    const Row rows[] = {
        {65, 240.0, unit / 240.0f},         {65, 96.0, unit / 96.0f},    {66, 240.0, 2.0f * unit / 240.0f},
        {74, 480.0, 10.0f * unit / 480.0f}, {63, 240.0, -unit / 240.0f}, {54, 480.0, -10.0f * unit / 480.0f},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.value) + " every " + juce::String (row.spacing));
        MidiPlatterStream stream;
        stream.addTouch ((double) streamTime, channel, touchNote, true);
        stream.addTicks ((double) streamTime + 10.0, row.spacing, 200, channel, jogController, row.value);
        EXPECT_NEAR (run (stream, 8), row.speed, std::abs (row.speed) * 1.0e-3f + 1.0e-4f);
        EXPECT_TRUE (deck->isMidiTouched());
    }

    // Two ticks at the same sample: the second moves no speed.
    MidiPlatterStream same;
    same.add ((double) streamTime + 100.0, juce::MidiMessage::controllerEvent (channel, jogController, 65));
    same.add ((double) streamTime + 100.0, juce::MidiMessage::controllerEvent (channel, jogController, 63));
    run (same, 1);
    EXPECT_GT (adaptor().getOutput()[blockSize - 1] + deck->getMotorSpeed(), 0.0f);
    EXPECT_EQ (param (Turntable::tickBackIndex).getPlainValue(), 1.0f) << "it still sets the tick buttons";
}

TEST_F (MidiPlatter, AHeldStillPlatterStopsAndAReleasedOneRelaxesToTheMotorThenLetsGo)
{
    map (Turntable::touchIndex, juce::MidiMessage::noteOn (channel, touchNote, (juce::uint8) 127));
    map (Turntable::tickForwardIndex, juce::MidiMessage::controllerEvent (channel, jogController, 65));

    MidiPlatterStream stream;
    stream.addTouch (0.0, channel, touchNote, true);
    stream.addTicks (10.0, 240.0, 20, channel, jogController, 65);
    EXPECT_GT (run (stream, 10), 0.1f);
    EXPECT_NEAR (run (stream, 10), 0.0f, 1.0e-6f) << "50 ms without ticks: the platter is held still";

    // Let go: the deck's Touch clears (the controller's release mapping sets it), the speed relaxes
    // by the friction share once per block, and the platter lets go once the deck is at motor speed.
    param (Turntable::touchIndex).setValueNotifying (0.0f, true, 0.0);
    const auto friction = deck->getFriction();
    float previous = 0.0f;
    for (int b = 0; b < 3; ++b)
    {
        const auto speed = run ({}, 1);
        EXPECT_NEAR (speed, previous + (1.0f - previous) * friction, 1.0e-3f) << "block " << b;
        previous = speed;
    }

    for (int b = 0; b < 400 && deck->isMidiTouched(); ++b)
    {
        juce::MidiBuffer none;
        juce::AudioBuffer<float> buffer (2, blockSize);
        runInto (buffer, none);
    }
    EXPECT_FALSE (deck->isMidiTouched());
    EXPECT_TRUE (deck->isAtMotorSpeed());
}

TEST_F (MidiPlatter, PositionStepsGiveFiveHundredOverTheirSpacingAndJumpsOnlyMoveTheReference)
{
    adaptor().setMode (TurntableMidiAdaptor::positionMode);
    map (Turntable::touchIndex, juce::MidiMessage::controllerEvent (channel, positionController, 0));

    struct Row
    {
        double spacing;
        int step;
        float speed;
    };
    const Row rows[] = {{100.0, 1, 5.0f}, {250.0, 1, 2.0f}, {50.0, -1, -10.0f}};

    int value = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.spacing);
        MidiPlatterStream stream;
        stream.addPositionSteps ((double) streamTime, row.spacing, 100, channel, positionController, value, row.step);
        value = ((value + 100 * row.step) % 128 + 128) % 128;
        EXPECT_NEAR (run (stream, 8), row.speed, 1.0e-3f);
        EXPECT_TRUE (deck->isMidiTouched());
    }

    // A jump of two steps sends no speed: what plays is the last step's speed, held.
    const auto before = run ({}, 1);
    MidiPlatterStream jump;
    jump.add ((double) streamTime + 5.0,
              juce::MidiMessage::controllerEvent (channel, positionController, (value + 2) % 128));
    EXPECT_FLOAT_EQ (run (jump, 1), before);

    // Two steps at one sample: a finite speed.
    MidiPlatterStream twice;
    twice.add ((double) streamTime,
               juce::MidiMessage::controllerEvent (channel, positionController, (value + 3) % 128));
    twice.add ((double) streamTime,
               juce::MidiMessage::controllerEvent (channel, positionController, (value + 4) % 128));
    EXPECT_TRUE (std::isfinite (run (twice, 2)));
}

TEST_F (MidiPlatter, HerculesCoarseAndFineStreamGivesTheSpeedsAcrossTheCoarseWrap)
{
    adaptor().setMode (TurntableMidiAdaptor::herculesMode);

    struct Row
    {
        double spacing;
        int fineStep;
        float speed;
    };
    // A message each millisecond with 2109 fine steps is speed 1; each further division by the
    // interval in milliseconds counts twice. Steps of 16000 cross the 14-bit wheel's wrap at every
    // message: a wheel of 16384 positions counts them whole.
    const Row rows[] = {
        {48.0, 2109, 1.0f}, {48.0, 1054, 1054.0f / 2109.0f}, {96.0, 2109, 0.25f}, {48.0, 16000, 16000.0f / 2109.0f}};

    int coarse = 100, fine = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.spacing) + " " + juce::String (row.fineStep));
        MidiPlatterStream stream;
        stream.addHerculesJog ((double) streamTime, row.spacing, 400, coarse, 1, fine, row.fineStep);
        coarse = (coarse + 400) % 128; // wraps past 127 on the way
        fine = (fine + 400 * row.fineStep) % 16384;
        EXPECT_NEAR (run (stream, 8), row.speed, 1.0e-5f);
        EXPECT_EQ (param (Turntable::touchIndex).getPlainValue(), 1.0f);
    }

    // The toggle notes switch the light only; no speed comes of them.
    const auto before = run ({}, 1);
    MidiPlatterStream toggles;
    toggles.add ((double) streamTime, juce::MidiMessage (0x91, 0x07, 0x7F));
    EXPECT_LE (std::abs (run (toggles, 1)), std::abs (before));
}

TEST_F (MidiPlatter, TheToggleNotesSwitchTheControllerLightsFromTheMessageThread)
{
    adaptor().setMode (TurntableMidiAdaptor::herculesMode);
    ASSERT_FALSE (ControllerLights::getOutputSetting()); // the device is opened only when asked for
    EXPECT_FALSE (adaptor().getLights().hasOutput());

    std::vector<std::array<int, 4>> sent; // status, note, velocity, sample
    bool deviceThere = true;
    adaptor().getLights().setSender (
        [&] (const juce::MidiBuffer& messages)
        {
            for (const auto metadata : messages)
                sent.push_back ({metadata.data[0], metadata.data[1], metadata.data[2], metadata.samplePosition});
            return deviceThere;
        });
    run ({}, 1); // touch goes on in the first block of the mode

    // One light state flips at every toggle press and goes to the note's channel; flips between two
    // sends collapse into each channel's last state.
    const auto toggleA = juce::MidiMessage (0x91, 0x07, 0x7F), toggleB = juce::MidiMessage (0x92, 0x07, 0x7F);
    struct Row
    {
        std::vector<juce::MidiMessage> in;
        bool lit;
        std::vector<std::array<int, 4>> out;
    };
    const Row rows[] = {
        {{toggleA}, true, {{0x91, 0x07, 127, 2}, {0x91, 0x7F, 127, 4}}},
        {{toggleB}, false, {{0x92, 0x07, 0, 2}, {0x92, 0x7F, 0, 4}}},
        {{juce::MidiMessage (0x91, 0x07, 0x00), juce::MidiMessage (0x90, 0x07, 0x7F),
          juce::MidiMessage (0x92, 0x08, 0x7F)},
         false,
         {}}, // a release, another channel, another note: no flip
        {{toggleA, toggleB, toggleA},
         true,
         {{0x91, 0x07, 127, 2}, {0x91, 0x7F, 127, 4}, {0x92, 0x07, 0, 2}, {0x92, 0x7F, 0, 4}}},
        {{}, true, {}},
    };

    for (size_t r = 0; r < std::size (rows); ++r)
    {
        SCOPED_TRACE (r);
        juce::MidiBuffer block;
        for (size_t i = 0; i < rows[r].in.size(); ++i)
            block.addEvent (rows[r].in[i], 10 + 10 * (int) i);
        sent.clear();
        {
            ScopedAllocationCounter counter;
            adaptor().processBlock (block, blockSize);
            EXPECT_EQ (counter.count(), 0u);
        }
        EXPECT_TRUE (sent.empty()) << "the audio thread never sends";
        EXPECT_EQ (adaptor().isLightOn(), rows[r].lit);
        MessageThreadRequests::dispatchNow();
        EXPECT_EQ (sent, rows[r].out);
    }

    // The controller is unplugged: its output closes at the first light that finds it gone, and later
    // toggles still flip the state but send nothing.
    juce::MidiBuffer toggles;
    toggles.addEvent (toggleA, 10);
    toggles.addEvent (toggleB, 20);
    deviceThere = false;
    sent.clear();
    adaptor().processBlock (toggles, blockSize);
    MessageThreadRequests::dispatchNow();
    EXPECT_EQ (sent.size(), 2u) << "one try, then no more";
    EXPECT_FALSE (adaptor().getLights().hasOutput());
    sent.clear();
    adaptor().processBlock (toggles, blockSize);
    MessageThreadRequests::dispatchNow();
    EXPECT_TRUE (sent.empty());
    EXPECT_TRUE (adaptor().isLightOn());

    // With the setting on but no such device, nothing is opened and nothing is sent.
    ControllerLights::setOutputSetting (true);
    ControllerLights lights;
    ControllerLights::setOutputSetting (false);
    EXPECT_FALSE (lights.hasOutput());
    lights.request (true, 1);
    MessageThreadRequests::dispatchNow();
}

TEST_F (MidiPlatter, TheLearnerMapsForwardAndBackTicksAndTimesOutWithItsMessage)
{
    // The learner's blocks allocate nothing: its outcome waits for the message thread in flags.
    ShownMessages shown;

    adaptor().learnTick (true);
    MidiPlatterStream forward;
    forward.add (5.0, juce::MidiMessage::controllerEvent (channel, jogController, 68));
    run (forward, 1, true);
    EXPECT_FALSE (adaptor().isLearning());
    dispatch();
    ASSERT_EQ (param (Turntable::tickForwardIndex).getNumMappings(), 1);
    EXPECT_EQ (param (Turntable::tickForwardIndex).getMappings()[0].message.getControllerValue(), 65);
    ASSERT_TRUE (pumpUntil ([&] { return !shown.texts.isEmpty(); }, 2000));
    EXPECT_TRUE (shown.texts[0].startsWith ("Success, mapped "));

    adaptor().learnTick (false);
    MidiPlatterStream back;
    back.add ((double) streamTime + 5.0,
              juce::MidiMessage::controllerEvent (channel, jogController, 40)); // no tick value
    back.add ((double) streamTime + 9.0, juce::MidiMessage::controllerEvent (channel, jogController, 120));
    run (back, 1, true);
    dispatch();
    ASSERT_EQ (param (Turntable::tickBackIndex).getNumMappings(), 1);
    EXPECT_EQ (param (Turntable::tickBackIndex).getMappings()[0].message.getControllerValue(), 127);

    adaptor().learnTick (true);
    run ({}, 1, true);
    EXPECT_TRUE (adaptor().isLearning());
    clockOffsetMs = TurntableMidiAdaptor::learnTimeoutMs + 10;
    run ({}, 1, true);
    clockOffsetMs = 0;
    EXPECT_FALSE (adaptor().isLearning());
    dispatch();
    ASSERT_TRUE (pumpUntil ([&] { return shown.texts.contains ("No Messages Recieved - Try Again"); }, 2000));
}

TEST_F (MidiPlatter, FilterStateAndDeviceRules)
{
    EXPECT_NEAR (adaptor().getFilterQ(), 0.283f, 0.001f) << "BW starts at 75 %";
    EXPECT_NEAR (adaptor().getBandwidth().getDefaultValue(), 0.25f, 1.0e-4f);
    adaptor().getBandwidth().setPlainValue (0.0f);
    EXPECT_NEAR (adaptor().getFilterQ(), 0.7071f, 1.0e-4f);

    adaptor().setMode (TurntableMidiAdaptor::herculesMode);
    adaptor().setUseControl (true);
    adaptor().getFreq().setPlainValue (30.0f);
    adaptor().listenToDevice ("Jog One");

    juce::ValueTree deckTree ("turntable0");
    adaptor().writeState (deckTree);
    ASSERT_TRUE (deckTree.getChildWithName ("TT_MIDIAdaptor").isValid());

    TurntableManager other;
    auto& restored = other.addTurntable().getMidiAdaptor();
    restored.readState (deckTree);
    EXPECT_EQ (restored.getMode(), TurntableMidiAdaptor::herculesMode);
    EXPECT_TRUE (restored.getUseControl());
    EXPECT_NEAR (restored.getFreq().getPlainValue(), 30.0f, 1.0e-3f);
    EXPECT_NEAR (restored.getBandwidth().getPlainValue(), 0.0f, 1.0e-3f);
    EXPECT_EQ (restored.getPreferredDevice(), "Jog One");

    // Restored before its deck is prepared: the filter waits for a rate and a block gives no output.
    dispatch();
    const juce::MidiBuffer none;
    restored.processBlock (none, blockSize);
    EXPECT_EQ (restored.getOutputLength(), 0);
    other.prepare (sampleRate(), blockSize);
    restored.processBlock (none, blockSize);
    ASSERT_EQ (restored.getOutputLength(), blockSize);
    EXPECT_TRUE (std::isfinite (restored.getOutput()[blockSize - 1]));

    // A deck tree without the child gives the defaults.
    restored.setUseControl (false);
    juce::ValueTree bare ("turntable0");
    restored.readState (bare);
    EXPECT_EQ (restored.getMode(), TurntableMidiAdaptor::velocityMode);
    EXPECT_TRUE (restored.getUseControl());
    EXPECT_EQ (restored.getPreferredDevice(), "all");

    EXPECT_TRUE (TurntableMidiAdaptor::enablesDevice ("all", "Jog One"));
    EXPECT_TRUE (TurntableMidiAdaptor::enablesDevice ("All Inputs", "Jog One"));
    EXPECT_FALSE (TurntableMidiAdaptor::enablesDevice ("no inputs", "Jog One"));
    EXPECT_TRUE (TurntableMidiAdaptor::enablesDevice ("Jog One", "Jog One"));
    EXPECT_FALSE (TurntableMidiAdaptor::enablesDevice ("Jog One", "Jog Two"));
}

TEST_F (MidiPlatter, NoAllocationForABlockOfThirtyTwoEvents)
{
    map (Turntable::touchIndex, juce::MidiMessage::noteOn (channel, touchNote, (juce::uint8) 127));
    map (Turntable::tickForwardIndex, juce::MidiMessage::controllerEvent (channel, jogController, 65));
    adaptor().setUseControl (true);

    MidiPlatterStream stream;
    stream.addTouch (0.0, channel, touchNote, true);
    stream.addTicks (1.0, 16.0, 32 * 20, channel, jogController, 66);
    run (stream, 2);

    for (int b = 0; b < 10; ++b)
    {
        const auto midi = stream.block (streamTime, blockSize);
        ScopedAllocationCounter counter;
        adaptor().processBlock (midi, blockSize);
        EXPECT_EQ (counter.count(), 0u);
        streamTime += blockSize;
    }
}

} // namespace TurntableMidiAdaptorTests
