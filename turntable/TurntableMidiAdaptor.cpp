/*
 * Decodes one block of controller MIDI into speed targets and renders them as per-sample offsets
 * from the motor speed. `prepare` has to supply a rate first; until then `processBlock` reports an
 * empty output. In each block the tracker for the current mode appends entries to `speedQueue`,
 * and `renderOutput` then feeds them through the ramp and the optional low-pass. The message
 * thread steers this through atomics and the filter mailbox. The tick learner runs beside the
 * tracking on the audio thread and hands its result back through `raiseRequest` to
 * `handleRaisedRequests`, where the mapping is made.
 */
#include "turntable/TurntableMidiAdaptor.h"

#include "core/DisplayMessage.h"
#include "plugin_base/ProcessorServices.h"
#include "turntable/Turntable.h"

#include <cmath>

namespace
{
// Shared by every adaptor in the process; null selects the framework's millisecond counter in
// `now`.
std::atomic<TurntableMidiAdaptor::Clock> testClock{nullptr};

// `queue` refuses entries beyond this reserve, and clearing or erasing a vector keeps its
// capacity, so the audio thread does not allocate for the queue.
constexpr int reservedQueueEntries = 256;
// Wheel positions that count as one coarse step. It both adds skipped coarse steps to a fine
// distance and scales the sum: 2109 positions give a speed of 1.0 before the corrections in
// `trackHercules`.
constexpr float fineStepsPerCoarse = 2109.0f;
constexpr int fineWrap = 16384; // a 14-bit wheel has 16384 positions

std::unique_ptr<MidiParam> makePlatterParam (const juce::String& name, const juce::String& unit, float start, float end)
{
    auto parameter = std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (start, end));
    parameter->setUnits (unit);
    parameter->setSaveClass (2);
    return parameter;
}

bool isStandalone() { return juce::JUCEApplicationBase::isStandaloneApp(); }
} // namespace

TurntableMidiAdaptor::TurntableMidiAdaptor (Turntable& owner) : deck (owner)
{
    freq = makePlatterParam ("Freq", "Hz", 10.0f, 50.0f);
    freq->setSkewFromCentre (25.0f);
    freq->setPlainValue (25.0f);
    freq->setDefaultValue (25.0f, false);

    bandwidth = makePlatterParam ("BW", "%", 0.0f, 100.0f);
    bandwidth->setPlainValue (75.0f);
    bandwidth->setDefaultValue (25.0f, false);

    freq->addChangeListener (this);
    bandwidth->addChangeListener (this);
    speedQueue.reserve (reservedQueueEntries);
    // Registered last, when both parameters exist, because a raised request calls back into this
    // object.
    MessageThreadRequests::add (*this);
}

TurntableMidiAdaptor::~TurntableMidiAdaptor()
{
    // Cleared first, so a `listenToDevice` callback still waiting on the message thread finds a
    // null reference and returns instead of using a dying object.
    masterReference.clear();
    MessageThreadRequests::remove (*this);
    freq->removeChangeListener (this);
    bandwidth->removeChangeListener (this);
}

void TurntableMidiAdaptor::setClockForTesting (Clock clock) noexcept { testClock.store (clock); }

juce::int64 TurntableMidiAdaptor::now() noexcept
{
    const auto clock = testClock.load();
    return clock != nullptr ? clock() : (juce::int64) juce::Time::getMillisecondCounter();
}

//==============================================================================
void TurntableMidiAdaptor::prepare (int rate, int maximumBlockSize)
{
    // A rate of zero or less is stored as 0, which makes `processBlock` give no output and
    // `updateFilter` design nothing.
    sampleRate.store (juce::jmax (0, rate));
    // The ramp length is 5 ms rounded down to whole samples: 44100 gives 220.5, so 220.
    speedRamp.setRampLength ((int) std::floor (rate * 0.005));
    speedRamp.setCurrentAndTarget (0.0f);
    speedQueue.clear();
    // At least one element, so `getOutput` points at real storage even for a block size of 0.
    speedOutput.assign ((size_t) juce::jmax (1, maximumBlockSize), 0.0f);
    outputLength = 0;
    // Comes after the rate is stored, because the design reads it from `sampleRate`.
    updateFilter();
}

