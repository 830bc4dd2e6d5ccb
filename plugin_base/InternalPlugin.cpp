#include "plugin_base/InternalPlugin.h"

#include "core/AudioReadSection.h"
#include "core/AudioThreadMark.h"
#include "core/SharedConstants.h"
#include "core/StoppableMessageLock.h"
#include "core/StoredValue.h"
#include "look/IconPosition.h"
#include "online/ApiSettings.h"
#include "parameters/MidiParam.h"
#include "parameters/ParameterAutomator.h"
#include "plugin_base/EditorFrameMaker.h"
#include "plugin_base/InstanceSettingsFile.h"
#include "plugin_base/OutputGuard.h"
#include "plugin_base/PlugLoadSave.h"
#include "plugin_base/PluginWebReplies.h"
#include "plugin_base/PresetIndex.h"
#include "plugin_base/PresetMetadata.h"
#include "plugin_base/PresetNavigator.h"
#include "plugin_base/PresetSaver.h"
#include "plugin_base/PresetSearchThread.h"
#include "plugin_base/ProcessorWindows.h"
#include "plugin_base/StateBlockCoding.h"
#include "plugin_base/TopLevelFrame.h"

#include <optional>

namespace
{
constexpr juce::uint32 liveColour = 0xFFADD8E6;
constexpr juce::uint32 enabledColour = 0xFFFFD700;
constexpr juce::uint32 enabledStartColour = 0x80FFD700;

constexpr int applyStopWaitMs = 5000;
constexpr int timingThresholdSamples = 64;
constexpr int midiReserveBytes = TopLevelFrame::midiReserveBytes;

// How long after an apply run the host's late notifications of its values still count as echoes.
constexpr juce::uint32 appliedEchoWindowMs = 1000;

// The master chain of the top-level processor.
constexpr const char* masterChainName = "FXHost";
constexpr const char* masterChainLabel = "Effects Host";
constexpr int masterChainSlots = 4;
// Slots whose effects lend their name to the host's parameter names.
constexpr int namedChainSlots = 4;

/** The editor frame: shows the processor's own view at the view's size. */
class EffectEditorFrame : public juce::AudioProcessorEditor
{
public:
    EffectEditorFrame (InternalPlugin& owner, juce::Component* view)
        : juce::AudioProcessorEditor (owner), content (view)
    {
        if (content != nullptr)
        {
            addAndMakeVisible (*content);
            setSize (juce::jmax (100, content->getWidth()), juce::jmax (60, content->getHeight()));
        }
        else
        {
            setSize (200, 100);
        }
    }

    void resized() override
    {
        if (content != nullptr)
            content->setBounds (getLocalBounds());
    }

private:
    std::unique_ptr<juce::Component> content;
};

bool isOnFlag (const MidiParam& parameter) { return parameter.getPlainValue() != 0.0f; }

// The once-per-process check of the logged-in user's record.
std::atomic<bool> userCheckStarted{false};
} // namespace

//==============================================================================
InternalPlugin::BusesProperties InternalPlugin::stereoBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

InternalPlugin::InternalPlugin (const BusesProperties& buses)
    : juce::AudioPluginInstance (buses), sharedData (ProcessorServices::getShared())
{
    for (int i = 0; i < numFavorites; ++i)
        favorites.add ({});

    enabledParam = MidiParam::makeUnit ("intPlugEnabled");
    enabledParam->setName ("Enabled");
    enabledParam->setDefaultValue (1.0f, true);
    enabledParam->setSaveClass (1);
    enabledParam->setPlainValue (1.0f);
    enabledParam->getValueObject()->colour = juce::Colour (enabledStartColour);

    mixParam = MidiParam::makeUnit ("Mix");
    mixParam->setRange (0.0f, 100.0f);
    mixParam->setUnits ("%");
    mixParam->setDefaultValue (1.0f, true);
    mixParam->setPlainValue (100.0f);

    liveParam = MidiParam::makeUnit ("live");
    liveParam->setName ("Live");
    liveParam->getValueObject()->colour = juce::Colour (liveColour);

    enabledParam->getValueObject()->iconIds[0] = (int) IconPosition::lightning;
    liveParam->getValueObject()->iconIds[0] = (int) IconPosition::target;

    loadSaveThread = std::make_unique<PlugLoadSave> (*this);

    presetIndex = std::make_unique<PresetIndex> (*this);
    presetSearcher = std::make_unique<PresetSearchThread> (
        [this] (PresetIndex::Scan scan)
        {
            presetIndex->adoptScan (std::move (scan));
            sendChangeMessage();
        });

    webClient.addChangeListener (this);
    applyTrigger.addChangeListener (this);
    liveParam->addChangeListener (this);
    metaTree.addListener (this);
    stateTree.addListener (this);

    MessageThreadRequests::add (*this);
}

InternalPlugin::~InternalPlugin()
{
    MessageThreadRequests::remove (*this);
    stopBackgroundWork();

    masterReference.clear();

    // The chain goes while its owner is still whole: its slots' effects may refer to the shared state
    // and post to this processor's listeners until they are gone.
    if (auto* chain = activeChain.exchange (nullptr))
        chain->getChangeBroadcaster().removeChangeListener (this);
    effectsHost.reset();

    liveParam->removeChangeListener (this);
    metaTree.removeListener (this);
    stateTree.removeListener (this);

    if (isTopLevelProcessor())
        InternalPlugin::saveInstanceSettings();

    if (auto* frame = getTopLevelFrame())
    {
        frame->closeMidiInputs (*this);
        if (auto* deviceManager = sharedData->getMidiDeviceManager())
            deviceManager->removeChangeListener (this);
    }

    applyTrigger.removeChangeListener (this);
    webClient.removeChangeListener (this);

    for (auto* parameter : hostParams.read())
        parameter->removeListener (this);
}

