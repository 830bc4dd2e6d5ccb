/*
 * Convolves the first two channels in place with an impulse read from an audio file. A load
 * decodes on the calling thread into a single waiting slot, from which process, or prepare while
 * no block runs, moves the impulse into the engine. The path of the last successful load drives
 * both saving and the reload after a rate change. Restoring a state tries files on disk, then a
 * web exchange in which requestClip, onWebResult and onDownloadFinished follow one another, the
 * awaited fields marking how far it has come. Until prepare has run, process leaves its block
 * untouched.
 */
#include "effects/time_pitch/ConvolutionProcessor.h"

#include "effects/time_pitch/FIRImpulseFilterUI.h"

#include "core/DisplayMessage.h"
#include "core/LocalPath.h"
#include "core/LocalWebFiles.h"
#include "core/SharedConstants.h"
#include "effects/filter_modulation/NonFiniteGuard.h"
#include "effects/time_pitch/ImpulseResponseReader.h"
#include "parameters/MidiParam.h"
#include "plugin_base/PresetWebRequests.h"

namespace
{
const juce::Identifier fileKey ("file");
// Only read here, never written: the second spelling serves as a fallback when the first is absent
// or empty.
const juce::Identifier presetNameKey ("preset_name");
const juce::Identifier otherPresetNameKey ("presetName");
} // namespace

ConvolutionProcessor::ConvolutionProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = convolutionTypeId;
    getEnabledParam().setPlainValue (1.0f);
    addParam (std::make_unique<MidiParam> (getMixParam()));
    finishConstruction();
}

ConvolutionProcessor::~ConvolutionProcessor()
{
    // A reload still pending from prepare must not reach an object whose members are being
    // destroyed.
    cancelPendingUpdate();
    stopBackgroundWork();
}

//==============================================================================
juce::File ConvolutionProcessor::mediaFolder()
{
    return SharedConstants::apiMediaFolder().getChildFile ("1").getChildFile (mediaPack);
}

juce::File ConvolutionProcessor::mediaFileFor (const juce::String& storedName)
{
    // Both kinds of separator are matched, so a path stored on another platform still splits:
    // "C:\clips\Hall.wav" gives "Hall.wav". Without a separator the search gives -1 and the
    // substring starts at 0, keeping the whole name.
    const auto lastComponent = storedName.substring (storedName.lastIndexOfAnyOf ("/\\") + 1);
    const auto legal = makeLegalSingleName (lastComponent);

    // A name that needed cleaning is not the name of a clip of ours.
    if (legal.isEmpty() || legal != lastComponent)
        return {};

    return childFileInside (mediaFolder(), {legal});
}

// Before the first prepare the shared rate stands in, and 44100 when that is unknown too. At 48000
// Hz the limit is 4 * 48000 = 192000 samples.
juce::int64 ConvolutionProcessor::sampleLimit() const noexcept
{
    auto rate = (double) preparedRate.load();
    if (rate <= 0.0)
        rate = sharedData->getSampleRate();
    if (rate <= 0.0)
        rate = 44100.0;
    return (juce::int64) (maximumImpulseSeconds * rate);
}

juce::Result ConvolutionProcessor::loadImpulseFile (const juce::File& file)
{
    // Held over the read as well as the hand-over, so that with two loading threads the impulse
    // left waiting and the path remembered come from the same file.
    const juce::ScopedLock sl (loadLock);

    auto impulse = ImpulseResponseReader::read (file, sampleLimit());
    if (!impulse.isValid())
        return juce::Result::fail (impulse.error);

    postImpulse (std::move (impulse.buffer), impulse.sampleRate);
    impulseFile.set (file);
    ++numLoads;
    sendChangeMessage();
    return juce::Result::ok();
}

void ConvolutionProcessor::postImpulse (juce::AudioBuffer<float>&& buffer, double sampleRate)
{
    WaitingImpulse replaced; // an impulse the audio thread never took goes here, freed outside the lock
    {
        const juce::SpinLock::ScopedLockType sl (waitingLock);
        replaced = std::move (waiting);
        waiting.buffer = std::move (buffer);
        waiting.sampleRate = sampleRate;
        // The slot holds one impulse, so the latest load wins. The release store pairs with the
        // acquire load at the top of takeWaitingImpulse.
        impulseWaiting.store (true, std::memory_order_release);
    }
}

