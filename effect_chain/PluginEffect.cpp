#include "effect_chain/PluginEffect.h"

#include "effect_chain/DeferredPluginDeleter.h"
#include "effect_chain/EffectsHost.h"
#include "effect_chain/HexStateText.h"
#include "effect_chain/HostedPluginLoader.h"
#include "effect_chain/KnownPlugins.h"
#include "effect_chain/PluginWindow.h"
#include "parameters/MidiParam.h"
#include "plugin_base/InternalPlugin.h"

namespace
{
constexpr juce::uint32 enabledColour = 0x80FFD700;
constexpr juce::uint32 liveColour = 0xFFADD8E6;

std::unique_ptr<MidiParam> makeParam (const juce::String& name, float start, float end)
{
    return std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (start, end));
}

bool isOn (const MidiParam& parameter) noexcept { return parameter.getPlainValue() != 0.0f; }

/** A plug-in parameter's text, cut as the mirror keeps it. */
juce::String shortText (const juce::AudioProcessorParameter& parameter, float value)
{
    return parameter.getText (value, 10).substring (0, 10);
}

/** A text the mirror reads as a number: only digits, points and minus signs. */
bool isNumberText (const juce::String& text) { return text.isNotEmpty() && text.containsOnly ("0123456789.-"); }

/** Switches a 0..1 parameter, telling its listeners and the host. */
void setSwitch (MidiParam& parameter, bool on) { parameter.setPlainValue (on ? 1.0f : 0.0f); }

} // namespace

std::function<void (juce::AudioProcessor&)>& PluginEffect::processorLeavingHook()
{
    static std::function<void (juce::AudioProcessor&)> hook;
    return hook;
}

void PluginEffect::deleteProcessor (std::unique_ptr<juce::AudioPluginInstance> old)
{
    if (old == nullptr)
        return;

    PluginWindow::closeWindowsFor (*old);

    if (auto& hook = processorLeavingHook())
        hook (*old);

    // A built-in's load-save run must end before its members go.
    if (auto* builtIn = dynamic_cast<InternalPlugin*> (old.get()))
        builtIn->stopBackgroundWork();

    {
        const juce::ScopedLock sl (old->getCallbackLock());
        old->suspendProcessing (true);
    }

    old->releaseResources();

    if (dynamic_cast<InternalPlugin*> (old.get()) != nullptr)
    {
        old.reset();
        return;
    }

    // A hosted instance goes at a later turn of the event loop (the framework's VST3 run loop, see
    // there); until then it plays no part.
    old->setPlayHead (nullptr);
    DeferredPluginDeleter::deleteSoon (std::move (old));
}

PluginEffect::PluginEffect (EffectsHost& owner) : chain (&owner), sharedData (ProcessorServices::getShared())
{
    mixRamp.setRampLength (mixRampSamples);
    mixRamp.setCurrentAndTarget (0.0f);

    enabledParam = makeParam ("enabled", 0.0f, 1.0f);
    enabledParam->setDefaultValue (1.0f, true);
    enabledParam->getValueObject()->colour = juce::Colour (enabledColour);
    enabledParam->getValueObject()->setOnFlag (true);
    enabledParam->setPlainValue (1.0f);

    mixParam = makeParam ("Mix", 0.0f, 100.0f);
    mixParam->setUnits ("%");
    mixParam->setDefaultValue (1.0f, true);
    mixParam->setPlainValue (100.0f);

    ownEnabledObject = enabledParam->getValueObject();
    ownMixObject = mixParam->getValueObject();

    liveParam = makeParam ("Live", 0.0f, 1.0f);
    liveParam->getValueObject()->colour = juce::Colour (liveColour);

    for (int i = 0; i < numGeneralParams; ++i)
        addParam (makeParam ("plugEffectParam" + juce::String (i), 0.0f, 1.0f))->setName ("p" + juce::String (i));

    enabledParam->addChangeListener (this);
    liveParam->addChangeListener (this);
    publishParams();

    double sampleRate = 0.0;
    int blockSize = 0;
    getSetup (sampleRate, blockSize);
    strip.prepareToPlay (sampleRate, blockSize, 2);
    sizeWorkBuffer (2, blockSize);
    pieceSize = blockSize;
    midiCopy.ensureSize (midiReserveBytes);
    pieceMidi.ensureSize (midiReserveBytes);
}

