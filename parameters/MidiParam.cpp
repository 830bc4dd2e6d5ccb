/*
 * Keeps a parameter's plain value in a ParameterValueObject that several parameters can share, and
 * carries changes between MIDI, automation, modulation, the host and the owner. Host, MIDI and
 * plain-value writes pass through setValueNotifying, which limits and quantises them, then stores
 * them in the object, or in the base value while automation or modulation drives the object. The
 * object reports back to valueObjectChanged, which queues the change and raises a request bit. On
 * the message thread handleRequests empties that queue towards owner and host, and opens or closes
 * the host gestures that began on other threads.
 */
#include "parameters/MidiParam.h"

#include "core/AudioThreadMark.h"
#include "parameters/ParameterAutomator.h"
#include "parameters/ParameterState.h"
#include "parameters/ValueQuantiser.h"

#include <cmath>

namespace
{
std::atomic<bool> directGestures{true};
std::atomic<juce::uint32> totalLostChanges{0};

// Writes inside a ScopedHostSilence on this thread (nesting depth).
thread_local int hostSilenceDepth = 0;

// The sample offset of the timed write this thread is making, for the owner's reaction.
thread_local double writeTime = 0.0;

/** Sets writeTime for the calling thread while it lives. */
struct ScopedWriteTime
{
    // The former time returns on destruction, so a write made from within another write's reaction
    // leaves the outer write's time as it was.
    explicit ScopedWriteTime (double time) noexcept : previous (writeTime) { writeTime = time; }
    ~ScopedWriteTime() { writeTime = previous; }
    double previous;
};

// The framework ID takes the text as given, while updateIdentifier reduces the name for the state
// key, so the two can differ.
juce::ParameterID frameworkIdFor (const juce::String& identifier)
{
    return {identifier.isEmpty() ? juce::String ("invalid") : identifier, MidiParam::versionHint};
}

juce::String identifierOf (MidiParam& other)
{
    const auto id = other.getIdentifier().toString();
    return id.isEmpty() ? juce::String ("invalid") : id;
}

bool isMessageThread() { return AudioThreadMark::isMessageThreadOutsideAudio(); }

juce::int64 nowMs() { return (juce::int64) juce::Time::getMillisecondCounter(); }
} // namespace

std::unique_ptr<MidiParam> MidiParam::makeUnit (const juce::String& name)
{
    return std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (0.0f, 1.0f));
}

MidiParam::MidiParam (const juce::String& name, const juce::NormalisableRange<float>& range)
    : RangedAudioParameter (frameworkIdFor (name), name),
      valueObjectHolder (ParameterValueObject::Ptr (new ParameterValueObject()))
{
    updateIdentifier (name);
    getValueObject()->setModeRange (ParameterValueObject::plainMode, range, false);
    getValueObject()->addListener (this);
}

// The listener is added here and then again through shareValueObject; attachValueObject removes it
// in between, so the shared object ends with one registration for this parameter.
MidiParam::MidiParam (MidiParam& other)
    : RangedAudioParameter (frameworkIdFor (identifierOf (other)), other.MidiLearner::getName()),
      valueObjectHolder (ParameterValueObject::Ptr (other.getValueObject()))
{
    setIdentifier (identifierOf (other));
    if (auto* object = getValueObject())
        object->addListener (this);
    shareValueObject (&other, true);
}

// The identifier comes from name, the display name from the other parameter. updateIdentifier has
// to run first: shareValueObject calls setName, which would otherwise fill an identifier that is
// still "none" from the other's name.
MidiParam::MidiParam (const juce::String& name, MidiParam& other)
    : RangedAudioParameter (frameworkIdFor (name), name),
      valueObjectHolder (ParameterValueObject::Ptr (other.getValueObject()))
{
    updateIdentifier (name.isNotEmpty() ? name : identifierOf (other));
    saveClass = other.saveClass;
    if (auto* object = getValueObject())
        object->addListener (this);
    shareValueObject (&other, true);
}

MidiParam::~MidiParam()
{
    // Requests, the timer and the value object can each call back into this parameter, so they are
    // cut off before its members go. The automator pointer is cleared before the automator is
    // freed, so it does not name a deleted object.
    stopRequests();
    stopTimer();

    if (auto* object = getValueObject())
        object->removeListener (this);

    automatorPointer.store (nullptr);
    automator.reset();
}

