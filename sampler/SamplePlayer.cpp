#include "sampler/SamplePlayer.h"

#include "core/AudioThreadMark.h"
#include "core/LocalWebFiles.h"
#include "core/SharedConstants.h"
#include "core/StoppableMessageLock.h"
#include "core/StoredValue.h"
#include "effect_chain/EffectsHost.h"
#include "effect_chain/EffectsReferencer.h"
#include "online/ApiSettings.h"
#include "sampler/ClipMetadata.h"
#include "sampler/ClipTempo.h"
#include "sampler/SamplePlayerMidiAdaptor.h"
#include "sampler/SamplePlayerStateKeys.h"

#include <cmath>
#include <utility>

namespace
{
std::atomic<int> playersMade{0};
std::atomic<SamplePlayer::Clock> testClock{nullptr};

constexpr juce::uint32 red = 0xFFFF0000;
constexpr juce::uint32 blue = 0xFF0000FF;
constexpr juce::uint32 gold = 0xFFFFD700;
constexpr juce::uint32 white = 0xFFFFFFFF;

constexpr int reservedMidiBytes = 4096;
constexpr int speedBlocks = 10;
/** Recording capacity kept ready ahead of the write position, in measures. */
constexpr int measuresAhead = 2;
/** At most this much capacity is made ready before a recording starts. */
constexpr double maximumSecondsAhead = 60.0;

std::unique_ptr<MidiParam> makeToggle (const juce::String& name)
{
    return std::make_unique<MidiParam> (name, SharedConstants::buttonRange());
}

std::unique_ptr<MidiParam> makePlain (const juce::String& name)
{
    return std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (0.0f, 1.0f));
}

void colour (MidiParam& parameter, juce::uint32 argb) { parameter.getValueObject()->colour = juce::Colour (argb); }

/** A view of the first numSamples of a buffer's two channels; no allocation. */
juce::AudioBuffer<float> firstSamples (juce::AudioBuffer<float>& buffer, int numSamples)
{
    return juce::AudioBuffer<float> (buffer.getArrayOfWritePointers(), std::min (2, buffer.getNumChannels()),
                                     numSamples);
}
} // namespace