void InternalPlugin::stopBackgroundWork()
{
    // The processor's windows go while it is still whole: their panels may call into it as they close.
    ProcessorWindows::closeAllFor (this);

    // A staff job drives loads and saves, so it ends first; it gives up waiting for the message
    // thread's lock once asked to exit, so joining it here cannot deadlock.
    if (staffJob != nullptr)
    {
        staffJob->signalThreadShouldExit();
        staffJob->waitForThreadToExit (-1);
    }

    // The run is asked to end between two of its steps and waited for: killing it could leave the
    // processor lock held and the trees half written.
    loadSaveThread->shutDown();
    loadSaveThread->signalThreadShouldExit();
    loadSaveThread->waitForThreadToExit (-1);
    presetSearcher->stop();

    // Parameter writes from here on (the subclass's own teardown) react no more: its members go first.
    for (auto* parameter : hostParams.read())
        parameter->setOwner (nullptr);
}

bool InternalPlugin::startStaffJob (std::unique_ptr<juce::Thread> job)
{
    if (job == nullptr || isStaffJobRunning())
        return false;

    staffJob = std::move (job);
    return staffJob->startThread();
}

bool InternalPlugin::isStaffJobRunning() const { return staffJob != nullptr && staffJob->isThreadRunning(); }

//==============================================================================
void InternalPlugin::finishConstruction()
{
    auto registered = hostParams.read();
    const auto known = (int) registered.size();

    for (int i = known; i < getNumParams(); ++i)
    {
        auto* parameter = getParamAt (i);
        auto owned = releaseOwnership (i);

        // The framework's parameter index must equal the array index, so registering stops at the
        // first parameter this processor does not own.
        if (parameter == nullptr || owned == nullptr)
        {
            jassertfalse;
            break;
        }

        // Our parameters are plain framework parameters, not hosted ones: registered the processor's way.
        juce::AudioProcessor::addParameter (owned.release());
        parameter->addListener (this);
        parameter->setOwner (this);
        registered.push_back (parameter);
    }

    if (registered.size() != (size_t) known)
    {
        gestureCounts = std::make_unique<std::atomic<int>[]> (registered.size());
        numGestureCounts = (int) registered.size();
        gesturesInProgress = 0;
        hostParams.update ([&registered] (std::vector<MidiParam*>& list) { list = registered; });
    }

    if (ApiSettings::isLoggedIn())
        if (!userCheckStarted.exchange (true))
            checkUserAccount();
}

void InternalPlugin::resetUserCheckForTesting() { userCheckStarted = false; }

void InternalPlugin::createEffectsHost()
{
    if (ownTopLevelFrame == nullptr)
    {
        ownTopLevelFrame = std::make_unique<TopLevelFrame> (*sharedData);
        if (getSampleRate() > 0.0)
            ownTopLevelFrame->prepare (getSampleRate(), getBlockSize());

        topLevelFrame.store (ownTopLevelFrame.get(), std::memory_order_release);

        if (auto* deviceManager = sharedData->getMidiDeviceManager())
            deviceManager->addChangeListener (this);
    }

    isTopLevel = true;

    if (effectsHost == nullptr)
    {
        if (auto chain = ProcessorChain::make())
        {
            chain->setUp (masterChainName, masterChainLabel, masterChainSlots);
            installChain (std::move (chain));
        }
    }

    markLoaded();
}

EffectsHost& InternalPlugin::getOrCreateEffectsHost()
{
    if (effectsHost == nullptr)
        installChain (ProcessorChain::make());

    // Only code that links the chain subsystem asks for its class, and linking it installs the maker.
    jassert (effectsHost != nullptr);
    return effectsHost->getEffectsHost();
}

EffectsHost* InternalPlugin::getEffectsHost() const noexcept
{
    auto* chain = getProcessorChain();
    return chain != nullptr ? &chain->getEffectsHost() : nullptr;
}

void InternalPlugin::setEffectsHost (std::unique_ptr<ProcessorChain> chain)
{
    if (chain == nullptr || chain == effectsHost)
        return;

    std::unique_ptr<ProcessorChain> previous;
    {
        const juce::ScopedLock sl (getCallbackLock());
        if (auto* old = activeChain.exchange (nullptr))
            old->getChangeBroadcaster().removeChangeListener (this);
        previous = std::move (effectsHost);
        installChain (std::move (chain));
    }
}

void InternalPlugin::installChain (std::unique_ptr<ProcessorChain> chain)
{
    jassert (effectsHost == nullptr);
    if (chain == nullptr)
        return;

    // A chain made while the processor runs is ready before the audio thread can see it.
    if (getSampleRate() > 0.0)
        chain->prepare (getSampleRate(), getBlockSize(),
                        juce::jmax (2, getTotalNumInputChannels(), getTotalNumOutputChannels()));

    if (auto* playHead = getPlayHead())
        chain->setPlayHead (playHead);

    chain->getChangeBroadcaster().addChangeListener (this);
    effectsHost = std::move (chain);
    activeChain.store (effectsHost.get(), std::memory_order_release);
}

bool InternalPlugin::addPluginToChain (std::unique_ptr<juce::PluginDescription> description)
{
    if (description == nullptr)
        return false;

    if (effectsHost == nullptr)
        installChain (ProcessorChain::make());

    return effectsHost != nullptr && effectsHost->addToFirstEmptySlot (*description);
}

bool InternalPlugin::frameRunsChain() const noexcept { return !runsEffectsHostItself(); }

void InternalPlugin::processEffectsHost (juce::AudioBuffer<float>& block, const juce::MidiBuffer& midi) noexcept
{
    auto* chain = getProcessorChain();
    if (chain == nullptr || !frameRunsChain())
        return;

    // The slots hear the block's MIDI on a copy: what they put out would only repeat what the
    // processor passes on itself.
    chainMidi.clear();
    chainMidi.addEvents (midi, 0, block.getNumSamples(), 0);
    learnOutput.clear();
    chain->processInFrame (block, chainMidi, learnOutput);
}

