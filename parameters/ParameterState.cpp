/*
 * Saves a parameter into a child tree and restores it from there, checking stored numbers before
 * they reach the value object. Reading goes in a fixed order: ranges, quantisation and unit, then
 * the automator, and the value last, because its limits and its meaning depend on what came
 * before. The stored "value" is a plain number normally, but the normalised base while automation
 * runs. The small form stores the inversion flag and adds the full form for save classes 1 and 2.
 */
#include "parameters/ParameterState.h"

#include "core/StoredValue.h"
#include "parameters/MidiParam.h"
#include "parameters/ParameterAutomator.h"
#include "parameters/ValueQuantiser.h"

#include <cmath>

namespace
{
using Record = ParameterValueObject::ModeRecord;

const juce::Identifier automatorId ("Automator");

struct RangeKeys
{
    int mode;
    const char* minKey;
    const char* maxKey;
};

// Both write and read walk this table, so the keys of a mode match in both directions. The strings
// are part of the stored format: renaming one makes read miss the ranges already saved and fall
// back to the full range.
const RangeKeys rangeKeys[] = {
    {ParameterValueObject::plainMode, "UnQ_Prop_CurrentRange_min", "UnQ_Prop_CurrentRange_max"},
    {ParameterValueObject::beatMode, "Beat_Prop_CurrentRange_min", "Beat_Prop_CurrentRange_max"},
    {ParameterValueObject::pitchMode, "Pitch_Prop_CurrentRange_min", "Pitch_Prop_CurrentRange_max"}};

/** A stored range made sound: both ends finite, inside the full range, start below end. An end
    that is missing or no number takes the full range's; a range left empty or inverted becomes the
    full range. */
juce::NormalisableRange<float> readCurrentRange (const juce::ValueTree& child, const RangeKeys& keys,
                                                 const juce::NormalisableRange<float>& full)
{
    // The full range may run downwards, and jlimit needs its lower limit first.
    const auto low = std::min (full.start, full.end);
    const auto high = std::max (full.start, full.end);
    const auto start = juce::jlimit (low, high, StoredValue::toFiniteFloat (child[keys.minKey], full.start));
    const auto end = juce::jlimit (low, high, StoredValue::toFiniteFloat (child[keys.maxKey], full.end));

    // Starting from a copy of the full range keeps its other settings, such as the skew. With a
    // full range of 0..100, a stored 20..150 becomes 20..100, while 80..30 is inverted and leaves
    // 0..100.
    auto range = full;
    if (start < end)
    {
        range.start = start;
        range.end = end;
    }
    return range;
}

/** The value held inside a range whose ends may come in either order. */
float clampInto (const juce::NormalisableRange<float>& range, float value)
{
    return juce::jlimit (std::min (range.start, range.end), std::max (range.start, range.end), value);
}

// True only on a JUCE thread that was asked to exit, so a load-save thread can give up early while
// the message thread carries on.
bool shouldStop() { return juce::Thread::currentThreadShouldExit(); }

} // namespace

void ParameterState::write (MidiParam& parameter, juce::ValueTree parent)
{
    parameter.endModulation (true);

    auto child = parent.getOrCreateChildWithName (parameter.getStateKey(), nullptr);
    auto* object = parameter.getValueObject();
    if (object == nullptr)
        return;

    for (const auto& keys : rangeKeys)
    {
        // Only the current range is stored. The full range stays with the live object, and read
        // uses it to limit what comes back.
        const auto& range = object->getRecord (keys.mode).currentRange;
        child.setProperty (keys.minKey, (double) range.start, nullptr);
        child.setProperty (keys.maxKey, (double) range.end, nullptr);
    }

    child.setProperty ("units", object->getUnitText(), nullptr);
    child.setProperty ("QIndex", object->getBeatType(), nullptr);
    child.setProperty ("pitch_QIndex", object->getPitchMask(), nullptr);

    // A running automator keeps moving the plain value, so its base is stored instead. With a
    // range of 0..200 and a base of 0.5 the number stored is 0.5, not 100.
    const bool automating = parameter.isAutomationRunning();
    child.setProperty (
        "value", automating ? (double) parameter.getExistingAutomator()->getBaseValue() : (double) object->getValue(),
        nullptr);

    // A child left from an earlier save must go when automation is off, or read would hand it to
    // the automator again.
    if (automating)
        parameter.getExistingAutomator()->writeState (child.getOrCreateChildWithName (automatorId, nullptr));
    else if (auto stale = child.getChildWithName (automatorId); stale.isValid())
        child.removeChild (stale, nullptr);
}