void ConvolutionProcessor::takeWaitingImpulse() noexcept
{
    // Most blocks find nothing waiting and leave here without touching the lock.
    if (!impulseWaiting.load (std::memory_order_acquire))
        return;

    // When a loading thread holds the lock the flag stays up, so the next block tries again. The
    // second look at the flag may be relaxed because the lock already orders it against
    // postImpulse.
    const juce::SpinLock::ScopedTryLockType sl (waitingLock);
    if (!sl.isLocked() || !impulseWaiting.load (std::memory_order_relaxed))
        return;

    // The engine takes the buffer over without allocating and builds its new partitions on its own
    // thread; what stays here is an empty buffer.
    engine.loadImpulseResponse (std::move (waiting.buffer), waiting.sampleRate, juce::dsp::Convolution::Stereo::yes,
                                juce::dsp::Convolution::Trim::yes, juce::dsp::Convolution::Normalise::yes);
    // Cleared while the lock is still held; after unlocking, this store could wipe out the flag of
    // an impulse posted in between.
    impulseWaiting.store (false, std::memory_order_relaxed);
}

//==============================================================================
void ConvolutionProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    // preparedRate starts at 0, so the first prepare also counts as a change and rereads a file
    // that was loaded under a guessed rate.
    const auto rate = (int) sampleRate;
    maximumBlock = juce::jmax (1, maximumBlockSize);

    // The load limit follows the rate, so a new rate reads the impulse again; never here, under the
    // callback lock, but soon after on the message thread.
    if (preparedRate.exchange (rate) != rate && getImpulseFile().existsAsFile())
        triggerAsyncUpdate();

    // No block runs meanwhile: an impulse left before the first prepare goes in now.
    takeWaitingImpulse();
    engine.prepare ({sampleRate, (juce::uint32) maximumBlock, 2});
    impulseLength.store (engine.getCurrentIRSize());
    // Published last: process reads maximumBlock and uses the engine only after seeing this flag.
    enginePrepared.store (true, std::memory_order_release);

    if (getLatencySamples() != engine.getLatency())
        setLatencySamples (engine.getLatency());
}

void ConvolutionProcessor::handleAsyncUpdate()
{
    // A file that no longer reads is refused by loadImpulseFile, which leaves the current impulse
    // and path in place.
    if (const auto file = getImpulseFile(); file.existsAsFile())
        loadImpulseFile (file);
}

void ConvolutionProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer&)
{
    if (!enginePrepared.load (std::memory_order_acquire) || block.getNumChannels() == 0)
        return;

    takeWaitingImpulse();

    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        // The block is already silent; clearing the history as well keeps the tail of earlier
        // blocks from sounding after the gap.
        engine.reset();
        return;
    }

    const auto numSamples = (size_t) block.getNumSamples();
    // The engine is prepared for two channels, so further channels of the block pass unchanged.
    juce::dsp::AudioBlock<float> audio (block.getArrayOfWritePointers(),
                                        (size_t) juce::jmin (2, block.getNumChannels()), numSamples);

    // A host may send more samples than it announced. With maximumBlock 512, a block of 1200 runs
    // as 512, 512 and 176.
    for (size_t start = 0; start < numSamples; start += (size_t) maximumBlock)
    {
        auto part = audio.getSubBlock (start, juce::jmin ((size_t) maximumBlock, numSamples - start));
        juce::dsp::ProcessContextReplacing<float> context (part);
        engine.process (context);
    }

    impulseLength.store (engine.getCurrentIRSize(), std::memory_order_relaxed);
}

void ConvolutionProcessor::reset()
{
    engine.reset();
    // With the path gone, saveExtraState writes no file and a rate change reloads nothing until
    // another load succeeds.
    impulseFile.set ({});
}

//==============================================================================
void ConvolutionProcessor::saveExtraState (juce::ValueTree tree)
{
    if (const auto file = getImpulseFile(); file.existsAsFile())
        tree.setProperty (fileKey, file.getFullPathName(), nullptr);
}