bool InternalPlugin::loadEffectsChain (juce::ValueTree tree)
{
    if (!frameRunsChain())
        return true;

    const bool stored = tree.getChildWithName ("effectsChain").isValid();
    if (getProcessorChain() == nullptr)
    {
        if (!stored)
            return true;

        // A processor that had a chain when it was saved gets one back (when chains exist here); its
        // slots are added on the message thread's terms.
        if (!withMessageThreadLocked ([this] { installChain (ProcessorChain::make()); }))
            return false;

        if (getProcessorChain() == nullptr)
            return true;
    }

    bool loaded = false;
    const bool ran =
        withMessageThreadLocked ([this, &tree, &loaded] { loaded = getProcessorChain()->loadChain (tree); });
    return ran && loaded;
}

void InternalPlugin::checkUserAccount()
{
    if (!ApiSettings::isLoggedIn() || ApiSettings::getUserData().hasProperty ("userId"))
        return;

    const auto email = ApiSettings::getUserEmail();

    webClient.enqueueRequest (ApiSettings::endpoint ("registration/get_user_info/").withParameter ("user_email", email),
                              ApiRequestKind::fetch);
}

//==============================================================================
void InternalPlugin::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    const juce::ScopedLock sl (getCallbackLock());

    setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);

    // Room for the largest block the host may send and every channel of the processor, so the audio
    // thread only ever copies into it.
    const auto channels = juce::jmax (2, getTotalNumInputChannels(), getTotalNumOutputChannels());
    const auto samples = (2 * juce::jmax (1, maximumBlockSize) + 3) & ~3;
    if (dryBuffer.getNumChannels() != channels || dryBuffer.getNumSamples() != samples)
        dryBuffer.setSize (channels, samples, false, true, false);

    localMidi.ensureSize (midiReserveBytes);
    learnOutput.ensureSize (midiReserveBytes);
    hostMidi.ensureSize (midiReserveBytes);
    pieceMidi.ensureSize (midiReserveBytes);
    audioNode.prepareToPlay (sampleRate, maximumBlockSize, channels);
    mixRamp.setRampLength (0);
    chainMidi.ensureSize (midiReserveBytes);

    if (auto* chain = getProcessorChain(); chain != nullptr && frameRunsChain())
        chain->prepare (sampleRate, maximumBlockSize, channels);

    if (auto* frame = getTopLevelFrame())
    {
        if (juce::PluginHostType().isBitwigStudio())
            MidiParam::setDirectGestureReporting (false);

        frame->prepare (sampleRate, maximumBlockSize);
        sharedData->setSampleRateAndBlockSize (sampleRate, maximumBlockSize);
    }

    for (auto* parameter : hostParams.read())
        if (auto* automator = parameter->getExistingAutomator())
            automator->prepare (sampleRate);

    prepare (sampleRate, maximumBlockSize);
}

void InternalPlugin::processBlock (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const AudioReadSection readSection;
    const AudioThreadMark audioThread;

    const auto numSamples = block.getNumSamples();
    if (getSampleRate() <= 0.0 || numSamples == 0)
        return;

    if (getTopLevelFrame() != nullptr && numSamples > getBlockSize() && getBlockSize() > 0)
    {
        processInPieces (block, midi);
        return;
    }

    const auto startTicks = juce::Time::getHighResolutionTicks();
    audioNode.meterInput (block);

    auto* playHead = getPlayHead();
    if (playHead == nullptr)
    {
        block.clear();
        return;
    }

    auto* frame = getTopLevelFrame();

    // The host's buffer was sized for its own events; the device events join only the reserved copy.
    localMidi.clear();
    localMidi.addEvents (midi, 0, -1, 0);

    if (frame != nullptr)
    {
        frame->collectDeviceMidi (localMidi, numSamples);
        requestDefaultPresetOnFirstBlock();
        frame->moveSharedPlayHead (*playHead, numSamples, getSampleRate(), pieceOffset);
    }

    if (!runsMidiAndAutomationItself())
        processMidiAndAutomation (numSamples, localMidi);
    midi.clear();

    if (isBusy())
    {
        audioNode.clearOwnBuffer();
        block.clear();
        return;
    }

    if (frame != nullptr)
        OutputGuard::silenceUnsafeChannels (block);

    copyToDryBuffer (block);
    process (block, localMidi);
    processEffectsHost (block, localMidi);

    if (frame != nullptr)
    {
        OutputGuard::silenceUnsafeChannels (block);
        applyMix (block);
        frame->addPreview (block);
        frame->returnMidiToHost (localMidi, midi, numSamples);

        // The strip's volume can lift a block past the limit after the guard before the hook, and a
        // previewed file may hold anything; the output itself must never carry a runaway or
        // non-finite channel.
        OutputGuard::silenceUnsafeChannels (block);
    }
    else
    {
        midi.addEvents (localMidi, 0, numSamples, 0);
    }

    midiOutLevel.addBlock (midi);
    audioNode.meterOutput (block);

    const auto elapsedSeconds =
        juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    if (numSamples > timingThresholdSamples)
        cpuLoad.store ((float) (elapsedSeconds / ((double) numSamples / getSampleRate())), std::memory_order_relaxed);
}

void InternalPlugin::processInPieces (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    // Everything below was prepared for the promised size: the decks, players, chains and their
    // buffers. A longer block runs as the host's promised blocks would have run, each piece finding
    // the play head where that block would have found it, so it sounds the same and allocates nothing.
    const auto numSamples = block.getNumSamples();
    const auto piece = getBlockSize();

    hostMidi.clear();
    hostMidi.addEvents (midi, 0, numSamples, 0);
    midi.clear();

    for (int start = 0; start < numSamples; start += piece)
    {
        const auto length = juce::jmin (piece, numSamples - start);
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), block.getNumChannels(), start, length);

        pieceMidi.clear();
        pieceMidi.addEvents (hostMidi, start, length, -start);
        pieceOffset = start;
        processBlock (view, pieceMidi);
        midi.addEvents (pieceMidi, 0, length, start);
    }

    pieceOffset = 0;
}

