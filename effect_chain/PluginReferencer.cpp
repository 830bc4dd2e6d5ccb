/*
 * Turns requests for a slot's content into exchanges of the processor in its `PluginEffect`. A
 * request is only stored in `requested` and announced by `descriptionChanged`; `applyDescription`
 * later compares it on the message thread with what is held, then refreshes, swaps or clears. When
 * a save or the outgoing effect holds a lock, a timer runs the same comparison again, so the
 * message thread never waits for these locks. After a successful exchange the effect is refreshed
 * first and the proxies are bound to its parameters second. A failed request is set back to match
 * the content still held.
 */
#include "effect_chain/PluginReferencer.h"

#include "effect_chain/EffectsHost.h"
#include "effect_chain/InternalPluginFactory.h"
#include "effect_chain/KnownPlugins.h"
#include "effect_chain/PluginWindow.h"
#include "parameters/MidiParam.h"
#include "plugin_base/InternalPlugin.h"

namespace
{
bool isBuiltInDescription (const juce::PluginDescription& description)
{
    return description.category == KnownPlugins::builtInCategory;
}
} // namespace

PluginReferencer::PluginReferencer (EffectsHost& chain, int number)
    : effect (new PluginEffect (chain)), sharedData (ProcessorServices::getShared()), slotNumber (number)
{
    ownerName.set (chain.getOwnerName());

    // Slots find built-in effects in the known list by their identifiers; a process without the
    // shared state's list (which always holds them) gets them on its plain list here.
    auto& known = sharedData->getKnownPluginList();
    // The first built-in stands for all of them: when it is found, nothing is added.
    const auto firstBuiltIn = KnownPlugins::describeBuiltIn (KnownPlugins::builtInEffects()[0]);
    if (known.getTypeForIdentifierString (firstBuiltIn.createIdentifierString()) == nullptr)
        KnownPlugins::addBuiltInPluginDescriptions (known);

    for (int i = 0; i < numProxies; ++i)
    {
        // Proxy 3 of slot 2 gets the id "FX2.3" and the name "Param 2.3".
        const auto suffix = juce::String (slotNumber) + "." + juce::String (i);
        auto proxy = std::make_unique<MidiParam> ("FX" + suffix, juce::NormalisableRange<float> (0.0f, 1.0f));
        proxy->setName ("Param " + suffix);
        proxies[(size_t) i] = addParam (std::move (proxy));
    }

    descriptionChanged.addChangeListener (this);
    effect->addChangeListener (this);
}

PluginReferencer::~PluginReferencer()
{
    masterReference.clear();
    stopTimer();
    descriptionChanged.removeChangeListener (this);
    effect->removeChangeListener (this);
}

//==============================================================================
void PluginReferencer::setDescription (const juce::PluginDescription& description, bool enable)
{
    if (description.name.isEmpty())
        return;

    if (enable)
    {
        // The stored tree belongs to earlier content, so it goes before the new effect could be
        // refreshed with it. `loadState` passes false for `enable` because it has just stored the
        // tree that its request needs.
        effect->setStoredState ({});
        effect->getEnabledParam().setPlainValue (1.0f);
    }

    requested.set (description);

    if (isBuiltInDescription (description) && description.uniqueId == 0)
        KnownPlugins::addBuiltInPluginDescriptions (sharedData->getKnownPluginList());

    // Change messages arrive later and are merged, so several requests in a row lead to one
    // `applyDescription` that sees only the last.
    descriptionChanged.sendChangeMessage();
}

void PluginReferencer::emptySlot()
{
    // A slot still waiting for content counts as occupied: emptying it cancels that request.
    if (!effect->hasProcessor() && getRequestedDescription().uniqueId == 0)
        return;

    clearing = true;
    effect->getEnabledParam().setPlainValue (0.0f);

    requested.set ({});

    effect->setStoredState ({});
    descriptionChanged.sendChangeMessage();
}

void PluginReferencer::chooseFromMenu (int menuResultId)
{
    const auto effects = KnownPlugins::getKnownEffects (sharedData->getKnownPluginList());
    // A result below `menuIdBase` gives a negative index, and one past the list is too large; both
    // choose nothing.
    const auto index = menuResultId - menuIdBase;

    if (juce::isPositiveAndBelow (index, effects.size()))
        setDescription (effects.getReference (index), true);
}

// A slot with a request under way is not free although it holds nothing yet, so two requests do
// not land in the same slot when callers ask here first.
bool PluginReferencer::isFree() const { return !effect->hasProcessor() && getRequestedDescription().uniqueId == 0; }

