/*
 * Holds one clip as stereo audio at the player's rate, together with RMS envelopes for drawing it.
 * setFile() and requestWriteToFile() only leave a request and wake the loader thread, whose run()
 * does the slow work. A load builds its buffer privately and hands it over through publishAudio().
 * The re-entrant lock guards the clip's state, while audioSwapLock covers just the exchange of the
 * buffer that AudioReader looks at. Each load carries a serial, so one overtaken by a newer
 * request is given up without touching the clip.
 */
#include "sampler/AudioClip.h"

#include "core/LocalPath.h"
#include "core/SafeAudioReader.h"
#include "core/SharedConstants.h"
#include "dsp/VarispeedResampler.h"

#include <cmath>

namespace
{
// An empty clip is a buffer of no samples rather than a null pointer, so the code here can use
// audio without a null test.
std::unique_ptr<juce::AudioBuffer<float>> emptyAudio() { return std::make_unique<juce::AudioBuffer<float>> (2, 0); }

/** The preview copy the program downloads beside a full-quality clip: name without extension
    followed by "_p.mp3". */
juce::File previewCopyOf (const juce::File& clipFile)
{
    // "Kick.wav" gives "Kick_p.mp3" in the same folder.
    return clipFile.getSiblingFile (clipFile.getFileNameWithoutExtension() + "_p.mp3");
}
} // namespace

AudioClip::AudioClip() : juce::Thread ("Clip Loader"), audio (emptyAudio()) {}

AudioClip::~AudioClip()
{
    // The thread goes first, since run() uses the members and can call onAudioReplaced through
    // publishAudio().
    stopThread (4000);
    onAudioReplaced = nullptr;
}

//==============================================================================
AudioClip::AudioReader::AudioReader (const AudioClip& clip) noexcept : lock (clip.audioSwapLock)
{
    // The buffer is picked up only if the lock was obtained and no load is under way, so callers
    // must cope with having no audio. The lock is held for the reader's lifetime and
    // publishAudio() waits for it, so keep readers short-lived.
    if (lock.isLocked() && !clip.loading.load (std::memory_order_acquire))
        buffer = clip.audio.get();
}

// Reports 0 during a load even though the previous audio is still in place, in step with what
// AudioReader hands out.
int AudioClip::getLengthInSamples() const noexcept { return loading.load() ? 0 : length.load(); }

juce::File AudioClip::getFile() const
{
    const juce::ScopedLock sl (lock);
    return file;
}

juce::String AudioClip::getLastError() const
{
    const juce::ScopedLock sl (lock);
    return lastError;
}

void AudioClip::setError (const juce::String& message)
{
    const juce::ScopedLock sl (lock);
    lastError = message;
}

float AudioClip::getLevelBlockSize() const
{
    const juce::ScopedLock sl (lock);
    return levelBlockSize;
}

int AudioClip::getNumLevelEntries() const
{
    const juce::ScopedLock sl (lock);
    return levelEnvelopes[0].size();
}

//==============================================================================
bool AudioClip::setFile (const juce::File& newFile)
{
    {
        const juce::ScopedLock sl (lock);

        // The platform's own rule: on Linux "Kick.wav" and "kick.wav" are two files.
        if (newFile == file && newFile != juce::File())
            return true;
    }

    if (newFile == juce::File() || !newFile.existsAsFile())
    {
        clear();
        return false;
    }

    // The preview copy of a clip is dropped once the full file loads, but only a copy the
    // program downloaded itself: a user's own file that happens to end "_p.mp3" stays.
    const auto preview = previewCopyOf (newFile);

    if (preview.existsAsFile() && preview.isAChildOf (SharedConstants::downloadsFolder()))
        preview.deleteFile();

    {
        // From here on getFile() names the new file and readers get no audio, although the load
        // has yet to start. There is one slot for a waiting load, so a newer request replaces it,
        // and the raised serial makes a load already running out of date. The true returned below
        // means the request was accepted; failures show up in getLastError().
        const juce::ScopedLock sl (lock);
        loading = true;
        file = newFile;
        pendingLoad = {Request::load, newFile, ++loadSerial};
    }

    startOrWake();
    return true;
}

void AudioClip::requestWriteToFile (const juce::File& target)
{
    {
        const juce::ScopedLock sl (lock);
        // Only the latest target waits here; an earlier one not yet begun is replaced.
        pendingWrite = {Request::write, target, 0};
    }

    startOrWake();
}