PluginEffect::~PluginEffect()
{
    enabledParam->removeChangeListener (this);
    liveParam->removeChangeListener (this);
    for (int i = 0; i < getNumParams(); ++i)
        if (auto* parameter = getParamAt (i))
            parameter->removeChangeListener (this);

    if (processor != nullptr)
        processor->removeListener (this);

    deleteProcessor (std::move (processor));
}

//==============================================================================
void PluginEffect::getSetup (double& sampleRate, int& blockSize) const
{
    if (auto* owner = chain.get(); owner != nullptr && owner->getPreparedSampleRate() > 0.0)
    {
        sampleRate = owner->getPreparedSampleRate();
        blockSize = owner->getPreparedBlockSize();
        return;
    }

    // Until the main processor has been prepared the shared figures may read 0.
    sampleRate = juce::jmax (sharedData->getSampleRate(), 44100.0);
    blockSize = sharedData->getBlockSize() > 0 ? sharedData->getBlockSize() : fallbackBlockSize;
}

void PluginEffect::sizeWorkBuffer (int numChannels, int blockSize)
{
    numChannels = juce::jmax (2, numChannels);
    if (workBuffer.getNumChannels() < numChannels || workBuffer.getNumSamples() < blockSize)
        workBuffer.setSize (juce::jmax (numChannels, workBuffer.getNumChannels()),
                            juce::jmax (blockSize, workBuffer.getNumSamples()), false, true, true);
}

void PluginEffect::prepare (double sampleRate, int blockSize)
{
    // The owner does not process while it prepares; should it still, the slot sits that block out.
    const juce::ScopedLock content (contentLock);
    const juce::ScopedLock processing (processLock);

    int numChannels = 2;
    if (processor != nullptr)
    {
        processor->prepareToPlay (sampleRate, blockSize);
        numChannels = juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    }

    strip.prepareToPlay (sampleRate, blockSize, numChannels);
    mixRamp.setCurrentAndTarget (mixRamp.getTarget());
    sizeWorkBuffer (numChannels, blockSize);
    pieceSize = blockSize;
    midiCopy.ensureSize (midiReserveBytes);
    pieceMidi.ensureSize (midiReserveBytes);
}

void PluginEffect::setPlayHead (juce::AudioPlayHead* playHead)
{
    // The host may delete the old play head soon after, so a busy moment must not lose the update.
    pendingPlayHead.store (playHead, std::memory_order_relaxed);
    playHeadPending.store (true, std::memory_order_release);

    const juce::ScopedTryLock processing (processLock);
    if (processing.isLocked())
        applyPendingPlayHead();
}

void PluginEffect::applyPendingPlayHead() noexcept
{
    if (playHeadPending.exchange (false, std::memory_order_acquire) && processor != nullptr)
        processor->setPlayHead (pendingPlayHead.load (std::memory_order_relaxed));
}

//==============================================================================
void PluginEffect::updateLiveSwitch() noexcept
{
    auto* enabledObject = enabledParam->getValueObject();
    if (!isOn (*liveParam) || enabledObject == nullptr || enabledObject->isGestureActive())
        return;

    bool touched = false;
    for (auto* parameter : audioParams.read())
    {
        auto* object = parameter->getValueObject();
        if (object != nullptr && object != enabledObject && object->isGestureActive())
        {
            touched = true;
            break;
        }
    }

    if (isOn (*enabledParam) != touched)
        enabledParam->setValueNotifying (touched ? 1.0f : 0.0f, true, 0.0);
}