void ParameterState::read (MidiParam& parameter, juce::ValueTree parent)
{
    parameter.endModulation (false);
    parameter.setModulationDepth (0.0f);
    parameter.sendChangeMessageFromAnyThread();

    // A meta parameter takes nothing from the tree; it only gets the modulation reset and the
    // change message above.
    if (parameter.isMetaParameter() || shouldStop())
        return;

    const auto child = parent.getOrCreateChildWithName (parameter.getStateKey(), nullptr);
    {
        // A separate copy, so later edits to the caller's tree do not reach it; the lock guards it
        // against other threads.
        const juce::ScopedLock sl (parameter.paramStateLock);
        parameter.paramState = child.createCopy();
    }

    auto* object = parameter.getValueObject();
    if (object == nullptr)
        return;

    // A child without a value, such as one just created above, means the default: ranges and units
    // stay as they are and automation goes off.
    if (!child.hasProperty ("value"))
    {
        parameter.setValueNotifying (parameter.getDefaultValue(), true, 0.0);
        if (auto* automator = parameter.getExistingAutomator())
            automator->setEnabled (false);
        return;
    }

    parameter.setFlagAsync (true);
    if (shouldStop())
        return;

    // Save class 2 skips ranges, quantisation and unit, and restores only the automator and the
    // value.
    if (parameter.getSaveClass() != 2)
    {
        // Every mode's range is made sound on its own, so that no mode can later hand out a value
        // outside its full range, whichever mode is active.
        for (const auto& keys : rangeKeys)
        {
            const auto current = readCurrentRange (child, keys, object->getRecord (keys.mode).fullRange);
            // Only the two ends are replaced; the rest of the record stays.
            object->editRecord (keys.mode,
                                [&current] (Record& r)
                                {
                                    r.currentRange.start = current.start;
                                    r.currentRange.end = current.end;
                                });
        }

        // Quantisation settings that no version wrote mean none.
        auto beatType = StoredValue::toIntClamped (child.getProperty ("QIndex", 0), 0);
        if (beatType < 0 || beatType == 1 || beatType > ValueQuantiser::beatFiveSteps)
            beatType = 0;
        auto pitchMask = StoredValue::toIntClamped (child.getProperty ("pitch_QIndex", 1), 1);
        if (pitchMask < 1 || pitchMask > 4095)
            pitchMask = 1;

        // Mix amounts and percentages are never beat lengths.
        if (object->getUnitText() == "%" || parameter.MidiLearner::getName().contains ("Mix"))
            beatType = 0;

        // The setter runs only for a mode in use and for a real difference, so loading an equal
        // state leaves the quantisation alone.
        if (object->getRecord (ParameterValueObject::beatMode).inUse != 0 && beatType != object->getBeatType())
            object->setBeatType (beatType);

        if (object->getRecord (ParameterValueObject::pitchMode).inUse != 0 && pitchMask != object->getPitchMask())
            parameter.setPitchMode (pitchMask);

        const auto units = StoredValue::toText (child["units"], object->getUnitText());
        if (units != object->getUnitText())
            parameter.setUnits (units);
    }

    // getAutomator creates the automator when there is none, so it is called only for a stored
    // one. Otherwise the existing one, if any, is just switched off.
    if (const auto stored = child.getChildWithName (automatorId); stored.isValid())
        parameter.getAutomator().readState (stored);
    else if (auto* automator = parameter.getExistingAutomator())
        automator->setEnabled (false);

    // The value is held inside the active mode's current range (itself inside the full range).
    // While automation runs the stored number is the automator's base; the plain value the
    // processor reads until the first tick is held inside the range too.
    const auto current = object->getActiveRecord().currentRange;
    double taken;

    // Asked after the automator was restored, so the answer tells which kind of number "value"
    // holds.
    if (parameter.isAutomationRunning())
    {
        const auto base =
            juce::jlimit (0.0f, 1.0f, StoredValue::toFiniteFloat (child["value"], parameter.getDefaultValue()));
        // Replaces the base that readState took from the automator's own child.
        parameter.getExistingAutomator()->setBaseValue (base);
        object->setValue (clampInto (current, object->getValue()));
        taken = base;
    }
    else
    {
        const auto plain =
            clampInto (current, StoredValue::toFiniteFloat (child["value"], parameter.getDefaultPlainValue()));
        object->setValue (plain);
        taken = plain;
    }

    {
        // The kept copy still holds the raw stored number; it now gets the one really taken, after
        // limiting.
        const juce::ScopedLock sl (parameter.paramStateLock);
        parameter.paramState.setProperty ("value", taken, nullptr);
    }

    // Last, so that the host and listeners see the finished state.
    parameter.notifyHost();
    parameter.sendChangeMessageFromAnyThread();
}

void ParameterState::writeSmall (MidiParam& parameter, juce::ValueTree parent)
{
    auto child = parent.getOrCreateChildWithName (parameter.getStateKey(), nullptr);
    child.setProperty ("inverted", parameter.isInverted(), nullptr);

    // readSmall has to test the same classes, or it would look for a value that was not written
    // and set the default.
    if (parameter.getSaveClass() == 1 || parameter.getSaveClass() == 2)
        write (parameter, parent);
}

void ParameterState::readSmall (MidiParam& parameter, juce::ValueTree parent)
{
    const auto child = parent.getOrCreateChildWithName (parameter.getStateKey(), nullptr);
    // The MIDI map and inversion are restored for every save class, before any value is read.
    parameter.readMidiMap (child);
    parameter.setInverted (StoredValue::toBool (child.getProperty ("inverted", false), false));

    if (parameter.getSaveClass() == 1 || parameter.getSaveClass() == 2)
        read (parameter, parent);
}