double TurntableMidiAdaptor::getFilterQ() const noexcept
{
    // A larger BW lowers the Q without letting it reach zero: 0 % gives 0.707, 75 % gives 0.7071 x
    // 0.4 = 0.283 and 100 % gives 0.141.
    return 0.70710677 * (1.0 - 0.8 * (double) bandwidth->getNormalisedValue());
}

void TurntableMidiAdaptor::updateFilter()
{
    const auto rate = (double) sampleRate.load();
    // A parameter change can arrive before `prepare`; there is no rate to design for yet, and
    // `prepare` makes the design itself.
    if (rate <= 0.0)
        return;

    // A low-pass corner has to stay at or below half the rate. With "Freq" at 10 to 50 Hz the
    // upper limit matters just for rates under 100 Hz.
    const auto f = juce::jlimit (1.0 / rate, rate / 2.0, (double) freq->getPlainValue());
    filterMailbox.post (TimecodeBiquad::lowPass (rate, f, getFilterQ()));
}

void TurntableMidiAdaptor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == freq.get() || source == bandwidth.get())
        updateFilter();
}

void TurntableMidiAdaptor::setMode (int mode) noexcept
{
    // The mode goes first, so a block that sees the reset flag also sees the new mode. The flag
    // stands in for a direct write because `lastControllerValue` belongs to the audio thread.
    trackingMode.store (mode);
    resetControllerValue.store (true);
}

void TurntableMidiAdaptor::learnTick (bool forward)
{
    // The start time is stored before the learner is armed. In the other order, the audio thread
    // could see an armed learner with an old start time and report a time-out at once.
    learnStart.store (now());
    learnBackward.store (!forward);
    learnForward.store (forward);
}

//==============================================================================
void TurntableMidiAdaptor::queue (double time, float value) noexcept
{
    // The queue holds a few entries per block; one beyond its reserve is dropped rather than allocated.
    if (speedQueue.size() < speedQueue.capacity())
        speedQueue.push_back ({time, value});
}

void TurntableMidiAdaptor::processBlock (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    if (numSamples <= 0 || sampleRate.load() <= 0)
    {
        // A length of 0 tells the reader that this block has no output; the samples of an earlier
        // block stay in the buffer.
        outputLength = 0;
        return;
    }

    TimecodeBiquad::Coefficients coefficients;
    // New coefficients start with a reset filter, so state built up under the old design does not
    // run on into the new one.
    if (filterMailbox.tryTake (coefficients))
    {
        controlFilter.setCoefficients (coefficients);
        controlFilter.reset();
    }

    // Reading and clearing in one step keeps a request that arrives in between from being lost.
    if (resetControllerValue.exchange (false))
        lastControllerValue = 0.0f;

    // Learning does not consume the MIDI: the same block goes on to the tracker below.
    if (learnForward.load() || learnBackward.load())
        learnTicks (midi);

    switch (trackingMode.load())
    {
        case velocityMode:
            trackVelocity (midi, numSamples);
            break;
        case positionMode:
            trackPosition (midi, numSamples);
            break;
        case herculesMode:
            trackHercules (midi, numSamples);
            break;
        default:
            break;
    }

    // For example, a target of 10 with a motor speed of 1 and a friction of 0.1 becomes 9.1, then
    // 8.29. The entry lies 1 ms into the block. If the block is shorter, it stays queued for the
    // next one, and the test for an empty queue keeps a second entry from being added meanwhile.
    if (!deck.isTouched() && speedQueue.empty())
    {
        // A released platter relaxes toward the motor by the deck's friction, once per block.
        const auto motor = deck.getMotorSpeed();
        queue (sampleRate.load() / 1000.0,
               speedRamp.getTarget() + (motor - speedRamp.getTarget()) * deck.getFriction());
    }

    renderOutput (numSamples);
}

void TurntableMidiAdaptor::renderOutput (int numSamples) noexcept
{
    if ((int) speedOutput.size() < numSamples)
        speedOutput.resize ((size_t) numSamples); // a block beyond the prepared size: once

    const auto motor = deck.getMotorSpeed();
    const bool filtered = useControl.load();
    size_t next = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        // At most one entry is taken per sample, so two entries at offset 5 take effect at samples
        // 5 and 6 and the later one stands.
        if (next < speedQueue.size() && (double) i >= speedQueue[next].time)
            speedRamp.setTarget (speedQueue[next++].value);

        auto v = speedRamp.skip (1);

        if (filtered)
        {
            // A decaying low-pass approaches zero without settling on it, so outputs below 1e-8
            // are made exactly zero and a stopped platter reads as stopped.
            v = (float) controlFilter.processSample (v);
            if (std::abs (v) < 1.0e-8f)
                v = 0.0f;
        }

        speedOutput[(size_t) i] = v - motor;
    }

    // Drops the entries already used and moves the others to the next block's time base: an entry
    // at 600 in a block of 512 becomes 88.
    speedQueue.erase (speedQueue.begin(), speedQueue.begin() + (std::ptrdiff_t) next);
    for (auto& entry : speedQueue)
        entry.time -= numSamples;
    outputLength = numSamples;
}