//==============================================================================
void MidiParam::updateIdentifier (const juce::String& name)
{
    const auto reduced = reduceToIdentifier (name);
    // A name without a usable character leaves both the identifier and the display name as they
    // were.
    if (reduced.isEmpty())
        return;

    setIdentifier (reduced);

    if (MidiLearner::getName() == "none")
        setName (name);
}

juce::String MidiParam::getName (int) const { return MidiLearner::getName(); }

//==============================================================================
namespace
{
// Static because getNormalisableRange hands it out by reference; its ends are the default 0 and 1.
const juce::NormalisableRange<float>& fallbackRange()
{
    static const juce::NormalisableRange<float> range;
    return range;
}

/** Sets start and end of a range, keeping the other settings. */
void setEnds (juce::NormalisableRange<float>& range, float start, float end)
{
    range.start = start;
    range.end = end;
}
} // namespace

void MidiParam::setRange (float minimum, float maximum)
{
    auto* object = getValueObject();
    if (object == nullptr)
        return;

    const auto& record = object->getActiveRecord();
    if (record.currentRange.start == minimum && record.currentRange.end == maximum)
        return;

    const auto& full = record.fullRange;
    // A full range of 0..1 counts as not yet set and takes the new ends. After setRange (20, 200)
    // the full range is 20..200; a following setRange (50, 100) lies inside it and narrows the
    // current range alone, so normalised values keep their meaning.
    const bool widenFull = (full.start == 0.0f && full.end == 1.0f) || minimum < full.start || maximum > full.end;

    object->editRecord (object->getActiveMode(),
                        [=] (ParameterValueObject::ModeRecord& r)
                        {
                            if (widenFull)
                                setEnds (r.fullRange, minimum, maximum);
                            setEnds (r.currentRange, minimum, maximum);
                        });

    // The new range may leave the held value outside, so it is pulled to the nearest end. With
    // reversed ends this order of min and max yields maximum.
    object->setValue (std::min (std::max (object->getValue(), minimum), maximum));
    sendChangeMessageFromAnyThread();
}

void MidiParam::setSkew (float skew)
{
    if (auto* object = getValueObject())
        object->editRecord (object->getActiveMode(),
                            [=] (ParameterValueObject::ModeRecord& r) { r.fullRange.skew = skew; });
}

// Chooses the skew that puts centre at normalised 0.5: with a full range of 0..100 and centre 25
// the skew is log 0.5 / log 0.25 = 0.5. The centre must lie strictly between the ends. Set the
// ends first: setRange keeps the skew, so changing them later moves the centre.
void MidiParam::setSkewFromCentre (float centre)
{
    if (auto* object = getValueObject())
        object->editRecord (object->getActiveMode(),
                            [=] (ParameterValueObject::ModeRecord& r)
                            {
                                r.fullRange.symmetricSkew = false;
                                r.fullRange.setSkewForCentre (centre);
                            });
}

void MidiParam::setQuantisation (int mode, juce::NormalisableRange<float> range, bool baseKeyChoice)
{
    if (auto* object = getValueObject())
        object->setModeRange (mode, range, baseKeyChoice);
}

void MidiParam::setPitchMode (int mask)
{
    if (auto* object = getValueObject())
        object->setPitchMode (mask);
}

void MidiParam::setUnits (const juce::String& text)
{
    auto* object = getValueObject();
    if (object == nullptr || text == object->getUnitText())
        return;

    // "meas" only means something once the beat mode is configured.
    if (text != "meas" || object->getRecord (ParameterValueObject::beatMode).inUse != 0)
        object->setUnitText (text);
}

// setDefaultValue and getDefaultPlainValue both pick their record here, so they agree while the
// mode stays the same. A beat type wins over a pitch mask, and a mask of 1 stands for no scale.
// Each mode has its own default, so switching modes can change the default that is read.
int MidiParam::defaultRecordMode (const ParameterValueObject& object) const noexcept
{
    if (object.getBeatType() != 0)
        return ParameterValueObject::beatMode;
    if (object.getPitchMask() == 1)
        return ParameterValueObject::plainMode;
    return ParameterValueObject::pitchMode;
}