void AudioClip::startOrWake()
{
    // The thread is not running before the first request or after clear() has stopped it.
    if (isThreadRunning())
        notify();
    else
        startThread (juce::Thread::Priority::normal);
}

void AudioClip::clear()
{
    // The loader cannot wait for its own end, so it skips the stop when it gets here itself.
    if (juce::Thread::getCurrentThread() != this)
    {
        loading = false;
        stopThread (10000); // before taking the lock, so that a loader waiting for it can finish
    }

    {
        const juce::ScopedLock sl (lock);

        // A true value here belongs to a load that was requested in the meantime, and that load's
        // state must not be wiped.
        if (loading)
            return;

        pendingLoad = {};
        pendingWrite = {};
        emptyClip();
    }

    sendChangeMessage();
}

void AudioClip::emptyClip()
{
    const juce::ScopedLock sl (lock);
    // Publishing a buffer without samples makes onAudioReplaced receive null. Zeroing
    // levelBlockSize as well means later audio gets no envelopes until a level is asked for again.
    publishAudio (emptyAudio());
    levelBlockSize = 0.0f;

    for (auto& envelope : levelEnvelopes)
    {
        envelope.clear();
        envelope.minimiseStorageOverheads();
    }

    file = juce::File();
}

void AudioClip::publishAudio (std::unique_ptr<juce::AudioBuffer<float>> newAudio)
{
    const juce::ScopedLock sl (lock);

    {
        // Only the swap and the new length sit under the spin lock, to keep it short for readers.
        // The callback runs after it but still under lock, on whichever thread publishes, so it
        // must not wait for a thread that needs lock.
        const juce::SpinLock::ScopedLockType swap (audioSwapLock);
        std::swap (audio, newAudio);
        length = audio->getNumSamples();
    }

    if (onAudioReplaced)
        onAudioReplaced (audio->getNumSamples() > 0 ? audio.get() : nullptr);

    // newAudio, the old buffer, is freed here: no reader holds it any more.
}

void AudioClip::setAudio (juce::AudioBuffer<float>&& newAudio)
{
    auto buffer = std::make_unique<juce::AudioBuffer<float>> (2, newAudio.getNumSamples());

    for (int c = 0; c < 2; ++c)
        if (newAudio.getNumChannels() > 0)
            buffer->copyFrom (c, 0, newAudio, std::min (c, newAudio.getNumChannels() - 1), 0, newAudio.getNumSamples());

    {
        const juce::ScopedLock sl (lock);
        publishAudio (std::move (buffer));
        // Rebuilds the envelopes at the block size in use, and does nothing if none has been set.
        computeEnvelopesLocked (levelBlockSize);
    }

    sendChangeMessage();
}

//==============================================================================
void AudioClip::run()
{
    while (!threadShouldExit())
    {
        Request request;

        {
            // Swapping takes the request and leaves an empty one behind. The lock is released
            // before the work starts, so new requests can arrive during it. A load goes before a
            // write, so with both waiting the write saves the newly loaded audio.
            const juce::ScopedLock sl (lock);

            if (pendingLoad.kind != Request::none)
                std::swap (request, pendingLoad);
            else if (pendingWrite.kind != Request::none)
                std::swap (request, pendingWrite);
        }

        if (request.kind == Request::none)
        {
            // A notify() that comes just before this wait is remembered by the thread's event, so
            // a request queued in between is not missed.
            wait (-1);
            continue;
        }

        if (request.kind == Request::load)
            loadFile (request.file, request.serial);
        else
            writeToFile (request.file);

        sendChangeMessage();
    }
}

bool AudioClip::isCurrentLoad (juce::uint64 serial) const
{
    const juce::ScopedLock sl (lock);
    return serial == loadSerial;
}

