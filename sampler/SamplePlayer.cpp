/*
 * Plays, records and stacks one clip, with its controls exposed as parameters. Each block goes
 * through process: requests from other threads are applied first, then slices, triggers and host
 * sync run, renderClip records the input and renders the clip, and the strip's gains and the
 * effect chain shape the result, which replaces the block. Flags such as started and numJumps are
 * atomics because other threads query them, and work meant for the message thread is raised as
 * request bits. prepare must run before process, which stays silent for blocks longer than the
 * prepared size.
 */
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
#include "sampler/SamplePlayerEffectsHost.h"
#include "sampler/SamplePlayerMidiAdaptor.h"
#include "sampler/SamplePlayerStateKeys.h"

#include <cmath>
#include <utility>

namespace
{
// Counted up by the constructor, so indices start at 0 in order of construction; setIndex can
// replace one later.
std::atomic<int> playersMade{0};
// While set, now() calls this in place of the millisecond counter, for all players at once.
std::atomic<SamplePlayer::Clock> testClock{nullptr};

constexpr juce::uint32 red = 0xFFFF0000;
constexpr juce::uint32 blue = 0xFF0000FF;
constexpr juce::uint32 gold = 0xFFFFD700;
constexpr juce::uint32 white = 0xFFFFFFFF;

constexpr int reservedMidiBytes = 4096;
constexpr int speedBlocks = 10;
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
    // A juce::AudioBuffer built on channel pointers refers to their memory without owning it, so
    // the view must not outlive the buffer.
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

// The order of the steps matters. The engine's parameter objects come first because
// buildParameters makes mirrors of them, and the clip must exist before its callback is set and
// before the record helper, which keeps references to the clip, the recording buffer and the two
// recording positions.
SamplePlayer::SamplePlayer() : InternalPlugin (playerBuses()), services (ProcessorServices::getShared())
{
    MessageThreadRequests::add (requests);
    EffectsHost::installAsProcessorChain();

    playerIndex = playersMade.fetch_add (1);
    showsAudioContent = true;

    // Cues start at -1, outside the 0..1 fractions of a clip; the first four are then placed at 0,
    // 0.25, 0.5 and 0.75.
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
        // The engine is switched first; only then does the generation count rise to tell that the
        // audio has changed.
        shifterParameters->setSourceBuffer (audio);
        audioGeneration.fetch_add (1);
    };

    loopIn = std::make_unique<MidiParam> ("In", juce::NormalisableRange<float> (0.0f, 1.0f));
    loopOut = std::make_unique<MidiParam> ("Out", juce::NormalisableRange<float> (0.0f, 1.0f));
    buildParameters();
    finishConstruction();

    adaptor = std::make_unique<SamplePlayerMidiAdaptor> (*this);
    loopRecorder = std::make_unique<LoopRecordHelper> (recordingBuffer, *clip, writePosition, recordedLength);

    // The player's own kind of chain: it mirrors the player's parameters, answers the mixer ids and
    // focuses the player for the rack.
    setEffectsHost (std::make_unique<SamplePlayerEffectsHost> (*this));
    auto& chain = getChain();
    chain.setName ("Sampler" + juce::String (getIndex()));
    chain.setOwnerName ("Sampler " + juce::String (getIndex() + 1));
    chain.addChangeListener (this);

    const StoppableMessageLock messageLock;
    // JUCE wants the message lock held when a change listener is added from another thread, so
    // these two are added only under it.
    if (messageLock.lockWasGained())
    {
        clip->addChangeListener (this);
        loopRecorder->addChangeListener (this);
    }
}

SamplePlayer::~SamplePlayer()
{
    // Background work ends and the request registration goes before any member is destroyed, so
    // that neither reaches a half-dismantled player.
    stopBackgroundWork();
    MessageThreadRequests::remove (requests);

    clip->removeChangeListener (this);
    loopRecorder->removeChangeListener (this);
    if (auto* chain = getEffectsHost())
        chain->removeChangeListener (this);

    // The clip stops its loader before it goes; until then the loader may still hand the engine
    // new audio, which is why the engine's parameters outlive it.
    loopRecorder.reset();
    // The record helper is gone by now: it holds a reference to this clip and its thread could
    // otherwise still call setAudio on it.
    clip.reset();
    adaptor.reset();
}

