#pragma once

#include "parameters/MidiParam.h"

#include <juce_events/juce_events.h>

/** A control's link to the parameter it shows: the parameter, a weak reference that tells whether it
    still exists, and the control's registration as its change listener.

    A parameter that is deleted before its control leaves the link empty, so the control neither
    calls it nor unregisters from it afterwards. The parameter's change messages arrive on the
    message thread for every value change (the audio thread's included) and for learn, option and
    automation changes. Message thread only.
*/
class BoundParam
{
public:
    explicit BoundParam (juce::ChangeListener& listenerToRegister) : listener (listenerToRegister) {}
    ~BoundParam() { unbind(); }

    /** Registers with the parameter (null leaves the link empty); a bound one is let go first. */
    void bind (MidiParam* newParam)
    {
        unbind();
        param = newParam;
        alive = newParam;

        if (newParam != nullptr)
            newParam->addChangeListener (&listener);
    }

    void unbind()
    {
        if (auto* p = get())
            p->removeChangeListener (&listener);

        param = nullptr;
        alive = nullptr;
    }

    /** The parameter, or null when none is bound or it has gone. */
    MidiParam* get() const noexcept { return alive.get() != nullptr ? param : nullptr; }
    MidiParam* operator->() const noexcept { return get(); }

    /** The parameter's shared value, or null. */
    ParameterValueObject* getValueObject() const noexcept
    {
        auto* p = get();
        return p != nullptr ? p->getValueObject() : nullptr;
    }

private:
    juce::ChangeListener& listener;
    MidiParam* param = nullptr;
    juce::WeakReference<MidiLearner> alive;

    JUCE_DECLARE_NON_COPYABLE (BoundParam)
};

/** The link a control keeps to the owner of parameters it may be linked to (the "Parameter" entry of
    its menu). Shared by KW_Slider and KW_Button; the owner is not owned. */
struct ParamLinkableComponent
{
    class ObjectWithParamArray* linkOwner = nullptr;
    juce::String linkName{"noname"};
};