//==============================================================================
SamplePlayer::BusesProperties SamplePlayer::playerBuses()
{
    return BusesProperties()
        .withInput ("In", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Out", juce::AudioChannelSet::stereo(), true);
}

SamplePlayer::SamplePlayer() : InternalPlugin (playerBuses()), services (ProcessorServices::getShared())
{
    MessageThreadRequests::add (requests);
    EffectsHost::installAsProcessorChain();

    playerIndex = playersMade.fetch_add (1);
    showsAudioContent = true;

    for (auto& cue : cues)
        cue.store (-1.0f);
    for (int i = 0; i < 4; ++i)
        cues[(size_t) i].store ((float) i * 0.25f);

    shifterParameters = std::make_unique<BPMShifterParameters> (shifter);
    envelopeParameters = std::make_unique<ADSR_Parameters> (shifter.getEnvelope());
    shifter.getEnvelope().setSampleRate (44100);

    getEnabledParam().setPlainValue (1.0f);
    getEnabledParam().setName ("enabled");

    clip = std::make_unique<AudioClip>();
    loadCommands = std::make_unique<SamplePlayerLoadCommands> (*this, static_cast<Player&> (*this));
    getAudioNode().getMuteParam().setPlainValue (0.0f);

    // The engine reads the clip's buffer itself: it switches before the old buffer is freed.
    clip->onAudioReplaced = [this] (const juce::AudioBuffer<float>* audio)
    {
        shifterParameters->setSourceBuffer (audio);
        audioGeneration.fetch_add (1);
    };

    loopIn = std::make_unique<MidiParam> ("In", juce::NormalisableRange<float> (0.0f, 1.0f));
    loopOut = std::make_unique<MidiParam> ("Out", juce::NormalisableRange<float> (0.0f, 1.0f));
    buildParameters();
    finishConstruction();

    adaptor = std::make_unique<SamplePlayerMidiAdaptor> (*this);
    loopRecorder = std::make_unique<LoopRecordHelper> (recordingBuffer, *clip, writePosition, recordedLength);

    auto& chain = getOrCreateEffectsHost();
    chain.setName ("Sampler" + juce::String (getIndex()));
    chain.setOwnerName ("Sampler " + juce::String (getIndex() + 1));
    chain.addChangeListener (this);

    const StoppableMessageLock messageLock;
    if (messageLock.lockWasGained())
    {
        clip->addChangeListener (this);
        loopRecorder->addChangeListener (this);
    }
}

SamplePlayer::~SamplePlayer()
{
    stopBackgroundWork();
    MessageThreadRequests::remove (requests);

    clip->removeChangeListener (this);
    loopRecorder->removeChangeListener (this);
    if (auto* chain = getEffectsHost())
        chain->removeChangeListener (this);

    // The clip stops its loader before it goes; until then the loader may still hand the engine
    // new audio, which is why the engine's parameters outlive it.
    loopRecorder.reset();
    clip.reset();
    adaptor.reset();
}

void SamplePlayer::buildParameters()
{
    auto add = [this] (int index, std::unique_ptr<MidiParam> parameter)
    {
        parameters[(size_t) index] = addParam (std::move (parameter));
        jassert (getNumParams() == index + 1);
    };

    auto launch = makeToggle ("Launch");
    launch->setName ("Launch");
    add (launchIndex, std::move (launch));

    auto record = makeToggle ("Record");
    colour (*record, red);
    add (recordIndex, std::move (record));

    add (playIndex, makePlain ("Play"));

    auto stop = makeToggle ("Stop");
    colour (*stop, blue);
    add (stopIndex, std::move (stop));

    auto stack = makeToggle ("Stack");
    colour (*stack, red);
    add (stackIndex, std::move (stack));

    add (clearIndex, makeToggle ("Clear"));

    for (int i = 0; i < numCues; ++i)
    {
        auto cue = makeToggle ("Cue" + juce::String (i + 1));
        cue->setName (juce::String (i + 1));
        add (firstCueIndex + i, std::move (cue));
    }

    for (int i = 0; i < numCues; ++i)
    {
        auto clearCue = makePlain ("Clear Cue" + juce::String (i + 1));
        clearCue->setName ("X");
        add (firstClearCueIndex + i, std::move (clearCue));
    }

    auto& strip = getAudioNode();
    add (volumeIndex, std::make_unique<MidiParam> (strip.getVolumeParam()));
    add (panIndex, std::make_unique<MidiParam> (strip.getPanParam()));
    add (muteIndex, std::make_unique<MidiParam> (strip.getMuteParam()));
    add (soloIndex, std::make_unique<MidiParam> (strip.getSoloParam()));

    auto decay = std::make_unique<MidiParam> ("Stack Decay", juce::NormalisableRange<float> (0.0f, 100.0f));
    decay->setUnits ("%");
    decay->setSkewFromCentre (20.0f);
    decay->setDefaultValue (0.0f, false);
    decay->setPlainValue (0.0f);
    add (stackDecayIndex, std::move (decay));

    auto& envelope = *envelopeParameters;
    const std::array<std::pair<MidiParam*, float>, 4> envelopeStarts{{{&envelope.getAttack(), 0.0f},
                                                                      {&envelope.getDecay(), 0.0f},
                                                                      {&envelope.getSustain(), 1.0f},
                                                                      {&envelope.getRelease(), 0.02f}}};

    for (size_t i = 0; i < envelopeStarts.size(); ++i)
    {
        auto mirror = std::make_unique<MidiParam> (*envelopeStarts[i].first);
        mirror->setValueNotifying (envelopeStarts[i].second, false, 0.0);
        add (attackIndex + (int) i, std::move (mirror));
    }

    auto& engine = *shifterParameters;
    add (tempoIndex, std::make_unique<MidiParam> (engine.getTempo()));
    add (pitchIndex, std::make_unique<MidiParam> (engine.getPitch()));
    add (speedIndex, std::make_unique<MidiParam> (engine.getSpeed()));
    add (freqIndex, std::make_unique<MidiParam> (engine.getFreq()));
    add (syncedLengthIndex, std::make_unique<MidiParam> (engine.getSyncedLength()));

    auto sliceTrigger = makePlain ("Slice Trigger");
    colour (*sliceTrigger, gold);
    add (sliceTriggerIndex, std::move (sliceTrigger));

    const juce::NormalisableRange<float> sliceRange (1.0f / 64.0f, 16.0f);
    auto sliceLength = std::make_unique<MidiParam> ("Slice Length", sliceRange);
    sliceLength->setQuantisation (ParameterValueObject::beatMode, sliceRange, false);
    sliceLength->getValueObject()->setBeatType (3);
    sliceLength->setUnits ("meas");
    sliceLength->setSkew (0.2f);
    sliceLength->setValueFormat ("1/");
    sliceLength->setPlainValue (0.25f);
    add (sliceLengthIndex, std::move (sliceLength));

    add (sliceOffsetIndex, makePlain ("Slice Offset"));

    auto resync = makePlain ("Resync");
    colour (*resync, gold);
    add (resyncIndex, std::move (resync));

    auto syncPosition = makePlain ("Sync Position");
    syncPosition->setDefaultValue (1.0f, true);
    syncPosition->setPlainValue (1.0f);
    colour (*syncPosition, white);
    add (syncPositionIndex, std::move (syncPosition));

    auto syncLock = std::make_unique<MidiParam> ("Sync Lock", engine.getSyncLock());
    syncLock->setDefaultValue (1.0f, true);
    syncLock->setPlainValue (1.0f);
    colour (*syncLock, gold);
    add (syncLockIndex, std::move (syncLock));

    // Triggers are events: their writes queue timed values that the block reads one by one, every
    // one of them, also a release and a press on one sample.
    auto queueEvents = [this] (int index)
    {
        getParameter (index).getValueObject()->setQueueEnabled (true);
        getParameter (index).getValueObject()->setQueueKeepsEveryEvent (true);
    };
    for (auto index : {launchIndex, playIndex})
        queueEvents (index);
    for (int i = 0; i < numCues; ++i)
        queueEvents (firstCueIndex + i);
}

//==============================================================================
void SamplePlayer::setClockForTesting (Clock clock) noexcept { testClock.store (clock); }

juce::uint32 SamplePlayer::now() noexcept
{
    const auto clock = testClock.load();
    return clock != nullptr ? clock() : juce::Time::getMillisecondCounter();
}

bool SamplePlayer::onAudioThread() const noexcept { return AudioThreadMark::isAudioThread(); }

void SamplePlayer::raise (juce::uint32 bits) noexcept
{
    pendingRequests.fetch_or (bits);
    requests.raiseRequest();
}

void SamplePlayer::Requests::handleRaisedRequests() { player.handleRequests(); }

void SamplePlayer::handleRequests()
{
    const auto bits = pendingRequests.exchange (0);

    if ((bits & stopAllRequest) != 0)
        stopAll();

    if ((bits & finishRequest) != 0)
        startHelperPass();

    if ((bits & stackOnEmptyRequest) != 0)
        setStacking (true);

    if ((bits & reserveRequest) != 0)
        recordingBuffer.reserve (reserveWanted.load());

    if ((bits & levelsRequest) != 0)
        updateStackedLevels();

    if ((bits & cueChangedRequest) != 0)
    {
        const auto changed = cueChangedBits.exchange (0);
        for (int i = 0; i < numCues; ++i)
            if ((changed & (1u << i)) != 0)
                getParameter (firstCueIndex + i).sendChangeMessage();
    }

    if ((bits & envelopeChangedRequest) != 0)
        shifter.getEnvelope().sendChangeMessage();

    if ((bits & focusRequest) != 0)
        focus();

    if ((bits & broadcastRequest) != 0)
        sendChangeMessage();
}

//==============================================================================
void SamplePlayer::setIndex (int index)
{
    playerIndex = index;
    getChain().setOwnerName ("Sampler " + juce::String (index + 1));
}

EffectsHost& SamplePlayer::getChain() { return getOrCreateEffectsHost(); }

void SamplePlayer::linkToFirstDeck()
{
    setLinkedDeck (deckList != nullptr && !deckList->isEmpty() ? deckList->getFirst() : nullptr);
}

int SamplePlayer::getLinkedDeckNumber() const
{
    auto* deck = getLinkedDeck();
    if (deck == nullptr || deckList == nullptr)
        return 0;

    const auto index = deckList->indexOf (deck);
    return index < 0 ? 0 : index + 1;
}

bool SamplePlayer::isBusyLoading() const { return InternalPlugin::isBusyLoading() || clip->isLoading(); }

//==============================================================================
void SamplePlayer::prepare (double sampleRate, int maximumBlockSize)
{
    const auto blockSize = std::max (1, maximumBlockSize);

    shifter.prepare (sampleRate, blockSize);
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    getChain().prepare (sampleRate, blockSize, 2);

    speeds.assign ((size_t) (speedBlocks * blockSize), 1.0f);
    liveInputCopy.setSize (2, blockSize);
    for (auto* midi : {&learnScratch, &chainMidi, &keptMidi})
        midi->ensureSize (reservedMidiBytes);

    velocityRamp.setRampLength ((int) std::floor (sampleRate * AudioNode::rampSeconds));
    velocityRamp.setCurrentAndTarget (velocityGain.load());
    preparedBlockSize = blockSize;

    // A recording may start at any block: room for its first measures is made now.
    const auto measure = services->getPlayHead().getSamplesPerMeasure (sampleRate);
    recordingBuffer.reserve ((int) std::min ((double) (measuresAhead + 1) * measure, maximumSecondsAhead * sampleRate));

    // A clip read at another rate is read again, resampled to the new one.
    const auto file = getClipFile();
    const auto rate = (float) sampleRate;

    if (file != juce::File() && clip->getSampleRate() != rate)
    {
        // The same file again: nothing else about the player changes.
        clip->setSampleRate (rate);
        clip->clear();
        clip->setFile (file);
    }

    clip->setSampleRate (rate);
}

void SamplePlayer::processLiveInput (const juce::AudioBuffer<float>& liveInput, juce::MidiBuffer& midi)
{
    const auto numSamples = liveInput.getNumSamples();

    if (numSamples > liveInputCopy.getNumSamples() || liveInput.getNumChannels() == 0)
    {
        lastBlockSize.store (0);
        return;
    }

    for (int c = 0; c < 2; ++c)
        liveInputCopy.copyFrom (c, 0, liveInput, std::min (c, liveInput.getNumChannels() - 1), 0, numSamples);

    auto block = firstSamples (liveInputCopy, numSamples);
    processBlock (block, midi);
}

void SamplePlayer::mixInto (juce::AudioBuffer<float>& buffer) noexcept
{
    if (getAudioNode().getMeanLevel() == 0.0f)
        return;

    auto* target = &buffer;
    if (auto* deck = getLinkedDeck())
        target = deck->getMixBuffer();

    if (target == nullptr)
        return;

    auto& output = getAudioNode().getOwnBuffer();
    const auto numSamples = std::min ({lastBlockSize.load(), target->getNumSamples(), output.getNumSamples()});

    for (int c = 0; c < std::min (2, target->getNumChannels()); ++c)
        target->addFrom (c, 0, output, c, 0, numSamples);
}

//==============================================================================
void SamplePlayer::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    const auto numSamples = block.getNumSamples();
    auto& own = getAudioNode().getOwnBuffer();

    // Blocks longer than the prepared size are not the host's promise: they stay silent rather
    // than make the audio thread allocate.
    if (numSamples <= 0 || numSamples > own.getNumSamples() || numSamples > preparedBlockSize
        || (size_t) numSamples > speeds.size())
    {
        lastBlockSize.store (0);
        block.clear();
        return;
    }

    lastBlockSize.store (numSamples);
    auto output = firstSamples (own, numSamples);
    applyRequestsFromOtherThreads();

    // A clip that loads plays nothing, and nothing is recorded meanwhile.
    AudioClip::AudioReader reader (*clip);

    if (clip->isLoading() || getPlayHead() == nullptr)
    {
        output.clear();
        block.clear();
        return;
    }

    output.clear();

    auto* chain = getEffectsHost();

    if (!midi.isEmpty())
    {
        learnScratch.clear();
        getAudioNode().applyMidiLearn (midi, learnScratch);
        if (chain != nullptr)
            chain->applyMidiLearn (midi, learnScratch);
    }

    const auto position = sharedPosition();

    // A loop follows the transport: it is silent while the shared play head stands.
    if (isLooping() && !position.getIsPlaying())
    {
        block.clear();
        return;
    }

    if (updatePlayingState())
        sliceStep (numSamples);

    handleTriggers (numSamples);
    applyVelocityOfJumps();
    syncToHost (position, numSamples);
    renderClip (block, output, reader);
    numJumps.store (0); // rendered: the shifter has taken them

    if (std::exchange (releaseAfterRender, false))
        startReleaseNow();

    followTempo();

    // The strip's gains, with the velocity gain as its extra output gain.
    velocityRamp.setTarget (velocityGain.load());
    const auto fromGain = velocityRamp.getCurrent();
    const auto toGain = velocityRamp.skip (numSamples);
    if (fromGain != 1.0f || toGain != 1.0f)
        for (int c = 0; c < 2; ++c)
            output.applyGainRamp (c, 0, numSamples, fromGain, toGain);

    getAudioNode().updateGains();
    getAudioNode().applyGains (output);

    if (chain != nullptr)
    {
        chainMidi.clear();
        chainMidi.addEvents (midi, 0, numSamples, 0);
        chain->process (output, chainMidi);
    }

    const auto code = computeStateCode();
    if (stateCode.exchange (code) != code)
        raise (broadcastRequest);

    // Only the events at the start of the block leave the player.
    keptMidi.clear();
    keptMidi.addEvents (midi, 0, 100, 0);
    midi.swapWith (keptMidi);

    for (int c = 0; c < std::min (2, block.getNumChannels()); ++c)
        block.copyFrom (c, 0, output, c, 0, numSamples);
    for (int c = 2; c < block.getNumChannels(); ++c)
        block.clear (c, 0, numSamples);
}