void AudioClip::loadFile (const juce::File& source, juce::uint64 serial)
{
    // Ends a load that fails: the clip empties, unless a newer request has taken over.
    auto fail = [this, serial] (const juce::String& message)
    {
        const juce::ScopedLock sl (lock);

        if (serial != loadSerial)
            return;

        lastError = message;
        emptyClip();
        loading = false;
    };

    if (!source.existsAsFile())
    {
        fail ("The audio file \"" + source.getFullPathName() + "\" no longer exists.");
        return;
    }

    // The opener refuses damaged headers (absurd channels, rates and lengths) before anything is
    // allocated for them.
    const auto opened = SafeAudioReader::open (source);

    if (!opened.isOpen())
    {
        fail ("Cannot read \"" + source.getFileName() + "\": "
              + (opened.status == SafeAudioReader::Status::unknownFormat
                     ? juce::String ("it is not an audio file this program can open.")
                     : opened.problem + "."));
        return;
    }

    auto& reader = *opened.reader;

    // Leaves room for the read loop's last step, where position goes past the end by up to a block
    // and must not overflow an int.
    if (reader.lengthInSamples > std::numeric_limits<int>::max() - readBlockSize)
    {
        fail ("Cannot read \"" + source.getFileName() + "\": the file is too long.");
        return;
    }

    const auto fileLength = (int) reader.lengthInSamples;
    // Read once, so that a change of rate during the load cannot mix two rates in one clip.
    const auto rate = sampleRate.load();
    // One second of 44100 samples becomes 48000 at a rate of 48000; a fraction of a sample is
    // rounded up.
    const auto newLength = std::ceil ((double) rate * fileLength / reader.sampleRate);

    // Written as a negated comparison so that NaN is refused along with values too large for an
    // int.
    if (!(newLength <= (double) std::numeric_limits<int>::max()))
    {
        fail ("Cannot read \"" + source.getFileName() + "\": the file is too long.");
        return;
    }

    // A file that is long but real can still be more than this machine holds; that ends the load
    // with a message, not the loader thread.
    std::unique_ptr<juce::AudioBuffer<float>> buffer;

    try
    {
        buffer = std::make_unique<juce::AudioBuffer<float>> (2, fileLength);
    }
    catch (const std::bad_alloc&)
    {
        fail ("Cannot read \"" + source.getFileName() + "\": there is not enough memory for it.");
        return;
    }

    buffer->clear();

    for (int position = 0; position < fileLength; position += readBlockSize)
    {
        // A newer request or a stop abandons this read; the clip keeps what it had.
        if (threadShouldExit())
        {
            // If a newer load has been requested, the flag is already set on its behalf and must
            // stay. The return below for an overtaken load leaves it alone for the same reason.
            if (isCurrentLoad (serial))
                loading = false;

            return;
        }

        if (!isCurrentLoad (serial))
            return;

        // A mono file fills both channels; channels beyond the second are not read.
        SafeAudioReader::read (reader, *buffer, position, position, std::min (readBlockSize, fileLength - position));
    }

    if ((double) rate != reader.sampleRate)
    {
        const auto resampledLength = std::max (0, (int) newLength);
        std::unique_ptr<juce::AudioBuffer<float>> resampled;

        try
        {
            resampled = std::make_unique<juce::AudioBuffer<float>> (2, resampledLength);
        }
        catch (const std::bad_alloc&)
        {
            fail ("Cannot read \"" + source.getFileName() + "\": there is not enough memory for it.");
            return;
        }

        resampled->clear();

        if (resampledLength > 0)
        {
            VarispeedResampler resampler;
            resampler.prepare ((int) rate);
            resampler.resampleToLength (*buffer, *resampled);
        }

        buffer = std::move (resampled);
    }

    // Clips under a minute are brought to a peak of 0.707, by their largest magnitude, so that a
    // larger negative peak is neither over-amplified nor flipped.
    if ((double) buffer->getNumSamples() < (double) rate * 60.0)
    {
        const auto peak = buffer->getMagnitude (0, buffer->getNumSamples());

        // Silence is skipped to avoid dividing by zero. A peak of 0.5 gives a gain of 1.414. A
        // clip so quiet that it needs more than maximumNormaliseGain stays as it is instead of
        // being raised part of the way.
        if (peak > 0.0f)
        {
            const auto gain = normaliseTarget / peak;

            if (gain <= maximumNormaliseGain && gain != 1.0f)
                buffer->applyGain (gain);
        }
    }

    // The serial changes under this same lock, so no newer request can slip in between the check
    // and the handover. The audio is in place before loading is cleared, so readers go straight
    // from nothing to the new clip.
    const juce::ScopedLock sl (lock);

    if (serial != loadSerial || threadShouldExit())
        return;

    publishAudio (std::move (buffer));
    lastError = {};
    loading = false;
    computeEnvelopesLocked (levelBlockSize);
}