void MidiParam::setDefaultValue (float value, bool isNormalised)
{
    auto* object = getValueObject();
    if (object == nullptr)
        return;

    // The record keeps a linear proportion of the full range.
    const auto& full = getNormalisableRange();
    if (isNormalised)
        value = denormalise (full, value);

    // For a full range of 20..220 a default of 70 is kept as 50 / 200 = 0.25, whatever the skew.
    // getDefaultPlainValue reverses this as 20 + 0.25 * 200. An empty range stores 0 instead of
    // dividing by zero.
    const auto length = full.end - full.start;
    value = length != 0.0f ? (value - full.start) / length : 0.0f;

    object->editRecord (defaultRecordMode (*object),
                        [=] (ParameterValueObject::ModeRecord& r) { r.defaultValue = value; });
}

float MidiParam::getRangeStart() const noexcept { return getNormalisableRange().start; }
float MidiParam::getRangeEnd() const noexcept { return getNormalisableRange().end; }

float MidiParam::getCurrentRangeStart() const noexcept
{
    auto* object = getValueObject();
    return object != nullptr ? object->getActiveRecord().currentRange.start : 0.0f;
}

float MidiParam::getCurrentRangeEnd() const noexcept
{
    auto* object = getValueObject();
    return object != nullptr ? object->getActiveRecord().currentRange.end : 1.0f;
}

juce::NormalisableRange<float> MidiParam::getCurrentRange() const
{
    auto* object = getValueObject();
    return object != nullptr ? object->getActiveRecord().currentRange : fallbackRange();
}

const juce::NormalisableRange<float>& MidiParam::getNormalisableRange() const
{
    auto* object = getValueObject();
    return object != nullptr ? object->getActiveRecord().fullRange : fallbackRange();
}

//==============================================================================
float MidiParam::normalise (const juce::NormalisableRange<float>& range, float plain) noexcept
{
    // Equal ends would divide by zero in the conversion, and a non-finite value must not reach the
    // host or the base values, so both give 0.
    if (range.end == range.start || !std::isfinite (plain))
        return 0.0f;

    const auto normalised = range.convertTo0to1 (plain);
    return std::isfinite (normalised) ? normalised : 0.0f;
}

// The limit lets callers pass sums and pitch-wheel values above 1: 1.016 lands on the range end.
// NaN passes through the limit, so callers have to reject it beforehand.
float MidiParam::denormalise (const juce::NormalisableRange<float>& range, float normalised) noexcept
{
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
}

// Beat quantising takes precedence over the pitch scale; with no beat type and a mask of 1 the
// value passes unchanged. The result can fall outside the range it came from, so callers limit it
// again.
float MidiParam::quantise (const ParameterValueObject& object, float plain) noexcept
{
    if (const auto type = object.getBeatType(); type != 0)
        return (float) ValueQuantiser::quantiseValue (plain, type);

    if (const auto mask = object.getPitchMask(); mask != 1)
        return (float) ValueQuantiser::snapToScale (object.getRecord (ParameterValueObject::pitchMode).rootKey, mask,
                                                    plain);
    return plain;
}

void MidiParam::storePlain (ParameterValueObject& object, float plain, double timeInSamples)
{
    object.setValue (plain);
    if (object.isQueueEnabled())
        object.addTimedValue (plain, timeInSamples);
}

// The value as the host sees it. While automation or modulation moves the held value this stays at
// the base, so the movement does not look like an edit; -1 in modulationBase means that no
// modulation is in progress. Inversion is applied last, to whichever source was chosen.
float MidiParam::getValue() const
{
    float result;
    if (const auto* running = isAutomationRunning() ? getExistingAutomator() : nullptr)
        result = running->getBaseValue();
    else if (const auto base = modulationBase.load(); base != -1.0f)
        result = base;
    else
        result = getNormalisedValue();

    return isInverted() ? 1.0f - result : result;
}

void MidiParam::setValue (float newValue)
{
    // The comparison is made in host terms, after inversion. A repeated value makes no write and
    // does not prolong an open gesture.
    if (newValue != getValue())
        setValueNotifying (newValue, false, 0.0);
}