void SamplePlayer::applyRequestsFromOtherThreads() noexcept
{
    auto& envelope = shifter.getEnvelope();

    if (resetRequested.exchange (false))
    {
        envelope.startRelease (false);
        releaseRequested.store (false);
    }

    if (releaseRequested.exchange (false))
        envelope.startRelease (true);
}

juce::AudioPlayHead::PositionInfo SamplePlayer::sharedPosition() const noexcept
{
    return services->getPlayHead().getPositionInfo();
}

int SamplePlayer::samplesPerMeasure() const noexcept
{
    return std::max (1, services->getPlayHead().getSamplesPerMeasure (services->getSampleRate()));
}

//==============================================================================
bool SamplePlayer::clipHoldsSamples() const noexcept { return !clip->isLoading() && clip->getLengthInSamples() > 0; }

int SamplePlayer::getClipLengthInSamples() const noexcept
{
    if (isRecording())
        return recordedLength.load();

    return clip->getLengthInSamples();
}

bool SamplePlayer::hasClip() const
{
    if (isRecording())
        return true;

    if (clip->isLoading())
        return false;

    if (clip->getLengthInSamples() > 0)
        return true;

    // A clip that names a file but holds no audio yet (read before the player had a rate).
    if (juce::MessageManager::existsAndIsCurrentThread())
        return getClipFile() != juce::File();

    return false;
}

juce::File SamplePlayer::getClipFile() const
{
    const auto file = clip->getFile();
    return file.existsAsFile() ? file : juce::File();
}

bool SamplePlayer::isLooping() const noexcept { return shifter.isLooping(); }

bool SamplePlayer::isTrack() const noexcept
{
    return (double) getClipLengthInSamples() > services->getSampleRate() * trackSeconds;
}

float SamplePlayer::getCuePosition (int cue) const noexcept
{
    return cue >= 0 && cue < numCues ? cues[(size_t) cue].load() : 0.0f;
}

void SamplePlayer::setCuePosition (int cue, float fraction) noexcept
{
    if (cue >= 0 && cue < numCues)
        cues[(size_t) cue].store (fraction);
}

float SamplePlayer::getPlayProgress() const noexcept
{
    const auto length = getClipLengthInSamples();
    if (!isPlaying() || length <= 0)
        return 0.0f;

    return (float) std::min (1.0, shifter.getPosition() / (double) length);
}

bool SamplePlayer::isFinishingRecording() const noexcept
{
    const auto phase = recordPhase.load();
    return phase != idlePhase && phase != recordingPhase;
}

bool SamplePlayer::envelopeSounds() const noexcept
{
    auto& envelope = const_cast<BPMShifter&> (shifter).getEnvelope();
    const auto stage = envelope.getStage();
    return stage == ADSR_Generator::attack || (stage != ADSR_Generator::idle && envelope.getLevel() > 0.0f);
}

bool SamplePlayer::isPlaying() const noexcept
{
    if (!clipHoldsSamples() || recordPhase.load() != idlePhase)
        return false;

    if (!started.load())
        return numJumps.load() > 0 || envelopeSounds();

    const auto rate = getSampleRate();
    const auto position = shifter.getPosition();
    return (position > -2.0 * rate && position < clip->getLengthInSamples() + 4.0 * rate) || isLooping()
           || numJumps.load() > 0;
}

bool SamplePlayer::updatePlayingState() noexcept
{
    if (!clipHoldsSamples() || recordPhase.load() != idlePhase)
        return false;

    auto& envelope = shifter.getEnvelope();

    if (!started.load())
    {
        if (numJumps.load() > 0)
        {
            started = true;
            playToggle = true;
            return true;
        }

        return envelope.isActive();
    }

    const auto rate = getSampleRate();
    const auto position = shifter.getPosition();

    if ((position > -2.0 * rate && position < clip->getLengthInSamples() + 4.0 * rate) || isLooping()
        || numJumps.load() > 0)
        return true;

    // Playback has ended.
    started = false;
    playToggle = false;
    if (!envelope.isReleasing())
        envelope.startRelease (false);

    return false;
}

float SamplePlayer::getAveragedLevel (int position, int window, int row)
{
    return clip->getAveragedLevel (position, window, row);
}

float SamplePlayer::estimateClipBpm() const noexcept
{
    return ClipTempo::estimateBpm (getClipLengthInSamples(), services->getSampleRate());
}

