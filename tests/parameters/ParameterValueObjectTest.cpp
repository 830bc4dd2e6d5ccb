/*
 * Checks ParameterValueObject on its own, without a parameter or processor around it. Targets
 * queued with addTimedValue are turned into one output value per sample by fillBlockValues, which
 * ramps to each target; an event queue can be emptied with takeTimedValues instead. Direct writes
 * with setValue go to the listeners, and the switches have a callback of their own. Further tests
 * cover the ranges and units of the plain, beat and pitch modes, listener changes during writes
 * from another thread, and allocations on the audio path.
 */
#include "parameters/ParameterValueObject.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ParameterValueObjectTests
{

// Counts the callbacks and keeps the last value seen. The members are atomic because one test has
// a second thread making the calls. The initial -1 is a value no test here expects, so it shows
// that no call came.
struct CountingListener : ParameterValueObject::Listener
{
    void valueObjectChanged (ParameterValueObject& changed) override
    {
        ++calls;
        lastSeen = changed.getValue();
    }

    void valueObjectFlagsChanged (ParameterValueObject&) override { ++flagCalls; }

    std::atomic<int> calls{0};
    std::atomic<int> flagCalls{0};
    std::atomic<float> lastSeen{-1.0f};
};

// Renders one block and copies it into a vector, so a test works on its own copy of the samples.
std::vector<float> fill (ParameterValueObject& object, int numSamples, int sampleRate = 44100)
{
    const auto* values = object.fillBlockValues (numSamples, sampleRate);
    // Two pointers in the braces select the vector's iterator constructor, giving numSamples
    // elements.
    return {values, values + numSamples};
}

// The ramp takes its first step on the target's own sample, so with a length of 22 and a target at
// sample 10 the output is 1/22 there and reaches 1 at sample 31.
TEST (ParameterValueObject, RampStartsOnTheTargetsSampleAndLandsOnItsRampLengthSample)
{
    struct Case
    {
        int sampleRate;
        // The sample rate times 0.0005, cut to a whole number: 44100 gives 22.05 and so 22.
        int rampLength; // half a millisecond
    };

    for (auto c : {Case{44100, 22}, Case{48000, 24}, Case{96000, 48}})
    {
        ParameterValueObject object;
        object.addTimedValue (1.0f, 10.0);
        const auto out = fill (object, 128, c.sampleRate);

        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (out[(size_t) i], 0.0f) << "before the target, sample " << i;

        for (int k = 0; k < c.rampLength - 1; ++k)
            EXPECT_NEAR (out[(size_t) (10 + k)], (float) (k + 1) / (float) c.rampLength, 1e-6f)
                << c.sampleRate << " Hz, step " << k;

        // Compared exactly: the last step has to land on the target itself, without rounding left
        // over from the steps before it.
        EXPECT_EQ (out[(size_t) (10 + c.rampLength - 1)], 1.0f) << "exactly on target, " << c.sampleRate << " Hz";
        for (size_t i = (size_t) (10 + c.rampLength); i < out.size(); ++i)
            EXPECT_EQ (out[i], 1.0f);
    }
}

// The second target arrives one sample into the first ramp. It starts a new ramp of full length
// from the current output rather than from the first target.
TEST (ParameterValueObject, SecondTargetRestartsTheRampFromWhereTheOutputIs)
{
    ParameterValueObject object;
    object.addTimedValue (1.0f, 0.0);
    object.addTimedValue (-1.0f, 1.0);
    const auto out = fill (object, 64);

    const float first = 1.0f / 22.0f;
    EXPECT_NEAR (out[0], first, 1e-7f);

    // From 0.0455 down to -1 in 22 steps is about -0.0475 a step. The first falls on sample 1, so
    // the last falls on sample 22.
    const float step = (-1.0f - first) / 22.0f;
    EXPECT_NEAR (out[1], first + step, 1e-6f);
    EXPECT_NEAR (out[10], first + 10.0f * step, 1e-5f);
    EXPECT_EQ (out[22], -1.0f);
    EXPECT_EQ (out[63], -1.0f);
}

TEST (ParameterValueObject, TargetsAreKeptOrDroppedByTheirTime)
{
    ParameterValueObject object;

    // The first target queued for a time wins; the value follows the latest queued time.
    object.addTimedValue (0.5f, 4.0);
    // Dropped, since time 4 is already taken; the value stays at 0.5 as well.
    object.addTimedValue (0.9f, 4.0);
    EXPECT_EQ (object.getNumTimedValues(), 1);
    EXPECT_EQ (object.getValue(), 0.5f);

    object.addTimedValue (0.2f, -5.0);  // already past: discarded before the block
    object.addTimedValue (0.7f, 600.0); // beyond the block
    object.addTimedValue (0.8f, 700.0);
    EXPECT_EQ (object.getValue(), 0.8f);

    // Targets beyond the block stay while an earlier one is due in it.
    auto out = fill (object, 512);
    // The ramp starts at sample 4 and is done at sample 25, so sample 3 still holds the old output
    // and the end of the block holds the target.
    EXPECT_EQ (out[3], 0.0f);
    EXPECT_EQ (out[511], 0.5f);
    EXPECT_EQ (object.getNumTimedValues(), 2);

    // Then, keeping their times, they are beyond every block: the earliest is dropped, one a block.
    out = fill (object, 512);
    EXPECT_EQ (out[0], 0.5f);
    EXPECT_EQ (out[511], 0.5f);
    EXPECT_EQ (object.getNumTimedValues(), 1);
    fill (object, 512);
    EXPECT_EQ (object.getNumTimedValues(), 0);
}

// Time 256 is one past the last sample of a 256-sample block, so the target is never reached. It
// still has to leave the queue with that block, or it would stand in the way of later ones.
TEST (ParameterValueObject, TargetAtTheBlockLengthDoesNotBlockLaterTargetsForThatTime)
{
    ParameterValueObject object;
    object.addTimedValue (0.3f, 256.0);
    fill (object, 256);
    EXPECT_EQ (object.getNumTimedValues(), 0);

    object.addTimedValue (0.6f, 100.0);
    const auto out = fill (object, 256);
    EXPECT_EQ (out[255], 0.6f);
}

// The ramp length depends on the sample rate, so a ramp begun at the old rate is not continued:
// the output jumps to its target on the next block's first sample.
TEST (ParameterValueObject, SampleRateChangeEndsTheRunningRampAtItsTarget)
{
    ParameterValueObject object;
    object.addTimedValue (1.0f, 0.0);
    auto out = fill (object, 5, 44100);
    // After 5 of 22 steps the output is about 0.23, so the ramp is still running when the rate
    // changes.
    EXPECT_LT (out[4], 0.5f);

    out = fill (object, 5, 48000);
    EXPECT_EQ (out[0], 1.0f);

    // Below 2 kHz there is no ramp: a target is a jump.
    object.addTimedValue (0.25f, 2.0);
    // Half a millisecond at 1000 Hz is half a sample, which leaves no room for a step.
    out = fill (object, 5, 1000);
    EXPECT_EQ (out[1], 1.0f);
    EXPECT_EQ (out[2], 0.25f);
}

TEST (ParameterValueObject, ClearTimedValuesEmptiesTheQueue)
{
    ParameterValueObject object;
    for (int i = 0; i < 40; ++i) // more than the reserved room
        object.addTimedValue ((float) i, (double) i);
    EXPECT_EQ (object.getNumTimedValues(), 40);
    EXPECT_EQ (object.getValue(), 39.0f);

    object.clearTimedValues();
    EXPECT_EQ (object.getNumTimedValues(), 0);
    const auto out = fill (object, 64);
    // The value had followed the queue up to 39, but the output never moved: cleared targets are
    // dropped, not applied.
    EXPECT_EQ (out[63], 0.0f);
}

// A listener is called only if the stored value changes. Adding it twice, adding null or removing
// it twice has no further effect.
TEST (ParameterValueObject, SetValueTellsListenersOnceForEachChange)
{
    ParameterValueObject object;
    CountingListener a, b;
    object.addListener (&a);
    object.addListener (&a); // added once
    object.addListener (nullptr);
    object.addListener (&b);

    object.setValue (0.4f);
    object.setValue (0.4f);
    EXPECT_EQ (a.calls, 1);
    EXPECT_EQ (b.calls, 1);
    EXPECT_EQ (a.lastSeen, 0.4f);

    // Storing 0 in place of 0.4 is a change, so it brings the second call.
    object.setValue (5.0e-9f); // tiny values are stored as 0
    EXPECT_EQ (object.getValue(), 0.0f);
    EXPECT_EQ (a.calls, 2);

    // Values that are not finite are ignored: the old value stays and no listener is called.
    object.setValue (std::numeric_limits<float>::quiet_NaN());
    object.setValue (std::numeric_limits<float>::infinity());
    EXPECT_EQ (object.getValue(), 0.0f);
    EXPECT_EQ (a.calls, 2);

    object.removeListener (&a);
    object.removeListener (&a);
    object.setValue (0.7f);
    EXPECT_EQ (a.calls, 2);
    // Three changes reached this listener: 0.4, 0 and 0.7.
    EXPECT_EQ (b.calls, 3);
}

// All three recorders append to one shared vector, so its contents show the order of the calls
// within a single change.
TEST (ParameterValueObject, ListenersAreCalledLastAddedFirst)
{
    struct Recorder : ParameterValueObject::Listener
    {
        Recorder (std::vector<int>& o, int i) : order (o), id (i) {}
        void valueObjectChanged (ParameterValueObject&) override { order.push_back (id); }
        std::vector<int>& order;
        int id;
    };

    std::vector<int> order;
    Recorder first (order, 1), second (order, 2), third (order, 3);
    ParameterValueObject object;
    object.addListener (&first);
    object.addListener (&second);
    object.addListener (&third);

    object.setValue (1.0f);
    EXPECT_EQ (order, (std::vector<int>{3, 2, 1}));
}

// One thread writes while the other keeps adding and removing a second listener. The watcher stays
// registered throughout, so it must end up having seen the final write.
TEST (ParameterValueObject, NoNotificationIsLostWhileTheListIsChanging)
{
    ParameterValueObject object;
    CountingListener watcher, passer;
    object.addListener (&watcher);

    // Small enough for a float to hold each count exactly, so every write differs from the one
    // before and the final comparison can be exact.
    constexpr int writes = 20000;
    std::thread writer (
        [&object]
        {
            for (int i = 1; i <= writes; ++i)
                object.setValue ((float) i);
        });

    for (int i = 0; i < 2000; ++i)
    {
        object.addListener (&passer);
        object.removeListener (&passer);
    }
    // The writer uses the object by reference, and only after it has ended is the last value seen
    // final.
    writer.join();

    EXPECT_EQ (watcher.lastSeen.load(), (float) writes);
}

// The switches reach listeners through valueObjectFlagsChanged, not the value callback, and
// setting a switch to the state it already has is not announced. The three calls below therefore
// count as two.
TEST (ParameterValueObject, SwitchesAreSharedAndAnnounced)
{
    ParameterValueObject object;
    CountingListener listener;
    object.addListener (&listener);

    EXPECT_FALSE (object.isGestureActive());
    EXPECT_TRUE (object.getOnFlag());

    object.setGestureActive (true);
    object.setGestureActive (true);
    object.setOnFlag (false);
    EXPECT_TRUE (object.isGestureActive());
    EXPECT_FALSE (object.getOnFlag());
    EXPECT_EQ (listener.flagCalls, 2);
    EXPECT_EQ (listener.calls, 0);
}

// Beat type and pitch mask exclude each other, and the active mode decides which range holds the
// value and which unit is shown. Type 0 and mask 1 are the neutral settings that lead back to
// plain mode.
TEST (ParameterValueObject, BeatAndPitchModesSwitchRangesAndUnits)
{
    ParameterValueObject object;
    object.setModeRange (ParameterValueObject::plainMode, {0.0f, 10.0f}, false);
    object.setUnitText ("Hz");
    object.setModeRange (ParameterValueObject::beatMode, {0.25f, 4.0f}, false);
    object.setModeRange (ParameterValueObject::pitchMode, {-12.0f, 12.0f}, true);
    object.setValue (8.0f);

    // Configuring modes changes neither the active mode nor the unit shown.
    EXPECT_EQ (object.getActiveMode(), ParameterValueObject::plainMode);
    EXPECT_EQ (object.getUnitText(), "Hz");
    EXPECT_EQ (object.getRecord (ParameterValueObject::pitchMode).unitText, "semis");
    EXPECT_TRUE (object.getRecord (ParameterValueObject::pitchMode).baseKeyChoice);

    // The plain value of 8 lies above the beat range of 0.25 to 4, so switching modes also changes
    // the value.
    object.setBeatType (3);
    EXPECT_EQ (object.getActiveMode(), ParameterValueObject::beatMode);
    EXPECT_EQ (object.getUnitText(), "meas");
    EXPECT_EQ (object.getValue(), 4.0f); // clamped into the beat range

    // Types 6 and 9 only switch integer snapping on.
    object.setBeatType (6);
    EXPECT_EQ (object.getBeatType(), 3);
    EXPECT_EQ (object.getActiveMode(), ParameterValueObject::beatMode);
    EXPECT_EQ (object.getUnitText(), "meas");
    EXPECT_TRUE (object.isIntegerSnap());

    // A scale ends the beat quantisation.
    object.setPitchMode (2741);
    EXPECT_EQ (object.getActiveMode(), ParameterValueObject::pitchMode);
    EXPECT_EQ (object.getBeatType(), 0);
    EXPECT_EQ (object.getUnitText(), "semis");

    // Back to plain mode: the parameter's own unit comes back.
    object.setPitchMode (1);
    EXPECT_EQ (object.getActiveMode(), ParameterValueObject::plainMode);
    EXPECT_EQ (object.getUnitText(), "Hz");

    object.setBeatType (5);
    EXPECT_EQ (object.getPitchMask(), 1);
    object.setBeatType (0);
    EXPECT_EQ (object.getActiveMode(), ParameterValueObject::plainMode);
    EXPECT_EQ (object.getUnitText(), "Hz");
}

// The new range replaces the full and the current range of the beat record, while the plain
// record, which is not active, keeps its end of 1.
TEST (ParameterValueObject, SetRangeOfModeSetsBothRangesOfTheActiveMode)
{
    ParameterValueObject object;
    object.setModeRange (ParameterValueObject::beatMode, {0.25f, 4.0f}, false);
    object.setBeatType (3);
    object.setRangeOfMode (1.0f, 2.0f);

    const auto& beat = object.getRecord (ParameterValueObject::beatMode);
    EXPECT_EQ (beat.fullRange.start, 1.0f);
    EXPECT_EQ (beat.fullRange.end, 2.0f);
    EXPECT_EQ (beat.currentRange.start, 1.0f);
    EXPECT_EQ (beat.currentRange.end, 2.0f);
    EXPECT_EQ (object.getRecord (ParameterValueObject::plainMode).fullRange.end, 1.0f);
}

TEST (ParameterValueObject, AudioThreadPathAllocatesNothingOnceWarmedUp)
{
    ParameterValueObject object;
    CountingListener listener;
    object.addListener (&listener);
    object.setQueueEnabled (true);
    // One block is rendered before counting starts, so memory taken on first use is not held
    // against the loop.
    fill (object, 512);

    gravik::test::ScopedAllocationCounter counter;
    for (int block = 0; block < 50; ++block)
    {
        // The times run from 0 to 420, all inside the 512-sample block, so the queue does not grow
        // from block to block.
        for (int t = 0; t < 8; ++t)
            object.addTimedValue ((float) (block + t) * 0.01f, t * 60.0);
        object.setValue ((float) block);
        object.fillBlockValues (512, 48000);
    }
    EXPECT_EQ (counter.count(), 0u);
    // One call for each setValue and none for the queued targets. Even block 0 counts: the targets
    // have moved the value to 0.07, so writing 0 is a change.
    EXPECT_EQ (listener.calls, 50);
}

TEST (ParameterValueObject, AnEventQueueKeepsEveryTargetOfOneTimeInTheOrderQueued)
{
    // A sequencer's note-off and the next note-on on one sample: both are events of their own.
    ParameterValueObject object;
    object.setQueueEnabled (true);
    // Without this the second target for time 100 would be dropped, as the first one queued for a
    // time wins.
    object.setQueueKeepsEveryEvent (true);
    object.addTimedValue (1.0f, 10.0);
    object.addTimedValue (0.0f, 100.0);
    object.addTimedValue (1.0f, 100.0);

    ParameterValueObject::TimedValue taken[8];
    // The return value is the number of entries copied. The checks below read three of them, so
    // any other count ends the test.
    ASSERT_EQ (object.takeTimedValues (taken, 8), 3);
    EXPECT_EQ (taken[0].value, 1.0f);
    EXPECT_EQ (taken[1].value, 0.0f);
    EXPECT_EQ (taken[1].time, 100.0);
    EXPECT_EQ (taken[2].value, 1.0f);
    EXPECT_EQ (taken[2].time, 100.0);
    EXPECT_EQ (object.getValue(), 1.0f) << "the value is the last one queued";
}
} // namespace ParameterValueObjectTests
