/*
 * Drives AudioClip through real files in a temporary folder and compares the samples, length, file
 * name and error text it ends up with. Loading is asynchronous: setFile accepts or refuses a
 * request at once, and its result may be read only after waitUntilLoaded has pumped messages until
 * the pass is over. Samples are reached through a short-lived AudioReader, while setAudio puts a
 * buffer in directly without a file. The clip needs a sample rate before it can hold loaded
 * samples, so the fixture sets one before each test. The last test adds a second thread that
 * renders while the clip's audio is replaced.
 */
#include "sampler/AudioClip.h"
#include "dsp/BPMShifter.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/SignalGenerators.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace AudioClipTests
{

using namespace gravik::test;

// Goes by the extension alone, and any name that is neither AIFF nor FLAC gets a WAV writer. It
// cannot serve MP3, so the tests copy a fixture where they need one.
std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& file)
{
    if (file.hasFileExtension (".aif;.aiff"))
        return std::make_unique<juce::AiffAudioFormat>();

    if (file.hasFileExtension (".flac"))
        return std::make_unique<juce::FlacAudioFormat>();

    return std::make_unique<juce::WavAudioFormat>();
}

// Returns void because ASSERT_NE needs that; a failed assertion leaves only this helper, and the
// calling test goes on. The default of 24 bits suits the three formats that formatFor returns.
void writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits = 24)
{
    // A JUCE file output stream appends to an existing file, so old content would stay in front of
    // the new header.
    file.deleteFile();
    auto format = formatFor (file);
    // The writer takes over the released stream. Its destructor completes the header and closes
    // the file, so the file is whole once this function returns and can be given to setFile.
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        file.createOutputStream().release(), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFullPathName();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Null when no registered format can open the file. The reader owns its stream, so it may outlive
// the format manager made here.
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

// True means only that the pass has ended, not that it succeeded: an unreadable file also gives
// true. Callers look at the length, the file or getLastError to tell the two apart.
bool waitUntilLoaded (AudioClip& clip)
{
    return pumpUntil ([&] { return !clip.isLoading(); }, 20000);
}

struct AudioClipTest : ::testing::Test
{
    // The order of these members matters: folder is built from data.root, and the clip is
    // destroyed first, before the object that holds the temporary root.
    TempDataRoot data;
    juce::File folder = data.root.getChildFile ("clips");
    AudioClip clip;

    void SetUp() override
    {
        folder.createDirectory();
        clip.setSampleRate (44100.0f);
    }

    // Only builds a path; nothing is created on disk.
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
};

TEST_F (AudioClipTest, LoadsWavAiffFlacAndMp3FilesAndFillsBothChannelsFromMono)
{
    struct Case
    {
        const char* name;
        int channels;
    };

    // The same clip takes the four files in turn, so each load must also replace what the one
    // before it left.
    for (const auto& c : {Case{"stereo.wav", 2}, Case{"mono.wav", 1}, Case{"stereo.aiff", 2}, Case{"mono.flac", 1}})
    {
        // A peak of 0.25 must be raised by 0.707 / 0.25, about 2.83, so a load that skipped the
        // normalising would miss the expected magnitude clearly.
        auto tone = signals::sine (440.0, 44100.0, 4410, c.channels, 0.25f);
        writeAudioFile (file (c.name), tone, 44100.0);
        ASSERT_TRUE (clip.setFile (file (c.name))) << c.name;
        ASSERT_TRUE (waitUntilLoaded (clip)) << c.name;

        EXPECT_EQ (clip.getLengthInSamples(), 4410) << c.name;
        EXPECT_EQ (clip.getFile(), file (c.name));
        const AudioClip::AudioReader reader (clip);
        ASSERT_TRUE (reader.isValid());
        // Normalised to 0.707 by its largest magnitude; a mono file feeds both channels.
        EXPECT_NEAR (reader.getBuffer()->getMagnitude (0, 0, 4410), 0.707f, 2.0e-3f) << c.name;
        EXPECT_NEAR (reader.getBuffer()->getSample (1, 1000), reader.getBuffer()->getSample (0, 1000), 1.0e-6f);
    }

    // The MP3 reader is switched on in the framework build: a small fixture made with lame.
    const juce::File mp3 = juce::File (GRAVIK_SAMPLER_FIXTURES).getChildFile ("tone440.mp3");
    const auto copy = file ("tone440.mp3");
    ASSERT_TRUE (mp3.copyFileTo (copy));
    ASSERT_TRUE (clip.setFile (copy));
    ASSERT_TRUE (waitUntilLoaded (clip));
    // 0.3 s is 13230 samples, and the tolerance of 2205 accepts about 11025 to 15435.
    EXPECT_NEAR (clip.getLengthInSamples(), 0.3 * 44100, 0.05 * 44100); // encoder padding aside
    EXPECT_TRUE (clip.getLastError().isEmpty());
}

TEST_F (AudioClipTest, A48kHzFileLoadedAt44_1kHzHasTheResampledLength)
{
    // A length that does not divide evenly: 48017 * 44100 / 48000 is 44115.62, so the clip must
    // hold 44116 samples, where cutting off the fraction would give 44115.
    const int length = 48017;
    writeAudioFile (file ("48k.wav"), signals::sine (1000.0, 48000.0, length, 2, 0.5f), 48000.0);
    ASSERT_TRUE (clip.setFile (file ("48k.wav")));
    ASSERT_TRUE (waitUntilLoaded (clip));
    EXPECT_EQ (clip.getLengthInSamples(), (int) std::ceil (44100.0 * length / 48000.0));

    // Before the player has a rate the clip holds no samples but keeps its file for the reload.
    AudioClip unprepared;
    ASSERT_TRUE (unprepared.setFile (file ("48k.wav")));
    ASSERT_TRUE (waitUntilLoaded (unprepared));
    EXPECT_EQ (unprepared.getLengthInSamples(), 0);
    EXPECT_EQ (unprepared.getFile(), file ("48k.wav"));
}

TEST_F (AudioClipTest, AFileItCannotReadLeavesTheClipEmptyWithAClearMessage)
{
    // The file exists, so setFile accepts it and the failure shows only after the pass. The
    // missing file further down is refused at once and starts no pass.
    file ("notes.wav").replaceWithText ("these are not samples");
    writeAudioFile (file ("good.wav"), signals::sine (440.0, 44100.0, 1000, 2, 0.5f), 44100.0);
    // A good file goes in first, so the zero length below proves that the failed load dropped the
    // earlier samples.
    ASSERT_TRUE (clip.setFile (file ("good.wav")));
    ASSERT_TRUE (waitUntilLoaded (clip));

    ASSERT_TRUE (clip.setFile (file ("notes.wav")));
    ASSERT_TRUE (waitUntilLoaded (clip));
    EXPECT_EQ (clip.getLengthInSamples(), 0);
    EXPECT_EQ (clip.getFile(), juce::File());
    EXPECT_TRUE (clip.getLastError().contains ("notes.wav")) << clip.getLastError();

    EXPECT_FALSE (clip.setFile (file ("missing.wav")));
    EXPECT_FALSE (clip.isLoading());
}

TEST_F (AudioClipTest, ARequestDuringAPassIsCarriedOutAfterItAndAVanishedFileEmptiesTheClip)
{
    // A named pipe holds the loader inside its pass (opening it waits for a writer), so the next
    // request certainly arrives while the pass runs.
    for (bool vanish : {false, true})
    {
        const auto pipe = file ("held.wav");
        // mkfifo fails when the path is already taken.
        pipe.deleteFile();
        ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
        const auto next = file ("next.wav");
        writeAudioFile (next, signals::sine (440.0, 44100.0, 3000, 2, 0.5f), 44100.0);

        ASSERT_TRUE (clip.setFile (pipe));
        // Gives the loader time to enter the pass and block on the pipe before the second request
        // is made.
        pumpMessages (100);
        ASSERT_TRUE (clip.setFile (next));

        // The file existed when setFile accepted it and is gone before its own pass can begin,
        // since the loader is still held by the pipe.
        if (vanish)
            next.deleteFile();

        // Opening for writing waits in turn until the loader has the pipe open. Closing it with
        // nothing written gives the loader an end of file, so the held pass finishes and the
        // waiting request follows.
        const int writer = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY);
        ASSERT_GE (writer, 0);
        ::close (writer);

        ASSERT_TRUE (waitUntilLoaded (clip)) << "vanish " << vanish;
        EXPECT_EQ (clip.getLengthInSamples(), vanish ? 0 : 3000) << "vanish " << vanish;
        EXPECT_EQ (clip.getFile(), vanish ? juce::File() : next) << "vanish " << vanish;
        // Without the vanishing, the error must be empty: the failure to read the pipe may not
        // outlast the successful load after it.
        EXPECT_EQ (clip.getLastError().isNotEmpty(), vanish) << clip.getLastError();
        pipe.deleteFile();
    }
}