juce::String SamplePlayer::getTitle() const
{
    const auto title = getCurrentPresetTree().getProperty ("title").toString();
    return title.isNotEmpty() ? title : getName();
}

bool SamplePlayer::isHeld() const noexcept
{
    auto* deck = getLinkedDeck();
    return (deck != nullptr && deck->isTouched()) || scrubbing.load();
}

bool SamplePlayer::isFocused() const { return focusedItem != nullptr && focusedItem->getHost() == getEffectsHost(); }

juce::ValueTree SamplePlayer::getTrackData() const { return trackData; }

void SamplePlayer::clearTrackData() { trackData = juce::ValueTree (SamplePlayerStateKeys::trackData); }

//==============================================================================
void SamplePlayer::focus()
{
    if (onAudioThread() || !juce::MessageManager::existsAndIsCurrentThread())
    {
        raise (focusRequest);
        return;
    }

    if (auto* deck = getLinkedDeck())
        deck->setFocusedPlayer (this);

    if (focusedItem != nullptr)
        focusedItem->setHost (&getChain());

    getChain().sendChangeMessage();
    sendChangeMessage();
}

juce::Colour SamplePlayer::getPadColour (const PadColours& look) const
{
    const bool playing = isPlaying();
    const auto length = getClipLengthInSamples();
    const auto position = shifter.getPosition();
    auto colour = look.background;

    if (isRecording() || (isStacking() && playing))
        colour = colour.interpolatedWith (juce::Colour (red), 0.66f);
    else if (playing && position >= 0.0 && position <= (double) length)
        colour = (isLooping() ? juce::Colour (0xFF9ACD32) : look.parameterDefault)
                     .withBrightness (0.3f * const_cast<SamplePlayer*> (this)->getAudioNode().getMeanLevel() + 0.2f);
    else if (!hasClip())
    {
        if (isBusy())
            colour = colour.interpolatedWith (juce::Colour (0xFFFFA500), 0.66f);
        else if (const_cast<SamplePlayer*> (this)->getWebClient().isDownloading ({}))
            colour = colour.interpolatedWith (juce::Colour (0xFF87CEEB), 0.66f);
    }
    else
        colour = colour.interpolatedWith (look.panel, 0.66f);

    if (isFocused())
        colour = colour.withSaturation (std::min (1.0f, colour.getSaturation() * 2.0f)).withRotatedHue (0.08f);

    return colour.interpolatedWith (look.panel.withBrightness (0.5f), 0.33f);
}

SamplePlayer::StateFill SamplePlayer::getStateFill() const
{
    if (!hasClip())
        return isArmedToRecord() ? StateFill::noClipArmed : StateFill::noClip;

    const bool playing = isPlaying();

    if (isRecording() || (isStacking() && playing && isLooping()))
        return StateFill::recording;

    if (!isLooping())
    {
        if (isStacking() && playing)
            return StateFill::stackingOneShot;
        if (!playing)
            return StateFill::silentOneShot;
        return isTrack() ? StateFill::playingTrack : StateFill::playingOneShot;
    }

    return playing ? StateFill::playingLoop : StateFill::silentLoop;
}

//==============================================================================
// Triggers and play modes.

void SamplePlayer::addJump (double position, double offset, float gain) noexcept
{
    const auto count = numJumps.load();
    if (count >= (int) jumps.size())
        return;

    jumps[(size_t) count] = {position, offset, gain};
    numJumps.store (count + 1);
    shifter.addMarker (position, offset, gain);
}

void SamplePlayer::jumpTo (double position, int blockOffset) noexcept
{
    if (onAudioThread())
    {
        if (blockOffset > 0)
            shifter.addMarker (position, (double) blockOffset);
        else
            shifter.seek (position, 0.0, shifter.getTailIncrement());
    }
    else
    {
        shifter.requestSeek (position);
    }
}

void SamplePlayer::startReleaseNow() noexcept
{
    started = false;
    playToggle = false;
    shifter.getEnvelope().startRelease (true);
}

void SamplePlayer::handleTriggers (int numSamples) noexcept
{
    juce::ignoreUnused (numSamples);
    const auto length = getClipLengthInSamples();
    const auto mode = playMode.load();
    bool releaseAtEnd = false;

    int count = getParameter (playIndex).getValueObject()->takeTimedValues (triggers.data(), (int) triggers.size());
    count += getParameter (launchIndex)
                 .getValueObject()
                 ->takeTimedValues (triggers.data() + count, (int) triggers.size() - count);

    // The clock is read once per block, and only when something needs it.
    auto& launchValue = *getParameter (launchIndex).getValueObject();
    const bool launchHeld = launchValue.getValue() != 0.0f && mode == loopMode;
    const auto blockTime = count > 0 || launchHeld ? now() : 0u;

    for (int i = 0; i < count; ++i)
    {
        const auto velocity = triggers[(size_t) i].value;
        auto offset = triggers[(size_t) i].time;
        auto start = (double) getCuePosition (0) * length;

        // A trigger that arrived before the block starts as far into the clip as it is late.
        if (offset < 0.0)
        {
            start -= offset;
            offset = 0.0;
        }

        const bool press = velocity > 0.0f;
        const bool doublePress = isLooping() && press && blockTime - lastTriggerTime < doublePressMs;
        lastTriggerTime = blockTime;

        // A double press on a loop starts stacking, or ends it; either way the loop keeps playing,
        // so the press is taken up by the stacking change alone.
        if (doublePress)
        {
            if (lastPressEndedStacking)
                lastPressEndedStacking = false;
            else if (isStacking())
            {
                setQuietly (getParameter (recordIndex), 0.0f);
                setStacking (false);
            }
            else
            {
                setQuietly (getParameter (recordIndex), 1.0f);
                setStacking (true);
            }

            continue;
        }

        if (!press)
        {
            if (mode == drumMode)
                releaseAtEnd = true;
            continue;
        }

        lastPressEndedStacking = false;

        if (isRecording())
        {
            handleRecordPress();
            continue;
        }

        if (length == 0)
        {
            if (isArmedToRecord())
                startRecording();
            continue;
        }

        if (stateCode.load() == stackingState && isPlaying())
        {
            setStacking (false);
            lastPressEndedStacking = true;
            continue;
        }

        if (!isLooping())
        {
            if (isPlaying() && isTrack())
                startReleaseNow();
            else if (clipHoldsSamples())
            {
                releaseAtEnd = false;
                addJump (start, offset, velocity);
                focus();
            }
        }
        else if (clipHoldsSamples())
        {
            const auto toggled = !playToggle.load();
            playToggle = toggled;
            if (toggled)
                focus();
        }
    }

    // A Launch held for two seconds clears a loop; the message thread empties the player once.
    const auto held = blockTime - launchValue.getLastChangeMs();

    if (launchHeld && held > launchHoldFromMs && held < launchHoldToMs)
    {
        if (isBusy())
            launchValue.setValue (0.0f);
        else if (!stopAllRaised.exchange (true))
            raise (stopAllRequest);
    }

    // A release in the block takes effect after the block's jumps have been rendered, so a press
    // and its release in one block leave the envelope releasing.
    if (releaseAtEnd)
        releaseAfterRender = true;

    // Cues: an unset cue is set by its first press, a set one jumps.
    for (int cue = 0; cue < numCues; ++cue)
    {
        releaseAtEnd = false;
        const auto cueCount = getParameter (firstCueIndex + cue)
                                  .getValueObject()
                                  ->takeTimedValues (triggers.data(), (int) triggers.size());

        for (int i = 0; i < cueCount; ++i)
        {
            const auto velocity = triggers[(size_t) i].value;
            auto offset = (double) (juce::int64) triggers[(size_t) i].time;
            auto position = (double) (juce::int64) ((double) getCuePosition (cue) * length);

            if (length <= 0)
                continue;

            if (position < 0.0)
            {
                const auto fraction = isPlaying() && length > 0 ? std::min (1.0, shifter.getPosition() / length) : 0.0;
                setCuePosition (cue, (float) fraction);
                cueChangedBits.fetch_or (1u << cue);
                raise (cueChangedRequest | broadcastRequest);
                continue;
            }

            if (offset <= -10001.0)
                continue;

            if (offset < 0.0)
            {
                position -= offset;
                offset = 0.0;
            }

            if (velocity == 0.0f)
            {
                if (mode == drumMode)
                    releaseAtEnd = true;
            }
            else
            {
                addJump (position, offset, velocity);
                releaseAtEnd = false;
            }
        }

        if (releaseAtEnd)
            releaseAfterRender = true;
    }
}