// Creates the parameters in the order of their index constants. The add helper keeps the pointer
// returned by addParam under the given index and asserts that the parameter count matches, so a
// parameter inserted or moved here needs the constants changed with it.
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
    // Starting values are normalised positions, not plain ones, since setValueNotifying takes 0..1
    // (setQuietly converts for the same reason). The 0.02 of the release is therefore a place in
    // its range, not a time.
    const std::array<std::pair<MidiParam*, float>, 4> envelopeStarts{{{&envelope.getAttack(), 0.0f},
                                                                      {&envelope.getDecay(), 0.0f},
                                                                      {&envelope.getSustain(), 1.0f},
                                                                      {&envelope.getRelease(), 0.02f}}};

    for (size_t i = 0; i < envelopeStarts.size(); ++i)
    {
        auto mirror = std::make_unique<MidiParam> (*envelopeStarts[i].first);
        mirror->setValueNotifying (envelopeStarts[i].second, false, 0.0);
        // Relies on the four envelope indices following each other in the order attack, decay,
        // sustain, release.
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

    // In measures, from 1/64 to 16; the parameter starts at a quarter of a measure.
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

// The counter has 32 bits and wraps after about 49.7 days. A difference of two readings taken in
// juce::uint32 stays right across the wrap, a comparison of the readings themselves does not.
juce::uint32 SamplePlayer::now() noexcept
{
    const auto clock = testClock.load();
    return clock != nullptr ? clock() : juce::Time::getMillisecondCounter();
}

bool SamplePlayer::onAudioThread() const noexcept { return AudioThreadMark::isAudioThread(); }

// The bits are set before the wake-up, so whoever answers it finds them. The same bit raised again
// before it is taken merges with the first.
void SamplePlayer::raise (juce::uint32 bits) noexcept
{
    pendingRequests.fetch_or (bits);
    requests.raiseRequest();
}

//==============================================================================
void SamplePlayer::setIndex (int index)
{
    // Only the owner name follows the new index, counted from 1: index 2 reads "Sampler 3". The
    // chain's own name keeps the number it got in the constructor.
    playerIndex = index;
    getChain().setOwnerName ("Sampler " + juce::String (index + 1));
}

EffectsHost& SamplePlayer::getChain() { return getOrCreateEffectsHost(); }

// A missing or empty deck list unlinks the player.
void SamplePlayer::linkToFirstDeck()
{
    setLinkedDeck (deckList != nullptr && !deckList->isEmpty() ? deckList->getFirst() : nullptr);
}

// Decks count from 1; 0 stands for no link, no deck list, or a linked deck that is not in the
// list.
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
    // At least 1, so that the buffers sized below are never empty.
    const auto blockSize = std::max (1, maximumBlockSize);

    shifter.prepare (sampleRate, blockSize);
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    getChain().prepare (sampleRate, blockSize, 2);

    // Sized here because computeSpeeds writes one value per sample on the audio thread, where the
    // vector must not grow; process checks its size first.
    speeds.assign ((size_t) (speedBlocks * blockSize), 1.0f);
    liveInputCopy.setSize (2, blockSize);
    // Reserving the storage now spares the audio thread an allocation as long as a block's events
    // fit into it.
    for (auto* midi : {&learnScratch, &chainMidi, &keptMidi})
        midi->ensureSize (reservedMidiBytes);

    velocityRamp.setRampLength ((int) std::floor (sampleRate * AudioNode::rampSeconds));
    velocityRamp.setCurrentAndTarget (velocityGain.load());
    // Current value and target are set together, so the first block does not ramp in from an older
    // gain.
    preparedBlockSize = blockSize;

    // A recording may start at any block: room for its first measures is made now.
    const auto measure = services->getPlayHead().getSamplesPerMeasure (sampleRate);
    // Room for one measure more than measuresAhead, limited to 60 seconds. At 48 kHz, with 96000
    // samples to the measure (4/4 at 120 bpm), the limit is 2880000 samples and takes effect above
    // 30 measures.
    recordingBuffer.reserve ((int) std::min ((double) (measuresAhead + 1) * measure, maximumSecondsAhead * sampleRate));

    // A clip read at another rate is read again, resampled to the new one.
    const auto file = getClipFile();
    const auto rate = (float) sampleRate;

    // The rate is given to the clip before the file is set again, because the new read has to
    // resample to it.
    if (file != juce::File() && clip->getSampleRate() != rate)
    {
        // The same file again: nothing else about the player changes.
        clip->setSampleRate (rate);
        clip->clear();
        clip->setFile (file);
    }

    // Also reached by a player without a clip file, which gets the rate here.
    clip->setSampleRate (rate);
}

