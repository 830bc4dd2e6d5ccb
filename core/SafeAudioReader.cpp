/*
 * Opens audio files and streams through JUCE's format readers while bounding the work that damaged
 * or misleading data can cause. Both open functions wrap the source in a stream with a byte
 * budget, let the formats try it, and pass the first reader made through checkHeader before
 * handing it out. The budget stays in force for the reader's whole life, because the reader keeps
 * the wrapped stream. Sample data is then read in short passes that the caller can stop between.
 */
#include "core/SafeAudioReader.h"

namespace
{
/** Hands the reader the bytes of its source until it has asked for a budget of them; after that it
    reads nothing, counts as exhausted and cannot seek, so a decoder that keeps seeking back over
    damaged data reaches the end of its stream. A request counts whether or not it got bytes, so
    asking again and again at the end also uses the budget up. */
class BudgetedStream : public juce::InputStream
{
public:
    // The source member is declared before totalLength and so is initialised first; the length is
    // asked through the member because the parameter has been moved from by then.
    explicit BudgetedStream (std::unique_ptr<juce::InputStream> sourceToUse)
        : source (std::move (sourceToUse)), totalLength (source->getTotalLength())
    {
        const auto size = juce::jmax ((juce::int64) 0, totalLength);
        // The size is compared with the limit divided by the factor, so the multiplication below
        // cannot overflow; a size beyond that gets the largest budget there is. A stream of
        // unknown length (negative) counts as size 0 and gets only the slack.
        budget = size > (std::numeric_limits<juce::int64>::max() - SafeAudioReader::streamBudgetSlackBytes)
                             / SafeAudioReader::streamBudgetFactor
                     ? std::numeric_limits<juce::int64>::max()
                     : size * SafeAudioReader::streamBudgetFactor + SafeAudioReader::streamBudgetSlackBytes;
    }

    juce::int64 getTotalLength() override { return totalLength; }
    bool isExhausted() override { return spent() || source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return !spent() && source->setPosition (position); }

    // The budget is tested before the request is added, so a request that starts within it is
    // passed on whole even if it goes beyond.
    int read (void* destination, int maxBytes) override
    {
        if (spent() || maxBytes <= 0)
            return 0;

        requested += juce::jmax (1, maxBytes);
        return source->read (destination, maxBytes);
    }

private:
    // Requests are only ever added, so once this is true it stays true for the rest of the
    // stream's life.
    bool spent() const noexcept { return requested >= budget; }

    std::unique_ptr<juce::InputStream> source;
    const juce::int64 totalLength;
    juce::int64 budget = 0;
    juce::int64 requested = 0;
};

// Tells formats apart by the name their readers carry, taken from the format classes themselves.
// The answer decides how checkHeader treats the claimed length.
bool isUncompressed (const juce::AudioFormatReader& reader)
{
    static const juce::String wav = juce::WavAudioFormat().getFormatName();
    static const juce::String aiff = juce::AiffAudioFormat().getFormatName();
    return reader.getFormatName() == wav || reader.getFormatName() == aiff;
}

bool isMp3 (const juce::AudioFormatReader& reader)
{
    static const juce::String mp3 = juce::MP3AudioFormat().getFormatName();
    return reader.getFormatName() == mp3;
}

/** The program's formats, made once: a format object keeps no state between readers. */
const juce::AudioFormatManager& formats()
{
    // Built at the first call; the language makes the initialisation of a local static run once
    // even when several threads arrive together.
    static const auto manager = []
    {
        auto made = std::make_unique<juce::AudioFormatManager>();
        made->registerBasicFormats();
        return made;
    }();
    return *manager;
}

SafeAudioReader::Opened refused (SafeAudioReader::Status status, const juce::String& problem)
{
    SafeAudioReader::Opened result;
    result.status = status;
    result.problem = problem;
    return result;
}

// Takes the reader over: a refused one is destroyed here together with its stream. The check may
// also shorten the reader's length, so it has to come before the reader is handed out.
SafeAudioReader::Opened accepted (std::unique_ptr<juce::AudioFormatReader> reader, juce::int64 totalBytes)
{
    if (const auto problem = SafeAudioReader::checkHeader (*reader, totalBytes); problem.isNotEmpty())
        return refused (SafeAudioReader::Status::badHeader, problem);

    SafeAudioReader::Opened result;
    result.reader = std::move (reader);
    result.status = SafeAudioReader::Status::opened;
    return result;
}
} // namespace

SafeAudioReader::Opened SafeAudioReader::open (const juce::File& file)
{
    if (file == juce::File() || !file.existsAsFile())
        return refused (Status::missing, "the file does not exist");

    const auto totalBytes = file.getSize();

    // As the framework's manager does, only the formats that claim the file's extension try it.
    for (int i = 0; i < formats().getNumKnownFormats(); ++i)
    {
        auto* format = formats().getKnownFormat (i);
        if (!format->canHandleFile (file))
            continue;

        // Each format gets a fresh stream, and so a fresh budget, because a format that fails
        // deletes the one it was given (the true below).
        auto stream = file.createInputStream();
        if (stream == nullptr)
            return refused (Status::missing, "the file cannot be opened");

        std::unique_ptr<juce::AudioFormatReader> reader (
            format->createReaderFor (new BudgetedStream (std::move (stream)), true));

        // The first format that makes a reader decides: if its header is then refused, no further
        // format is tried.
        if (reader != nullptr)
            return accepted (std::move (reader), totalBytes);
    }

    return refused (Status::unknownFormat, "it is not audio in a format this program reads");
}