void SamplePlayer::applyVelocityOfJumps() noexcept
{
    const auto count = numJumps.load();
    const auto mode = playMode.load();

    if (count == 0 || isLooping() || isTrack() || !clipHoldsSamples() || (mode != sampleMode && mode != drumMode))
        return;

    float running = 0.0f;

    for (int i = 0; i < count; ++i)
    {
        const auto gain = jumps[(size_t) i].gain;

        if (gain == 0.0f && mode == drumMode)
        {
            startReleaseNow();
            running = 0.0f;
        }
        else if (gain != 0.0f)
        {
            running = gain;
        }
    }

    if (running != 0.0f)
        velocityGain = ClipTempo::velocityToGain (running);
}

void SamplePlayer::sliceStep (int numSamples) noexcept
{
    if (getParameter (sliceTriggerIndex).getPlainValue() <= 0.0f)
    {
        sliceStart = -1.0;
        return;
    }

    if (sliceStart < 0.0)
        sliceStart = std::trunc (shifter.getPosition());

    auto bpm = estimateClipBpm();
    if (bpm == 0.0f)
        bpm = 120.0f;

    const auto sliceLength =
        (double) getParameter (sliceLengthIndex).getPlainValue() / ((double) bpm / 240.0) * getSampleRate();
    auto position = shifter.getPosition();

    for (int i = 0; i < numSamples; ++i, position += 1.0)
    {
        if (position < sliceStart || position >= sliceStart + sliceLength)
        {
            addJump (sliceStart, (double) i, 1.0f);
            position = sliceStart;
        }
    }
}

void SamplePlayer::releaseEnvelope() noexcept
{
    started = false;
    playToggle = false;
    stacking = false;

    if (onAudioThread())
        shifter.getEnvelope().startRelease (true);
    else
        releaseRequested.store (true);
}

void SamplePlayer::playFrom (double position, float velocity) noexcept
{
    const auto length = clip->getLengthInSamples();

    if (clip->isLoading() || length <= 0 || isFinishingRecording())
        return;

    if (position == -1.0)
        position = (double) getCuePosition (0) * length;

    jumpTo (position, 0);

    if (getParameter (syncPositionIndex).getPlainValue() == 0.0f
        && getParameter (syncLockIndex).getPlainValue() == 0.0f)
        syncedRestartPosition = position;

    velocityGain = ClipTempo::velocityToGain (velocity);
    started = true;
    playToggle = true;
}

void SamplePlayer::stopAll()
{
    setDirty (true);
    getParameter (launchIndex).getValueObject()->setValue (0.0f);

    if (isPlaying())
        releaseEnvelope();

    started = false;
    playToggle = false;
    resetRequested.store (true);
    shifter.getEnvelope().sendChangeMessage();

    clearTrackData();
    resetPresetTrees();
    shifterParameters->resetToDefaults();
    setPlain (getParameter (speedIndex), 0.0f);
    setPlain (getParameter (pitchIndex), 0.0f);
    setPlain (getParameter (tempoIndex), 1.0f);
    waitingForBarEnd = false;
    setPlain (getParameter (recordIndex), 0.0f);
    setPlain (getParameter (stackIndex), 0.0f);
    stacking = false;
    stackPending = false;
    stackWriter.reset();

    // A recording in progress or being closed is abandoned; the helper silences what it wrote
    // once the audio thread has let go of it.
    if (recordPhase.load() != idlePhase)
    {
        recordPhase = discardingPhase;
        loopRecorder->stopAndWait();
        loopRecorder->start ({LoopRecordHelper::Kind::discard, 0, 0});
    }

    clip->clear();

    if (stateCode.exchange (noClipState) != noClipState)
        sendChangeMessage();

    stopAllRaised = false;
}

void SamplePlayer::setLooping (bool shouldLoop)
{
    auto& looping = shifterParameters->getLooping();

    if ((looping.getPlainValue() != 0.0f) == shouldLoop)
        return;

    playMode = shouldLoop ? loopMode : sampleMode;
    looping.setValueNotifying (shouldLoop ? 1.0f : 0.0f, true, 0.0);
    velocityGain = 1.0f;

    if (shouldLoop && getParameter (syncLockIndex).getPlainValue() != 0.0f && isPlaying())
        setPlain (getParameter (tempoIndex), getSyncTempo());
}

void SamplePlayer::cyclePlayMode()
{
    switch (playMode.load())
    {
        case loopMode:
            setLooping (false);
            playMode = sampleMode;
            break;

        case sampleMode:
            setLooping (false);
            playMode = drumMode;
            break;

        case drumMode:
            if (getClipLengthInSamples() >= 0.8 * samplesPerMeasure())
                setLooping (true);
            else
                playMode = sampleMode;
            break;

        default:
            break;
    }

    updatePlayMode();
    sendChangeMessage();
}

void SamplePlayer::setPlayMode (int mode)
{
    setLooping (mode == loopMode);
    playMode = juce::jlimit ((int) loopMode, (int) trackMode, mode);
}

void SamplePlayer::updatePlayMode()
{
    if (services->getSampleRate() == 0.0)
        return;

    if (isTrack())
    {
        setLooping (false);
        playMode = trackMode;
    }
    else
    {
        if (playMode.load() == trackMode)
            playMode = sampleMode;

        if (isLooping() || playMode.load() == loopMode)
        {
            playMode = loopMode;
            setLooping (true);
            syncedRestartPosition = computeSyncedPosition();
            retrigger = false;
        }
        else
        {
            retrigger = true;
            shifter.getEnvelope().sendChangeMessage();

            // One-shots time their envelope in milliseconds.
            for (auto* time : {&getParameter (attackIndex), &getParameter (releaseIndex)})
            {
                if (time->getValueObject()->getActiveMode() != ParameterValueObject::plainMode)
                    time->getValueObject()->setBeatType (0);
                time->setUnits ("ms");
                time->setRange (0.1f, 6000.0f);
            }
        }
    }

    if (getParameter (syncLockIndex).getPlainValue() != 0.0f && !isHeld())
        launch();
}

//==============================================================================
// Recording and stacking.

