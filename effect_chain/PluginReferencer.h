#pragma once

#include "core/LockedValue.h"
#include "effect_chain/PluginEffect.h"
#include "parameters/ObjectWithParamArray.h"
#include "plugin_base/ProcessorServices.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class EffectsHost;

/** One slot of an effect chain: the content the user or a preset asked for (a plug-in description),
    the slot effect that runs it (`PluginEffect`), and ten proxy parameters that give MIDI learn and
    the rack views stable handles on whatever effect occupies the slot.

    A request for new content (`setDescription`, `emptySlot`) may come from any thread; it is stored
    and posted, and the change itself (`applyDescription`) always runs on the message thread. A request
    that cannot be carried out (an unknown type id, a hosted plug-in) leaves the previous effect in
    place and sets the stored request back to what the slot really holds, so the slot stays in step
    with its content (and the same request can be made again).

    A built-in effect is described with the category "Native" and its type id as unique id; a unique
    id of 0 means empty. Any other category is a hosted VST3 plug-in: it is loaded only when the known
    plug-in list holds its identifier, and a load that fails is shown to the user ("Sorry, Plugin
    cannot load.") while the previous effect stays audible.

    Threads: requests from any thread (the load-save thread while loading a chain); everything else on
    the message thread. The proxies are fixed objects, so the chain's MIDI learn reads them on the
    audio thread without a lock.
*/
class PluginReferencer : public juce::ChangeBroadcaster,
                         public juce::ReferenceCountedObject,
                         public ObjectWithParamArray,
                         private juce::ChangeListener,
                         private juce::Timer
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PluginReferencer>;

    /** A slot of the chain with its 1-based number (proxies "FX<n>.<i>", shown as "Param <n>.<i>");
        the owner name is the chain's owner label. The chain calls it under the message-manager lock. */
    PluginReferencer (EffectsHost& chain, int slotNumber);
    ~PluginReferencer() override;

    //==============================================================================
    // Requests. Any thread; the change follows on the message thread.

    /** Asks for new content. Ignored for a description without a name. With enable the effect forgets
        its stored state and "enabled" is switched on. */
    void setDescription (const juce::PluginDescription& description, bool enable);

    /** Asks for an empty slot when the slot holds or is about to receive content. */
    void emptySlot();

    /** A pick of the known-effects menu (ids from `menuIdBase`): loads that effect with enable. Other ids
        do nothing. Message thread. */
    void chooseFromMenu (int menuResultId);

    //==============================================================================
    // Carrying requests out. Message thread.

    /** Brings the content in line with the stored request: empties the slot, swaps a built-in effect
        in, or, when the request names what the slot holds, only refreshes parameters and state. While
        the outgoing built-in is applying a preset or a state, the change is retried shortly after. */
    void applyDescription();

    /** Empties the slot now; proxies are named "p.<i>" with range 0 to 1 and no unit. */
    void clearNow();

    /** Opens or raises the window of the held processor's editor; nothing for an empty slot. */
    void showEditor();

    /** The error text of the last hosted load that failed; empty after one that worked. Message
        thread. */
    juce::String getLastLoadError() const { return lastLoadError; }

    /** Shows a failed hosted load to the user; by default an asynchronous warning box titled "Error"
        with "Sorry, Plugin cannot load." and the framework's text. Replaceable (tests). Message thread. */
    static std::function<void (const juce::String& error)>& loadFailureDisplay();

    //==============================================================================
    /** True while the effect holds a processor. Any thread. */
    bool hasProcessor() const noexcept { return effect->hasProcessor(); }

    /** True when the slot holds nothing and no content has been asked for. Message thread. */
    bool isFree() const;

    /** True from an empty-slot request until it has been carried out. Any thread. */
    bool isClearing() const noexcept { return clearing.load(); }

    PluginEffect& getEffect() noexcept { return *effect; }
    const PluginEffect& getEffect() const noexcept { return *effect; }

    /** The content asked for last (unique id 0 for empty). Any thread. */
    juce::PluginDescription getRequestedDescription() const { return requested.get(); }

    int getSlotNumber() const noexcept { return slotNumber; }
    juce::String getOwnerName() const { return ownerName.get(); }
    void setOwnerName (const juce::String& newOwnerName) { ownerName.set (newOwnerName); }

    /** Proxy i (0 to 9). Any thread: the proxies never change identity. */
    MidiParam* getProxy (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, numProxies) ? proxies[(size_t) index] : nullptr;
    }

    static constexpr int numProxies = 10;
    /** The first result id of the framework's known-plug-in menus. */
    static constexpr int menuIdBase = 0x324503F4;

    //==============================================================================
    // State (the slot trees of the chain's two forms).

    /** Writes the slot: the effect's part (when it holds a processor) and an empty "linkages" child. */
    void saveState (juce::ValueTree slotTree) const;

    /** Reads the slot: asks for the plug-in named by "pluginName" when the known list holds it (the
        slot keeps its content when it does not) or for an empty slot when there is none; the effect
        keeps the tree to apply once the content is in place. Message or load-save thread. */
    void loadState (juce::ValueTree slotTree);

    /** The short form: "plugRefNode", and in it "plugEffectNode" with the "enabled" switch's small
        state. */
    void saveShortState (juce::ValueTree slotTree) const;
    void loadShortState (juce::ValueTree slotTree);

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

    /** Swaps in a new built-in for the requested type id; false when the factory knows no such id. */
    bool swapInBuiltIn (int typeId);
    /** Swaps in the hosted plug-in of the known list's entry; false when it is not in the list or did
        not load (the slot then keeps what it had). */
    bool swapInHosted (const juce::PluginDescription& wanted);
    void refreshAndBind();
    void bindProxies();
    void resetProxies();
    void revertRequestToContent();
    void updateProxyFlags();

    /** What keeps the outgoing content from being saved or applied while it is exchanged. */
    struct OutgoingLocks
    {
        std::unique_ptr<juce::ScopedTryLock> save, preset;
    };

    /** Tries the slot's save lock (held while a host or preset saves the slot) and the outgoing
        built-in's preset lock (held while it saves a preset or applies a state), never waiting.
        `busy` set means: try again later. */
    OutgoingLocks tryOutgoingLocks (bool& busy) const;

    PluginEffect::Ptr effect;
    std::shared_ptr<ProcessorServices> sharedData;
    juce::ChangeBroadcaster descriptionChanged; // any thread posts; only this slot listens

    LockedValue<juce::PluginDescription> requested; // any thread (requests); never the audio thread
    LockedValue<juce::String> ownerName{"host"};    // message thread writes; any thread reads
    std::atomic<bool> clearing{false};              // any thread sets; the message thread clears
    juce::String lastLoadError;                     // message thread

    const int slotNumber;
    std::array<MidiParam*, numProxies> proxies{}; // owned by the parameter array

    static constexpr int retryIntervalMs = 20;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginReferencer)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginReferencer)
};
