/*
 * Checks that audio is opened only when its header is plausible, with a status and a problem text
 * otherwise, and that reads return the right samples. DamagedAudioHeaders builds bytes from chosen
 * header values, while the fixture's written() has JUCE encode a known ramp. The tests open these
 * from files, or from memory, and compare length, format and samples with what went in. Each test
 * has its own temporary folder, created on first use and deleted by TearDown.
 */
#include "core/SafeAudioReader.h"
#include "tests/support/DamagedAudioHeaders.h"

#include <gtest/gtest.h>

namespace SafeAudioReaderTests
{
using gravik::test::DamagedAudioHeaders;

class SafeAudioReaderTest : public ::testing::Test
{
protected:
    void TearDown() override { folder.deleteRecursively(); }

    juce::File fileWith (const juce::MemoryBlock& bytes, const juce::String& name)
    {
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    /** A file the framework's own writer makes: channel c, frame i holds ((i + 100 c) mod 1000) / 1000. */
    juce::File written (juce::AudioFormat&& format, const juce::String& name, double rate, int channels, int bits,
                        int frames)
    {
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        juce::AudioBuffer<float> audio (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                audio.setSample (c, i, rampAt (c, i));

        // createWriterFor takes over the stream only when it succeeds. The unique_ptr therefore
        // keeps it until a writer exists and gives it up only then: releasing it earlier would
        // leak it on failure, and not releasing it would delete it twice.
        std::unique_ptr<juce::OutputStream> out = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (out.get(), rate, (unsigned int) channels, bits, {}, 0));
        // EXPECT and a null check, because ASSERT returns void and cannot be used in a function
        // that returns a file.
        EXPECT_NE (writer, nullptr) << name;
        if (writer != nullptr)
        {
            out.release();
            EXPECT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, frames));
        }
        // The writer is destroyed on return, which completes the header and closes the file before
        // the caller opens it.
        return file;
    }

    // The shift of 100 per channel tells channels apart: frame 950 holds 0.95 in channel 0, but
    // 1050 mod 1000 = 50, so 0.05, in channel 1.
    static float rampAt (int channel, int frame) { return (float) ((frame + 100 * channel) % 1000) / 1000.0f; }

    // Only picks a name not yet in use; the helpers above create the folder.
    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("SafeAudioReader", {});
};

TEST_F (SafeAudioReaderTest, DamagedHeadersAreRefusedBeforeAnythingTrustsThem)
{
    using Status = SafeAudioReader::Status;
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* extension;
        Status expected;
    };

    // A known format with impossible values gives badHeader; a coding or content that no format
    // accepts gives unknownFormat. Read as signed 16-bit numbers, 32768 channels become -32768 and
    // 40000 become -25536. A frame of 2000 channels at 24 bits takes 6000 bytes.
    const Case cases[] = {
        {"a channel count that reads as negative", DamagedAudioHeaders::wav (32768, 44100, 16, 4, 1), ".wav",
         Status::badHeader},
        {"AIFF channels that read as negative", DamagedAudioHeaders::aiff (40000, 1, 16, 44100.0, 4, 1), ".aif",
         Status::badHeader},
        {"a frame wider than the reader's pass", DamagedAudioHeaders::wav (2000, 44100, 24, 6000, 1), ".wav",
         Status::badHeader},
        {"samples of 4 bits", DamagedAudioHeaders::wav (2, 44100, 4, 4096, 1), ".wav", Status::badHeader},
        {"a rate of 10 Hz", DamagedAudioHeaders::wav (2, 10, 16, 4000, 4000), ".wav", Status::badHeader},
        {"an AIFF rate of 50 Hz", DamagedAudioHeaders::aiff (2, 1000, 16, 50.0, 4000, 4000), ".aif", Status::badHeader},
        {"a FLAC rate of 1 MHz", DamagedAudioHeaders::flac (1000000, 2, 16, 4096, 64), ".flac", Status::badHeader},
        {"a FLAC of a billion frames in 43 bytes", DamagedAudioHeaders::flac (44100, 2, 16, 1000000000ull, 1), ".flac",
         Status::badHeader},
        {"a WAV of an unknown coding", DamagedAudioHeaders::wav (2, 44100, 16, 400, 400, 0x55), ".wav",
         Status::unknownFormat},
        {"text named as audio", juce::MemoryBlock ("RIFF, but not really", 20), ".wav", Status::unknownFormat},
    };

    for (const auto& c : cases)
    {
        // Cases with the same extension share one file name and overwrite each other. The previous
        // opened is out of scope by then, and its reader with it.
        const auto opened = SafeAudioReader::open (fileWith (c.bytes, juce::String ("case") + c.extension));
        EXPECT_FALSE (opened.isOpen()) << c.what;
        EXPECT_EQ (opened.status, c.expected) << c.what;
        EXPECT_TRUE (opened.problem.isNotEmpty()) << c.what;
    }

    EXPECT_EQ (SafeAudioReader::open (folder.getChildFile ("missing.wav")).status, Status::missing);
    EXPECT_EQ (SafeAudioReader::open (juce::File()).status, Status::missing);
}