void SamplePlayer::startRecording()
{
    if (recordPhase.load() != idlePhase)
        return;

    const bool audio = onAudioThread();

    // Only a message-thread start may have to stop a loader; a trigger starts only on an empty clip.
    if (!audio && (clip->isLoading() || clip->getLengthInSamples() > 0))
        clip->clear();

    const auto position = sharedPosition();
    const auto measure = samplesPerMeasure();
    const auto block = std::max (1, services->getBlockSize());
    const auto start =
        isLooping() ? ((int) (ClipTempo::barFraction (position) * measure - block + measure)) % measure : 0;

    if (recordingBuffer.getCapacity() < start + measure + std::max (block, preparedBlockSize))
    {
        // Not enough room made ready (a very slow tempo): made now, and the next press records.
        reserveWanted = start + (measuresAhead + 1) * measure;
        if (audio)
            raise (reserveRequest);
        else
            recordingBuffer.reserve (reserveWanted.load());

        if (recordingBuffer.getCapacity() < start + measure + block)
            return;
    }

    setPlain (getParameter (syncedLengthIndex), 1.0f);
    setPlain (getParameter (tempoIndex), 1.0f);
    setPlain (getParameter (speedIndex), 0.0f);
    setPlain (getParameter (pitchIndex), 0.0f);

    recordStart = start;
    writePosition = (double) start;
    recordedLength = measure;
    stackWriter.reset();

    int expected = idlePhase;
    if (!recordPhase.compare_exchange_strong (expected, recordingPhase))
        return;

    if (isLooping())
    {
        started = true;
        playToggle = true;
    }

    focus();
    raise (broadcastRequest);
}

void SamplePlayer::writeRecording (const juce::AudioBuffer<float>& input, int numSamples,
                                   AudioClip::AudioReader& reader) noexcept
{
    if (isRecording())
    {
        const auto measure = samplesPerMeasure();
        const auto position = (int) writePosition.load();
        auto length = recordedLength.load();

        // The clip grows by whole measures, into room made ready ahead of it.
        if (length <= numSamples + position + 100 && recordingBuffer.getCapacity() >= length + measure)
            recordedLength = length += measure;

        recordingBuffer.write (input, std::min (numSamples, std::max (0, length - position)), position);

        const auto measures = (float) ((position - recordStart.load()) / measure + 1);
        if (getParameter (syncedLengthIndex).getPlainValue() != measures)
            setPlain (getParameter (syncedLengthIndex), measures);

        writePosition = (double) (position + numSamples);

        if (recordingBuffer.getCapacity() < length + measuresAhead * measure
            && reserveWanted.load() < length + (measuresAhead + 1) * measure)
        {
            reserveWanted = length + (measuresAhead + 1) * measure;
            raise (reserveRequest);
        }

        return;
    }

    auto* audio = reader.getWritableBuffer();
    if (audio == nullptr || audio->getNumSamples() == 0 || !(isStacking() || stackWriter.isFading()))
        return;

    if (resyncWriteRequested.exchange (false))
        writePosition = std::trunc (shifter.getPosition());

    const auto from = writePosition.load();
    const auto tempo = getParameter (tempoIndex).getPlainValue();
    writePosition = stackWriter.write (input, numSamples, *audio, from, tempo,
                                       getParameter (stackDecayIndex).getPlainValue(), isStacking());

    // The views' level envelopes follow the stacked stretch, updated on the message thread.
    if (levelLength.load() == 0)
        levelStart = (int) from;
    levelLength.fetch_add ((int) std::ceil (numSamples * std::max (0.0f, tempo)));
    raise (levelsRequest);
}

void SamplePlayer::handleRecordPress()
{
    if (isStacking())
    {
        setStacking (false);
        if (isRecording())
            finishRecording();
    }
    else if (!isLooping())
    {
        finishRecording();
    }
    else
    {
        waitingForBarEnd = true;
        stateCode = waitingState;
    }
}

void SamplePlayer::finishRecording()
{
    int expected = recordingPhase;
    if (!recordPhase.compare_exchange_strong (expected, finishingPhase))
        return;

    waitingForBarEnd = false;
    started = false; // the new clip starts when the helper has made it
    finishKind = (int) (isLooping() ? LoopRecordHelper::Kind::closeLoop : LoopRecordHelper::Kind::cutOneShot);
    finishMeasure = samplesPerMeasure();

    if (onAudioThread() || !juce::MessageManager::existsAndIsCurrentThread())
        raise (finishRequest | broadcastRequest);
    else
        startHelperPass();
}

void SamplePlayer::startHelperPass()
{
    if (recordPhase.load() != finishingPhase)
        return;

    LoopRecordHelper::Job job;
    job.kind = (LoopRecordHelper::Kind) finishKind.load();
    job.recordStart = recordStart.load();
    job.samplesPerMeasure = finishMeasure.load();

    recordPhase = closingPhase;

    if (!loopRecorder->start (job))
        raise (finishRequest); // a pass still ends: this one follows it
}

void SamplePlayer::takeHelperResult()
{
    if (loopRecorder->isWorking())
        return;

    const auto phase = recordPhase.load();
    const auto result = loopRecorder->getResult();

    if (phase == discardingPhase && result.kind == LoopRecordHelper::Kind::discard)
    {
        recordPhase = idlePhase;
        return;
    }

    if (phase != closingPhase || result.kind == LoopRecordHelper::Kind::discard)
        return;

    loopIn->setPlainValue (result.inPoint);
    loopOut->setPlainValue (result.outPoint);
    recordPhase = idlePhase;

    if (result.kind == LoopRecordHelper::Kind::closeLoop && result.clipLength > 0)
        onLoopFinished();

    if (stackPending.exchange (false))
        setStacking (true);

    sendChangeMessage();
}

void SamplePlayer::makeSilentMeasure()
{
    juce::AudioBuffer<float> silence (2, samplesPerMeasure());
    silence.clear();
    clip->setAudio (std::move (silence));
}

void SamplePlayer::setStacking (bool on)
{
    if (on && !clipHoldsSamples() && !isRecording())
    {
        // Stacking onto nothing: one silent measure to stack onto, made on the message thread.
        if (onAudioThread() || !juce::MessageManager::existsAndIsCurrentThread())
        {
            raise (stackOnEmptyRequest);
            return;
        }

        if (!clip->isLoading())
            makeSilentMeasure();
    }

    if (isRecording())
    {
        stackPending = on;
        return;
    }

    if (on == isStacking())
        return;

    if (on)
    {
        started = true;
        playToggle = true;
        resyncWriteRequested = true;
    }

    stacking = on;
    setQuietly (getParameter (recordIndex), on ? 1.0f : 0.0f);
    setQuietly (getParameter (stackIndex), on ? 1.0f : 0.0f);
    raise (broadcastRequest);
}

void SamplePlayer::onLoopFinished()
{
    setPlain (getParameter (tempoIndex), 1.0f);
    setPlain (getParameter (pitchIndex), 0.0f);

    const auto position = sharedPosition();
    const auto measure = std::max (1, services->getPlayHead().getSamplesPerMeasure (getSampleRate()));
    const auto fraction = ClipTempo::barFraction (position);

    setPlain (getParameter (syncedLengthIndex), (float) std::max (1, clip->getLengthInSamples() / measure));
    shifterParameters->getLooping().setValueNotifying (1.0f, true, 0.0);
    playMode = loopMode;
    waitingForBarEnd = false;

    playFrom (fraction * measure, 1.0f);

    requestPresetByName (false);
    sendChangeMessage();
}

void SamplePlayer::updateStackedLevels()
{
    const auto length = levelLength.exchange (0);
    const auto start = levelStart.load();
    const auto total = clip->getLengthInSamples();

    if (length <= 0 || total <= 0)
        return;

    const auto first = std::min (length, total - start);
    clip->updateLevelEnvelopes (start, first);

    if (length > first)
        clip->updateLevelEnvelopes (0, length - first);

    clip->sendChangeMessage();
}

//==============================================================================
// Tempo and host sync.

