/*
 * Keeps an ordered list of parameters in which the index identifies each one, and builds lookup,
 * growth, sharing and menus on it. Raw pointers in `params` give the order, while `owned` holds
 * lifetimes separately, so ownership can move elsewhere without shifting an index. Reading through
 * `getParamAt` leaves the list as it is, whereas `getParam` fills it with placeholders up to the
 * index asked for.
 */
#include "parameters/ObjectWithParamArray.h"

#include <juce_audio_processors/juce_audio_processors.h>

ObjectWithParamArray::~ObjectWithParamArray()
{
    owned.clear();
    params.clear();
    paramGroups.clear();
}

int ObjectWithParamArray::getNumParams() const { return (int) params.size(); }

MidiParam* ObjectWithParamArray::getParamAt (int index) const
{
    return juce::isPositiveAndBelow (index, (int) params.size()) ? params[(size_t) index] : nullptr;
}

juce::String ObjectWithParamArray::getParamName (int) const { return "gah"; }

ParameterValueObject* ObjectWithParamArray::getParamValueObject (int index) const
{
    auto* parameter = getParamAt (index);
    return parameter != nullptr ? parameter->getValueObject() : nullptr;
}

MidiParam* ObjectWithParamArray::appendPlaceholder()
{
    const auto name = "Parameter" + juce::String ((int) params.size());
    return addParam (std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
}

// Grows the list on demand: with two parameters present, index 4 appends "Parameter2",
// "Parameter3" and "Parameter4" and returns the last. Use `getParamAt` to probe an index without
// creating anything.
MidiParam* ObjectWithParamArray::getParam (int index)
{
    if (index < 0)
        return nullptr;

    while (index >= (int) params.size())
        appendPlaceholder();

    return params[(size_t) index];
}

MidiParam* ObjectWithParamArray::addParam (std::unique_ptr<MidiParam> parameter)
{
    if (parameter == nullptr)
        return nullptr;

    auto* raw = parameter.get();
    params.push_back (raw);
    owned.push_back (std::move (parameter));
    return raw;
}

// The raw pointer stays in `params` at the same index, so the new owner must keep the parameter
// alive while this list is used. A second call for the same index returns null.
std::unique_ptr<MidiParam> ObjectWithParamArray::releaseOwnership (int index)
{
    auto* parameter = getParamAt (index);
    for (auto it = owned.begin(); it != owned.end(); ++it)
    {
        if (it->get() == parameter && parameter != nullptr)
        {
            auto released = std::move (*it);
            owned.erase (it);
            return released;
        }
    }

    return nullptr;
}

void ObjectWithParamArray::addParamGroup (int firstIndex, int lastIndex, const juce::String& groupName)
{
    paramGroups.add ({firstIndex, lastIndex, groupName});
}

juce::String ObjectWithParamArray::getGroupName (int index) const
{
    // Searched from the newest group back, so where ranges overlap the group added last wins. Both
    // ends of a range are inclusive.
    for (int i = paramGroups.size(); --i >= 0;)
    {
        const auto& group = paramGroups.getReference (i);
        if (index >= group.firstIndex && index <= group.lastIndex)
            return group.groupName;
    }

    return {};
}

void ObjectWithParamArray::copyParamsFrom (ObjectWithParamArray* source)
{
    if (source == nullptr)
    {
        // Without a source, each parameter gets a fresh value object, which ends any sharing.
        for (auto* parameter : params)
            parameter->shareValueObject (nullptr, false);
        return;
    }

    int target = 0;
    for (int i = 0; i < source->getNumParams(); ++i)
    {
        if ((int) params.size() == i)
            appendPlaceholder();

        auto* sourceParameter = source->getParam (i);
        if (sourceParameter == nullptr || sourceParameter->getName (100) == "Enabled")
            continue;

        // `target` advances only for parameters taken over, so a skipped "Enabled" leaves no gap:
        // from Enabled, A, B, slot 0 shares A, slot 1 shares B and slot 2 keeps its own value
        // object.
        getParam (target++)->shareValueObject (sourceParameter, true);
    }
}

void ObjectWithParamArray::makeParamMenu (juce::PopupMenu& menu, MidiParam* current)
{
    auto* currentObject = current != nullptr ? current->getValueObject() : nullptr;
    const bool isProcessor = dynamic_cast<juce::AudioProcessor*> (this) != nullptr;

    juce::String previousGroup;
    int groupCounter = 0;

    for (int i = 0; i < getNumParams(); ++i)
    {
        auto* parameter = getParamAt (i);
        if (parameter == nullptr)
            continue;

        const auto id = paramMenuBase + i;
        // Compares value objects rather than parameters, so a mirror of `current` is ticked too.
        const auto ticked = currentObject != nullptr && parameter->getValueObject() == currentObject;
        const auto groupName = getGroupName (i);

        if (isProcessor && groupName.isNotEmpty())
        {
            if (groupName != previousGroup)
            {
                menu.addSectionHeader (groupName);
                ++groupCounter;
            }
            // Ungrouped entries don't reset this, so a group resuming after them gets no second
            // header.
            previousGroup = groupName;

            const auto base = juce::LookAndFeel::getDefaultLookAndFeel().findColour (10006);
            const auto colour = base.withSaturation (0.5f).withRotatedHue ((float) groupCounter / 10.0f);
            menu.addColouredItem (id, parameter->getName (100), colour, true, ticked);
        }
        else
        {
            menu.addItem (id, parameter->getName (100), true, ticked);
        }
    }
}