// The live input is const, while processing overwrites its block, so it is copied into a scratch
// buffer first. The result is not handed back: it stays in the strip's own buffer, from where
// mixInto fetches it.
void SamplePlayer::processLiveInput (const juce::AudioBuffer<float>& liveInput, juce::MidiBuffer& midi)
{
    const auto numSamples = liveInput.getNumSamples();

    if (numSamples > liveInputCopy.getNumSamples() || liveInput.getNumChannels() == 0)
    {
        // A last block size of 0 makes mixInto add nothing, so the audio of an earlier block is
        // not repeated.
        lastBlockSize.store (0);
        return;
    }

    for (int c = 0; c < 2; ++c)
        liveInputCopy.copyFrom (c, 0, liveInput, std::min (c, liveInput.getNumChannels() - 1), 0, numSamples);

    auto block = firstSamples (liveInputCopy, numSamples);
    processBlock (block, midi);
}

// Adds the result of the last processed block to the output, so it belongs after processLiveInput
// or process. A linked player goes into its deck's buffer in place of the one passed in, and adds
// nothing while the deck has none.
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
    // The own buffer may be longer than the last block, and only that block's samples are current,
    // so the shortest of the three lengths counts.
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
    // Done before the test for a loading clip, so that a reset or release does not have to wait
    // until loading ends.
    applyRequestsFromOtherThreads();

    // A clip that loads plays nothing, and nothing is recorded meanwhile.
    AudioClip::AudioReader reader (*clip);

    if (clip->isLoading() || getPlayHead() == nullptr)
    {
        output.clear();
        block.clear();
        return;
    }

    // The own buffer still holds the previous block, and the early returns below and in renderClip
    // write nothing to it; mixInto would otherwise play that block again.
    output.clear();

    auto* chain = getEffectsHost();

    if (!midi.isEmpty())
    {
        learnScratch.clear();
        getAudioNode().applyMidiLearn (midi, learnScratch);
        if (chain != nullptr)
            chain->applyMidiLearn (midi, learnScratch);
    }

    // Read once, so that the transport test and syncToHost work on the same position.
    const auto position = sharedPosition();

    // A loop follows the transport: it is silent while the shared play head stands.
    if (isLooping() && !position.getIsPlaying())
    {
        // This return comes before handleTriggers and before numJumps is set to 0, so jumps
        // already counted stay counted.
        block.clear();
        return;
    }

    // The call does more than ask: it can start or end playback. Slices advance only while the
    // clip plays, and ahead of this block's triggers.
    if (updatePlayingState())
        sliceStep (numSamples);

    handleTriggers (numSamples);
    applyVelocityOfJumps();
    syncToHost (position, numSamples);
    renderClip (block, output, reader);
    numJumps.store (0); // rendered: the shifter has taken them

    // The exchange takes the flag down, so one request starts one release, and only after the
    // block with its jumps has been rendered.
    if (std::exchange (releaseAfterRender, false))
        startReleaseNow();

    followTempo();

    // The strip's gains, with the velocity gain as its extra output gain.
    velocityRamp.setTarget (velocityGain.load());
    // The ramp covers exactly this block: from the current gain to the one numSamples later. With
    // both ends at 1 the audio would not change and the pass is skipped.
    const auto fromGain = velocityRamp.getCurrent();
    const auto toGain = velocityRamp.skip (numSamples);
    if (fromGain != 1.0f || toGain != 1.0f)
        for (int c = 0; c < 2; ++c)
            output.applyGainRamp (c, 0, numSamples, fromGain, toGain);

    getAudioNode().updateGains();
    getAudioNode().applyGains (output);

    if (chain != nullptr)
    {
        // The chain works on a copy, so whatever it does to its MIDI leaves the caller's events as
        // they are for the filter below.
        chainMidi.clear();
        chainMidi.addEvents (midi, 0, numSamples, 0);
        chain->process (output, chainMidi);
    }

    // Storing and comparing in one step raises a broadcast only for blocks in which the state
    // differs from the last one seen.
    const auto code = computeStateCode();
    if (stateCode.exchange (code) != code)
        raise (broadcastRequest);

    // Only the events at the start of the block leave the player.
    keptMidi.clear();
    // Takes events at samples 0 to 99, whatever the block length. swapWith then trades the storage
    // of the two buffers instead of copying the events back.
    keptMidi.addEvents (midi, 0, 100, 0);
    midi.swapWith (keptMidi);

    // The block gets a copy and the own buffer keeps the result, which mixInto may still need.
    for (int c = 0; c < std::min (2, block.getNumChannels()); ++c)
        block.copyFrom (c, 0, output, c, 0, numSamples);
    // Channels beyond the stereo pair would otherwise pass their input through.
    for (int c = 2; c < block.getNumChannels(); ++c)
        block.clear (c, 0, numSamples);
}