TEST_F (AudioClipTest, ShortClipsAreNormalisedByTheirLargestMagnitude)
{
    struct Case
    {
        float positivePeak, negativePeak, seconds;
        float expectedGain;
    };

    // The clip's rate is lowered so that a 61 s file stays small.
    clip.setSampleRate (8000.0f);
    // In order: raised by the positive peak (0.5 becomes 0.707 and -0.2 becomes -0.283), too quiet
    // to be raised, lowered by a larger negative peak (-0.9 becomes -0.707), a negative peak
    // alone, too long to be normalised, and already at the target level.
    const Case cases[] = {{0.5f, -0.2f, 10.0f, 0.707f / 0.5f}, {0.005f, -0.001f, 10.0f, 1.0f},
                          {0.1f, -0.9f, 10.0f, 0.707f / 0.9f}, {0.0f, -0.5f, 10.0f, 0.707f / 0.5f},
                          {0.5f, -0.2f, 61.0f, 1.0f},          {0.707f, -0.1f, 2.0f, 1.0f}};
    int index = 0;

    for (const auto& c : cases)
    {
        const int length = (int) (c.seconds * 8000);
        juce::AudioBuffer<float> audio (2, length);
        audio.clear();
        // The two peaks lie on different channels, so the checks below hold only if one gain,
        // taken from the larger of them, is applied to both.
        audio.setSample (0, 100, c.positivePeak);
        audio.setSample (1, 200, c.negativePeak);
        audio.setSample (0, 300, c.positivePeak * 0.5f);

        const auto name = "peaks" + juce::String (index++) + ".wav";
        // 32 bits make this a float WAV, so the peaks are stored unrounded. The file has the
        // clip's own rate, so nothing is resampled and the peaks keep their positions, 100 and
        // 200.
        writeAudioFile (file (name), audio, 8000.0, 32);
        ASSERT_TRUE (clip.setFile (file (name)));
        ASSERT_TRUE (waitUntilLoaded (clip));

        const AudioClip::AudioReader reader (clip);
        ASSERT_TRUE (reader.isValid());
        EXPECT_NEAR (reader.getBuffer()->getSample (0, 100), c.positivePeak * c.expectedGain, 1.0e-5f) << name;
        EXPECT_NEAR (reader.getBuffer()->getSample (1, 200), c.negativePeak * c.expectedGain, 1.0e-5f) << name;
    }
}