void InternalPlugin::requestDefaultPresetOnFirstBlock() noexcept
{
    if (autoLoadDefaultPreset && !presetNameKnown.load() && !isBusy() && !stateReceived.load())
    {
        stateReceived = true;
        defaultPresetRequested = true;
        raiseRequest();
    }
}

void InternalPlugin::copyToDryBuffer (const juce::AudioBuffer<float>& block) noexcept
{
    dryBuffer.makeCopyOf (block, true);
}

void InternalPlugin::processMidiAndAutomation (int numSamples, const juce::MidiBuffer& midi)
{
    const auto& parameters = hostParams.read();
    midiInLevel.addBlock (midi);

    if (!midi.isEmpty())
    {
        if (auto* frame = getTopLevelFrame())
        {
            if (const auto steps = frame->readMidi (midi); steps != 0)
            {
                pendingPresetSteps.fetch_add (steps);
                raiseRequest();
            }
        }

        // The block's learnable messages are picked out once; every parameter looks at that list.
        learnBlock.fill (midi);
        for (auto* parameter : parameters)
            parameter->handleMidi (learnBlock, {}, parameter->getValue());
    }

    // Visiting every parameter touches as many cache lines: skipped while no parameter anywhere
    // has an automator.
    if (ParameterAutomator::getNumExisting() == 0)
        return;

    auto* playHead = getPlayHead();
    for (auto* parameter : parameters)
        if (auto* automator = parameter->getExistingAutomator();
            automator != nullptr && parameter->isAutomationRunning())
            automator->processBlock (numSamples, playHead);
}

void InternalPlugin::applyMix (juce::AudioBuffer<float>& block)
{
    if (isBusyLoading() || isBusySaving() || dryBuffer.getNumChannels() == 0)
        return;

    auto target = mixParam->getNormalisedValue();
    auto* enabledValue = enabledParam->getValueObject();
    if (enabledValue == nullptr || (enabledValue->getValue() == 0.0f) || isBusy())
        target = 0.0f;

    mixRamp.mixIntoWet (block, dryBuffer, juce::jmin (block.getNumSamples(), dryBuffer.getNumSamples()), target);

    audioNode.updateGains();
    audioNode.applyGains (block);
}

//==============================================================================
juce::AudioProcessorEditor* InternalPlugin::createEditor()
{
    auto* view = createEffectUI();
    if (auto* frame = EditorFrameMaker::make (*this, view))
        return frame;

    return new EffectEditorFrame (*this, view);
}

void InternalPlugin::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    if (newPlayHead == nullptr || newPlayHead == getPlayHead())
        return;

    juce::AudioPluginInstance::setPlayHead (newPlayHead);

    // The slots' effects must never keep a play head the host may have deleted.
    if (auto* chain = getProcessorChain())
        chain->setPlayHead (newPlayHead);
}

bool InternalPlugin::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in.size() <= 2 && out.size() <= 2 && in == out && in.size() >= 1;
}

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
const juce::String InternalPlugin::getParameterName (int index)
{
    auto* parameter = getParamAt (index);
    if (parameter == nullptr)
        return {};

    const auto name = parameter->getName (1024);
    auto* chain = getProcessorChain();
    if (chain == nullptr)
        return name;

    const auto effectName = chain->getNameOfEffectShowing (*parameter, namedChainSlots);
    return effectName.isEmpty() ? name : "(" + effectName + ") " + name;
}
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

void InternalPlugin::fillInPluginDescription (juce::PluginDescription& description) const
{
    description.name = getName();
    description.descriptiveName = getName();
    description.fileOrIdentifier = getName();
    description.pluginFormatName = "custom";
    description.category = "Native";
    description.manufacturerName = "Veltrin Software";
    description.version = "8.2.9";
    description.uniqueId = typeId;
    description.deprecatedUid = typeId;
    description.lastFileModTime = juce::Time (0);
    description.numInputChannels = getTotalNumInputChannels();
    description.numOutputChannels = getTotalNumOutputChannels();
    description.isInstrument = getTotalNumInputChannels() == 0 || wrapperType == wrapperType_Standalone;
}

bool InternalPlugin::isBusyLoading() const { return loadSaveThread->isBusy(); }

juce::Component* InternalPlugin::createDebugComponent()
{
    sharedData->setDebugMode();
    return nullptr;
}

//==============================================================================
juce::Identifier InternalPlugin::getStateId() const { return StateBlockCoding::makeStateId (getName()); }

void InternalPlugin::getStateInformation (juce::MemoryBlock& destination)
{
    const auto messageThreadHeld = holdMessageThreadForHostCall();

    // Inner processors apply their parts of a state on their own threads after this one's run.
    const bool innerApplied = areInnerStatesApplied();
    {
        const juce::ScopedLock sl (treeLock);
        if (appliedStateGeneration.load() != stateGeneration || !innerApplied)
        {
            StateBlockCoding::writeBlock (stateTree, destination);
            return;
        }
    }

    StateBlockCoding::writeBlock (createStateTree (true), destination);
}

void InternalPlugin::setStateInformation (const void* data, int sizeInBytes) { loadState (data, sizeInBytes, true); }

void InternalPlugin::loadState (const void* data, int sizeInBytes, bool fromHost)
{
    stateReceived = true;
    lastStateLoadTime = (juce::int64) juce::Time::getMillisecondCounter();

    if (auto tree = StateBlockCoding::readBlock (data, sizeInBytes); tree.isValid())
        applyStateTree (tree, fromHost);
}