void PluginEffect::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto numSamples = buffer.getNumSamples();
    if (numSamples == 0)
        return;

    // The message thread holds this only for the moment it exchanges the processor; that block
    // passes as it came rather than waiting.
    const juce::ScopedTryLock processing (processLock);
    if (!processing.isLocked())
        return;

    applyPendingPlayHead();

    midiCopy.clear();
    midiCopy.addEvents (midi, 0, numSamples, 0);
    midi.clear();

    mixParam->handleMidi (midiCopy, midi, {}, -1.0f);
    enabledParam->handleMidi (midiCopy, midi, {}, -1.0f);
    for (auto* parameter : audioParams.read())
        parameter->handleMidi (midiCopy, midi, {}, -1.0f);

    updateLiveSwitch();

    auto target = mixParam->getNormalisedValue();
    if (!isOn (*enabledParam) || (builtIn != nullptr && builtIn->isBusyLoading()))
        target = 0.0f;

    // The processor was prepared for the work buffer's length: a longer block (a host that sends
    // more than it promised) runs through it in pieces of that length, each with its own events, so
    // nothing grows on this thread.
    const auto pieceLength = juce::jlimit (1, juce::jmax (1, workBuffer.getNumSamples()), pieceSize);
    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const auto length = juce::jmin (pieceLength, numSamples - start);
        juce::AudioBuffer<float> dry (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);

        pieceMidi.clear();
        pieceMidi.addEvents (midiCopy, start, length, -start);
        processPiece (dry, pieceMidi, target);
        midi.addEvents (pieceMidi, 0, length, start);
    }
}

void PluginEffect::processPiece (juce::AudioBuffer<float>& dry, juce::MidiBuffer& pieceEvents, float target) noexcept
{
    const auto numSamples = dry.getNumSamples();
    const auto numWorkChannels = workBuffer.getNumChannels();
    for (int channel = 0; channel < numWorkChannels; ++channel)
    {
        if (channel < dry.getNumChannels())
            workBuffer.copyFrom (channel, 0, dry, channel, 0, numSamples);
        else
            workBuffer.clear (channel, 0, numSamples);
    }

    juce::AudioBuffer<float> wet (workBuffer.getArrayOfWritePointers(), numWorkChannels, numSamples);

    // What the processor leaves in the events is the slot's MIDI output.
    if (processor != nullptr)
        processor->processBlock (wet, pieceEvents);
    else
        pieceEvents.clear();

    mixRamp.mixIntoDry (dry, wet, juce::jmin (2, dry.getNumChannels(), numWorkChannels), numSamples, target);
    strip.meterOutput (wet);
}

//==============================================================================
juce::String PluginEffect::identifierFor (juce::AudioPluginInstance& instance) const
{
    const auto own = instance.getPluginDescription();

    // The known list's own entry names a built-in as stored chains look it up, even where the list's
    // display name differs from the name the processor reports.
    if (own.category == KnownPlugins::builtInCategory)
        for (const auto& known : sharedData->getKnownPluginList().getTypes())
            if (known.category == KnownPlugins::builtInCategory && known.uniqueId == own.uniqueId)
                return known.createIdentifierString();

    return own.createIdentifierString();
}

std::unique_ptr<juce::AudioPluginInstance>
PluginEffect::setBuiltInProcessor (std::unique_ptr<InternalPlugin> newBuiltIn)
{
    if (newBuiltIn == nullptr)
        return nullptr;

    // Everything slow happens before the exchange, while the audio thread still runs the old one.
    double sampleRate = 0.0;
    int blockSize = 0;
    getSetup (sampleRate, blockSize);

    auto* owner = chain.get();
    auto* playHead = owner != nullptr ? owner->getPlayHead() : nullptr;
    newBuiltIn->setPlayHead (playHead != nullptr ? playHead : &sharedData->getPlayHead());

    // A chain carries one stereo pair: a built-in's further inputs (the compressor's sidechain)
    // would only ever hear the silence this slot fills them with, so they are switched off.
    for (int bus = 1; bus < newBuiltIn->getBusCount (true); ++bus)
        newBuiltIn->getBus (true, bus)->enable (false);

    newBuiltIn->prepareToPlay (sampleRate, blockSize);

    auto* incoming = newBuiltIn.get();
    const auto newIdentifier = identifierFor (*incoming);
    auto previous = exchangeProcessor (std::move (newBuiltIn), incoming, newIdentifier, sampleRate, blockSize);

    incoming->updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
    refreshParameters();
    enabledParam->setFlagAsync (true);
    return previous;
}

