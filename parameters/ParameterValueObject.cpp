/*
 * Keeps a parameter's current value, tells listeners when it changes and turns queued timed
 * targets into per-sample values. setValue stores first and notifies second; a notification is a
 * raised flag, delivered by whichever thread holds listenerLock. Timed targets take another path:
 * addTimedValue inserts them in time order under queueLock, and the audio thread consumes them
 * either as ramps in fillBlockValues or as raw events in takeTimedValues. Switching between the
 * plain, beat and pitch records publishes new settings and then clamps the value into the newly
 * active range.
 */
#include "parameters/ParameterValueObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The tolerance is relative to the larger magnitude: about 0.00000012 at 1 and 0.00012 at 1000.
// Near 0 it shrinks to almost nothing, so differences below the smallest normal float count as
// equal too.
bool differsBeyondTolerance (float a, float b) noexcept
{
    const auto difference = std::abs (a - b);
    return !(difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b))
             || difference < std::numeric_limits<float>::min());
}

bool isValidMode (int mode) noexcept { return mode >= 0 && mode < 3; }
} // namespace

ParameterValueObject::ParameterValueObject()
{
    blockValues.reserve (reservedBlockValues);
    timedValues.reserve (reservedTimedValues);
}

ParameterValueObject::~ParameterValueObject()
{
    // An update still pending must not reach a destroyed object. Weak references are cleared next,
    // so that they read null before the members go.
    cancelPendingUpdate();
    masterReference.clear();

    // Waiting here lets a delivery that is running on another thread finish before the list is
    // emptied.
    const juce::ScopedLock sl (listenerLock);
    listeners.clear();
}

//==============================================================================
void ParameterValueObject::setValue (float newValue)
{
    // A value that is not a number would reach every processor reading it; it is not taken.
    if (!std::isfinite (newValue) || newValue == getValue())
        return;

    // Tiny values become exactly 0, so 1e-9 is stored as 0. The comparison is repeated because the
    // value may only now equal the current one, and an unchanged value must not notify.
    if (std::abs (newValue) <= 1.0e-8f)
    {
        newValue = 0.0f;
        if (newValue == getValue())
            return;
    }

    // Value and time stamp are stored before the listeners run, so that a callback reads the new
    // state. A listener may call setValue again; the equality test above ends that recursion once
    // the value settles.
    currentValue.store (newValue, std::memory_order_relaxed);
    lastChangeMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
    notifyListeners();
}

//==============================================================================
void ParameterValueObject::addTimedValue (float value, double time)
{
    // A NaN time compares false with every other time and would break the ordering that
    // upper_bound relies on.
    if (!std::isfinite (value) || !std::isfinite (time))
        return;

    {
        const juce::ScopedLock sl (queueLock);

        // Times are compared exactly: 10.0 and 10.25 are two targets, while a second one at 10.0
        // leaves here before it can change the value or the time stamp.
        if (!keepsEveryEvent.load (std::memory_order_relaxed))
            for (const auto& queued : timedValues)
                if (queued.time == time)
                    return;

        if (timedValues.size() == timedValues.capacity())
        {
            // Grows by about half and always ends above the present size: a full queue of 16 gives
            // n = 17, then 17 + 8 + 8 = 33, cut to 32. A queue without storage gives 9, cut to 8.
            const auto n = timedValues.size() + 1;
            timedValues.reserve ((n + n / 2 + 8) & ~(size_t) 7);
        }

        // Inserting in time order keeps the queue sorted as every insertion must leave it.
        const auto position = std::upper_bound (timedValues.begin(), timedValues.end(), time,
                                                [] (double t, const TimedValue& entry) { return t < entry.time; });
        // upper_bound points behind entries of equal time, which is what keeps events on one
        // sample in the order they were queued.
        timedValues.insert (position, TimedValue{value, time});

        // The latest entry by time sets the value, not the one just added: with 0.5 waiting at
        // time 100, adding 0.2 at time 40 leaves the value at 0.5. Storing under the lock keeps
        // value and queue in step when several threads write.
        currentValue.store (timedValues.back().value, std::memory_order_relaxed);
        timedValuesWaiting.store (true, std::memory_order_release);
    }

    lastChangeMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
}