juce::ValueTree InternalPlugin::createStateTree (bool withSession)
{
    juce::ValueTree tree (getStateId());
    tree.copyPropertiesAndChildrenFrom (getCurrentPresetTree(), nullptr);

    if (withSession)
        writeSession (tree.getOrCreateChildWithName ("session", nullptr));

    enabledParam->writeState (tree);

    for (int i = 0; i < getNumParams(); ++i)
    {
        if (auto* parameter = getParamAt (i))
        {
            const auto saveClass = parameter->getSaveClass();
            if (saveClass == 0 || (saveClass == 1 && withSession))
                parameter->writeState (tree);
        }
    }

    audioNode.writeState (tree);

    if (auto* chain = getProcessorChain(); chain != nullptr && frameRunsChain())
        chain->saveChain (tree);

    saveExtraState (tree);
    return tree;
}

void InternalPlugin::applyStateTree (juce::ValueTree tree, bool fromHost)
{
    if (!tree.isValid())
        return;

    bool earlierRunEnded = true;
    if (juce::Thread::getCurrentThread() != loadSaveThread.get())
        earlierRunEnded = loadSaveThread->stopRun (applyStopWaitMs);

    // Taken after the run has ended: a run waiting for the message thread gives up when stopped.
    const auto messageThreadHeld = fromHost ? holdMessageThreadForHostCall() : nullptr;

    readPresetMetadata (tree);

    if (auto asset = tree.getChildWithName ("asset"); asset.hasProperty ("id"))
        applyPresetInfo (asset);

    // A preset's block carries "session" like a host block; loaded as a preset it never applies the
    // session-only parameters.
    if (!fromHost)
        if (auto session = tree.getChildWithName ("session"); session.isValid())
            tree.removeChild (session, nullptr);

    int generation = 0;
    {
        const juce::ScopedLock sl (treeLock);
        stateTree = tree;
        generation = ++stateGeneration;
    }

    // The host reads the parameters back as soon as this call returns and treats what it hears of
    // them later as edits, which it sends back to the processor at its next block; values taken over
    // later on the load-save thread would reach the host late and come back over a newer state. So
    // the host's parameters are taken here, silently, and the run leaves them alone. (Only when no
    // earlier run is still writing them.)
    if (fromHost && isTopLevelProcessor() && earlierRunEnded)
    {
        const MidiParam::ScopedHostSilence silence;
        readStoredParameters (tree, true);

        const juce::ScopedLock sl (treeLock);
        parametersTakenGeneration = generation;
    }

    // A preset's loader checks the preset file's version itself (with its own threshold).
    if (fromHost && isTopLevelProcessor())
    {
        const auto version = StoredValue::toFiniteFloat (tree.getProperty ("product_version", 0.0), 0.0f);
        if (!(version == SharedConstants::productVersion))
            requestPresetByName (false);
    }

    applyTrigger.sendChangeMessage();
}

bool InternalPlugin::readStoredParameters (const juce::ValueTree& tree, bool withMetaParameters)
{
    if (!isTopLevelProcessor())
        enabledParam->readState (tree);

    const auto session = tree.getChildWithName ("session");

    for (int i = 0; i < getNumParams(); ++i)
    {
        if (juce::Thread::currentThreadShouldExit())
            return false;

        auto* parameter = getParamAt (i);
        if (parameter == nullptr)
            continue;

        const auto saveClass = parameter->getSaveClass();
        if (saveClass == 0 || (saveClass == 1 && session.isValid()))
            parameter->readState (tree);

        // A meta-parameter mirrors an inner processor's value, which that processor's own state
        // restores later; the host sees the stored value at once.
        if (withMetaParameters && parameter->isMetaParameter())
        {
            const auto stored = tree.getChildWithName (parameter->getStateKey()).getProperty ("value");
            if (!stored.isVoid())
                parameter->setPlainValue (StoredValue::toFiniteFloat (stored, parameter->getPlainValue()));
        }
    }

    return true;
}

bool InternalPlugin::areParametersTakenFor (int generation) const
{
    const juce::ScopedLock sl (treeLock);
    return parametersTakenGeneration == generation;
}

bool InternalPlugin::isGivenStateApplied() const
{
    const juce::ScopedLock sl (treeLock);
    return appliedStateGeneration.load() == stateGeneration;
}

void InternalPlugin::applyStateXml (const juce::XmlElement& xml, bool fromHost)
{
    applyStateTree (juce::ValueTree::fromXml (xml), fromHost);
}

void InternalPlugin::copyStateTo (InternalPlugin& processor, juce::ValueTree parent)
{
    // The lock keeps the message thread's views off the inner processor's trees meanwhile; a stopping
    // thread gives up waiting, and the copy is made all the same.
    const StoppableMessageLock messageLock;

    juce::ValueTree tree;
    {
        const juce::ScopedLock sl (processor.treeLock);
        if (!processor.isGivenStateApplied() && processor.stateTree.getNumChildren() > 0)
        {
            tree = juce::ValueTree (processor.getStateId());
            tree.copyPropertiesAndChildrenFrom (processor.stateTree, nullptr);
        }
    }

    parent.addChild (tree.isValid() ? tree : processor.createStateTree (false), 0, nullptr);
}

void InternalPlugin::restoreStateFrom (juce::ValueTree parent)
{
    loadSaveThread->stopRun (applyStopWaitMs);

    auto child = parent.getChildWithName (getStateId());
    resetPresetTrees();
    readPresetMetadata (child);
    applyPresetInfo (child.getChildWithName ("asset"));

    if (child.isValid())
    {
        applyStateTree (child, false);
    }
    else
    {
        // A run just stopped is not taken up again: what it had not applied is given up, and saves
        // store the settings as they stand.
        const juce::ScopedLock sl (treeLock);
        appliedStateGeneration.store (stateGeneration);
    }
}

void InternalPlugin::markLoaded()
{
    if (!isTopLevelProcessor())
        return;

    {
        const juce::ScopedLock sl (treeLock);
        if (settingsTree.getNumProperties() > 0)
            return;

        settingsTree.setProperty ("loaded", true, nullptr);
    }

    if (!loadSaveThread->isShutDown())
        loadSaveThread->startInstanceSettings();
}