void MidiParam::setValueNotifying (float x, bool notify, double timeInSamples)
{
    // Tested before the time stamp below, so a host repeating what it was just told neither
    // changes the value nor holds a deferred gesture open.
    if (isEchoOfAnnouncement (x))
        return;

    // timerCallback closes a deferred gesture once 100 ms have passed since this stamp.
    lastChangeMs.store (nowMs());

    auto* object = getValueObject();
    if (object == nullptr || !std::isfinite (x))
        return;

    // Undoes the inversion of getValue: 0.25 from the host is held as 0.75 and read back as 0.25.
    if (isInverted())
        x = 1.0f - x;

    const auto& record = object->getActiveRecord();
    const auto& full = record.fullRange;

    // Maps through the full range, then limits to the current one: with a full range of 0..100 and
    // a current range of 20..80, unskewed and unquantised, 0.9 becomes 90, then 80, and is stored
    // as 0.8. Quantising may step outside the full range, hence the second snap after it.
    auto plain = denormalise (full, x);
    plain = record.currentRange.snapToLegalValue (plain);
    plain = quantise (*object, plain);
    plain = full.snapToLegalValue (plain);
    if (object->isIntegerSnap())
        plain = std::trunc (plain);

    const auto normalised = normalise (full, full.snapToLegalValue (plain));

    // While automation or modulation drives the object, the write moves just the base. The object
    // keeps its driven value until applyAutomation or setModulationOffset next sets it.
    if (auto* running = isAutomationRunning() ? getExistingAutomator() : nullptr)
    {
        running->setBaseValue (normalised);
    }
    else if (modulationBase.load() != -1.0f)
    {
        modulationBase.store (normalised);
    }
    else
    {
        // The time has to be in place before the store, because announceChange reads writeTime
        // when the object reports the change on this thread.
        const ScopedWriteTime timed (std::isfinite (timeInSamples) ? timeInSamples : 0.0);
        storePlain (*object, denormalise (full, normalised), timeInSamples);
    }

    mirrorValueIntoState();

    if (notify)
    {
        if (!isAutomationRunning())
            notifyHost();
        sendChangeMessageFromAnyThread();
    }
}

// The state tree is written on the message thread alone; another thread raises a bit, and
// handleRequests calls this again there. The value is read at that moment, so several raises end
// in one write of the latest value.
void MidiParam::mirrorValueIntoState()
{
    if (!isMessageThread())
    {
        raiseRequests (stateValueRequest);
        return;
    }

    const juce::ScopedLock sl (paramStateLock);
    paramState.setProperty ("value", (double) getValue(), nullptr);
}

void MidiParam::setPlainValue (float plainValue)
{
    if (plainValue == getPlainValue())
        return;

    const auto& full = getNormalisableRange();
    setValueNotifying (normalise (full, full.snapToLegalValue (plainValue)), true, 0.0);
}

float MidiParam::getPlainValue() const noexcept
{
    auto* object = getValueObject();
    return object != nullptr ? object->getValue() : 0.0f;
}

// What the object holds right now, including the movement of automation and modulation and without
// inversion, unlike getValue.
float MidiParam::getNormalisedValue() const noexcept
{
    const auto& full = getNormalisableRange();
    return normalise (full, full.snapToLegalValue (getPlainValue()));
}

float MidiParam::getEffectiveValue() const noexcept
{
    if (isAutomationRunning())
        return getExistingAutomator()->getBaseValue();
    return getValue();
}

// Applies the range's skew to a linear proportion: 0.25 with a skew of 0.5 gives 0.5. Zero raised
// to a negative skew is infinite, which the last check turns into 0.
float MidiParam::toNormalised (float proportion) const noexcept
{
    if (!std::isfinite (proportion))
        return 0.0f;

    proportion = juce::jlimit (0.0f, 1.0f, proportion);
    const auto skew = getNormalisableRange().skew;
    const auto result = skew == 1.0f ? proportion : std::pow (proportion, skew);
    return std::isfinite (result) ? result : 0.0f;
}