void ConvolutionProcessor::loadExtraState (juce::ValueTree tree)
{
    // Each attempt below returns only when a load succeeds, so a file that exists but cannot be
    // read falls through to the next candidate.
    const auto stored = toLocalPath (tree[fileKey].toString()).trim();
    if (stored.isEmpty())
        return;

    // A path from a state is outside input: taken only when it is an audio file that reads as one.
    if (juce::File::isAbsolutePath (stored))
        if (const juce::File file (stored); file.existsAsFile() && loadImpulseFile (file).wasOk())
            return;

    // A preset called "Big Hall" is looked up as "Big_Hall.wav".
    const auto presetName = tree[presetNameKey].toString();
    for (const auto& candidate :
         {mediaFileFor (stored), mediaFileFor (presetName.replaceCharacter (' ', '_') + ".wav")})
        if (candidate.existsAsFile() && loadImpulseFile (candidate).wasOk())
            return;

    // A stored value with no base name, such as one ending in a separator or just ".wav", stops
    // the restore before the web is asked.
    const auto lastComponent = stored.substring (stored.lastIndexOfAnyOf ("/\\") + 1);
    if (lastComponent.upToLastOccurrenceOf (".", false, false).isEmpty())
        return;

    const auto clip = presetName.isNotEmpty() ? presetName : tree[otherPresetNameKey].toString();
    if (clip.isEmpty())
        return;

    // Never a request from inside a state load: it goes out from the message thread afterwards.
    juce::WeakReference<InternalPlugin> weakThis (this);
    // The processor may be deleted before the message runs, so the lambda holds a weak reference
    // and checks it on the message thread.
    juce::MessageManager::callAsync (
        [weakThis, clip]
        {
            if (auto* self = dynamic_cast<ConvolutionProcessor*> (weakThis.get()))
                self->requestClip (clip);
        });
}

void ConvolutionProcessor::requestClip (const juce::String& clipName)
{
    // A newer request replaces the older one: awaitedRecord changes, so a late answer to the
    // earlier address no longer matches in onWebResult.
    awaitedClip = clipName;
    awaitedDownload = juce::File();
    awaitedRecord = PresetWebRequests::audioInfoForFile (clipName, mediaPack);
    getWebClient().performRequest (awaitedRecord, false);
}

void ConvolutionProcessor::onWebResult (const ApiResult& result)
{
    // Taken only while a record is awaited: a clip is named, no download has started, and the
    // answer belongs to the address that was asked.
    if (awaitedClip.isEmpty() || awaitedDownload != juce::File()
        || ApiRequest::keyOf (result.url) != ApiRequest::keyOf (awaitedRecord))
        return;

    auto& client = getWebClient();
    client.consumeResult (result);

    // The clip itself, never its preview copy.
    const auto link = juce::URL (result.tree.hasProperty ("download_link") ? result.tree["download_link"].toString()
                                                                           : result.tree["audio_link"].toString());
    const auto target = mediaFileFor (juce::URL::removeEscapeChars (link.getFileName()));

    if (link.isEmpty() || target == juce::File() || !ImpulseResponseReader::hasAudioExtension (target)
        || target.getFileName().endsWithIgnoreCase ("_p.mp3"))
    {
        showDisplayMessage ("No impulse file for \"" + awaitedClip + "\"");
        awaitedClip.clear();
        return;
    }

    // A clip already in the media folder is loaded from there, and the exchange ends without a
    // download.
    if (target.existsAsFile())
    {
        awaitedClip.clear();
        loadImpulseFile (target);
        return;
    }

    // Set before queueing so the finished download can be recognised by its path; taken back when
    // the client refuses it, which ends the restore.
    awaitedDownload = target;
    if (!client.queueDownload (link, target))
    {
        awaitedClip.clear();
        awaitedDownload = juce::File();
    }
}

void ConvolutionProcessor::onDownloadFinished (const ApiResult& result)
{
    if (awaitedDownload == juce::File() || juce::File (result.text) != awaitedDownload)
        return;

    // Each awaited download is taken once; a repeat of its result, or any other download, is ignored.
    awaitedDownload = juce::File();
    awaitedClip.clear();
    getWebClient().consumeResult (result);

    if (result.isFinishedDownload())
        if (const auto loaded = loadImpulseFile (juce::File (result.text)); loaded.failed())
            showDisplayMessage (loaded.getErrorMessage());
}

juce::Component* ConvolutionProcessor::createEffectUI() { return new FIRImpulseFilterUI (*this); }