void ParameterValueObject::clearTimedValues()
{
    const juce::ScopedLock sl (queueLock);
    // clear() would keep the capacity. The temporary takes the storage over and frees it at the
    // end of this statement, so the next addTimedValue has to allocate.
    std::vector<TimedValue>().swap (timedValues);
}

int ParameterValueObject::getNumTimedValues() const
{
    const juce::ScopedLock sl (queueLock);
    return (int) timedValues.size();
}

// The caller must hold queueLock. std::sort may reorder entries of equal time, so takeTimedValues
// does without it and relies on the ordered insertion.
void ParameterValueObject::sortTimedValues() noexcept
{
    std::sort (timedValues.begin(), timedValues.end(),
               [] (const TimedValue& a, const TimedValue& b) { return a.time < b.time; });
}

int ParameterValueObject::takeTimedValues (TimedValue* destination, int maximum) noexcept
{
    // Most blocks find nothing queued: they do not touch the lock.
    if (!timedValuesWaiting.load (std::memory_order_acquire) || destination == nullptr)
        return 0;

    // When the lock is taken, timedValuesWaiting stays true and the next call tries again.
    const juce::ScopedTryLock queueAccess (queueLock);
    if (!queueAccess.isLocked())
        return 0;

    // With 5 targets waiting and a maximum of 3, the two latest are lost. A maximum of 0 or less
    // copies nothing, yet the queue is still emptied.
    const auto count = std::min ((int) timedValues.size(), std::max (0, maximum));
    std::copy (timedValues.begin(), timedValues.begin() + count, destination);
    timedValues.clear();
    // Writers raise this flag under the same lock, so lowering it here cannot wipe out a newer
    // target's signal.
    timedValuesWaiting.store (false, std::memory_order_relaxed);
    return count;
}

// Walks the block sample by sample and starts a ramp whenever the front target's time is reached.
// The ramp fields survive between calls, so a ramp begun near the end of one block goes on in the
// next. The result points into blockValues, which the next call overwrites.
const float* ParameterValueObject::fillBlockValues (int numSamples, int sampleRate)
{
    numSamples = std::max (0, numSamples);
    if ((int) blockValues.size() < numSamples)
        blockValues.resize ((size_t) numSamples, 0.0f);

    // Held until the function returns. Without it, timedValues must not be touched, hence the
    // haveQueue tests below.
    const juce::ScopedTryLock queueAccess (queueLock);
    const bool haveQueue = queueAccess.isLocked();

    if (haveQueue)
    {
        sortTimedValues();

        while (!timedValues.empty() && timedValues.front().time < 0.0)
            popFirstTimedValue();

        // A target that no sample of this block can reach is dropped when it is the earliest; one
        // at exactly the block length counts as such, or it would wait forever at that time.
        if (!timedValues.empty() && timedValues.front().time >= (double) numSamples)
            popFirstTimedValue();
    }

    // Half a millisecond in whole samples is 22 at 44100 Hz and 24 at 48000 Hz. lastSampleRate
    // starts at 0, so the first call sets the length as well. A running ramp was stepped for the
    // old length, so it ends here and the output goes straight to its target.
    if ((double) sampleRate != lastSampleRate)
    {
        lastSampleRate = sampleRate;
        rampLength = (int) std::floor (sampleRate * 0.0005);
        rampRemaining = 0;
        rampCurrent = rampTarget;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // A time between two samples takes effect on the later one: 10.4 is applied at i = 11. At
        // most one target is taken per sample, so another at 10.7 follows at i = 12.
        if (haveQueue && !timedValues.empty() && (double) i >= timedValues.front().time)
        {
            const auto value = timedValues.front().value;

            // Compared with the target, not with rampCurrent, so that repeating a target in
            // mid-ramp does not restart the ramp.
            if (differsBeyondTolerance (value, rampTarget))
            {
                rampTarget = value;

                if (rampLength > 0)
                {
                    rampRemaining = rampLength;
                    // Starting from where the output stands now avoids a jump when a target
                    // arrives in mid-ramp. From 0 to 1 over 24 samples the step is 1/24, and this
                    // sample already takes the first one.
                    rampStep = (value - rampCurrent) / (float) rampLength;
                }
                else
                {
                    rampCurrent = value;
                    rampRemaining = 0;
                }
            }

            // Removed even if it changed nothing, or it would block the targets behind it.
            popFirstTimedValue();
        }

        float output;
        if (rampRemaining > 0)
        {
            --rampRemaining;
            // The last step assigns the target instead of adding, which drops the accumulated
            // rounding error and gives the next ramp an exact start.
            if (rampRemaining > 0)
                rampCurrent += rampStep;
            else
                rampCurrent = rampTarget;
            output = rampCurrent;
        }
        else
        {
            output = rampTarget;
        }

        blockValues[(size_t) i] = output;
    }

    return blockValues.data();
}