void SamplePlayer::applyRequestsFromOtherThreads() noexcept
{
    auto& envelope = shifter.getEnvelope();

    // A reset outranks a release: when both are pending for one block, the release flag is dropped
    // and only the reset's call is made.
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

// At least 1, so that the result can be divided by.
int SamplePlayer::samplesPerMeasure() const noexcept
{
    return std::max (1, services->getPlayHead().getSamplesPerMeasure (services->getSampleRate()));
}

//==============================================================================
bool SamplePlayer::clipHoldsSamples() const noexcept { return !clip->isLoading() && clip->getLengthInSamples() > 0; }

int SamplePlayer::getClipLengthInSamples() const noexcept
{
    // During a recording the clip still has its former audio, so the length comes from the
    // recording; progress, track test and tempo estimate follow it through this method.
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

    // Other threads, the audio thread among them, go without the file test, because existsAsFile
    // asks the file system.
    return false;
}

// A file that has vanished from disk counts as none, so callers need only compare with an empty
// juce::File.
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

// A cue number out of range reads as 0 here and is ignored by setCuePosition.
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

    // Limited to 1, because a clip still counts as playing for up to four seconds past its end.
    return (float) std::min (1.0, shifter.getPosition() / (double) length);
}

bool SamplePlayer::isFinishingRecording() const noexcept
{
    const auto phase = recordPhase.load();
    // The phases other than idle and recording all belong to the closing of a recording.
    return phase != idlePhase && phase != recordingPhase;
}

bool SamplePlayer::envelopeSounds() const noexcept
{
    // getEnvelope has no const form, hence the cast; the envelope is only read. An attack counts
    // even at level 0, since it is about to rise, while the other active stages need a level above
    // 0.
    auto& envelope = const_cast<BPMShifter&> (shifter).getEnvelope();
    const auto stage = envelope.getStage();
    return stage == ADSR_Generator::attack || (stage != ADSR_Generator::idle && envelope.getLevel() > 0.0f);
}

// Answers the question of updatePlayingState without changing anything, so it can be asked from
// const code. The position window appears in both and must be changed in both. Before playback has
// started this one wants an audible envelope, where the other accepts any active one.
bool SamplePlayer::isPlaying() const noexcept
{
    if (!clipHoldsSamples() || recordPhase.load() != idlePhase)
        return false;

    if (!started.load())
        return numJumps.load() > 0 || envelopeSounds();

    const auto rate = getSampleRate();
    // The window leaves two seconds before the clip and four after it. At 44.1 kHz a clip of 88200
    // samples plays between positions -88200 and 264600, both excluded; a loop or a waiting jump
    // plays regardless of the position.
    const auto position = shifter.getPosition();
    return (position > -2.0 * rate && position < clip->getLengthInSamples() + 4.0 * rate) || isLooping()
           || numJumps.load() > 0;
}