//==============================================================================
void InternalPlugin::loadInstanceSettings()
{
    if (juce::Thread::currentThreadShouldExit())
        return;

    auto loaded = InstanceSettingsFile::load (getName());
    if (!loaded.isValid())
        loaded = juce::ValueTree ("settings");

    // Complete before publishing: readers of the shared tree never see it half-written.
    loaded.setProperty ("pluginName", getName(), nullptr);

    {
        const juce::ScopedLock sl (treeLock);
        settingsTree = loaded;
    }

    armToRec = (bool) loaded.getProperty ("armToRec", armToRec.load());

    // The favourites and the live colour belong to the message thread's views; a stopping thread
    // does not gain the lock and leaves them as they are.
    const bool applied = withMessageThreadLocked (
        [this, &loaded]
        {
            liveParam->readState (loaded);
            setLive (isOnFlag (*liveParam));

            for (int i = 0; i < numFavorites; ++i)
                favorites.set (i, loaded.getProperty ("favorite" + juce::String (i), juce::String()).toString());
        });

    if (!applied)
        return;

    for (int i = 0; i < getNumParams(); ++i)
        if (auto* parameter = getParamAt (i))
            parameter->readSmallState (loaded);

    applyInstanceSettings (loaded);
}

void InternalPlugin::saveInstanceSettings()
{
    // Settings whose load never ended hold defaults where the file holds the user's: the file stays.
    if (!areInstanceSettingsLoaded())
        return;

    auto settings = getSettingsTree();

    for (int i = 0; i < numFavorites; ++i)
        settings.setProperty ("favorite" + juce::String (i), favorites[i], nullptr);

    liveParam->writeState (settings);
    settings.setProperty ("armToRec", armToRec.load(), nullptr);

    for (int i = 0; i < getNumParams(); ++i)
        if (auto* parameter = getParamAt (i))
            parameter->writeSmallState (settings);

    if (settings.hasProperty ("pluginName"))
        InstanceSettingsFile::save (settings, settings["pluginName"].toString());
}

//==============================================================================
bool InternalPlugin::isDirty() const
{
    const auto meta = getCurrentPresetTree();
    return (bool) meta.getProperty ("dirty", true);
}

void InternalPlugin::setDirty (bool dirty)
{
    // A state marked clean by anyone but the apply run (a save) makes every later edit count, even
    // one back to a value the run applied.
    if (!dirty)
        forgetAppliedValues();

    setDirtyMark (dirty);
}

void InternalPlugin::setDirtyMark (bool dirty)
{
    juce::ValueTree meta, state;
    {
        const juce::ScopedLock sl (treeLock);
        meta = metaTree;
        state = stateTree;
    }

    if (!meta.isValid())
        return;

    meta.setProperty ("dirty", dirty, nullptr);
    state.setProperty ("dirty", dirty, nullptr);
    sendChangeMessage();
}

void InternalPlugin::resetPresetTrees()
{
    const juce::ScopedLock sl (treeLock);
    metaTree = juce::ValueTree ("meta");
    stateTree = juce::ValueTree ("state");
}

juce::ValueTree InternalPlugin::getAsset()
{
    return getCurrentPresetTree().getOrCreateChildWithName ("asset", nullptr);
}

juce::ValueTree InternalPlugin::findPresetByName (const juce::String& name)
{
    return presetIndex->findOrAddRecord (name);
}

juce::ValueTree InternalPlugin::getPresetAsset (const juce::String& name)
{
    return findPresetByName (name).getOrCreateChildWithName ("asset", nullptr);
}

juce::String InternalPlugin::getPresetName() const
{
    const auto meta = getCurrentPresetTree();
    for (const auto* key : {"name", "preset_name", "presetName"})
        if (auto value = meta.getProperty (key).toString(); value.isNotEmpty())
            return value;

    return {};
}

juce::ValueTree InternalPlugin::getCurrentPresetTree() const
{
    const juce::ScopedLock sl (treeLock);
    return metaTree;
}

void InternalPlugin::setCurrentPresetTree (juce::ValueTree tree)
{
    const juce::ScopedLock sl (treeLock);
    metaTree = tree;
}

void InternalPlugin::setStateTree (juce::ValueTree tree)
{
    const juce::ScopedLock sl (treeLock);
    stateTree = tree;
}

juce::ValueTree InternalPlugin::getStateTree() const
{
    const juce::ScopedLock sl (treeLock);
    return stateTree;
}

juce::ValueTree InternalPlugin::getSettingsTree() const
{
    const juce::ScopedLock sl (treeLock);
    return settingsTree;
}

void InternalPlugin::rememberAppliedValues()
{
    std::vector<float> values;
    for (auto* parameter : hostParams.read())
        values.push_back (parameter->getValue());

    appliedValues.update ([&values] (std::vector<float>& list) { list = std::move (values); });
    appliedValuesUntil.store (juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter() + appliedEchoWindowMs));
}

bool InternalPlugin::isEchoOfAppliedValue (int parameterIndex, float newValue) const
{
    const auto until = appliedValuesUntil.load();
    if (until == 0 || (juce::int32) (juce::Time::getMillisecondCounter() - until) > 0)
        return false;

    const auto& applied = appliedValues.read();
    return (size_t) parameterIndex < applied.size() && applied[(size_t) parameterIndex] == newValue;
}

void InternalPlugin::forgetAppliedValues() { appliedValuesUntil.store (0); }

std::unique_ptr<StoppableMessageLock> InternalPlugin::holdMessageThreadForHostCall() const
{
    if (!isTopLevelProcessor() || juce::MessageManager::existsAndIsCurrentThread()
        || juce::Thread::getCurrentThread() == loadSaveThread.get())
        return {};

    return std::make_unique<StoppableMessageLock>();
}