//==============================================================================
const ParameterValueObject::ModeRecord& ParameterValueObject::getRecord (int mode) const noexcept
{
    return settings.read().records[(size_t) (isValidMode (mode) ? mode : plainMode)];
}

void ParameterValueObject::editRecord (int mode, const std::function<void (ModeRecord&)>& edit)
{
    // getRecord falls back to the plain record for an invalid mode; an edit is ignored instead, so
    // a wrong number cannot overwrite that record.
    if (isValidMode (mode))
        settings.update ([&] (Settings& s) { edit (s.records[(size_t) mode]); });
}

void ParameterValueObject::setRangeOfMode (float minimum, float maximum)
{
    // Only the end points change; interval and skew stay. The current value is not clamped here,
    // unlike after a mode switch.
    editRecord (getActiveMode(),
                [=] (ModeRecord& record)
                {
                    record.fullRange.start = record.currentRange.start = minimum;
                    record.fullRange.end = record.currentRange.end = maximum;
                });
}

void ParameterValueObject::setModeRange (int mode, const juce::NormalisableRange<float>& range, bool flag)
{
    editRecord (mode,
                [&] (ModeRecord& record)
                {
                    record.fullRange = range;
                    record.currentRange = range;

                    if (mode == pitchMode)
                    {
                        record.inUse = 1;
                        record.unitText = "semis";
                        record.rootKey = 0;
                        record.baseKeyChoice = flag;
                    }
                    else if (mode == beatMode)
                    {
                        record.inUse = 1;
                        record.unitText = "meas";
                    }
                });
}

void ParameterValueObject::setBeatType (int type)
{
    // Beat type, active mode and unit stay as they were: type 6 after type 3 still reports 3.
    if (type == 6 || type == 9)
    {
        integerSnap.store (true);
        return;
    }

    beatType.store (type);

    if (type != 0)
    {
        // Mask 1 means no scale, so beat and pitch quantisation are not both on. setPitchMode
        // clears the beat type for the same reason.
        pitchMask.store (1);
        settings.update (
            [this] (Settings& s)
            {
                auto& beat = s.records[beatMode];
                beat.inUse = 1;
                beat.unitText = "meas";
                // The mode must change before setUnitTextIn, which checks it: while plain mode was
                // still active, "meas" would overwrite the parameter's own unit.
                activeMode.store (beatMode);
                setUnitTextIn (s, "meas");
            });
    }
    else
    {
        settings.update (
            [this] (Settings& s)
            {
                activeMode.store (plainMode);
                setUnitTextIn (s, s.records[plainMode].unitText);
            });
    }

    // Comes after the update so that the new mode's range applies.
    clampIntoActiveCurrentRange();
}

