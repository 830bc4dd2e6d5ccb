/*
 * Decodes the opening stretch of a file or download into memory, converts it to the playback rate
 * and mixes it once into the output. The file route through loadClipFile and the web route through
 * playData both end in readClip, which fills the clip under the lock and sets the playing flag
 * last. getNextAudioBlock checks that flag, then tries the lock, and gives up the block rather
 * than wait. prepareToPlay has to come first: without a rate loadClipFile returns at once and
 * readClip leaves a clip length of zero.
 */
#include "library/AudioPlayer.h"

#include "core/SafeAudioReader.h"
#include "online/ApiSettings.h"
#include "online/ServiceConnection.h"

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer()
{
    const juce::ScopedLock sl (lock);
    playing = false;
    reader.reset();
}

void AudioPlayer::prepareToPlay (int, double sampleRate)
{
    const auto rate = (int) sampleRate;
    playbackRate = rate;
    // At 48000 Hz this gives 144000 samples, and ten bytes for each makes a download limit of
    // 1440000 bytes. Only later loads see new limits.
    clipLimit = (int) (clipSeconds * sampleRate);
    downloadLimit = bytesPerClipSample * clipLimit.load();
}

void AudioPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (!playing.load())
        return;

    const juce::ScopedTryLock stl (lock);
    if (!stl.isLocked())
        return;

    const auto n = info.numSamples;
    if (clipLength <= 0 || position >= clipLength)
    {
        position = 0;
        playing = false;
        return;
    }

    // The comparison is strict, so a clip that ends exactly with the block still takes the fading
    // branch. With a clip of 1000 samples and blocks of 512, the first block adds 512 samples; at
    // position 512 the sum is 1024, so the last 488 samples are faded and the position goes back
    // to 0.
    const bool continues = position + n < clipLength;
    const auto count = continues ? n : clipLength - position;
    auto& out = *info.buffer;
    const auto clipChannels = clip.getNumChannels();

    for (int c = 0; c < out.getNumChannels(); ++c)
    {
        // The remainder spreads the clip over the outputs: a mono clip feeds each of them, a
        // stereo one alternates left and right.
        const auto* source = clip.getReadPointer (c % clipChannels, position);

        if (continues)
            out.addFrom (c, info.startSample, source, count);
        else if (out.hasBeenCleared())
            out.copyFromWithRamp (c, info.startSample, source, count, 1.0f, 0.0f);
        else
            // The clip's own last block fades to silence; what the processor made stays as it is.
            out.addFromWithRamp (c, info.startSample, source, count, 1.0f, 0.0f);
    }

    if (continues)
    {
        position += n;
    }
    else
    {
        position = 0;
        playing = false;
    }
}

//==============================================================================
void AudioPlayer::playURL (juce::URL address)
{
    // Held for the read too: the audio thread passes its blocks unchanged meanwhile.
    const juce::ScopedLock sl (lock);

    playing = false;
    reader.reset();

    ServiceConnection connection (address, false, webTimeoutMs);
    const auto bytes = readStart (connection, address, getDownloadLimit());
    // playData takes the same lock again, which a juce::CriticalSection allows on the thread that
    // already holds it.
    playData (std::move (address), bytes);
}

juce::MemoryBlock AudioPlayer::readStart (ServiceConnection& connection, const juce::URL& address, size_t limit)
{
    juce::MemoryBlock bytes;

    // Previews come from the web service only, like every other download.
    if (!ApiSettings::isServiceAddress (address) || connection.connect() != ServiceConnection::Outcome::connected)
        return bytes;

    if (auto* stream = connection.getStream())
    {
        // The block is allocated at full size without being zeroed, so the final setSize must cut
        // it to the bytes really received.
        bytes.setSize (limit, false);
        size_t bytesRead = 0;

        // A stream may deliver less than asked, so reading goes on until the limit, the end or a
        // failed read. What arrived before a failure is kept and returned.
        while (bytesRead < limit && !stream->isExhausted())
        {
            const auto got = stream->read (static_cast<char*> (bytes.getData()) + bytesRead, (int) (limit - bytesRead));
            if (got <= 0)
                break;
            bytesRead += (size_t) got;
        }

        bytes.setSize (bytesRead, false);
    }

    return bytes;
}

void AudioPlayer::playData (juce::URL address, const juce::MemoryBlock& bytes)
{
    const juce::ScopedLock sl (lock);

    playing = false;
    reader.reset();

    // The stream keeps its own copy of the bytes, because the reader outlives this call. With no
    // bytes the reader stays null, readClip returns early and the player remains stopped.
    if (!bytes.isEmpty())
        reader = SafeAudioReader::open (std::make_unique<juce::MemoryInputStream> (bytes, true)).reader;

    currentAddress.reset();
    currentAddress.emplace (address);
    // loadClipFile compares against this path, so clearing it lets the file that played before the
    // download be loaded again.
    currentFile.clear();

    readClip();
}

