#pragma once

#include "effect_chain/PluginReferencer.h"
#include "rack_ui/DynamicControl.h"

/** A panel bound to one chain slot that refreshes whenever the slot changes. It starts collapsed
    (20 x 150). Its own referencer stays unbound, so a press on it focuses nothing.

    Message thread only.
*/
class PluginRow : public DynamicControl, public juce::ChangeListener
{
public:
    PluginRow (const juce::String& name, PluginReferencer& slot);
    ~PluginRow() override;

    /** The chain that owns the slot. */
    EffectsHost* getEffectsHost() override;
    PluginReferencer& getSlot() noexcept { return *slot; }

    /** Brings the row in line with the slot; called on every change message of the slot. */
    virtual void refresh() {}

    juce::String getTooltip() override { return "Plugin Row"; }
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }

protected:
    PluginReferencer::Ptr slot;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginRow)
};