void ParameterValueObject::setPitchMode (int mask)
{
    pitchMask.store (mask);

    if (mask == 1)
    {
        settings.update (
            [this] (Settings& s)
            {
                activeMode.store (plainMode);
                setUnitTextIn (s, s.records[plainMode].unitText);
            });
    }
    else
    {
        beatType.store (0);
        settings.update (
            [this] (Settings& s)
            {
                auto& pitch = s.records[pitchMode];
                pitch.inUse = 1;
                pitch.unitText = "semis";
                // Stored before the unit text, as in setBeatType, to keep "semis" out of the plain
                // record.
                activeMode.store (pitchMode);
                setUnitTextIn (s, "semis");
            });
    }

    clampIntoActiveCurrentRange();
}

void ParameterValueObject::clampIntoActiveCurrentRange()
{
    const auto& range = getActiveRecord().currentRange;
    const auto low = range.start;
    // jlimit needs low <= high. A range whose end lies below its start shrinks to the start: 5 to
    // 2 gives 5.
    const auto high = std::max (range.start, range.end);
    setValue (juce::jlimit (low, high, getValue()));
}

void ParameterValueObject::setUnitText (const juce::String& text)
{
    if (text != getUnitText())
        settings.update ([&] (Settings& s) { setUnitTextIn (s, text); });
}

void ParameterValueObject::setUnitTextIn (Settings& s, const juce::String& text)
{
    s.unitText = text;

    // The plain record keeps the unit of plain mode only, so that leaving a beat or pitch mode
    // shows the parameter's own unit again rather than the last mode's.
    if (getActiveMode() == plainMode)
        s.records[plainMode].unitText = text;
}

juce::String ParameterValueObject::getUnitText() const { return settings.read().unitText; }

//==============================================================================
void ParameterValueObject::addListener (Listener* listener)
{
    if (listener != nullptr)
        changeListenerList ([&] { listeners.add (listener); });
}

void ParameterValueObject::removeListener (Listener* listener)
{
    if (listener != nullptr)
        changeListenerList ([&] { listeners.remove (listener); });
}

void ParameterValueObject::changeListenerList (const std::function<void()>& change)
{
    {
        const juce::ScopedLock sl (listenerLock);
        change();
    }

    // Notifiers that found the lock taken have returned already, so their calls are delivered
    // here.
    deliverPendingNotifications();
}

void ParameterValueObject::notifyListeners()
{
    // Raised before the lock is tried; in the other order, a holder just leaving could miss it.
    notifyPending.store (true);
    deliverPendingNotifications();
}

void ParameterValueObject::notifyFlagListeners()
{
    flagNotifyPending.store (true);
    deliverPendingNotifications();
}

void ParameterValueObject::deliverPendingNotifications()
{
    // Whoever holds the lock delivers what was raised meanwhile when it lets go, so a notifier
    // never waits, and no notification is lost.
    while (notifyPending.load() || flagNotifyPending.load())
    {
        if (!listenerLock.tryEnter())
            return;

        // Cleared before the calls, so a change made during them raises the flag again and gets
        // another round. Several changes raised while the lock is held merge into one callback.
        if (notifyPending.exchange (false))
            listeners.call ([this] (Listener& l) { l.valueObjectChanged (*this); });

        if (flagNotifyPending.exchange (false))
            listeners.call ([this] (Listener& l) { l.valueObjectFlagsChanged (*this); });

        // A flag raised after its exchange, by a thread that then failed to get the lock, is
        // caught by the loop condition after this release.
        listenerLock.exit();
    }
}

void ParameterValueObject::handleAsyncUpdate() { notifyListeners(); }

//==============================================================================
void ParameterValueObject::setGestureActive (bool isActive)
{
    // exchange returns the old state in one step, so if two threads set the same state, only one
    // of them notifies.
    if (gestureActive.exchange (isActive) != isActive)
        notifyFlagListeners();
}

void ParameterValueObject::setOnFlag (bool isOn)
{
    if (onFlag.exchange (isOn) != isOn)
        notifyFlagListeners();
}