PluginEffect::HostedLoad PluginEffect::loadHostedPlugin (const juce::PluginDescription& description)
{
    JUCE_ASSERT_MESSAGE_THREAD

    double sampleRate = 0.0;
    int blockSize = 0;
    getSetup (sampleRate, blockSize);

    auto* owner = chain.get();
    auto* playHead = owner != nullptr ? owner->getPlayHead() : nullptr;

    // Instantiated and prepared before anything here changes: a failure leaves the slot as it was.
    auto made = HostedPluginLoader::load (description, sampleRate, blockSize,
                                          playHead != nullptr ? playHead : &sharedData->getPlayHead());
    HostedLoad result;
    if (made.instance == nullptr)
    {
        result.error = made.error;
        return result;
    }

    auto* incoming = made.instance.get();
    result.previous = exchangeProcessor (std::move (made.instance), nullptr, description.createIdentifierString(),
                                         sampleRate, blockSize);
    result.loaded = true;

    enabledParam->setFlagAsync (true);
    refreshParameters();
    incoming->updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
    sendChangeMessage();
    return result;
}

std::unique_ptr<juce::AudioPluginInstance>
PluginEffect::exchangeProcessor (std::unique_ptr<juce::AudioPluginInstance> incoming, InternalPlugin* incomingBuiltIn,
                                 const juce::String& newIdentifier, double sampleRate, int blockSize)
{
    auto* instance = incoming.get();
    const auto numChannels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    strip.prepareToPlay (sampleRate, blockSize, numChannels);

    std::unique_ptr<juce::AudioPluginInstance> previous;

    {
        const juce::ScopedLock content (contentLock);
        const juce::ScopedLock processing (processLock);

        previous = std::move (processor);
        processor = std::move (incoming);
        builtIn = incomingBuiltIn;
        identifier = newIdentifier;
        sizeWorkBuffer (numChannels, blockSize);
        pieceSize = blockSize;
    }

    hostedProcessor = incomingBuiltIn == nullptr ? instance : nullptr;
    holdsProcessor = true;
    holdsBuiltIn = incomingBuiltIn != nullptr;

    if (previous != nullptr)
        previous->removeListener (this);
    instance->addListener (this);

    return previous;
}

std::unique_ptr<juce::AudioPluginInstance> PluginEffect::unloadProcessor()
{
    std::unique_ptr<juce::AudioPluginInstance> removed;

    {
        const juce::ScopedLock content (contentLock);
        if (processor == nullptr)
            return nullptr;

        const juce::ScopedLock processing (processLock);
        const juce::ScopedLock callback (processor->getCallbackLock());
        processor->removeListener (this);

        removed = std::move (processor);
        builtIn = nullptr;
        hostedProcessor = nullptr;
        identifier.clear();
    }

    holdsProcessor = false;
    holdsBuiltIn = false;

    setSwitch (*enabledParam, false);
    enabledParam->setFlagAsync (false);
    resetGeneralParams();
    sendChangeMessage();
    return removed;
}

void PluginEffect::resetGeneralParams()
{
    copyParamsFrom (nullptr);

    for (int i = 0; i < getNumParams(); ++i)
    {
        auto* parameter = getParamAt (i);
        parameter->setName ("p" + juce::String (i));
        parameter->setRange (0.0f, 1.0f);
        parameter->setUnits ({});
        parameter->sendChangeMessage();
    }

    publishParams();
}

void PluginEffect::refreshParameters()
{
    auto* current = builtIn;
    if (current == nullptr)
    {
        if (processor != nullptr)
            refreshHostedParameters (*processor);
        return;
    }

    {
        const juce::ScopedLock callback (current->getCallbackLock());

        enabledParam->shareValueObject (&current->getEnabledParam(), false);
        mixParam->shareValueObject (&current->getMixParam(), false);

        // Entries the built-in does not fill must not keep values of an effect that has left.
        resetGeneralParams();
        copyParamsFrom (current);
        publishParams();

        current->sendChangeMessage();
    }

    current->updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withParameterInfoChanged (true));
}