//==============================================================================
bool TurntableMidiAdaptor::matchesTouch (const juce::MidiMessage& message, bool allBytes) const noexcept
{
    // Velocity mode compares the whole message. Position mode passes false for `allBytes`, because
    // there the controller's value is the platter position and changes with each message.
    return deck.getParameter (Turntable::touchIndex).findMatch (message, {}, allBytes, false);
}

bool TurntableMidiAdaptor::isPress (const juce::MidiMessage& message) const noexcept
{
    return (message.isController() && message.getControllerValue() != 0)
           || (message.isNoteOn() && message.getVelocity() != 0);
}

void TurntableMidiAdaptor::touchOn() noexcept
{
    // Two of the trackers call this in each block, so the deck is told just when its state has to
    // change.
    if (!deck.isMidiTouched())
        deck.setMidiTouch (true);
}

void TurntableMidiAdaptor::trackVelocity (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    const auto rate = (double) sampleRate.load();
    // Keeps the last tick relative to the current block's start. With blocks of 512, a tick at 500
    // becomes -12, so a tick at 100 in the next block counts as 112 samples later.
    lastTickTime -= numSamples;

    // At 48000 the wait is 2400 samples. The test for a nonzero target makes this happen once per
    // stop rather than in each silent block.
    if (midi.isEmpty() && lastTickTime <= -rate / 20.0 && deck.isMidiTouched() && deck.isTouched()
        && speedRamp.getTarget() != 0.0f)
    {
        // 50 ms without a tick: the hand holds the platter still.
        speedRamp.setTarget (0.0f);
        queue ((double) (numSamples / 2), 0.0f);
    }

    // The MIDI touch outlasts the hand: it is held while `processBlock` eases the platter back and
    // is dropped once the deck runs at motor speed. Dropping it on release would cut that glide
    // short.
    if (deck.isMidiTouched() && !deck.isTouched() && deck.isAtMotorSpeed())
        deck.setMidiTouch (false);

    auto& tickForward = deck.getParameter (Turntable::tickForwardIndex);
    auto& tickBack = deck.getParameter (Turntable::tickBackIndex);
    const auto sensitivity = deck.getParameter (Turntable::sensitivityIndex).getNormalisedValue();

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        const auto t = (double) metadata.samplePosition;

        if (matchesTouch (message, true))
        {
            // A release message is skipped too, without clearing the touch; the check above the
            // loop does that.
            if (isPress (message))
                touchOn();
            continue;
        }

        // Ticks from a platter that is not touched are ignored and do not change the speed.
        if (!deck.isTouched())
            continue;

        int direction = 0, multiplier = 1;
        if (tickForward.findMatch (message, {}, true, false))
            direction = 1;
        else if (tickBack.findMatch (message, {}, true, false))
            direction = -1;
        else if (message.isController())
        {
            // Faster turns send bigger steps: a value k above the learnt forward tick (or k below the
            // backward one) counts k + 1 ticks.
            const auto channel = message.getChannel();
            const auto number = message.getControllerNumber();
            const auto value = message.getControllerValue();

            // With 65 learnt as the forward tick, a value of 68 matches at k = 3 and counts 4
            // ticks, while 75 would need k = 10 and is ignored. Adding 128 before the remainder
            // keeps the tested value within 0 to 127. Forward is searched first, so it wins if
            // both ticks are in reach.
            for (int k = 0; k < 10 && direction == 0; ++k)
                if (tickForward.findMatch (
                        juce::MidiMessage::controllerEvent (channel, number, (value - k + 128) % 128), {}, true, false))
                {
                    direction = 1;
                    multiplier = k + 1;
                }

            // The mirror image for backward: with 63 learnt, a value of 61 matches at k = 2 and
            // counts 3 ticks.
            for (int k = 0; k < 10 && direction == 0; ++k)
                if (tickBack.findMatch (juce::MidiMessage::controllerEvent (channel, number, (value + k) % 128), {},
                                        true, false))
                {
                    direction = -1;
                    multiplier = k + 1;
                }
        }

        if (direction == 0)
            continue;

        tickForward.setValueNotifying (direction > 0 ? 1.0f : 0.0f, true, 0.0);
        tickBack.setValueNotifying (direction > 0 ? 0.0f : 1.0f, true, 0.0);

        // Two ticks on the same sample have no interval to divide by, so the second is skipped.
        if (t > lastTickTime)
        {
            // Speed is inverse to the samples between ticks. At half sensitivity the numerator is
            // 0.5 x 250 + 10 = 135, so ticks 135 samples apart give 1.0 and 270 apart give 0.5. A
            // result above 128 is dropped and leaves `lastTickTime` alone, so the next tick is
            // measured from the older one. The limit is tested before the multiplier is applied.
            auto s = (float) ((sensitivity * 250.0 + 10.0) / (t - lastTickTime));
            if (s >= -128.0f && s <= 128.0f)
            {
                s = direction > 0 ? s * (float) multiplier : -(s * (float) multiplier);
                queue (t, s);
                lastTickTime = t;
                speedRamp.setTarget (s);
            }
        }
    }
}