float MidiParam::getDefaultPlainValue() const noexcept
{
    auto* object = getValueObject();
    const auto& full = getNormalisableRange();
    const auto proportion = object != nullptr ? object->getRecord (defaultRecordMode (*object)).defaultValue : 0.0f;
    return full.snapToLegalValue (full.start + juce::jlimit (0.0f, 1.0f, proportion) * (full.end - full.start));
}

float MidiParam::getDefaultValue() const
{
    // Through the range like every host value: with a skewed range the proportion is not the
    // position a host must write to land on the default.
    return normalise (getNormalisableRange(), getDefaultPlainValue());
}

juce::String MidiParam::getLabel() const
{
    auto* object = getValueObject();
    return object != nullptr ? object->getUnitText() : juce::String();
}

juce::String MidiParam::getText (float normalisedValue, int) const
{
    return juce::String (denormalise (getNormalisableRange(), normalisedValue));
}

// Text that does not begin with a number reads as 0 and is then snapped into the full range, so
// with 20..200 it gives the lower end.
float MidiParam::getValueForText (const juce::String& text) const
{
    const auto& full = getNormalisableRange();
    return normalise (full, full.snapToLegalValue (text.getFloatValue()));
}

juce::String MidiParam::getCurrentValueAsText() const { return juce::String (getPlainValue(), 2); }

bool MidiParam::isBoolean() const
{
    const auto* object = getValueObject();
    const auto& full = getNormalisableRange();
    return object != nullptr && full.start == 0.0f && full.end == 1.0f && object->isIntegerSnap();
}

//==============================================================================
void MidiParam::setDirectGestureReporting (bool direct) noexcept { directGestures.store (direct); }
bool MidiParam::isDirectGestureReporting() noexcept { return directGestures.load(); }

void MidiParam::beginGesture()
{
    auto* object = getValueObject();
    if (object == nullptr || object->isGestureActive())
        return;

    // The framework's gesture calls take a blocking lock, so only the message thread makes them
    // directly; a gesture from any other thread is counted and reported by handleFlagChange.
    if (directGestures.load() && belongsToProcessor() && isMessageThread() && !hostGestureOpen)
    {
        beginChangeGesture();
        directGestureOpen = true;
    }
    else
    {
        // Counted before the flag is set, so a handleFlagChange that sees the flag also sees the
        // start. The message thread comes here too while a deferred gesture is still open: a
        // direct begin would nest inside it, whereas the count lets the open one carry on.
        gestureStarts.fetch_add (1);
    }

    object->setGestureActive (true);
}

void MidiParam::endGesture()
{
    auto* object = getValueObject();
    if (object == nullptr || !object->isGestureActive())
        return;

    // directGestureOpen is cleared before the active flag, so the flag change that follows does
    // not end the gesture a second time.
    if (directGestureOpen && isMessageThread())
    {
        endChangeGesture();
        directGestureOpen = false;
    }

    object->setGestureActive (false);
}

void MidiParam::setFlagAsync (bool on)
{
    if (auto* object = getValueObject())
        object->setOnFlag (on);
    sendChangeMessageFromAnyThread();
}

bool MidiParam::isFlagSet() const noexcept
{
    const auto* object = getValueObject();
    return object != nullptr && (object->getOnFlag() || object->isGestureActive());
}

// The depth belongs to the calling thread and nests: silence lasts until the outermost object is
// gone, and writes from other threads are announced meanwhile.
MidiParam::ScopedHostSilence::ScopedHostSilence() noexcept { ++hostSilenceDepth; }
MidiParam::ScopedHostSilence::~ScopedHostSilence() { --hostSilenceDepth; }

void MidiParam::notifyHost()
{
    if (hostSilenceDepth == 0)
        raiseRequests (hostNotifyRequest);
}

juce::uint32 MidiParam::getTotalLostChanges() noexcept { return totalLostChanges.load(); }

// The value told to the owner: unlike getValue it follows automation and modulation, and inversion
// still applies.
float MidiParam::heldValue() const noexcept
{
    const auto value = getNormalisedValue();
    return isInverted() ? 1.0f - value : value;
}