TEST_F (AudioClipTest, RecordedAudioIsWrittenAsFloatWavAnd24BitFlac)
{
    auto recording = signals::noise (5000, 2, 0.5f, 4);
    // The clip gets a copy, as the original is compared with the written files below. Its level
    // must come back unchanged, so audio set directly is not normalised.
    clip.setAudio (juce::AudioBuffer<float> (recording));

    struct Case
    {
        const char* name;
        unsigned bits;
        bool floating;
        float tolerance;
    };

    // Float samples must return exactly. A 24-bit step is about 1.2e-7, so 1.0e-6 leaves room for
    // rounding only.
    for (const auto& c : {Case{"loop.wav", 32, true, 0.0f}, Case{"loop.flac", 24, false, 1.0e-6f},
                          Case{"loop.aiff", 24, false, 1.0e-6f}})
    {
        const auto target = data.root.getChildFile ("Media").getChildFile (c.name);
        ASSERT_TRUE (clip.writeToFile (target)) << clip.getLastError();
        EXPECT_EQ (clip.getFile(), target);

        auto reader = readerFor (target);
        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, c.bits) << c.name;
        EXPECT_EQ (reader->usesFloatingPointData, c.floating) << c.name;
        EXPECT_EQ (reader->lengthInSamples, 5000);
        EXPECT_EQ (reader->sampleRate, 44100.0);

        juce::AudioBuffer<float> back (2, 5000);
        reader->read (&back, 0, 5000, 0, true, true);
        for (int i = 0; i < 5000; i += 97)
            ASSERT_NEAR (back.getSample (1, i), recording.getSample (1, i), c.tolerance) << c.name << " " << i;
    }
}