// Without a file name there is no extension to choose by, so the formats are tried in turn on one
// shared stream. They also share one budget, and what they use while trying is no longer there for
// the reader.
SafeAudioReader::Opened SafeAudioReader::open (std::unique_ptr<juce::InputStream> stream)
{
    if (stream == nullptr)
        return refused (Status::missing, "there is nothing to read");

    // Has to be asked before the stream is moved into the wrapper.
    const auto totalBytes = stream->getTotalLength();
    auto budgeted = std::make_unique<BudgetedStream> (std::move (stream));
    // The stream need not be at its beginning; every format starts from where the caller left it.
    const auto start = budgeted->getPosition();

    for (int i = 0; i < formats().getNumKnownFormats(); ++i)
    {
        // False keeps the stream alive when a format fails, so the next one can use it.
        std::unique_ptr<juce::AudioFormatReader> reader (
            formats().getKnownFormat (i)->createReaderFor (budgeted.get(), false));

        if (reader != nullptr)
        {
            budgeted.release(); // the reader owns it now
            return accepted (std::move (reader), totalBytes);
        }

        // Fails when the source cannot seek back or the budget is spent; the remaining formats
        // would then start at the wrong place.
        if (!budgeted->setPosition (start))
            break;
    }

    return refused (Status::unknownFormat, "it is not audio in a format this program reads");
}

// Returns the reason for refusal, or an empty text. It also changes the reader: the length of
// uncompressed audio is cut to what the bytes can hold. The order matters, since the frame size
// and duration below rely on the channels, bits and rate already being in range.
juce::String SafeAudioReader::checkHeader (juce::AudioFormatReader& reader, juce::int64 totalBytes)
{
    // The counts are unsigned in the reader: a channel count read as a negative number is huge here.
    if (reader.numChannels < 1 || reader.numChannels > (unsigned int) maximumChannels)
        return "its header claims " + juce::String ((juce::int64) (int) reader.numChannels) + " channels";

    if (reader.bitsPerSample < 8 || reader.bitsPerSample > (unsigned int) maximumBitsPerSample)
        return "its header claims samples of " + juce::String ((juce::int64) (int) reader.bitsPerSample) + " bits";

    // Written as a negated range so that a rate that is not a number, for which every comparison
    // is false, is refused too.
    if (!(reader.sampleRate >= minimumSampleRate && reader.sampleRate <= maximumSampleRate))
        return "its header claims a sample rate of " + juce::String (reader.sampleRate) + " Hz";

    if (reader.lengthInSamples < 0)
        return "its header claims a length of " + juce::String (reader.lengthInSamples) + " frames";

    if (isUncompressed (reader))
    {
        // The frames the bytes can hold; a file that stops early plays what is there.
        const auto frameBytes = (juce::int64) reader.numChannels * (juce::int64) ((reader.bitsPerSample + 7) / 8);
        // For 16-bit stereo a frame takes 4 bytes, so 1,000,000 bytes hold at most 250,000 frames;
        // 12-bit samples round up to 2 bytes. With an unknown size the claimed length stays.
        if (totalBytes >= 0)
            reader.lengthInSamples = juce::jmin (reader.lengthInSamples, totalBytes / frameBytes);
    }
    else
    {
        // Compressed audio has no fixed frame size, so the claim is only held against a highest
        // plausible ratio and is refused, not shortened. An unknown size is refused as well, as
        // there is nothing to compare with.
        const auto framesPerByte = isMp3 (reader) ? maximumFramesPerMp3Byte : maximumFramesPerCompressedByte;
        if (totalBytes < 0 || reader.lengthInSamples / framesPerByte > totalBytes)
            return "its header claims more audio than its " + juce::String (juce::jmax ((juce::int64) 0, totalBytes))
                   + " bytes can hold";
    }

    // Uses the length after any shortening, so a WAV file with an inflated claim is judged by the
    // audio its bytes can hold.
    if ((double) reader.lengthInSamples > maximumSeconds * reader.sampleRate)
        return "it lasts longer than " + juce::String (maximumSeconds / 3600.0) + " hours";

    return {};
}

// Asks shouldStop before each pass, so a stop takes effect after at most one pass of passFrames.
// When this returns false, earlier passes have already been written to the destination. Zero
// frames succeed without reading or asking.
bool SafeAudioReader::read (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& destination,
                            int destinationStart, juce::int64 sourceStart, int numFrames,
                            const std::function<bool()>& shouldStop)
{
    jassert (destinationStart >= 0 && destinationStart + numFrames <= destination.getNumSamples());

    for (int done = 0; done < numFrames; done += passFrames)
    {
        if (shouldStop != nullptr && shouldStop())
            return false;

        // The last pass takes only what is left: two and a half passes' worth of frames makes
        // three calls, the third half as long.
        const auto count = juce::jmin (passFrames, numFrames - done);
        if (!reader.read (&destination, destinationStart + done, count, sourceStart + done, true, true))
            return false;
    }

    return true;
}