void MidiParam::valueObjectChanged (ParameterValueObject& changed)
{
    // A report from an object that has since been replaced is ignored.
    if (&changed != getValueObject())
        return;

    if (belongsToProcessor())
        announceChange();
    sendChangeMessageFromAnyThread();
}

void MidiParam::announceChange()
{
    // Both "last" values follow silent writes too, so the next announced change compares with what
    // the parameter really held.
    const auto plain = getPlainValue();
    const bool newHeldValue = !(lastHeldPlain.exchange (plain) == plain);
    const auto hostValue = getValue();
    const bool newHostValue = lastQueuedHostValue.exchange (hostValue) != hostValue;

    if (hostSilenceDepth != 0)
        return;

    // On an audio thread the owner acts at once, at the change's sample. A change made anywhere else
    // reaches it on the message thread, in order with the host's, where the owners' reactions have
    // always run for views, states and host calls.
    auto* listener = owner.load();
    // The owner follows the held value and the host the host value, and either can move alone:
    // automation changes the held value while the host value stays at the base. An entry is queued
    // when the host value is new or the owner has to hear of it on the message thread.
    const bool tellOwner = newHeldValue && listener != nullptr;
    const bool ownerNow = tellOwner && AudioThreadMark::isAudioThread();
    const auto held = heldValue();

    if (newHostValue || (tellOwner && !ownerNow))
    {
        if (!changes.push ({hostValue, held, tellOwner && !ownerNow}))
        {
            // A full queue drops the change and counts it instead of waiting, as this may be an
            // audio thread. ownerMissedChange makes deliverHostValues tell the owner the final
            // value.
            lostChanges.fetch_add (1);
            totalLostChanges.fetch_add (1);
            if (tellOwner && !ownerNow)
                ownerMissedChange.store (true);
        }
    }

    // Raised even when nothing was queued, since deliverHostValues then announces the current
    // value.
    raiseRequests (hostNotifyRequest);

    if (ownerNow)
        listener->parameterChangedNow (getParameterIndex(), held, writeTime);
}

void MidiParam::deliverHostValues()
{
    // Each queued change in order, so a press and its release both reach the owner, the host and the
    // listeners. A change made without a new host value (automation moves the held value under a
    // fixed host value) still ends with the value as it is now.
    bool delivered = false;
    for (QueuedChange change; changes.pop (change);)
    {
        if (change.forOwner)
            if (auto* listener = owner.load())
                listener->parameterChangedNow (getParameterIndex(), change.heldValue, 0.0);

        announceToHost (change.hostValue);
        delivered = true;
    }

    // Changes that found the queue full are gone (and counted); the owner and the host at least hear
    // where the value ended.
    if (ownerMissedChange.exchange (false))
        if (auto* listener = owner.load())
            listener->parameterChangedNow (getParameterIndex(), heldValue(), 0.0);

    // After lost changes the last delivered entry may be older than the current value, so the
    // current one is announced behind it. With nothing delivered, this is the one announcement.
    const auto lost = lostChanges.load();
    if (!delivered || lost != lostChangesSeen)
    {
        lostChangesSeen = lost;
        announceToHost (getValue());
    }
}

void MidiParam::announceToHost (float hostValue)
{
    // A host's wrapper may set the value it is told straight back. Told a queued value older than the
    // current one, that write would undo the newer change and queue itself again, for ever.
    announcedHostValue = hostValue;
    sendValueChangedMessageToListeners (hostValue);
    announcedHostValue = -1.0f;
}

// Holds during the call in announceToHost, on the message thread; -1 marks that no announcement is
// running. The small tolerance allows for a host that rounds the value. If 0.2 and 0.9 are queued,
// a host answering 0.2 with setValue (0.2) leaves the 0.9 in place.
bool MidiParam::isEchoOfAnnouncement (float hostValue) const
{
    return isMessageThread() && announcedHostValue >= 0.0f && std::abs (hostValue - announcedHostValue) < 1.0e-6f;
}

void MidiParam::valueObjectFlagsChanged (ParameterValueObject& changed)
{
    if (&changed == getValueObject())
        raiseRequests (flagsRequest);
}