//==============================================================================
bool AudioClip::writeToFile (const juce::File& target)
{
    if (target == juce::File() || target.isDirectory())
    {
        setError ("Cannot write the clip: no file was given.");
        return false;
    }

    const auto rate = sampleRate.load();

    if (!(rate > 0.0f))
    {
        setError ("Cannot write the clip before the player has a sample rate.");
        return false;
    }

    std::unique_ptr<juce::AudioFormat> format;
    int bits = 24;

    // The extension picks the format: WAV in 32-bit float, AIFF in 24 bits, and FLAC in 24 bits
    // for anything else, including no extension.
    if (target.hasFileExtension (".wav"))
    {
        format = std::make_unique<juce::WavAudioFormat>();
        bits = 32; // floating point
    }
    else if (target.hasFileExtension (".aif;.aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::FlacAudioFormat>();

    if (!target.getParentDirectory().createDirectory())
    {
        setError ("Cannot create the folder of \"" + target.getFullPathName() + "\".");
        return false;
    }

    // Held until the end so that the audio cannot be replaced halfway; getFile(), setFile() and
    // others that need the lock wait for the write.
    const juce::ScopedLock sl (lock);

    // The old file is replaced only once the new one is complete; a failure leaves it as it was
    // and deletes the temporary file (its destructor).
    juce::TemporaryFile temporary (target);
    // The stream and the writer are declared after temporary and so destroyed before it, which
    // closes the file before a failed attempt deletes it.
    auto stream = temporary.getFile().createOutputStream (16384);

    if (stream == nullptr)
    {
        lastError = "Cannot write \"" + target.getFullPathName() + "\".";
        return false;
    }

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), (double) rate, 2, bits, {}, 0));

    if (writer == nullptr)
    {
        lastError = "Cannot write \"" + target.getFileName() + "\" in this format.";
        return false;
    }

    stream.release(); // the writer owns it now

    const bool onLoader = juce::Thread::getCurrentThread() == this;
    const int total = audio->getNumSamples();

    for (int position = 0; position < total; position += writeBlockSize)
    {
        // The exit flag concerns the loader thread alone, so a direct call from another thread
        // ignores it.
        if ((onLoader && threadShouldExit())
            || !writer->writeFromAudioSampleBuffer (*audio, position, std::min (writeBlockSize, total - position)))
        {
            lastError = "Writing \"" + target.getFileName() + "\" did not finish.";
            return false;
        }
    }

    writer.reset(); // flushes and closes the file

    if (!temporary.overwriteTargetFileWithTemporary())
    {
        lastError = "Cannot replace \"" + target.getFullPathName() + "\".";
        return false;
    }

    // The clip now stands for the written file: writeState() stores this path, and setFile() with
    // it returns without loading.
    file = target;
    lastError = {};
    return true;
}

//==============================================================================
void AudioClip::writeState (juce::ValueTree playerState) const
{
    // A ValueTree is a handle to shared data, so the caller's tree changes although it is passed
    // by value. The path goes into both the child and the player's own state, and is empty if the
    // file no longer exists.
    auto child = playerState.getOrCreateChildWithName ("AudioClip", nullptr);
    const auto current = getFile();
    const auto path = current.existsAsFile() ? current.getFullPathName() : juce::String();
    child.setProperty ("path", path, nullptr);
    playerState.setProperty ("path", path, nullptr);
}

void AudioClip::readState (const juce::ValueTree& playerState)
{
    // A load already under way takes precedence over the stored state.
    if (loading)
        return;

    auto candidateFor = [] (const juce::String& text)
    {
        const auto local = toLocalPath (text);
        return juce::File::isAbsolutePath (local) ? juce::File (local) : juce::File();
    };

    juce::String path;

    if (playerState.hasProperty ("fileToLoad"))
        path = playerState["fileToLoad"].toString();

    // "path" replaces "fileToLoad" whenever it is present, even when empty. The child's path is
    // tried only if the result names no existing file.
    if (playerState.hasProperty ("path"))
        path = playerState["path"].toString();

    auto candidate = candidateFor (path);

    if (!candidate.existsAsFile())
    {
        const auto child = playerState.getChildWithName ("AudioClip");

        if (child.isValid() && child["path"].toString().isNotEmpty())
            candidate = candidateFor (child["path"].toString());
    }

    if (!candidate.existsAsFile())
        clear();
    else
        setFile (candidate);
}