bool InternalPlugin::withMessageThreadLocked (const std::function<void()>& step)
{
    // Preset saving on the message thread takes the processor lock, so a load-save run that holds it
    // lets go while it waits for the message thread and takes it again after, in the message
    // thread's order. A stopping thread does not gain the lock and the step is skipped.
    const bool runHoldsLock =
        juce::Thread::getCurrentThread() == loadSaveThread.get() && loadSaveThread->holdsPluginLock();
    std::unique_ptr<StoppableMessageLock> messageLock;
    {
        std::optional<juce::ScopedUnlock> unlocked;
        if (runHoldsLock)
            unlocked.emplace (pluginLock);
        messageLock = std::make_unique<StoppableMessageLock>();
    }

    if (!messageLock->lockWasGained())
        return false;

    step();
    return true;
}

//==============================================================================
void InternalPlugin::loadPreset (const juce::String& name) { PresetNavigator::loadPreset (*this, name); }
void InternalPlugin::nextPreset() { PresetNavigator::nextPreset (*this); }
void InternalPlugin::previousPreset() { PresetNavigator::previousPreset (*this); }
void InternalPlugin::loadPresetByIndex (int index) { PresetNavigator::loadPresetByIndex (*this, index); }
void InternalPlugin::requestPresetByName (bool now) { PresetNavigator::requestPresetByName (*this, now); }
void InternalPlugin::requestPresetDownload (const juce::String& name)
{
    PresetNavigator::requestPresetDownload (*this, name);
}
juce::ValueTree InternalPlugin::readPresetTree (const juce::File& file)
{
    return PresetNavigator::readPresetTree (*this, file);
}

void InternalPlugin::readPresetMetadata (juce::ValueTree tree) { PresetMetadata::readPresetMetadata (*this, tree); }
void InternalPlugin::applyPresetInfo (juce::ValueTree asset) { PresetMetadata::applyPresetInfo (*this, asset); }
void InternalPlugin::refreshAssetInfo (bool now) { PresetMetadata::refreshAssetInfo (*this, now); }
void InternalPlugin::loadSampleBank (bool now) { PresetMetadata::loadSampleBank (*this, now); }
int InternalPlugin::getPresetId() { return PresetMetadata::getPresetId (*this); }
juce::URL InternalPlugin::getPresetLinks() { return PresetMetadata::getPresetLinks (*this); }
juce::String InternalPlugin::getDownloadLink() { return PresetMetadata::getDownloadLink (*this); }

void InternalPlugin::processWebResults() { PluginWebReplies::processWebResults (*this); }

bool InternalPlugin::savePreset() { return PresetSaver::save (*this).saved; }

void InternalPlugin::presetFileWritten (const juce::File& file)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        presetIndex->addFile (file);
        return;
    }

    juce::WeakReference<InternalPlugin> self (this);
    juce::MessageManager::callAsync (
        [self, file]
        {
            if (auto* processor = self.get())
                processor->presetIndex->addFile (file);
        });
}

void InternalPlugin::scanPresetFolder (bool noSearch)
{
    PresetSearchThread::Job job;
    job.processorName = getName();
    job.processorFolder = presetIndex->getProcessorFolder();
    job.readFiles = !noSearch;
    job.isDownloading = [this] (const juce::File& file) { return webClient.isDownloading (file.getFullPathName()); };
    presetSearcher->startScan (std::move (job));
}

bool InternalPlugin::isScanningPresets() const { return presetSearcher->isScanning(); }

bool InternalPlugin::indexPresetFile (const juce::File& file)
{
    const bool indexed = presetIndex->indexPresetFile (file, [this] (const juce::File& f)
                                                       { return webClient.isDownloading (f.getFullPathName()); });
    sendChangeMessage();
    return indexed;
}

void InternalPlugin::loadPresetFile (const juce::String& name)
{
    if (const auto file = getPresetFile (name); file.existsAsFile())
        indexPresetFile (file);

    sendChangeMessage();
}

juce::File InternalPlugin::getPresetFile (const juce::String& name) { return presetIndex->getPresetFile (name); }
const juce::StringArray& InternalPlugin::getPresetNames() const { return presetIndex->getNames(); }
juce::ValueTree InternalPlugin::getPresetIndex() { return presetIndex->getIndexTree(); }
juce::ValueTree InternalPlugin::getPresetList() { return presetIndex->getPresetList(); }
juce::ValueTree InternalPlugin::getPresetPackTree() { return presetIndex->getPackTree(); }
juce::StringArray InternalPlugin::listPresetFiles (const juce::String& pack) const
{
    return presetIndex->listPresetFiles (pack);
}
juce::StringArray InternalPlugin::listPacks() { return presetIndex->listPacks(); }

void InternalPlugin::clearPreset()
{
    // After a load the metadata is the preset's index record, which every processor of this name and
    // the library share: the processor lets go of it instead of wiping it. The children stay.
    juce::ValueTree cleared ("meta");
    for (const auto& child : getCurrentPresetTree())
        cleared.appendChild (child.createCopy(), nullptr);

    setCurrentPresetTree (cleared);
    setDirty (true);
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
}

juce::String InternalPlugin::getPackName() const
{
    const auto meta = getCurrentPresetTree();
    return meta.hasProperty ("pack") ? meta["pack"].toString() : juce::String ("User");
}

void InternalPlugin::setPackName (const juce::String& name)
{
    auto meta = getCurrentPresetTree();
    if (meta.isValid())
        meta.setProperty ("pack", name, nullptr);
}

void InternalPlugin::setFavorite (int index, const juce::String& name)
{
    if (index < 0)
        return;

    if (index >= favorites.size())
        favorites.add (name);
    else
        favorites.set (index, name);
}

juce::String InternalPlugin::getFavorite (int index)
{
    if (!juce::isPositiveAndBelow (index, favorites.size()))
        return {};

    const auto name = favorites[index];
    return name.isNotEmpty() ? name : getProgramName (index);
}