void PluginEffect::restoreOwnSwitches()
{
    // A built-in lent "enabled" and "Mix" its own value objects; a hosted plug-in has none to lend,
    // so they go back to the effect's own, keeping the values they show.
    for (auto [parameter, own] :
         {std::pair (enabledParam.get(), ownEnabledObject.get()), std::pair (mixParam.get(), ownMixObject.get())})
    {
        if (parameter->getValueObject() == own)
            continue;

        const auto value = parameter->getPlainValue();
        parameter->attachValueObject (own);
        parameter->setPlainValue (value);
    }
}

void PluginEffect::refreshHostedParameters (juce::AudioPluginInstance& hosted)
{
    restoreOwnSwitches();

    {
        const juce::ScopedLock callback (hosted.getCallbackLock());

        const auto& parameters = hosted.getParameters();
        if (getNumParams() > parameters.size())
            resetGeneralParams(); // entries past the plug-in's count must not keep another effect's values
        else
            copyParamsFrom (nullptr);

        for (int i = 0; i < parameters.size(); ++i)
        {
            auto* entry = getParamAt (i);
            if (entry == nullptr)
                entry = addParam (makeParam ("plugEffectParam" + juce::String (i + 1), 0.0f, 1.0f));

            mirrorParameter (*entry, *parameters.getUnchecked (i));
        }

        publishParams();
    }

    hosted.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withParameterInfoChanged (true));
}

void PluginEffect::mirrorParameter (MidiParam& entry, juce::AudioProcessorParameter& source)
{
    const auto low = shortText (source, 0.0f);
    const auto high = shortText (source, 1.0f);
    const bool numeric = isNumberText (low) && isNumberText (high) && low.getFloatValue() < high.getFloatValue();

    entry.setName (source.getName (10));
    if (numeric)
    {
        entry.setRange (low.getFloatValue(), high.getFloatValue());
        entry.setSkew (1.0f);
        entry.setDefaultValue (source.getDefaultValue(), true);
        entry.setUnits (source.getLabel());
    }
    else
    {
        entry.setRange (0.0f, 1.0f);
        entry.setSkew (1.0f);
        entry.setDefaultValue (source.getDefaultValue(), true);
        entry.setUnits ({});
    }

    // The entry shows what the plug-in holds now; a stale value would otherwise be sent to it with
    // the entry's next change.
    entry.setValueNotifying (source.getValue(), false, 0.0);
    entry.sendChangeMessage();
}

void PluginEffect::publishParams()
{
    std::vector<MidiParam*> entries;
    for (int i = 0; i < getNumParams(); ++i)
    {
        auto* parameter = getParamAt (i);
        parameter->addChangeListener (this);
        entries.push_back (parameter);
    }

    audioParams.update ([&entries] (std::vector<MidiParam*>& published) { published = std::move (entries); });
}

void PluginEffect::refreshContent()
{
    if (processor == nullptr)
        return;

    refreshParameters();

    const auto stored = getStoredState();

    // A stored slot tree belongs to the effect it names: a request that could not be carried out
    // must not pour another effect's settings into the one that stayed. A tree that carries nothing
    // must not reset the switches of an effect that is only being refreshed.
    const auto storedName = stored["pluginName"].toString();
    const bool carriesState = stored.getNumProperties() > 0 || stored.getNumChildren() > 0;
    if (carriesState && (storedName.isEmpty() || storedName == getIdentifier()))
        loadState (stored);
    else if (!stored.isValid() && builtIn != nullptr)
        if (const auto presetName = builtIn->getPresetName(); presetName.isNotEmpty())
            builtIn->loadPreset (presetName);

    sendChangeMessage();
}

//==============================================================================
juce::PluginDescription PluginEffect::getDescription() const
{
    if (processor != nullptr)
        return processor->getPluginDescription();

    return {};
}

juce::String PluginEffect::getIdentifier() const
{
    const juce::ScopedLock content (contentLock);
    return identifier;
}