// Decides whether the clip plays and moves the playing state along: a waiting jump starts
// playback, and a one-shot that has left its window ends it. It runs several times in a block, so
// a repeated call must find the state settled and change nothing more.
bool SamplePlayer::updatePlayingState() noexcept
{
    if (!clipHoldsSamples() || recordPhase.load() != idlePhase)
        return false;

    auto& envelope = shifter.getEnvelope();

    if (!started.load())
    {
        if (numJumps.load() > 0)
        {
            // Both flags change together, because computeStateCode reports a changing state while
            // they differ.
            started = true;
            playToggle = true;
            return true;
        }

        // Playback is over, but an envelope still active keeps the clip rendering so that its
        // release can fade out.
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
    // A release already under way carries on instead of being started afresh.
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
    // A preset without a title falls back to the name of the plugin.
    const auto title = getCurrentPresetTree().getProperty ("title").toString();
    return title.isNotEmpty() ? title : getName();
}

bool SamplePlayer::isHeld() const noexcept
{
    // Held means either the platter of the linked deck or a scrub of the player itself; an
    // unlinked player can only be scrubbed.
    auto* deck = getLinkedDeck();
    return (deck != nullptr && deck->isTouched()) || scrubbing.load();
}

bool SamplePlayer::isFocused() const { return focusedItem != nullptr && focusedItem->getHost() == getEffectsHost(); }

juce::ValueTree SamplePlayer::getTrackData() const { return trackData; }

// Assigns a new empty tree and does not empty the old one, so a juce::ValueTree handed out earlier
// by getTrackData keeps its contents.
void SamplePlayer::clearTrackData() { trackData = juce::ValueTree (SamplePlayerStateKeys::trackData); }

//==============================================================================
void SamplePlayer::focus()
{
    // The deck and the change messages below belong to the message thread. A call from elsewhere
    // leaves a request bit and returns, so the focus changes later.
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

// The first matching state wins: recording or active stacking, then playback within the clip, then
// an empty pad that is busy or downloading, then a silent clip. Focus and the last blend are laid
// over the outcome. The brightness of a playing pad follows its level: 0.2 at a mean level of 0,
// 0.5 at 1.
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

    // Stacking shows as recording only on a playing loop; a playing one-shot has a fill of its own
    // below, and stacking on a silent clip does not show.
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
// Rendering.

void SamplePlayer::renderClip (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                               AudioClip::AudioReader& reader) noexcept
{
    const auto numSamples = output.getNumSamples();
    // Taken once, so that the tests below agree within the block even if the record phase changes
    // meanwhile.
    const bool recording = isRecording();

    if (!clipHoldsSamples() && !recording)
    {
        input.clear();
        return;
    }

    const bool playing = updatePlayingState();

    // Switches the engine off a single time when playback has ended; later silent blocks find it
    // off already.
    if (shifter.isRendering() && !playing && !recording)
    {
        shifter.setRendering (false);
        output.clear();
    }

    computeSpeeds (numSamples);

    const bool stackingNow = isStacking() && playing;

    // The third case goes on writing after stacking has been switched off, until the writer's fade
    // has run out.
    if (recording || stackingNow || (playing && stackWriter.isFading()))
    {
        // Makes the input heard while it is recorded or stacked, on both sides if it is mono.
        // During a mere fade-out of the writer it is not heard.
        if (recording || stackingNow)
            for (int c = 0; c < 2; ++c)
                output.copyFrom (c, 0, input, std::min (c, input.getNumChannels() - 1), 0, numSamples);

        writeRecording (input, numSamples, reader);
    }

    // Only now, because writeRecording still needed the input.
    input.clear();

    if (playing)
        shifter.render (speeds.data(), numSamples, output);

    // A linked clip fades by 40 dB as its deck comes to a stand (one vectorised pass finds whether
    // any sample of the block is that slow).
    int slowSamples = 0;
    if (getLinkedDeck() != nullptr)
        for (int i = 0; i < numSamples; ++i)
            slowSamples += std::abs (speeds[(size_t) i]) < ClipTempo::fullLevelSpeed ? 1 : 0;

    // A speed of 0.05, half of the limit, gives -20 dB, so that sample is multiplied by 0.1. The
    // magnitude counts, so backward motion is treated alike. Without a linked deck the count stays
    // 0 and the pass is skipped.
    if (slowSamples > 0)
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

// Fills speeds with one factor per sample: the player's own speed, smoothed from block to block
// and ramped inside the block, times the deck's speed if there is one. It must run before the clip
// is rendered and before the slow-deck fade, which both read the array.
void SamplePlayer::computeSpeeds (int numSamples) noexcept
{
    auto* deck = getLinkedDeck();
    // Twelve semitones double the speed: 12 gives 2, -12 gives 0.5 and 0 gives 1, each multiplied
    // by the frequency factor.
    auto target = (float) std::pow (2.0, getParameter (speedIndex).getPlainValue() / 12.0)
                  * getParameter (freqIndex).getPlainValue();

    // While the deck or the player is held the target applies at once, without smoothing, and a
    // resync that is switched on is switched off.
    if ((deck != nullptr && deck->isTouched()) || scrubbing.load())
    {
        if (getParameter (resyncIndex).getPlainValue() != 0.0f)
            setPlain (getParameter (resyncIndex), 0.0f);
    }
    else
    {
        const auto k = deck != nullptr ? deck->getFriction() : 0.5f;
        // Each block covers the share k of the remaining distance. From 1 towards 2 with k = 0.5
        // the targets are 1.5, 1.75 and 1.875; k = 1 arrives at once and k = 0 stays put. The step
        // is per block, so shorter blocks arrive sooner.
        target = targetSpeed + k * (target - targetSpeed);
    }

    // The smoothing feeds on its last result, so a single NaN or infinity would otherwise stay in
    // targetSpeed for good.
    if (!std::isfinite (target))
        target = 0.0f;

    targetSpeed = target;
    targetSpeedOut.store (target);

    // With i + 1 the last sample lands on the target and the next block continues from there
    // without a step: from 1 to 2 over four samples gives 1.25, 1.5, 1.75 and 2.
    for (int i = 0; i < numSamples; ++i)
        speeds[(size_t) i] = previousSpeed + (target - previousSpeed) * (float) (i + 1) / (float) numSamples;

    if (deck != nullptr)
    {
        // Without speeds for this block length the clip runs at the player's own speed.
        if (const auto* deckSpeeds = deck->getBlockSpeeds (numSamples))
            for (int i = 0; i < numSamples; ++i)
                speeds[(size_t) i] *= deckSpeeds[i];
    }

    // The player's own speed is kept, without the deck's factor, which is applied anew in the next
    // block.
    previousSpeed = target;
}

// Reduces the state to one code, the first match winning, so that process can detect a change with
// a single comparison. Waiting for the bar end comes before recording, and recording before
// stacking.
int SamplePlayer::computeStateCode() noexcept
{
    if (waitingForBarEnd.load())
        return waitingState;

    // A recording reports itself as waiting while the transport stands.
    if (isRecording())
        return sharedPosition().getIsPlaying() ? recordingState : waitingState;

    if (isStacking())
        return stackingState;

    const bool playing = updatePlayingState();

    // Reported while the two playback flags disagree or the envelope is releasing, that is,
    // between playing and silent.
    if (started.load() != playToggle.load() || shifter.getEnvelope().isReleasing())
        return changingState;

    if (playing)
        return isLooping() ? loopState : (isTrack() ? trackState : oneShotState);

    // A recording being turned into a clip counts as a silent clip, so the player does not appear
    // empty in between.
    return clipHoldsSamples() || isFinishingRecording() ? silentState : noClipState;
}

//==============================================================================
// Parameters.

void SamplePlayer::setPlain (MidiParam& parameter, float value)
{
    // An unchanged value is not written again, which spares the parameter a needless change.
    if (parameter.getPlainValue() != value)
        parameter.setPlainValue (value);
}

void SamplePlayer::setQuietly (MidiParam& parameter, float plainValue)
{
    // The comparison is in plain units, while setValueNotifying takes 0..1, hence the conversion
    // through the parameter's range.
    if (parameter.getPlainValue() != plainValue)
        parameter.setValueNotifying (parameter.getNormalisableRange().convertTo0to1 (plainValue), false, 0.0);
}

//==============================================================================
// Loading and metadata.

void SamplePlayer::loadFile (const juce::File& file) { loadCommands->loadFile (file); }

void SamplePlayer::loadClipRecord (const juce::ValueTree& record) { loadCommands->loadClipRecord (record); }

//==============================================================================
void SamplePlayer::parameterChangedNow (int parameterIndex, float newValue, double)
{
    // The constructor makes the adaptor only after the parameters, so a change arriving before
    // that finds none and is passed over.
    if (adaptor != nullptr)
        adaptor->reactNow (parameterIndex, newValue);
}