// Brings the host's view of gestures in line with the value object's flag. For a gesture that
// began and ended on the audio thread before this ran, the flag is already off, but the start
// count has moved from, say, 4 to 5: the gesture is opened here and the timer closes it. Several
// such gestures between two looks are reported as one.
void MidiParam::handleFlagChange()
{
    if (belongsToProcessor())
    {
        const auto* object = getValueObject();
        const bool active = object != nullptr && object->isGestureActive();
        const bool direct = directGestures.load();

        // A gesture may have begun and ended before this thread looked; it is still reported.
        const auto starts = gestureStarts.load();
        const bool startedSinceLastLook = starts != reportedGestureStarts;
        reportedGestureStarts = starts;

        // A gesture begun directly here but ended on another thread is closed here.
        if (directGestureOpen && !active)
        {
            endChangeGesture();
            directGestureOpen = false;
        }

        // With direct reporting on, only gestures begun on other threads take the deferred path.
        if (!direct || startedSinceLastLook || hostGestureOpen)
        {
            // Both open flags are tested so that the host gets one begin for each end. With direct
            // reporting off, an active flag alone is enough to open the gesture.
            if ((startedSinceLastLook || (active && !direct)) && !hostGestureOpen && !directGestureOpen)
            {
                beginChangeGesture();
                hostGestureOpen = true;
            }

            // The closing timer runs only once the flag is off; a new start during the wait stops
            // it and continues the same host gesture.
            if (active)
                stopTimer();
            else if (hostGestureOpen)
                startTimer (10);
        }
    }

    sendChangeMessage();
}

void MidiParam::timerCallback()
{
    if (!hostGestureOpen)
    {
        stopTimer();
        return;
    }

    // Waiting for 100 ms without a write joins a stream of controller messages, each a gesture of
    // its own in valueReceived, into one host gesture.
    if (nowMs() - lastChangeMs.load() >= 100)
    {
        endChangeGesture();
        hostGestureOpen = false;
        stopTimer();
    }
}

// A bit tells that something happened, not how often. That is why the values travel in the change
// queue and the gestures in a counter, and why each step here reads the present state for itself.
void MidiParam::handleRequests (juce::uint32 bits)
{
    MidiLearner::handleRequests (bits);

    if ((bits & hostNotifyRequest) != 0)
        deliverHostValues();

    if ((bits & flagsRequest) != 0)
        handleFlagChange();

    if ((bits & stateValueRequest) != 0)
        mirrorValueIntoState();
}

//==============================================================================
void MidiParam::attachValueObject (ParameterValueObject* newValueObject)
{
    // The listener leaves the old object while the holder still refers to it, as the exchange
    // below may release the last reference. The destructor unregisters from the current object
    // alone, so a listener left on the old one would dangle.
    if (auto* old = getValueObject())
        old->removeListener (this);

    valueObjectHolder.update ([newValueObject] (ParameterValueObject::Ptr& p) { p = newValueObject; });

    if (newValueObject != nullptr)
        newValueObject->addListener (this);

    sendChangeMessage();
}

// Without another parameter this one gets a fresh object of its own and the name "none", which
// ends the sharing.
void MidiParam::shareValueObject (MidiParam* other, bool takeName)
{
    if (other != nullptr)
    {
        valueFormat = other->valueFormat;
        if (takeName)
            setName (other->MidiLearner::getName());
        attachValueObject (other->getValueObject());
    }
    else
    {
        attachValueObject (new ParameterValueObject());
        setName ("none");
    }

    sendChangeMessage();
}

//==============================================================================
ParameterAutomator& MidiParam::getAutomator()
{
    if (automator == nullptr)
    {
        // The pointer is stored after construction has finished, so a thread reading it finds
        // either null or a complete automator. The first call allocates.
        automator = std::make_unique<ParameterAutomator> (*this);
        automatorPointer.store (automator.get());
    }

    return *automator;
}

bool MidiParam::isAutomationRunning() const noexcept
{
    const auto* running = getExistingAutomator();
    return running != nullptr && running->getParameter() != nullptr && running->isEnabled();
}

