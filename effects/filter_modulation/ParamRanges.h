#pragma once

#include "parameters/MidiParam.h"
#include "plugin_base/InternalPlugin.h"

#include <cmath>

/** Set-ups the effects apply to the parameters they make or re-expose. Message thread, in
    constructors. */
namespace ParamRanges
{
/** A range of measures whose skew puts centre at the middle of the control. */
inline juce::NormalisableRange<float> measuresCentredOn (float start, float end, float centre)
{
    const auto skew = std::log (0.5) / std::log ((double) (centre - start) / (double) (end - start));
    return {start, end, 0.0f, (float) skew};
}

/** Gives the plain mode of a (shared) value a new linear full and current range, narrower ones
    included, so that its normalised value is taken over the new range; the value is clamped into it. */
inline void setWholeRange (MidiParam& parameter, float minimum, float maximum)
{
    auto* object = parameter.getValueObject();
    if (object == nullptr)
        return;

    object->editRecord (ParameterValueObject::plainMode,
                        [=] (ParameterValueObject::ModeRecord& record)
                        {
                            record.fullRange = {minimum, maximum};
                            record.currentRange = {minimum, maximum};
                        });
    parameter.setPlainValue (juce::jlimit (minimum, maximum, parameter.getPlainValue()));
}

/** Adds a linear "%" parameter 0..maximum at value, which is also its default. */
inline MidiParam* addPercent (InternalPlugin& owner, const juce::String& name, float maximum, float value)
{
    auto* parameter =
        owner.addParam (std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (0.0f, maximum)));
    parameter->setUnits ("%");
    parameter->setPlainValue (value);
    parameter->setDefaultValue (value, false);
    return parameter;
}
} // namespace ParamRanges