void TurntableMidiAdaptor::trackPosition (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    // This mode has no separate touch message, so the deck counts as touched for as long as the
    // mode runs.
    touchOn();
    double b = 0.0;

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        if (!message.isController() || !matchesTouch (message, false))
            continue;

        const auto t = (double) metadata.samplePosition;
        const auto v = message.getControllerValue();
        const auto last = (int) lastControllerValue;
        // Neighbours are found modulo 128: 127 to 0 is a forward step and 0 to 127 a backward one.
        // A larger jump has no clear direction; it queues no speed but still becomes the new
        // reference.
        const int direction = v == (last + 1) % 128 ? 1 : (v == (last + 127) % 128 ? -1 : 0);

        if (direction != 0)
        {
            // A step at the same sample as the previous one counts one sample apart: finite speeds.
            const auto interval = juce::jmax (1.0, t - b + samplesSinceStep);
            // Steps 500 samples apart give a speed of 1.0 and 250 apart give 2.0; an interval of
            // one sample would give 500 and is capped at 128.
            const auto s = (float) juce::jmin (128.0, 500.0 / interval) * (float) direction;
            // The carried-over samples belong to the first step of the block; later steps are
            // measured from `b`.
            samplesSinceStep = 0.0;
            queue (t, s);
            speedRamp.setTarget (s);
            b = t;
        }

        lastControllerValue = (float) v;
    }

    // Carries over the time since the last step: a step at 400 in a block of 512 leaves 112, and a
    // block without a step adds its full length.
    samplesSinceStep += numSamples - b;
}