void MidiParam::applyAutomation (float proportion)
{
    auto* object = getValueObject();
    if (object == nullptr || !std::isfinite (proportion))
        return;

    const auto& current = object->getActiveRecord().currentRange;
    // Automation is linear over the current range and ignores the skew: 0.5 over 20..80 gives 50.
    // The limit after quantising keeps a snapped value inside that range. The base is not touched,
    // so getValue stays still.
    auto value = current.start + (current.end - current.start) * juce::jlimit (0.0f, 1.0f, proportion);
    value = quantise (*object, value);
    value = std::min (std::max (value, current.start), current.end);

    if (value == object->getValue())
        return;

    object->setValue (value);
    sendChangeMessageFromAnyThread();
}

//==============================================================================
void MidiParam::setModulationOffset (float amount)
{
    auto* object = getValueObject();
    if (object == nullptr)
        return;

    // Written as a negated test so that NaN, like negative and tiny amounts, becomes 0.
    if (!(amount >= 0.0001f))
        amount = 0.0f;

    const auto offset = amount * modulationDepth.load();

    // The first call captures the base and applies its offset at once. Later calls apply the
    // offset given one call earlier: offsets of 0.1, 0.2 and 0.3 in a row are applied as 0.1, 0.1
    // and 0.2. When 50 ms hold less than one sample, the new offset is applied directly.
    if (modulationBase.load() == -1.0f)
    {
        // The base is the value as the parameter holds it, not as the host sees an inverted one.
        modulationBase.store (isAutomationRunning() ? getExistingAutomator()->getBaseValue() : getNormalisedValue());
        appliedOffset.store (offset);
        nextOffset.store (offset);
    }
    else if (std::floor (sharedContext->getCurrentSampleRate() * 0.05) <= 0.0)
    {
        appliedOffset.store (offset);
        nextOffset.store (offset);
    }
    else
    {
        appliedOffset.store (nextOffset.load());
        nextOffset.store (offset);
    }

    const auto& full = getNormalisableRange();
    // The sum is limited to 0..1 on the way, so a base of 0.9 with an offset of 0.3 stores the
    // range end while the base stays 0.9.
    storePlain (*object, denormalise (full, modulationBase.load() + appliedOffset.load()), 0.0);
    sendChangeMessageFromAnyThread();
}

void MidiParam::endModulation (bool keepBase)
{
    const auto base = modulationBase.load();
    auto* object = getValueObject();
    if (base == -1.0f || object == nullptr)
        return;

    storePlain (*object, denormalise (getNormalisableRange(), base), 0.0);

    // A kept base leaves modulation in progress: getValue goes on returning the base, and the next
    // setModulationOffset builds on it instead of capturing the current value. Otherwise the -1
    // hands reading and writing back to the object.
    if (keepBase)
    {
        nextOffset.store (0.0f);
    }
    else
    {
        modulationBase.store (-1.0f);
        appliedOffset.store (0.0f);
        nextOffset.store (0.0f);
    }

    sendChangeMessageFromAnyThread();
}

//==============================================================================
void MidiParam::valueReceived (float v, double timeInSamples)
{
    const auto mode = midiValueMode.load();

    // In mode 2 a zero is ignored as long as some mapping's last value is exactly 1, so with two
    // mapped controls letting go of one does not switch off what the other still holds.
    if (mode == 2 && v == 0.0f && isHeld())
        return;

    if (mode == 1)
    {
        // Mode 1 toggles, so the zero of a release must not count as a second press.
        if (v == 0.0f)
            return;
        v = getPlainValue() >= 0.5f ? 0.0f : 1.0f;
    }

    // Each message is a whole gesture. On the audio thread the begin is only counted, and
    // handleFlagChange reports it from the message thread.
    beginGesture();
    setValueNotifying (v, true, timeInSamples);
    endGesture();
}

// Truncates: 0.5 gives 63, and 127 needs the full 1.0.
int MidiParam::getMidiValue() { return (int) (getNormalisedValue() * 127.0f); }

//==============================================================================
void MidiParam::writeState (juce::ValueTree parent) { ParameterState::write (*this, parent); }
void MidiParam::readState (juce::ValueTree parent) { ParameterState::read (*this, parent); }
void MidiParam::writeSmallState (juce::ValueTree parent) { ParameterState::writeSmall (*this, parent); }
void MidiParam::readSmallState (juce::ValueTree parent) { ParameterState::readSmall (*this, parent); }
