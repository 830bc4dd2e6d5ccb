#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

/** Opens audio that comes from outside the program (the user's files, downloads, clips of the web
    service) through the framework's format readers, and refuses what a damaged or hostile header
    claims before anyone trusts it. Every reader of such audio opens it here: the sample players'
    clip loader, the preview player, the impulse reader, the library's scanner and the clip metadata.

    The framework's readers take a header's counts as they stand. A channel count read as a signed
    16-bit number turns negative; a frame wider than a reader's pass buffer makes it read no frames
    per pass for ever; a length of a billion frames in a file of 45 bytes, or a rate of 10 Hz, makes
    the caller reserve gigabytes. So a header is refused when
    - its channels are not 1..maximumChannels, or its sample size is not 1..maximumBitsPerSample bits;
    - its rate is outside minimumSampleRate..maximumSampleRate;
    - it lasts longer than maximumSeconds;
    - its length could not be held by the bytes there are: a compressed file (FLAC, Ogg, MP3) that
      claims more frames than its format can pack into them is refused. An uncompressed one (WAV,
      AIFF) is cut to the frames its bytes hold, so a download that stopped early still plays what
      arrived.
    The stream under the reader is budgeted: once the reader has asked for many times the bytes there
    are (a decoder seeking in circles over damaged data), it reads as exhausted and the decoder ends,
    so a read that makes no progress ends.

    Pure functions; any thread but the audio thread (they read files and allocate).
*/
class SafeAudioReader
{
public:
    static constexpr int maximumChannels = 64;
    static constexpr int maximumBitsPerSample = 32;
    static constexpr double minimumSampleRate = 8000.0;
    static constexpr double maximumSampleRate = 384000.0;
    /** The longest audio a DJ loads is a recorded set of a couple of hours. */
    static constexpr double maximumSeconds = 2.0 * 60.0 * 60.0;

    /** The most frames one byte of a compressed file can carry: FLAC packs a block of silence into a
        few bytes (about 4700 frames a byte at most), Ogg Vorbis into fewer; MP3 frames carry at most
        about a dozen frames a byte. */
    static constexpr juce::int64 maximumFramesPerCompressedByte = 8192;
    static constexpr juce::int64 maximumFramesPerMp3Byte = 64;

    /** The reader reads as exhausted once it has read this many times the stream's bytes (plus
        streamBudgetSlackBytes). */
    static constexpr juce::int64 streamBudgetFactor = 16;
    static constexpr juce::int64 streamBudgetSlackBytes = 1 << 20;

    enum class Status
    {
        opened,
        missing,       // no file there, or a folder
        unknownFormat, // no reader of the program's formats understands it
        badHeader      // a reader understands it, but its header is refused (see above)
    };

    struct Opened
    {
        std::unique_ptr<juce::AudioFormatReader> reader; // set when opened
        Status status = Status::missing;
        juce::String problem; // why not, in a few words for the user; empty when opened

        bool isOpen() const noexcept { return reader != nullptr; }
    };

    /** Opens the file with the program's formats (WAV, AIFF, FLAC, Ogg Vorbis, MP3). */
    static Opened open (const juce::File& file);

    /** Opens audio held in a stream (a download kept in memory); the stream is taken. */
    static Opened open (std::unique_ptr<juce::InputStream> stream);

    /** The header check alone, for a reader opened elsewhere; totalBytes is the stream's size (or -1
        when not known, which refuses compressed audio). May shorten the reader's length (see above).
        Empty when the header is accepted, else the problem. */
    static juce::String checkHeader (juce::AudioFormatReader& reader, juce::int64 totalBytes);

    /** Reads numFrames frames from sourceStart into the destination at destinationStart, in passes
        of passFrames; a mono source fills the first two destination channels. Ends early (false)
        when a pass fails or shouldStop says so before a pass. */
    static bool read (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& destination, int destinationStart,
                      juce::int64 sourceStart, int numFrames, const std::function<bool()>& shouldStop = {});

    static constexpr int passFrames = 8192;

private:
    SafeAudioReader() = delete;
};
