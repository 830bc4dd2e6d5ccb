#include "plugin_base/PlugLoadSave.h"

#include "parameters/MidiParam.h"

#include <optional>

InternalPlugin::PlugLoadSave::PlugLoadSave (InternalPlugin& ownerToUse)
    : juce::Thread ("Plug Load-Save Thread"), owner (ownerToUse)
{
}

InternalPlugin::PlugLoadSave::~PlugLoadSave()
{
    shutDown();
    cancelPendingUpdate();
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void InternalPlugin::PlugLoadSave::shutDown()
{
    shuttingDown = true;
    applyPending = false;
}

void InternalPlugin::PlugLoadSave::startApply (juce::ValueTree treeToApply, int generation)
{
    if (shuttingDown)
        return;

    {
        const juce::ScopedLock sl (jobLock);
        tree = treeToApply;
        treeGeneration = generation;
    }

    mode = applyMode;
    applyPending = true;
    kick();
}

void InternalPlugin::PlugLoadSave::startInstanceSettings()
{
    if (shuttingDown)
        return;

    settingsPending = true;

    // Asked from inside an apply run (its last step): that run loads them before it ends.
    if (getCurrentThread() != this)
        kick();
}

void InternalPlugin::PlugLoadSave::kick()
{
    const juce::ScopedLock sl (jobLock);
    busy = true;

    // A run that is still going picks the job up before it ends, or hands it back to the message
    // thread on its way out when it has been asked to end.
    if (runActive)
        return;

    waitForThreadToExit (-1); // a run that has just finished may still be returning
    runActive = true;
    startThread();
}

bool InternalPlugin::PlugLoadSave::stopRun (int timeoutMs)
{
    if (!isThreadRunning())
        return true;

    signalThreadShouldExit();
    return waitForThreadToExit (timeoutMs);
}

void InternalPlugin::PlugLoadSave::run()
{
    while (!threadShouldExit())
    {
        if (applyPending.exchange (false))
        {
            juce::ValueTree treeToApply;
            int generation = 0;
            {
                const juce::ScopedLock sl (jobLock);
                treeToApply = tree;
                generation = treeGeneration;
            }

            bool applied = false;
            {
                // The preset lock keeps preset saving out while a state goes in.
                const juce::ScopedLock runLock (owner.pluginLock);
                const juce::ScopedValueSetter<bool> holding (lockHeld, true);
                applied = applyTree (treeToApply, generation);
            }

            if (!applied)
                break;

            owner.appliedStateGeneration.store (generation);

            continue;
        }

        if (settingsPending.load() && !shuttingDown)
        {
            if (!loadSettings())
                break;

            continue;
        }

        break;
    }

    const juce::ScopedLock sl (jobLock);
    const bool workLeft = !shuttingDown && (applyPending.load() || settingsPending.load());
    busy = workLeft;
    runActive = false;

    // A job that came while this run was being stopped starts from the message thread once this run
    // has ended.
    if (workLeft)
        triggerAsyncUpdate();
}

void InternalPlugin::PlugLoadSave::handleAsyncUpdate()
{
    if (!shuttingDown && (applyPending.load() || settingsPending.load()))
        kick();
}

bool InternalPlugin::PlugLoadSave::applyTree (const juce::ValueTree& treeToApply, int generation)
{
    mode = applyMode;

    if (!treeToApply.isValid() || treeToApply.getNumChildren() == 0 || threadShouldExit())
        return !threadShouldExit();

    // The host's state had its parameters taken when it was given (see applyStateTree): the run
    // leaves them alone and, like that step, announces nothing to the host.
    const bool parametersTaken = owner.areParametersTakenFor (generation);
    std::optional<MidiParam::ScopedHostSilence> silence;
    if (parametersTaken)
        silence.emplace();
    else if (!owner.readStoredParameters (treeToApply, false))
        return false;

    if (threadShouldExit())
        return false;

    const auto session = treeToApply.getChildWithName ("session");

    owner.audioNode.readState (treeToApply);

    if (!owner.loadEffectsChain (treeToApply))
        return false;

    if (session.isValid())
        owner.applySession (session);

    owner.loadExtraState (treeToApply);

    if (threadShouldExit())
        return false;

    if (owner.isTopLevelProcessor())
        owner.markLoaded();

    owner.rememberAppliedValues();

    // The views read the metadata on the message thread; the clean mark is written while it waits.
    if (!owner.withMessageThreadLocked ([this] { owner.setDirtyMark (false); }))
        return false;

    owner.sendChangeMessage();

    // Hosts expect this on the message thread.
    juce::MessageManager::callAsync (
        [weakOwner = juce::WeakReference<InternalPlugin> (&owner)]
        {
            if (weakOwner != nullptr)
                weakOwner->updateHostDisplay (juce::AudioProcessor::ChangeDetails()
                                                  .withLatencyChanged (true)
                                                  .withParameterInfoChanged (true)
                                                  .withProgramChanged (true));
        });

    return true;
}

bool InternalPlugin::PlugLoadSave::loadSettings()
{
    mode = instanceSettingsMode;

    juce::ValueTree lastTree;
    {
        const juce::ScopedLock sl (jobLock);
        lastTree = tree;
    }

    if (lastTree.isValid())
    {
        for (int i = 0; i < owner.getNumParams(); ++i)
            if (auto* parameter = owner.getParamAt (i); parameter != nullptr && parameter->getSaveClass() == 2)
                parameter->readSmallState (lastTree);
    }

    owner.loadInstanceSettings();

    if (threadShouldExit())
        return false; // interrupted: they stay pending and load after the state that interrupted them

    owner.instanceSettingsLoaded = true;
    settingsPending = false;
    owner.sendChangeMessage();
    return true;
}
