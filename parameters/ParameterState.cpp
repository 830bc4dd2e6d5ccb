#include "parameters/ParameterState.h"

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

const RangeKeys rangeKeys[] = {
    {ParameterValueObject::plainMode, "UnQ_Prop_CurrentRange_min", "UnQ_Prop_CurrentRange_max"},
    {ParameterValueObject::beatMode, "Beat_Prop_CurrentRange_min", "Beat_Prop_CurrentRange_max"},
    {ParameterValueObject::pitchMode, "Pitch_Prop_CurrentRange_min", "Pitch_Prop_CurrentRange_max"}};

float readFinite (const juce::ValueTree& tree, const char* key, float fallback)
{
    const auto value = (double) tree.getProperty (key, fallback);
    return std::isfinite (value) ? (float) value : fallback;
}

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
        const auto& range = object->getRecord (keys.mode).currentRange;
        child.setProperty (keys.minKey, (double) range.start, nullptr);
        child.setProperty (keys.maxKey, (double) range.end, nullptr);
    }

    child.setProperty ("units", object->getUnitText(), nullptr);
    child.setProperty ("QIndex", object->getBeatType(), nullptr);
    child.setProperty ("pitch_QIndex", object->getPitchMask(), nullptr);

    const bool automating = parameter.isAutomationRunning();
    child.setProperty (
        "value", automating ? (double) parameter.getExistingAutomator()->getBaseValue() : (double) object->getValue(),
        nullptr);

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

    if (parameter.isMetaParameter() || shouldStop())
        return;

    const auto child = parent.getOrCreateChildWithName (parameter.getStateKey(), nullptr);
    {
        const juce::ScopedLock sl (parameter.paramStateLock);
        parameter.paramState = child.createCopy();
    }

    auto* object = parameter.getValueObject();
    if (object == nullptr)
        return;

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

    if (parameter.getSaveClass() != 2)
    {
        for (const auto& keys : rangeKeys)
        {
            const auto& full = object->getRecord (keys.mode).fullRange;
            auto start = readFinite (child, keys.minKey, full.start);
            auto end = readFinite (child, keys.maxKey, full.end);

            // Only the plain range is held inside its full range; the others are taken as stored.
            if (keys.mode == ParameterValueObject::plainMode)
            {
                start = std::max (start, full.start);
                end = std::min (end, full.end);
            }

            object->editRecord (keys.mode,
                                [=] (Record& r)
                                {
                                    r.currentRange.start = start;
                                    r.currentRange.end = end;
                                });
        }

        // Quantisation settings that no version wrote mean none.
        auto beatType = (int) child.getProperty ("QIndex", 0);
        if (beatType < 0 || beatType == 1 || beatType > ValueQuantiser::beatFiveSteps)
            beatType = 0;
        auto pitchMask = (int) child.getProperty ("pitch_QIndex", 1);
        if (pitchMask < 1 || pitchMask > 4095)
            pitchMask = 1;

        // Mix amounts and percentages are never beat lengths.
        if (object->getUnitText() == "%" || parameter.MidiLearner::getName().contains ("Mix"))
            beatType = 0;

        if (object->getRecord (ParameterValueObject::beatMode).inUse != 0 && beatType != object->getBeatType())
            object->setBeatType (beatType);

        if (object->getRecord (ParameterValueObject::pitchMode).inUse != 0 && pitchMask != object->getPitchMask())
            parameter.setPitchMode (pitchMask);

        const auto units = child.getProperty ("units", object->getUnitText()).toString();
        if (units != object->getUnitText())
            parameter.setUnits (units);

        const auto& plain = object->getRecord (ParameterValueObject::plainMode).currentRange;
        if (!(plain.start < plain.end))
            object->editRecord (object->getActiveMode(), [] (Record& r) { r.currentRange = r.fullRange; });
    }

    if (const auto stored = child.getChildWithName (automatorId); stored.isValid())
        parameter.getAutomator().readState (stored);
    else if (auto* automator = parameter.getExistingAutomator())
        automator->setEnabled (false);

    const auto value = (double) child["value"];

    if (parameter.isAutomationRunning())
    {
        const auto base = std::isfinite (value) ? (float) value : parameter.getDefaultValue();
        parameter.getExistingAutomator()->setBaseValue (juce::jlimit (0.0f, 1.0f, base));
    }
    else
    {
        const auto& full = parameter.getNormalisableRange();
        const auto plainValue = std::isfinite (value) ? (float) value : parameter.getDefaultPlainValue();
        object->setValue (juce::jlimit (std::min (full.start, full.end), std::max (full.start, full.end), plainValue));
    }

    parameter.notifyHost();
    parameter.sendChangeMessageFromAnyThread();
}

void ParameterState::writeSmall (MidiParam& parameter, juce::ValueTree parent)
{
    auto child = parent.getOrCreateChildWithName (parameter.getStateKey(), nullptr);
    child.setProperty ("inverted", parameter.isInverted(), nullptr);

    if (parameter.getSaveClass() == 1 || parameter.getSaveClass() == 2)
        write (parameter, parent);
}

void ParameterState::readSmall (MidiParam& parameter, juce::ValueTree parent)
{
    const auto child = parent.getOrCreateChildWithName (parameter.getStateKey(), nullptr);
    parameter.readMidiMap (child);
    parameter.setInverted ((bool) child.getProperty ("inverted", false));

    if (parameter.getSaveClass() == 1 || parameter.getSaveClass() == 2)
        read (parameter, parent);
}