TEST_F (AudioClipTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const auto target = file ("keep.wav");
    target.replaceWithText ("the user's earlier recording");
    clip.setAudio (signals::noise (3000, 2, 0.5f, 2));

    clip.setSampleRate (0.0f); // no writer can be made
    EXPECT_FALSE (clip.writeToFile (target));
    EXPECT_TRUE (clip.getLastError().isNotEmpty());
    EXPECT_EQ (target.loadFileAsString(), "the user's earlier recording");
    // The one file left is the target itself, so a leftover temporary file would make the count 2.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);

    // A successful write replaces it.
    clip.setSampleRate (44100.0f);
    EXPECT_TRUE (clip.writeToFile (target));
    EXPECT_EQ (readerFor (target)->lengthInSamples, 3000);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (AudioClipTest, LoadingDeletesOnlyPreviewCopiesInTheDownloadFolder)
{
    // A subfolder, so the deletion must also work below the top level of the download folder.
    const auto downloads = SharedConstants::downloadsFolder().getChildFile ("pack");
    downloads.createDirectory();
    const auto tone = signals::sine (440.0, 44100.0, 500, 2, 0.5f);

    struct Case
    {
        juce::File clipFile, other;
        bool deleted;
    };

    // The preview's name is the clip's whole stem plus "_p.mp3", so x_p.mp3 goes with x_p_p.mp3.
    // The second row has the same pair of names as the first, and its preview must survive because
    // of its folder alone.
    const Case cases[] = {{downloads.getChildFile ("loop.wav"), downloads.getChildFile ("loop_p.mp3"), true},
                          {folder.getChildFile ("loop.wav"), folder.getChildFile ("loop_p.mp3"), false},
                          {downloads.getChildFile ("x_p.mp3"), downloads.getChildFile ("x_p_p.mp3"), true}};

    for (const auto& c : cases)
    {
        if (c.clipFile.hasFileExtension (".wav"))
            writeAudioFile (c.clipFile, tone, 44100.0);
        else
            juce::File (GRAVIK_SAMPLER_FIXTURES).getChildFile ("tone440.mp3").copyFileTo (c.clipFile);

        c.other.replaceWithText ("preview");
        ASSERT_TRUE (clip.setFile (c.clipFile));
        ASSERT_TRUE (waitUntilLoaded (clip));
        EXPECT_EQ (c.other.existsAsFile(), !c.deleted) << c.other.getFullPathName();
    }

    // Loading x_p.mp3 left x.wav-style names alone.
    EXPECT_TRUE (downloads.getChildFile ("loop.wav").existsAsFile());
}

TEST_F (AudioClipTest, StateNamesAnExistingFileOrNone)
{
    const auto existing = file ("kept.wav");
    writeAudioFile (existing, signals::sine (440.0, 44100.0, 800, 2, 0.5f), 44100.0);

    // "fileToLoad" names a missing file; the child's plain absolute path is used instead.
    juce::ValueTree state ("samplePlayer");
    state.setProperty ("fileToLoad", file ("gone.wav").getFullPathName(), nullptr);
    juce::ValueTree child ("AudioClip");
    child.setProperty ("path", existing.getFullPathName(), nullptr);
    state.appendChild (child, nullptr);

    clip.readState (state);
    ASSERT_TRUE (waitUntilLoaded (clip));
    EXPECT_EQ (clip.getFile(), existing);
    EXPECT_EQ (clip.getLengthInSamples(), 800);

    // The path is written twice, on the node itself and on its AudioClip child, and both must
    // agree.
    juce::ValueTree saved ("samplePlayer");
    clip.writeState (saved);
    EXPECT_EQ (saved["path"].toString(), existing.getFullPathName());
    EXPECT_EQ (saved.getChildWithName ("AudioClip")["path"].toString(), existing.getFullPathName());

    existing.deleteFile();
    // The clip was loaded from this file, but whether it exists is checked again on saving.
    // Writing into the same tree must also update the child already there: with a second one
    // appended, the lookup by name would still find the old path.
    clip.writeState (saved);
    EXPECT_EQ (saved["path"].toString(), juce::String());
    EXPECT_EQ (saved.getChildWithName ("AudioClip")["path"].toString(), juce::String());
}

TEST_F (AudioClipTest, EnvelopesFollowTheRequestedWindow)
{
    juce::AudioBuffer<float> audio (2, 2000);
    // Each channel has its own level, so a mix-up of channels would show in the means.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (audio.getWritePointer (c), c == 0 ? 0.5f : 0.25f, 2000);
    clip.setAudio (std::move (audio));

    clip.computeLevelEnvelopes (512.0f);
    // 2000 / 512 is 3.9, and the part block at the end gets an entry too; at a width of 256 it is
    // 7.8, hence 8 entries.
    EXPECT_EQ (clip.getNumLevelEntries(), 4);

    // A narrower window rebuilds them at its width first.
    EXPECT_NEAR (clip.getAveragedLevel (0, 256, 1), 0.25f, 1.0e-5f);
    EXPECT_EQ (clip.getLevelBlockSize(), 256.0f);
    EXPECT_EQ (clip.getNumLevelEntries(), 8);

    // The mean runs over width / block + 3 entries; those past the end count as missing.
    EXPECT_NEAR (clip.getAveragedLevel (1792, 256, 0), 0.5f / 4.0f, 1.0e-5f);
    EXPECT_EQ (clip.getAveragedLevel (5000, 256, 0), 0.0f);
}

TEST_F (AudioClipTest, ReplacingTheAudioWhileTheEngineRendersNeverReadsAFreedBuffer)
{
    // The clip engine follows the clip through the replacement hook; under AddressSanitizer a
    // render or a direct read of a freed buffer fails the test.
    BPMShifter shifter;
    shifter.prepare (44100.0, 256);
    clip.onAudioReplaced = [&shifter] (const juce::AudioBuffer<float>* buffer) { shifter.setSourceBuffer (buffer); };

    std::atomic<bool> stop{false};
    // No ASSERT may stand between here and the join: returning early would destroy a running
    // std::thread, which ends the whole program.
    std::thread audioThread (
        [&]
        {
            const std::vector<float> speeds (256, 1.0f);
            juce::AudioBuffer<float> block (2, 256);

            while (!stop)
            {
                // Going back near the start on each round keeps the engine reading source samples,
                // as even the shortest clip of 1000 samples holds a full block from there.
                shifter.requestSeek (10.0);
                block.clear();
                shifter.render (speeds.data(), 256, block);

                // Made anew on each round and released at its end, so it is never held across
                // rounds. The checks after it cover the time before the first setAudio.
                const AudioClip::AudioReader reader (clip);
                if (reader.isValid() && reader.getBuffer()->getNumSamples() > 0)
                    block.addFrom (0, 0, *reader.getBuffer(), 0, 0,
                                   std::min (256, reader.getBuffer()->getNumSamples()));
            }
        });

    // The length grows by 7 samples each time, from 1000 to 2393, so the final check can tell the
    // last clip from the others.
    for (int i = 0; i < 200; ++i)
        clip.setAudio (signals::noise (1000 + 7 * i, 2, 0.5f, i));

    stop = true;
    // From here on the shifter belongs to this thread alone, so it can be used without any
    // locking.
    audioThread.join();

    // The engine follows the last clip: it plays it from the start.
    const AudioClip::AudioReader reader (clip);
    ASSERT_TRUE (reader.isValid());
    EXPECT_EQ (reader.getBuffer()->getNumSamples(), 1000 + 7 * 199);
    shifter.requestSeek (0.0);
    const std::vector<float> speeds (256, 1.0f);
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    shifter.render (speeds.data(), 256, block);
    EXPECT_GT (block.getMagnitude (0, 100, 156), 0.0f);
    // The hook refers to the local shifter, while the clip belongs to the fixture and outlives it.
    clip.onAudioReplaced = nullptr;
}

} // namespace AudioClipTests