void InternalPlugin::updatePresetNameKnown() { presetNameKnown = getPresetName().isNotEmpty(); }

//==============================================================================
void InternalPlugin::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    if (auto* frame = getTopLevelFrame())
        frame->pushDeviceMessage (message);
}

void InternalPlugin::openMidiInputs()
{
    if (auto* frame = getTopLevelFrame())
        frame->openMidiInputs (*this);
}

int InternalPlugin::getLastProgramNumber() const noexcept
{
    auto* frame = getTopLevelFrame();
    return frame != nullptr ? frame->getLastProgramNumber() : -1;
}

void InternalPlugin::setLive (bool live)
{
    auto* enabledValue = enabledParam->getValueObject();
    if (enabledValue != nullptr)
        enabledValue->colour = juce::Colour (live ? liveColour : enabledColour);

    // Leaving live mode must not leave the processor switched off by the last released control,
    // whichever way live mode was left (this call, or "Live" itself turned off).
    if (liveModeOn && !live && (enabledValue == nullptr || enabledValue->getValue() != 1.0f))
        enabledParam->setValueNotifying (enabledParam->getNormalisableRange().convertTo0to1 (1.0f), true, 0.0);

    liveModeOn = live;
    liveParam->setPlainValue (live ? 1.0f : 0.0f);
    enabledParam->sendChangeMessage();
}

void InternalPlugin::updateLiveEnabled()
{
    if (!isOnFlag (*liveParam))
        return;

    const bool target = gesturesInProgress.load() > 0;
    if (isOnFlag (*enabledParam) == target)
        return;

    enabledParam->beginGesture();
    enabledParam->setValueNotifying (target ? 1.0f : 0.0f, true, 0.0);
    enabledParam->endGesture();
}

//==============================================================================
void InternalPlugin::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == sharedData->getMidiDeviceManager())
        openMidiInputs();
    else if (source == &applyTrigger)
    {
        if (!loadSaveThread->isShutDown())
        {
            juce::ValueTree tree;
            int generation = 0;
            {
                const juce::ScopedLock sl (treeLock);
                tree = stateTree;
                generation = stateGeneration;
            }
            loadSaveThread->startApply (tree, generation);
        }
    }
    else if (source == &webClient)
        processWebResults();
    else if (source == liveParam.get())
        setLive (isOnFlag (*liveParam));
    else if (auto* chain = getProcessorChain(); chain != nullptr && source == &chain->getChangeBroadcaster())
    {
        if (auto* playHead = getPlayHead())
            chain->setPlayHead (playHead);
    }
}

void InternalPlugin::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    updatePresetNameKnown();

    if (isDirty() || isBusyLoading() || isBusySaving())
        return;

    const auto state = getStateTree();
    if (tree.getParent() == state)
    {
        for (int i = 0; i < getNumParams(); ++i)
        {
            auto* parameter = getParamAt (i);
            if (parameter != nullptr && tree.getType() == parameter->getStateKey() && !parameter->isMetaParameter())
            {
                setDirty (true);
                return;
            }
        }
    }

    if (property == juce::Identifier ("dirty") && (bool) tree.getProperty (property))
        setDirty (true);
}

void InternalPlugin::valueTreeRedirected (juce::ValueTree&)
{
    updatePresetNameKnown();
    sendChangeMessage();
}

void InternalPlugin::parameterValueChanged (int parameterIndex, float newValue)
{
    const auto& parameters = hostParams.read();
    if (!juce::isPositiveAndBelow (parameterIndex, (int) parameters.size()))
        return;

    if (parameters[(size_t) parameterIndex]->isMetaParameter() || isBusy())
        return;

    // Changes reach the listeners in order, so one queued before the run can arrive after it: what
    // counts is whether the parameter still stands where the run left it.
    if (isEchoOfAppliedValue (parameterIndex, newValue)
        || isEchoOfAppliedValue (parameterIndex, parameters[(size_t) parameterIndex]->getValue()))
        return; // the late echo of an apply run

    // Hosts and MIDI learn write parameters on the audio thread, where trees must not be touched: the
    // mark is made on the message thread.
    if (AudioThreadMark::isMessageThreadOutsideAudio())
    {
        if (!isDirty())
            setDirty (true);
        return;
    }

    dirtyRequested = true;
    raiseRequest();
}

void InternalPlugin::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (!juce::isPositiveAndBelow (parameterIndex, numGestureCounts))
        return;

    auto& count = gestureCounts[(size_t) parameterIndex];
    if (gestureIsStarting)
    {
        count.fetch_add (1);
        gesturesInProgress.fetch_add (1);
    }
    else
    {
        auto current = count.load();
        while (current > 0 && !count.compare_exchange_weak (current, current - 1))
        {
        }

        if (current > 0)
            gesturesInProgress.fetch_sub (1);
    }

    if (AudioThreadMark::isMessageThreadOutsideAudio())
        updateLiveEnabled();
    else
    {
        liveCheckRequested = true;
        raiseRequest();
    }
}

void InternalPlugin::handleRaisedRequests()
{
    if (defaultPresetRequested.exchange (false) && getPresetName().isEmpty())
        loadPreset (defaultPresetName);

    for (auto steps = pendingPresetSteps.exchange (0); steps != 0; steps += (steps > 0 ? -1 : 1))
    {
        if (steps > 0)
            nextPreset();
        else
            previousPreset();
    }

    if (dirtyRequested.exchange (false) && !isDirty() && !isBusy())
        setDirty (true);

    if (liveCheckRequested.exchange (false))
        updateLiveEnabled();

    if (changeMessageRequested.exchange (false))
        sendChangeMessage();
}

void InternalPlugin::parameterChangedNow (int, float, double) {}

void InternalPlugin::sendChangeMessageFromAnyThread() noexcept
{
    if (AudioThreadMark::isMessageThreadOutsideAudio())
    {
        sendChangeMessage();
        return;
    }

    changeMessageRequested = true;
    raiseRequest();
}