void SamplePlayer::guessSyncedLength (int length)
{
    if (length == 0)
        length = getClipLengthInSamples();

    if (length == 0)
        return;

    const auto measures = ClipTempo::guessMeasures (length, (int) getSampleRate());
    setPlain (getParameter (syncedLengthIndex), measures);
    loopIn->setPlainValue (0.0f);
    loopOut->setPlainValue (1.0f);
}

float SamplePlayer::getSyncTempo() const noexcept
{
    const auto position = sharedPosition();
    const auto bpm = getBpmOrDefault (position);

    if (bpm == 0.0)
        return 1.0f;

    if (isTrack())
        return (float) (bpm / trackTempo.load());

    const auto length = clip->getLengthInSamples();

    if (length > 0 && !clip->isLoading() && isLooping() && !isRecording())
    {
        const auto measures = getParameter (syncedLengthIndex).getPlainValue();
        auto ratio = (double) length / ((double) measures * samplesPerMeasure());

        if (auto* deck = getLinkedDeck(); deck != nullptr && deck->getPlaySpeedSemitones() != 0.0f)
            ratio *= std::pow (2.0, deck->getPlaySpeedSemitones() / 12.0);

        return std::isfinite (ratio) ? (float) ratio : 1.0f;
    }

    return 1.0f;
}

void SamplePlayer::syncToHost (const juce::AudioPlayHead::PositionInfo& position, int numSamples) noexcept
{
    const auto measure = samplesPerMeasure();
    // The place in the bar in whole samples; the margin keeps a sample that floating point lands a
    // hair below its whole value.
    const auto barPosition = (int) ((double) measure * ClipTempo::barFraction (position) + 1.0e-6);
    const auto rate = (double) getParameter (freqIndex).getPlainValue() * shifter.getTempoFactor();
    const auto span = (double) numSamples * std::abs (rate);
    const auto length = clip->getLengthInSamples();
    const auto type = entranceType.load();
    auto entryPhase =
        std::fmod ((double) loopIn->getPlainValue() * getParameter (syncedLengthIndex).getPlainValue(), 1.0);
    if (!(entryPhase >= 0.0))
        entryPhase = 0.0;

    // A loop recording ends once the bar has passed its start again (plus 1/16 measure).
    if (isRecording() && waitingForBarEnd.load())
    {
        const auto w0 = (double) recordStart.load() + measure / 16;
        const auto w1 = span + w0;
        const auto p = (double) measure <= w1 ? (double) barPosition + measure : (double) barPosition;

        if (w0 <= p && p <= w1)
            finishRecording();
    }

    if (type == 0)
    {
        if (isLooping() && !started.load() && playToggle.load())
        {
            jumpTo ((double) loopIn->getPlainValue() * length, 0);
            started = true;
            raise (broadcastRequest);
        }
    }
    else
    {
        // The entry point (phase e of the bar) is placed on its very sample when it falls into this
        // block, so a loop toggled on mid-bar starts exactly at the next bar line (for e = 0).
        const auto entry = (int) (entryPhase * measure);
        auto offset = entry - barPosition;
        if (offset < 0)
            offset += measure;

        if (offset < numSamples)
        {
            if (isLooping() && playToggle.load() && !started.load() && length > 0 && !clip->isLoading())
            {
                started = true;
                syncedRestartPosition = (double) entry;

                // The restart happens at the entry whether or not the resync latch lets the launch
                // reset the tempo and speed again.
                if (!launch (offset))
                    restartAtSyncedPosition (offset);

                raise (broadcastRequest);
            }
            else if (isTrack())
            {
                if (playToggle.load() && !started.load())
                {
                    started = true;
                    const auto start = (double) loopIn->getPlainValue() * length;
                    jumpTo (start, offset);
                    syncedRestartPosition = start;
                    raise (broadcastRequest);
                }
                else if (!playToggle.load() && started.load())
                {
                    startReleaseNow();
                    raise (broadcastRequest);
                }
            }
        }
    }

    // A loop toggled off plays on to its exit point.
    if (length > 0 && isLooping() && started.load() && !playToggle.load() && isPlaying())
    {
        auto exitPoint = (juce::int64) ((double) loopOut->getPlainValue() * length) % length;
        auto current = (juce::int64) shifter.getPosition();

        if (type == 1)
        {
            exitPoint %= measure;
            current %= measure;
        }

        if ((double) exitPoint <= (double) current && (double) current <= span + (double) exitPoint)
        {
            startReleaseNow();
            raise (broadcastRequest);
        }
    }
}

bool SamplePlayer::launch (int blockOffset) noexcept
{
    if (isBusy() || getParameter (resyncIndex).getPlainValue() == 1.0f)
        return false;

    setPlain (getParameter (resyncIndex), 1.0f);
    setPlain (getParameter (freqIndex), 1.0f);
    setPlain (getParameter (speedIndex), 0.0f);
    setPlain (getParameter (pitchIndex), 0.0f);

    if (!clipHoldsSamples() || isRecording() || getPlayHead() == nullptr)
        return false;

    const bool track = isTrack();
    const bool looping = isLooping();
    bool restarted = false;

    if (!track)
    {
        if (looping)
        {
            setPlain (getParameter (tempoIndex), getSyncTempo());
            if (getParameter (syncLockIndex).getPlainValue() != 0.0f)
                restarted = restartAtSyncedPosition (blockOffset);
        }
        else
        {
            setPlain (getParameter (tempoIndex), 1.0f);
        }
    }
    else
    {
        const auto bpm = getBpmOrDefault (sharedPosition());
        setPlain (getParameter (tempoIndex), bpm == 0.0 ? 1.0f : (float) (bpm / trackTempo.load()));
    }

    if ((looping || track) && !restarted)
        restarted = restartAtSyncedPosition (blockOffset);

    return restarted;
}

double SamplePlayer::computeSyncedPosition (int blockOffset) const noexcept
{
    if (!isLooping())
        return 0.0;

    const auto position = sharedPosition();
    const auto rate = services->getSampleRate();
    const auto bpm = getBpmOrDefault (position);
    auto ppq = getPpqOrZero (position);

    if (rate > 0.0 && blockOffset > 0)
        ppq += blockOffset * bpm / 60.0 / rate;

    const auto signature = position.getTimeSignature();
    const auto beats = signature.hasValue() ? signature->numerator : 4;
    return ClipTempo::syncedPosition (ppq, getParameter (syncedLengthIndex).getPlainValue(), beats,
                                      clip->getLengthInSamples());
}

bool SamplePlayer::restartAtSyncedPosition (int blockOffset) noexcept
{
    if (!clipHoldsSamples())
        return false;

    if (getParameter (syncLockIndex).getPlainValue() != 0.0f && !isTrack())
        syncedRestartPosition = computeSyncedPosition (blockOffset);

    jumpTo (syncedRestartPosition.load(), blockOffset);
    return true;
}

void SamplePlayer::setSyncMeasures (float measures)
{
    if (measures == 0.0f || getPlayHead() == nullptr)
        return;

    setPlain (getParameter (syncedLengthIndex), measures);

    if (getParameter (syncLockIndex).getPlainValue() != 0.0f && !isBusy())
        launch();
}

void SamplePlayer::lockSyncedParameters()
{
    if (getParameter (syncLockIndex).getPlainValue() == 0.0f || !(isLooping() || isTrack()))
        return;

    for (auto index : {tempoIndex, pitchIndex, speedIndex})
        getParameter (index).setFlagAsync (false);
}