//==============================================================================
PluginReferencer::OutgoingLocks PluginReferencer::tryOutgoingLocks (bool& busy) const
{
    // Takes the save lock first and then, for a built-in only, the plug-in's own lock. If either
    // is taken, `busy` is set and whatever was gained is released on return, so a retry starts
    // with nothing held.
    OutgoingLocks locks;
    locks.save = std::make_unique<juce::ScopedTryLock> (effect->getSaveLock());
    busy = !locks.save->isLocked();

    if (auto* outgoing = effect->getBuiltIn(); outgoing != nullptr && !busy)
    {
        locks.preset = std::make_unique<juce::ScopedTryLock> (outgoing->getPluginLock());
        busy = !locks.preset->isLocked();
    }

    return busy ? OutgoingLocks{} : std::move (locks);
}

void PluginReferencer::applyDescription()
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTimer();

    const auto wanted = getRequestedDescription();
    const auto current = effect->getDescription();
    const bool wantsBuiltIn = isBuiltInDescription (wanted);
    // Hosted plug-ins are told apart by identifier: two bundles may carry the same plug-in id.
    const bool sameContent =
        wantsBuiltIn || wanted.uniqueId == 0
            ? wanted.uniqueId == current.uniqueId && (wanted.uniqueId == 0 || wantsBuiltIn == effect->isNative())
            : effect->isHosted() && wanted.createIdentifierString() == effect->getIdentifier();

    if (sameContent)
    {
        // Nothing wanted and nothing held, for instance when a request was cancelled before it was
        // applied: only the proxies and the listeners need updating.
        if (!effect->hasProcessor())
        {
            resetProxies();
            clearing = false;
            sendChangeMessage();
            return;
        }

        // The processor stays when the same content is asked for again, but the refresh still
        // runs, so a newly stored tree reaches it.
        refreshAndBind();
        return;
    }

    if (wanted.uniqueId == 0)
    {
        clearNow();
        return;
    }

    // A type id the factory does not know, or a plug-in that is not known or does not load, leaves
    // the slot as it is.
    if (!(wantsBuiltIn ? swapInBuiltIn (wanted.uniqueId) : swapInHosted (wanted)))
    {
        // Without this the slot would keep the failed request, and an empty slot would no longer
        // count as free.
        revertRequestToContent();
        return;
    }

    // Also reached when a swap was only postponed; the running timer then makes `refreshAndBind`
    // return at once.
    refreshAndBind();
}

bool PluginReferencer::swapInBuiltIn (int typeId)
{
    // The outgoing effect may be applying a state or saving a preset on its own thread, or the slot
    // may be saved by the host; it is replaced once that is over, without the message thread waiting.
    bool busy = false;
    auto locks = tryOutgoingLocks (busy);
    if (busy)
    {
        // The timer leads back to `applyDescription`, which reads the request afresh, so a newer
        // request replaces this one while it waits. True here means "not failed", not "done".
        startTimer (retryIntervalMs);
        return true;
    }

    auto incoming = createInternalPlugin (typeId);
    if (incoming == nullptr)
        return false;

    auto previous = effect->setBuiltInProcessor (std::move (incoming));
    // The locks refer to a mutex inside the outgoing effect, so they must be released before that
    // effect is deleted.
    locks = {};
    PluginEffect::deleteProcessor (std::move (previous));
    return true;
}

bool PluginReferencer::swapInHosted (const juce::PluginDescription& wanted)
{
    // Only what the user's scans put in the known list is loaded, whatever a preset names.
    const auto known = sharedData->getKnownPluginList().getTypeForIdentifierString (wanted.createIdentifierString());
    if (known == nullptr)
        return false;

    bool busy = false;
    auto locks = tryOutgoingLocks (busy);
    if (busy)
    {
        startTimer (retryIntervalMs);
        return true;
    }

    // The known list's own entry is loaded, not the description that came with the request.
    auto load = effect->loadHostedPlugin (*known);
    if (!load.loaded)
    {
        lastLoadError = load.error;
        // An empty function installed through `loadFailureDisplay` silences the message;
        // `lastLoadError` keeps the text either way.
        if (auto& display = loadFailureDisplay())
            display (load.error);
        return false;
    }

    lastLoadError.clear();
    locks = {};
    PluginEffect::deleteProcessor (std::move (load.previous));
    // A hosted plug-in is switched on after its load even when the request came without `enable`.
    effect->getEnabledParam().setPlainValue (1.0f);
    return true;
}

std::function<void (const juce::String&)>& PluginReferencer::loadFailureDisplay()
{
    static std::function<void (const juce::String&)> display = [] (const juce::String& error)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error",
                                                    "Sorry, Plugin cannot load.\n\n" + error);
    };
    return display;
}

