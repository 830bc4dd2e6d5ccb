#pragma once

#include "parameters/MidiParam.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The owner of an ordered list of parameters: every processor, effect chain and chain slot. A
    parameter's index in the list is its identity inside its owner (MIDI map entries, chain parameter
    numbers, automation lists and the parameter menu address parameters by index). It also keeps
    named groups of indices, which the parameter menu shows as sections.

    The owner appends its parameters at construction (`addParam`) and owns them; a processor that
    registers them with the framework hands that ownership over (`releaseOwnership`) while the index
    stays. Message thread only; the audio thread uses the pointers it already holds.
*/
class ObjectWithParamArray
{
public:
    ObjectWithParamArray() = default;
    /** Deletes the parameters it still owns, then the groups. */
    virtual ~ObjectWithParamArray();

    virtual int getNumParams() const;
    /** The parameter at the index, or null outside the list. */
    virtual MidiParam* getParamAt (int index) const;
    /** A name for the index; owners that number parameters their own way override it. */
    virtual juce::String getParamName (int index) const;
    /** The value object of the parameter at the index, or null outside the list. */
    virtual ParameterValueObject* getParamValueObject (int index) const;

    /** The parameter at the index; an index past the end first grows the list with placeholders
        "Parameter<n>" (range 0..1). A negative index gives null. */
    MidiParam* getParam (int index);

    /** Appends a parameter and owns it; returns it. */
    MidiParam* addParam (std::unique_ptr<MidiParam> parameter);

    /** Gives up ownership of the parameter at the index (it stays at its index); null when it is not
        owned here. */
    std::unique_ptr<MidiParam> releaseOwnership (int index);

    void addParamGroup (int firstIndex, int lastIndex, const juce::String& groupName);
    /** The name of the last added group containing the index; empty when none. */
    juce::String getGroupName (int index) const;

    /** Makes every own parameter share the value object, value format and display name of the
        source's parameter at the same place, skipping the source's "Enabled"; without a source every
        own parameter gets a fresh value object. */
    void copyParamsFrom (ObjectWithParamArray* source);

    /** Fills a menu with one item per parameter (id 30000 + index), ticking those that share the
        current parameter's value object; a processor's groups become coloured sections. */
    void makeParamMenu (juce::PopupMenu& menu, MidiParam* current);

    static constexpr int paramMenuBase = 30000;

private:
    struct ParamGroup
    {
        int firstIndex = 0;
        int lastIndex = 0;
        juce::String groupName;
    };

    MidiParam* appendPlaceholder();

    juce::Array<ParamGroup> paramGroups;
    std::vector<MidiParam*> params;                // every parameter, in index order
    std::vector<std::unique_ptr<MidiParam>> owned; // the ones this owner deletes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ObjectWithParamArray)
};