void SamplePlayer::followTempo() noexcept
{
    const auto code = stateCode.load();

    if (!isLooping() || !isPlaying() || getParameter (syncLockIndex).getPlainValue() == 0.0f || isHeld()
        || code == stackingState || code == waitingState || getBpmOrDefault (sharedPosition()) <= 0.0)
        return;

    const auto ratio = getSyncTempo();
    if (std::abs ((double) ratio - shifter.getTempoFactor()) > 0.01)
        setPlain (getParameter (tempoIndex), ratio);
}

//==============================================================================
// Rendering.

void SamplePlayer::renderClip (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                               AudioClip::AudioReader& reader) noexcept
{
    const auto numSamples = output.getNumSamples();
    const bool recording = isRecording();

    if (!clipHoldsSamples() && !recording)
    {
        input.clear();
        return;
    }

    const bool playing = updatePlayingState();

    if (shifter.isRendering() && !playing && !recording)
    {
        shifter.setRendering (false);
        output.clear();
    }

    computeSpeeds (numSamples);

    const bool stackingNow = isStacking() && playing;

    if (recording || stackingNow || (playing && stackWriter.isFading()))
    {
        if (recording || stackingNow)
            for (int c = 0; c < 2; ++c)
                output.copyFrom (c, 0, input, std::min (c, input.getNumChannels() - 1), 0, numSamples);

        writeRecording (input, numSamples, reader);
    }

    input.clear();

    if (playing)
        shifter.render (speeds.data(), numSamples, output);

    // A linked clip fades by 40 dB as its deck comes to a stand.
    if (getLinkedDeck() != nullptr)
    {
        for (int c = 0; c < 2; ++c)
        {
            auto* data = output.getWritePointer (c);
            for (int i = 0; i < numSamples; ++i)
                if (std::abs (speeds[(size_t) i]) < ClipTempo::fullLevelSpeed)
                    data[i] *= ClipTempo::linkedDeckGain (speeds[(size_t) i]);
        }
    }
}

void SamplePlayer::computeSpeeds (int numSamples) noexcept
{
    auto* deck = getLinkedDeck();
    auto target = (float) std::pow (2.0, getParameter (speedIndex).getPlainValue() / 12.0)
                  * getParameter (freqIndex).getPlainValue();

    if ((deck != nullptr && deck->isTouched()) || scrubbing.load())
    {
        if (getParameter (resyncIndex).getPlainValue() != 0.0f)
            setPlain (getParameter (resyncIndex), 0.0f);
    }
    else
    {
        const auto k = deck != nullptr ? deck->getFriction() : 0.5f;
        target = targetSpeed + k * (target - targetSpeed);
    }

    if (!std::isfinite (target))
        target = 0.0f;

    targetSpeed = target;
    targetSpeedOut.store (target);

    for (int i = 0; i < numSamples; ++i)
        speeds[(size_t) i] = previousSpeed + (target - previousSpeed) * (float) (i + 1) / (float) numSamples;

    if (deck != nullptr)
    {
        if (const auto* deckSpeeds = deck->getBlockSpeeds (numSamples))
            for (int i = 0; i < numSamples; ++i)
                speeds[(size_t) i] *= deckSpeeds[i];
    }

    previousSpeed = target;
}

int SamplePlayer::computeStateCode() noexcept
{
    if (waitingForBarEnd.load())
        return waitingState;

    if (isRecording())
        return sharedPosition().getIsPlaying() ? recordingState : waitingState;

    if (isStacking())
        return stackingState;

    const bool playing = updatePlayingState();

    if (started.load() != playToggle.load() || shifter.getEnvelope().isReleasing())
        return changingState;

    if (playing)
        return isLooping() ? loopState : (isTrack() ? trackState : oneShotState);

    return clipHoldsSamples() || isFinishingRecording() ? silentState : noClipState;
}

//==============================================================================
// Parameters.

void SamplePlayer::setPlain (MidiParam& parameter, float value)
{
    if (parameter.getPlainValue() != value)
        parameter.setPlainValue (value);
}

void SamplePlayer::setQuietly (MidiParam& parameter, float plainValue)
{
    if (parameter.getPlainValue() != plainValue)
        parameter.setValueNotifying (parameter.getNormalisableRange().convertTo0to1 (plainValue), false, 0.0);
}

//==============================================================================
// Loading and metadata.

void SamplePlayer::loadFile (const juce::File& file) { loadCommands->loadFile (file); }

void SamplePlayer::loadClipRecord (const juce::ValueTree& record) { loadCommands->loadClipRecord (record); }

void SamplePlayer::readClipMetadata()
{
    const auto file = getClipFile();
    ClipMetadata::FileInfo info;

    if (!ClipMetadata::readFileInfo (file, info))
        return;

    auto meta = getCurrentPresetTree();
    if (!meta.isValid())
        meta = findPresetByName (ClipMetadata::filteredName (file.getFileNameWithoutExtension()));

    ClipMetadata::writeProperties (meta, file, info, estimateClipBpm());
}

void SamplePlayer::requestClipInfo (bool refresh)
{
    juce::ignoreUnused (refresh);
    auto address = ApiSettings::endpoint ("audioclip/get_audio_info/");
    const auto id = (int) getCurrentPresetTree().getChildWithName ("asset").getProperty ("id", -1);

    if (id >= 0)
    {
        address = address.withParameter ("id", juce::String (id));
    }
    else
    {
        // The service learns the clip's name only, never where it lies on this computer.
        const auto file = getClipFile();
        if (file == juce::File())
            return;

        address = address.withParameter ("filename", file.getFileName());
        if (const auto pack = getCurrentPresetTree().getProperty ("pack").toString(); pack.isNotEmpty())
            address = address.withParameter ("pack", pack);
    }

    if (ApiSettings::isLoggedIn())
        address = address.withParameter ("email", ApiSettings::getUserEmail());

    getWebClient().enqueueRequest (address, ApiRequestKind::fetch);
}

void SamplePlayer::takeUpLoadedClip()
{
    const auto generation = audioGeneration.load();

    // Envelope rebuilds and writes also broadcast: a clip is taken up once per new audio.
    if (generation == takenGeneration || !clipHoldsSamples() || isRecording() || getClipFile() == juce::File())
        return;

    takenGeneration = generation;
    readClipMetadata();

    if (isLooping())
        guessSyncedLength (0);

    requestPresetByName (false);
    requestClipInfo (false);

    if (isTrack() || isLooping())
        setPlain (getParameter (syncLockIndex), 1.0f);

    updatePlayMode();

    if (playAfterLoad.exchange (false))
        playFrom (-1.0, 1.0f);

    sendChangeMessage();
}

//==============================================================================
void SamplePlayer::parameterChangedNow (int parameterIndex, float newValue, double)
{
    if (adaptor != nullptr)
        adaptor->reactNow (parameterIndex, newValue);
}

void SamplePlayer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    InternalPlugin::changeListenerCallback (source);

    if (source == loopRecorder.get())
        takeHelperResult();
    else if (source == clip.get())
    {
        if (hasClip())
            takeUpLoadedClip();
    }
    else if (auto* chain = getEffectsHost(); chain != nullptr && source == chain)
        sendChangeMessage();
}

void SamplePlayer::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    InternalPlugin::valueTreePropertyChanged (tree, property);

    // An online preset's clip: loaded when it is on disk, else downloaded.
    if (tree.getType() != juce::Identifier ("asset") || property != juce::Identifier ("id")
        || StoredValue::toIntClamped (tree.getProperty ("id", -1), -1) == -1
        || tree.getParent() != getCurrentPresetTree() || hasClip() || isBusy())
        return;

    loadClipRecord (tree);
}

void SamplePlayer::valueTreeRedirected (juce::ValueTree& tree)
{
    InternalPlugin::valueTreeRedirected (tree);
    sendChangeMessage();
}