void AudioPlayer::playFile (const juce::String& path)
{
    exchangeRequestedPath (path);

    if (!juce::File::isAbsolutePath (path))
        return;

    const juce::File file (path);
    if (!file.exists() || file.isDirectory())
    {
        stopOrClear();
        return;
    }

    loadClipFile (file);

    // Another caller may have asked for something else meanwhile.
    const auto requested = exchangeRequestedPath ({});
    exchangeRequestedPath (requested);

    // A failed open has emptied the requested path, which skips this part. Otherwise it is
    // normally the path just loaded, and loadClipFile returns early because that file is already
    // current.
    if (requested.isNotEmpty() && juce::File::isAbsolutePath (requested))
    {
        if (juce::File (requested).exists())
            loadClipFile (juce::File (requested));

        const juce::ScopedLock sl (lock);
        position = 0;
    }
}

void AudioPlayer::loadClipFile (const juce::File& file)
{
    const juce::ScopedLock sl (lock);

    if (playbackRate.load() == 0 || file.getFullPathName() == currentFile)
        return;

    currentAddress.reset();
    playing = false;
    clip.clear();
    position = 0;

    if (!file.existsAsFile())
        return;

    currentFile = file.getFullPathName();
    reader = SafeAudioReader::open (file).reader;

    if (reader == nullptr)
    {
        // The failed path stays the current file, so asking for it again does nothing.
        exchangeRequestedPath ({});
        return;
    }

    readClip();
    // Listeners hear of file loads only; playData sends no message.
    sendChangeMessage();
}

void AudioPlayer::readClip()
{
    if (reader == nullptr || reader->numChannels == 0)
        return;

    // The opener has bounded the channels, the rate and the length.
    const auto length = (int) juce::jmin (reader->lengthInSamples, (juce::int64) clipLimit.load());
    const auto sourceChannels = (int) reader->numChannels;

    // Read from the start by sample position: the reader keeps its own place in the stream, and a
    // decoder whose stream is moved under it can lose its way in a damaged file.
    clip.setSize (sourceChannels, juce::jmax (0, length), true, true, true);
    if (length > 0)
        SafeAudioReader::read (*reader, clip, 0, 0, length);

    const auto rate = playbackRate.load();
    // Source samples per output sample. A 96000 Hz source played at 48000 Hz gives 2.0, so 144000
    // decoded samples become 72000.
    const auto ratio = rate > 0 ? (float) (reader->sampleRate / rate) : 1.0f;

    if (ratio != 1.0f && length > 0)
    {
        juce::AudioBuffer<float> source (clip);
        const auto converted = (int) ((1.0f / ratio) * (float) length);
        clip.setSize (2, juce::jmax (0, converted), false, false, true);

        for (int c = 0; c < 2; ++c)
        {
            // An interpolator carries the last samples it saw, so each channel gets a fresh one.
            // Passing the source length keeps it from reading past the end of the input.
            juce::LagrangeInterpolator interpolator;
            interpolator.process (ratio, source.getReadPointer (c % sourceChannels), clip.getWritePointer (c),
                                  clip.getNumSamples(), length, 0);
        }
    }

    // Unprepared, there is no rate to play at: the clip stays silent.
    clipLength = rate > 0 ? clip.getNumSamples() : 0;
    position = 0;
    playing = clipLength > 0;
}

//==============================================================================
void AudioPlayer::stopOrClear()
{
    // The exchange tests and clears the flag in one step, so the audio thread ending the clip at
    // the same moment cannot come between them.
    if (playing.exchange (false))
        return;

    exchangeRequestedPath ({});
    currentFile.clear();
    currentAddress.reset();
}

juce::String AudioPlayer::getCurrentSource() const
{
    if (!playing.load())
        return {};

    if (currentAddress.has_value() && !currentAddress->isEmpty())
        return currentAddress->toString (true);

    if (currentFile.isEmpty() || !juce::File (currentFile).existsAsFile())
        return {};

    return currentFile;
}

int AudioPlayer::getClipLength() const
{
    const juce::ScopedLock sl (lock);
    return clipLength;
}

int AudioPlayer::getClipChannels() const
{
    const juce::ScopedLock sl (lock);
    return clip.getNumChannels();
}

juce::String AudioPlayer::exchangeRequestedPath (const juce::String& path)
{
    // This lock is separate from the one loads hold, so a new path can be recorded without waiting
    // for a load to finish.
    const juce::SpinLock::ScopedLockType sl (requestedLock);
    auto previous = requestedPath;
    requestedPath = path;
    return previous;
}