void TurntableMidiAdaptor::trackHercules (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    touchOn();
    if (deck.getParameter (Turntable::touchIndex).getPlainValue() != 1.0f)
        deck.getParameter (Turntable::touchIndex).setValueNotifying (1.0f, true, 0.0);

    // `m` is the number of samples per millisecond, and `p` is the offset of the latest coarse
    // message in this block.
    const auto m = sampleRate.load() / 1000.0;
    int p = 0;
    bool got = false;

    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        const auto size = metadata.numBytes;
        const auto t = metadata.samplePosition;

        // The controller's two toggle notes (channels 2 and 3) switch its lights on those channels.
        if (size == 3 && (data[0] == 0x91 || data[0] == 0x92) && data[1] == 0x07 && data[2] == 127)
        {
            // A plain load and store is enough for the toggle, because the audio thread is the one
            // writer.
            const auto on = !lightState.load();
            lightState.store (on);
            lights.request (on, data[0] & 0x0F);
        }

        double r = 1.0;

        if (size == 3 && data[0] == 0xB2 && data[1] == 0x09)
        {
            got = true;
            auto delta = (float) data[2] - lastControllerValue;
            // Undoes the 7-bit wrap: 127 to 2 gives -125, which becomes +3. After that, a change
            // of 10 or more is not believed and leaves `coarseStep` as it was.
            if (delta < -100.0f)
                delta += 128.0f;
            if (delta > 100.0f)
                delta -= 128.0f;
            if (delta > -10.0f && delta < 10.0f)
                coarseStep = (int) delta;
            // Time is measured at the coarse messages. A wheel message adds none of its own, and
            // its speed is queued at `p`.
            samplesSinceFine += t - p;
            p = t;
            lastControllerValue = (float) data[2];
        }

        if (size == 3 && data[0] == 0xE2)
        {
            got = true;
            const auto position = data[2] * 128 + data[1];
            // Forward distance around the wheel: from 16380 to 4 is 8 positions. The direction
            // comes from the sign of the coarse step further down.
            auto e = (double) ((position - lastFinePosition + fineWrap) % fineWrap);
            const auto c = coarseStep;

            if (c != 0)
            {
                // The wheel distance stands for one coarse step at most, so the others are added
                // whole: a coarse step of 3 adds 2 x 2109.
                if (std::abs (c) >= 2)
                    e += (std::abs (c) - 1) * fineStepsPerCoarse;
                if (c < 0)
                    e = -e;
            }

            if (samplesSinceFine > 0)
            {
                // Divides by the square of the interval in milliseconds. At 48000, 96 samples make
                // a ratio of 2, so the distance is divided by 4. Intervals of half a millisecond
                // or less are left alone.
                if (samplesSinceFine > m * 0.5)
                {
                    const auto ratio = samplesSinceFine / m;
                    e /= ratio;
                    e /= ratio;
                }
                if (previousInterval != 0)
                    r = (double) samplesSinceFine / previousInterval;
                previousInterval = samplesSinceFine;
                samplesSinceFine = 0;
            }

            e *= 1.0 / fineStepsPerCoarse;
            // Damps a sudden gain in speed: a coarse step that grows from 2 to 3 divides the
            // result by 1.5. The first test prevents a division by zero.
            if (previousCoarseStep != 0 && (double) c / previousCoarseStep > 1.0)
                e /= (double) c / previousCoarseStep;

            // One irregular interval, such as 130 samples after 100, is bridged by repeating the
            // latest speed. A second one in a row is accepted as a real change, because
            // `fineStable` is false by then.
            if ((r < 0.8 || r > 1.2) && fineStable)
            {
                e = speedQueue.empty() ? speedRamp.getCurrent() : speedQueue.back().value;
                fineStable = false;
            }
            else
            {
                fineStable = true;
            }

            // A speed outside the range is dropped, not clamped. The position is still recorded
            // below, so the next distance starts from here.
            if (e >= -24.0 && e <= 24.0)
                queue (p, (float) e);

            lastFinePosition = position;
            previousCoarseStep = c;
            // Marks the coarse step as used, so a further wheel message without a new one counts
            // its fine distance alone.
            coarseStep = 0;
        }
    }

    if (got)
    {
        samplesSinceFine += numSamples - p;
    }
    else
    {
        // After more than 4000 samples without jog data, each block cuts the target to three
        // quarters: 1.0, 0.75, 0.5625. Below 0.001 it snaps to 0, which from 1.0 takes 25 such
        // blocks and ends the decay.
        if (samplesSinceFine > 4000 && speedRamp.getTarget() != 0.0f)
            queue (numSamples - 1,
                   std::abs (speedRamp.getTarget() * 0.75f) < 0.001f ? 0.0f : speedRamp.getTarget() * 0.75f);
        samplesSinceFine += numSamples;
    }
}

//==============================================================================
void TurntableMidiAdaptor::learnTicks (const juce::MidiBuffer& midi) noexcept
{
    bool finished = false;

    if (now() - learnStart.load() >= learnTimeoutMs + 1)
    {
        // The outcome is stored before the request is raised, because the handler reads it.
        learnOutcome.store (timedOut);
        raiseRequest();
        finished = true;
    }

    const bool forward = learnForward.load();
    for (const auto metadata : midi)
    {
        if (finished)
            break;

        const auto message = metadata.getMessage();
        // Touching the platter to turn it can send the touch controller as well; it must not be
        // learnt as a tick.
        if (!message.isController() || matchesTouch (message, false))
            continue;

        const auto v = message.getControllerValue();
        // A fast first turn still learns the smallest tick of its encoding: forward, 68 is stored
        // as 65 and 4 as 1; backward, 60 is stored as 63 and 120 as 127. `trackVelocity` later
        // counts its multiples from that value. Other values, including turns the wrong way, leave
        // the learner waiting.
        int learntValue = -1;
        if (forward)
            learntValue = v >= 65 && v <= 75 ? 65 : (v >= 0 && v <= 10 ? 1 : -1);
        else
            learntValue = v >= 53 && v <= 63 ? 63 : (v >= 117 && v <= 127 ? 127 : -1);

        if (learntValue < 0)
            continue;

        // Mappings are trees and lists: the message thread makes the mapping.
        learntMessage.store ((juce::uint32) ((message.getChannel() - 1) | (message.getControllerNumber() << 8)
                                             | (learntValue << 16) | ((forward ? 1u : 0u) << 24)));
        // Follows the store of the message, so a handler that sees `learnt` also finds the
        // matching bytes.
        learnOutcome.store (learnt);
        raiseRequest();
        finished = true;
    }

    if (finished)
    {
        learnForward.store (false);
        learnBackward.store (false);
    }
}