void PluginReferencer::showEditor()
{
    if (auto* processor = effect->getProcessor())
        PluginWindow::getWindowFor (*processor);
}

void PluginReferencer::refreshAndBind()
{
    if (isTimerRunning())
        return; // the change itself is still to come

    // The order matters: the proxies copy the parameters that the refresh has just bound, and the
    // flags are set last because a proxy without a value object is skipped.
    effect->refreshContent();
    bindProxies();
    updateProxyFlags();
    sendChangeMessage();
}

void PluginReferencer::clearNow()
{
    JUCE_ASSERT_MESSAGE_THREAD

    bool busy = false;
    auto locks = tryOutgoingLocks (busy);
    if (busy)
    {
        // `requested` stays empty meanwhile, so the retry arrives here again unless something else
        // is asked for first.
        startTimer (retryIntervalMs);
        return;
    }

    auto removed = effect->unloadProcessor();
    // The proxies let go of their shared value objects while the removed processor still exists;
    // it is deleted only at the end, after the locks.
    resetProxies();
    sendChangeMessage();
    clearing = false;

    locks = {};
    PluginEffect::deleteProcessor (std::move (removed));
}

void PluginReferencer::revertRequestToContent()
{
    // For an empty slot this is a description with id 0, which makes `isFree` true again.
    requested.set (effect->getDescription());

    clearing = false;
    sendChangeMessage();
}

void PluginReferencer::bindProxies() { copyParamsFrom (effect.get()); }

void PluginReferencer::resetProxies()
{
    for (int i = 0; i < numProxies; ++i)
    {
        auto* proxy = proxies[(size_t) i];
        proxy->shareValueObject (nullptr, false);
        proxy->setName ("p." + juce::String (i));
        proxy->setRange (0.0f, 1.0f);
        proxy->setUnits ({});
        proxy->sendChangeMessage();
    }
}

void PluginReferencer::updateProxyFlags()
{
    // A disabled effect counts as inactive, so its proxies show the same flag as those of an empty
    // slot. Only flags that differ are set, which avoids needless notifications.
    const bool active = effect->hasProcessor() && effect->getEnabledParam().getPlainValue() != 0.0f;

    for (auto* proxy : proxies)
        if (auto* object = proxy->getValueObject(); object != nullptr && object->getOnFlag() != active)
            proxy->setFlagAsync (active);
}

void PluginReferencer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &descriptionChanged)
    {
        applyDescription();
        return;
    }

    if (source == effect.get())
    {
        updateProxyFlags();
        sendChangeMessage();
    }
}

void PluginReferencer::timerCallback() { applyDescription(); }

//==============================================================================
void PluginReferencer::saveState (juce::ValueTree slotTree) const
{
    effect->saveState (slotTree);
    // Drops the properties an earlier save left in the node; its children, if there are any, stay.
    slotTree.getOrCreateChildWithName ("linkages", nullptr).removeAllProperties (nullptr);
}

// The tree is stored before the description is requested, because the exchange that may apply it
// runs later. For the same reason an empty slot still counts as empty at the end, and "enabled"
// goes to 0 even though a load may be queued.
void PluginReferencer::loadState (juce::ValueTree slotTree)
{
    const auto pluginName = slotTree["pluginName"].toString();

    if (pluginName.isEmpty())
    {
        emptySlot();
    }
    else if (const auto known = KnownPlugins::findForStoredIdentifier (sharedData->getKnownPluginList(), pluginName))
    {
        effect->setStoredState (slotTree);
        setDescription (*known, false);
    }
    // A plug-in the known list does not hold leaves the slot and its stored tree as they are.

    if (!effect->hasProcessor())
        effect->getEnabledParam().setPlainValue (0.0f);
}

void PluginReferencer::saveShortState (juce::ValueTree slotTree) const
{
    auto node =
        slotTree.getOrCreateChildWithName ("plugRefNode", nullptr).getOrCreateChildWithName ("plugEffectNode", nullptr);
    // The node carries what the load reads back, so the short form makes a round trip.
    effect->getEnabledParam().writeSmallState (node);
}

void PluginReferencer::loadShortState (juce::ValueTree slotTree)
{
    // Missing nodes are created here too, so loading can add empty children to the caller's tree.
    auto node =
        slotTree.getOrCreateChildWithName ("plugRefNode", nullptr).getOrCreateChildWithName ("plugEffectNode", nullptr);
    effect->getEnabledParam().readSmallState (node);
}