int PluginEffect::getSlotIndex() const
{
    if (auto* owner = chain.get())
        for (int i = 0; i < owner->getNumSlots(); ++i)
            if (auto* slot = owner->getExistingSlot (i); slot != nullptr && &slot->getEffect() == this)
                return i;

    return -1;
}

ParameterValueObject* PluginEffect::getParamValueObject (int index) const
{
    return hasProcessor() ? ObjectWithParamArray::getParamValueObject (index) : nullptr;
}

void PluginEffect::setLive (bool on)
{
    // Leaving live mode must not leave the effect switched off by the last released control.
    if (!on && liveApplied && !(enabledParam->getPlainValue() == 1.0f))
        setSwitch (*enabledParam, true);

    liveApplied = on;
    setSwitch (*liveParam, on);

    if (auto* object = enabledParam->getValueObject())
        object->colour = juce::Colour (on ? liveColour : enabledColour);

    enabledParam->sendChangeMessage();
}

//==============================================================================
void PluginEffect::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == liveParam.get())
    {
        if (isOn (*liveParam) != liveApplied)
            setLive (isOn (*liveParam));
    }
    else if (source == enabledParam.get())
    {
        const bool on = isOn (*enabledParam);
        for (int i = 0; i < getNumParams(); ++i)
            if (auto* parameter = getParamAt (i);
                parameter->getValueObject() != nullptr && parameter->getValueObject()->getOnFlag() != on)
                parameter->setFlagAsync (on);
    }
    else if (auto* entry = dynamic_cast<MidiParam*> (source))
    {
        sendEntryToHosted (*entry);
    }
}

void PluginEffect::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) { sendChangeMessage(); }

void PluginEffect::audioProcessorParameterChanged (juce::AudioProcessor* source, int index, float value)
{
    if (source == nullptr || source != hostedProcessor.load() || !std::isfinite (value))
        return;

    const auto& entries = audioParams.read();
    if (!juce::isPositiveAndBelow (index, (int) entries.size()))
        return;

    auto* entry = entries[(size_t) index];
    if (std::abs (entry->getNormalisedValue() - value) > mirrorTolerance)
        entry->setValueNotifying (value, false, 0.0);
}

void PluginEffect::sendEntryToHosted (const MidiParam& entry)
{
    if (!isHosted() || processor == nullptr)
        return;

    const auto& parameters = processor->getParameters();
    for (int i = 0; i < juce::jmin (getNumParams(), parameters.size()); ++i)
    {
        if (getParamAt (i) != &entry)
            continue;

        auto* target = parameters.getUnchecked (i);
        const auto value = entry.getNormalisedValue();
        if (std::abs (target->getValue() - value) > mirrorTolerance)
            target->setValueNotifyingHost (value);
        return;
    }
}

//==============================================================================
void PluginEffect::saveState (juce::ValueTree slotTree) const
{
    // The save lock keeps the content in place; the content lock is held only to read it, because
    // the effect's own save may wait for the message thread, which takes the content lock to swap.
    const juce::ScopedLock saving (saveLock);
    juce::AudioPluginInstance* saved = nullptr;
    juce::String savedIdentifier;
    {
        const juce::ScopedLock content (contentLock);
        saved = processor.get();
        savedIdentifier = identifier;
    }

    if (saved == nullptr)
        return;

    enabledParam->writeState (slotTree);
    mixParam->writeState (slotTree);
    liveParam->writeState (slotTree);

    if (savedIdentifier.isEmpty())
        return;

    juce::MemoryBlock block;
    saved->getStateInformation (block);
    slotTree.setProperty ("pluginName", savedIdentifier, nullptr);
    slotTree.setProperty ("state", HexStateText::fromBytes (block), nullptr);
}

void PluginEffect::loadState (const juce::ValueTree& slotTree)
{
    enabledParam->readState (slotTree);
    mixParam->readState (slotTree);
    liveParam->readState (slotTree);
    setLive (isOn (*liveParam));

    const auto text = slotTree["state"].toString();
    if (text.isEmpty() || processor == nullptr)
        return;

    const auto block = HexStateText::toBytes (text);
    if (block.getSize() > 0)
        processor->setStateInformation (block.getData(), (int) block.getSize());
}