void TurntableMidiAdaptor::handleRaisedRequests()
{
    // The exchange takes each outcome once, so a repeated call shows no message twice.
    const auto outcome = learnOutcome.exchange (noOutcome);

    if (outcome == timedOut)
        showDisplayMessage ("No Messages Recieved - Try Again");

    if (outcome == learnt)
    {
        // Unpacks what `learnTicks` packed: 0x01412100 is channel 1, controller 33, value 65, with
        // bit 24 set for the forward tick.
        const auto bits = learntMessage.load();
        const auto message = juce::MidiMessage::controllerEvent ((int) (bits & 0xF) + 1, (int) ((bits >> 8) & 0x7F),
                                                                 (int) ((bits >> 16) & 0x7F));
        auto& parameter =
            deck.getParameter (((bits >> 24) & 1u) != 0 ? Turntable::tickForwardIndex : Turntable::tickBackIndex);
        // Clearing first makes a new learn replace the old mapping instead of adding to it.
        parameter.clearMappings();
        parameter.addMapping (MidiMapping (message, {}));
        showDisplayMessage ("Success, mapped " + message.getDescription());
    }
}

//==============================================================================
bool TurntableMidiAdaptor::enablesDevice (const juce::String& preferred, const juce::String& deviceName)
{
    // A name starting with "all" enables each device. Otherwise the match is exact and
    // case-sensitive, so "no inputs" enables nothing unless a device has that name.
    return preferred.startsWithIgnoreCase ("all") || preferred == deviceName;
}

void TurntableMidiAdaptor::listenToDevice (const juce::String& name)
{
    // Remembered before the standalone check, so the choice is saved there too.
    preferredDevice = name;
    if (isStandalone())
        return;

    // The callback runs later, when this adaptor may be gone, so it holds a weak reference and its
    // own copy of the name.
    juce::WeakReference<TurntableMidiAdaptor> self (this);
    juce::MessageManager::callAsync (
        [self, name]
        {
            if (self == nullptr)
                return;

            auto* devices = ProcessorServices::getShared()->getMidiDeviceManager();
            if (devices == nullptr)
                return;

            // Goes through every input so that those no longer chosen are switched off as well.
            for (const auto& device : juce::MidiInput::getAvailableDevices())
                devices->setMidiInputDeviceEnabled (device.identifier, enablesDevice (name, device.name));
        });
}

//==============================================================================
void TurntableMidiAdaptor::writeState (juce::ValueTree deckTree)
{
    // A `ValueTree` is a handle to shared data, so a child created on this by-value copy appears
    // in the caller's tree.
    auto tree = deckTree.getOrCreateChildWithName ("TT_MIDIAdaptor", nullptr);
    tree.setProperty ("preferredDevice", preferredDevice, nullptr);
    tree.setProperty ("midiTouchMode", trackingMode.load(), nullptr);
    tree.setProperty ("useControl", useControl.load(), nullptr);
    freq->writeSmallState (tree);
    bandwidth->writeSmallState (tree);
}

void TurntableMidiAdaptor::readState (juce::ValueTree deckTree)
{
    auto tree = deckTree.getOrCreateChildWithName ("TT_MIDIAdaptor", nullptr);
    listenToDevice (tree.getProperty ("preferredDevice", "all").toString());
    // Limits a stored mode to the three that `processBlock` can decode; missing properties take
    // the defaults given here.
    trackingMode.store (juce::jlimit (0, 2, (int) tree.getProperty ("midiTouchMode", 0)));
    useControl.store ((bool) tree.getProperty ("useControl", true));
    freq->readSmallState (tree);
    bandwidth->readSmallState (tree);
}
