#pragma once

#include "effect_chain/EffectsHost.h"
#include "parameters/ObjectWithParamArray.h"

#include <juce_events/juce_events.h>

/** A counted, retargetable handle on an effect chain. Rack views bind to a referencer instead of a
    chain, so one view can follow whichever deck or sample player has the user's focus: the owner that
    takes the focus points the referencer at its chain, and everything listening to the referencer
    refreshes.

    It holds the chain weakly (it reads null once the chain is gone), forwards the chain's change
    messages, and, when made with a chain, has ten parameters ("FXmeta0" to "FXmeta9") that share the
    values of the current chain's own parameters: the first drives "Master FX Mix", the second
    "FX Enable". While locked it keeps its chain.

    Message thread only.
*/
class EffectsReferencer : public juce::ChangeBroadcaster,
                          public juce::ChangeListener,
                          public juce::ReferenceCountedObject,
                          public ObjectWithParamArray
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<EffectsReferencer>;

    /** No chain and no parameters. */
    EffectsReferencer();
    /** Follows the chain; the ten parameters are bound at the first retarget to another chain. */
    explicit EffectsReferencer (EffectsHost& chain);
    ~EffectsReferencer() override;

    /** Points the referencer at a chain (null allowed). Nothing happens while locked or for the
        current chain; otherwise the previous chain and the referencer both send change messages. */
    void setHost (EffectsHost* newChain);
    EffectsHost* getHost() const noexcept { return chain.get(); }

    /** The current chain's owner label, "none" without a chain. */
    juce::String getHostName() const;

    void setName (const juce::String& newName) { name = newName; }
    juce::String getName() const { return name.toString(); }
    juce::Value& getNameValue() noexcept { return name; }

    void setLocked (bool shouldBeLocked) noexcept { locked = shouldBeLocked; }
    bool isLocked() const noexcept { return locked; }

    /** Forwards the chain's change messages as its own. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    static constexpr int numMetaParams = 10;

private:
    juce::WeakReference<EffectsHost> chain;
    juce::Value name{juce::var ("dynamic item")};
    bool locked = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EffectsReferencer)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsReferencer)
};