TEST_F (SafeAudioReaderTest, UncompressedAudioIsCutToTheFramesItsBytesHold)
{
    // A WAV of 45 bytes claiming a billion frames holds none worth reading.
    const auto tiny =
        SafeAudioReader::open (fileWith (DamagedAudioHeaders::wav (2, 44100, 16, 4000000000u, 1), "billion.wav"));
    ASSERT_TRUE (tiny.isOpen());
    // Integer division: 45 bytes at 4 bytes per 16-bit stereo frame allow at most 11 frames.
    EXPECT_LE (tiny.reader->lengthInSamples, 45 / 4);

    // A download that stopped halfway plays what arrived, sample for sample.
    const auto whole = written (juce::WavAudioFormat(), "whole.wav", 48000.0, 2, 24, 20000);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (whole.loadFileAsData (bytes));
    const auto cut = fileWith (juce::MemoryBlock (bytes.getData(), bytes.getSize() / 2), "half.wav");

    const auto opened = SafeAudioReader::open (cut);
    ASSERT_TRUE (opened.isOpen());
    const auto frames = (int) opened.reader->lengthInSamples;
    // 24-bit stereo takes 6 bytes per frame, so 20000 frames are 120000 bytes and half of them
    // hold 10000. The margin of 30 frames, 180 bytes, covers the header.
    EXPECT_NEAR (frames, 10000, 30);

    // The bytes are counted header and all: the last few frames read as silence (one perhaps cut).
    juce::AudioBuffer<float> audio (2, frames);
    ASSERT_TRUE (SafeAudioReader::read (*opened.reader, audio, 0, 0, frames));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames - 30; i += 97)
            ASSERT_NEAR (audio.getSample (c, i), rampAt (c, i), 1.0e-4f) << "channel " << c << ", frame " << i;
}

TEST_F (SafeAudioReaderTest, FilesTheFrameworkWritesOpenWithTheirWholeLength)
{
    struct Case
    {
        const char* name;
        // A function rather than a file, so each file is written only when its case runs.
        std::function<juce::File()> make;
        double rate;
        int channels;
        juce::int64 frames;
    };

    const Case cases[] = {
        {"16-bit stereo WAV", [&] { return written (juce::WavAudioFormat(), "a.wav", 44100.0, 2, 16, 30000); }, 44100.0,
         2, 30000},
        {"float mono WAV at 8 kHz", [&] { return written (juce::WavAudioFormat(), "b.wav", 8000.0, 1, 32, 30000); },
         8000.0, 1, 30000},
        {"24-bit AIFF at 192 kHz", [&] { return written (juce::AiffAudioFormat(), "c.aif", 192000.0, 2, 24, 30000); },
         192000.0, 2, 30000},
        {"FLAC of 6 channels", [&] { return written (juce::FlacAudioFormat(), "d.flac", 96000.0, 6, 24, 30000); },
         96000.0, 6, 30000},
        {"FLAC of silence", [&] { return written (juce::FlacAudioFormat(), "e.flac", 44100.0, 2, 16, 0); }, 44100.0, 2,
         0},
    };

    for (const auto& c : cases)
    {
        const auto file = c.make();
        const auto opened = SafeAudioReader::open (file);
        ASSERT_TRUE (opened.isOpen()) << c.name << ": " << opened.problem;
        EXPECT_EQ (opened.reader->sampleRate, c.rate) << c.name;
        EXPECT_EQ ((int) opened.reader->numChannels, c.channels) << c.name;
        EXPECT_EQ (opened.reader->lengthInSamples, c.frames) << c.name;

        // The same bytes held in memory (a download) open alike.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        // true makes the stream keep its own copy of the bytes, so it does not depend on the local
        // block.
        const auto fromMemory = SafeAudioReader::open (std::make_unique<juce::MemoryInputStream> (bytes, true));
        ASSERT_TRUE (fromMemory.isOpen()) << c.name;
        EXPECT_EQ (fromMemory.reader->lengthInSamples, opened.reader->lengthInSamples) << c.name;
    }
}

TEST_F (SafeAudioReaderTest, ReadsFillBothChannelsFromMonoAndStopWhenAsked)
{
    const auto opened = SafeAudioReader::open (written (juce::FlacAudioFormat(), "mono.flac", 44100.0, 1, 16, 50000));
    ASSERT_TRUE (opened.isOpen());

    juce::AudioBuffer<float> audio (2, 50000);
    audio.clear();
    ASSERT_TRUE (SafeAudioReader::read (*opened.reader, audio, 0, 0, 50000));
    for (int i = 0; i < 50000; i += 101)
    {
        ASSERT_NEAR (audio.getSample (0, i), rampAt (0, i), 1.0e-4f) << i;
        // Exact, not near: the second channel must repeat the first, not be a separate conversion.
        ASSERT_EQ (audio.getSample (1, i), audio.getSample (0, i)) << i;
    }

    // Asked to stop after the first pass: the rest stays as it was.
    audio.clear();
    int passes = 0;
    // The callback is asked before each pass: the first call makes passes 1 and lets the pass run,
    // the second makes it 2 and stops the read, which then returns false.
    EXPECT_FALSE (SafeAudioReader::read (*opened.reader, audio, 0, 0, 50000, [&] { return ++passes > 1; }));
    // Together these place the stop exactly at passFrames. The first check needs a ramp value
    // other than zero there, so passFrames - 1 must not be a multiple of 1000.
    EXPECT_NE (audio.getSample (0, SafeAudioReader::passFrames - 1), 0.0f);
    EXPECT_EQ (audio.getMagnitude (SafeAudioReader::passFrames, 50000 - SafeAudioReader::passFrames), 0.0f);
}

} // namespace SafeAudioReaderTests