//==============================================================================
float AudioClip::entryRms (int channel, juce::int64 start, juce::int64 count) const
{
    if (count <= 0)
        return 0.0f;

    // The caller must hold the lock and keep start + count within the buffer. Samples of 0.3 and
    // 0.4 give the root of 0.25 / 2, about 0.354.
    const float* data = audio->getReadPointer (channel);
    double sum = 0.0;

    for (auto i = start; i < start + count; ++i)
        sum += (double) data[i] * data[i];

    return (float) std::sqrt (sum / (double) count);
}

void AudioClip::computeLevelEnvelopes (float blockSize)
{
    {
        const juce::ScopedLock sl (lock);

        if (!(blockSize > 0.0f) || loading || audio->getNumSamples() == 0)
            return;

        computeEnvelopesLocked (blockSize);
    }
}

void AudioClip::computeEnvelopesLocked (float blockSize)
{
    const auto total = (juce::int64) audio->getNumSamples();
    const auto block = (juce::int64) blockSize;

    if (block <= 0 || total == 0)
        return;

    // Rounded up so that the tail gets an entry: 1000 samples in blocks of 512 make 2 entries, the
    // second averaging only the 488 samples that are left.
    const int entries = (int) ((total + block - 1) / block);

    for (int c = 0; c < 2; ++c)
    {
        auto& envelope = levelEnvelopes[c];
        envelope.clearQuick();
        envelope.ensureStorageAllocated (entries);

        for (int i = 0; i < entries; ++i)
        {
            const auto start = (juce::int64) i * block;
            envelope.add (entryRms (c, start, std::min (block, total - start)));
        }
    }

    levelBlockSize = blockSize;
    sendChangeMessage();
}

void AudioClip::updateLevelEnvelopes (int startSample, int numSamples)
{
    const juce::ScopedLock sl (lock);

    if (levelBlockSize <= 0.0f)
        levelBlockSize = 512.0f;

    const auto total = (juce::int64) audio->getNumSamples();

    if (total == 0)
        return;

    auto start = (juce::int64) startSample;

    // A negative start counts back from the end: -100 in a clip of 1000 samples means 900, which
    // lies in entry 1 for blocks of 512.
    if (start < 0)
        start += total;

    const auto block = (juce::int64) levelBlockSize;
    const auto first = start / block;
    const auto count = std::max<juce::int64> ((juce::int64) numSamples / block, 1);

    for (auto entry = first; entry < first + count; ++entry)
    {
        const auto blockStart = entry * block;

        if (blockStart < 0 || blockStart > total)
            continue;

        for (int c = 0; c < 2; ++c)
        {
            // A block that starts exactly at the end has no samples to read, so its level is 0.
            const auto value =
                blockStart == total ? 0.0f : entryRms (c, blockStart, std::min (block, total - blockStart));
            auto& envelope = levelEnvelopes[c];

            if (entry >= envelope.size())
                envelope.add (value);
            else
                envelope.set ((int) entry, value);
        }
    }
}

float AudioClip::getAveragedLevel (int startSample, int width, int row)
{
    if (loading || width <= 0)
        return 0.0f;

    const juce::ScopedLock sl (lock);

    // Entries coarser than the requested width cannot resolve it, so the whole clip is measured
    // again at that width; finer ones are kept and averaged below. The nested call takes the lock
    // again, which a re-entrant lock allows.
    if (levelBlockSize == 0.0f || levelBlockSize > (float) width)
        computeLevelEnvelopes ((float) width);

    const auto total = audio->getNumSamples();

    if (levelBlockSize <= 0.0f || startSample < 0 || startSample > total)
        return 0.0f;

    // Rounding down to a multiple of width gives every start within the same stretch the same
    // level, so 2500 at a width of 1000 becomes 2000.
    if ((float) width != levelBlockSize)
        startSample = (startSample / width) * width;

    const auto& envelope = levelEnvelopes[row == 1 ? 1 : 0];
    // Continuing with blocks of 512, n is 4 and first is 3, so entries 3 to 6 are averaged.
    // Entries past the end add nothing but still count in n, so the level falls off towards the
    // end of the clip.
    const int n = (int) ((float) width / levelBlockSize) + 3;
    const int first = (int) ((float) startSample / levelBlockSize);
    float sum = 0.0f;

    for (int i = 0; i < n; ++i)
        if (first + i < envelope.size())
            sum += envelope.getUnchecked (first + i) / (float) n;

    return sum;
}
