/*
 * Checks how clip metadata is read from audio files and written into a ValueTree, and how a stored
 * clip record is resolved to a file or a download. Hand-built infos exercise the tag rules without
 * a disk, while WAV files in a temporary folder exercise the reading: readFileInfo fills an info,
 * which writeProperties then puts into the tree. The last test leads resolveRecord from one source
 * to the next by choosing which files exist, so the order of its steps matters.
 */
#include "sampler/ClipMetadata.h"
#include "core/LocalWebFiles.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

namespace ClipMetadataTests
{

using namespace gravik::test;

// Writes silent mono 16-bit audio at 48 kHz, so 24000 samples last 0.5 s. The writer is destroyed
// on return, which completes the header and closes the stream; callers can therefore read the file
// at once.
juce::File writeWav (const juce::File& file, int length, const juce::StringPairArray& metadata = {})
{
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> audio (1, length);
    audio.clear();
    juce::WavAudioFormat wav;
    // The writer deletes the stream it is given, which is why the stream is released from its own
    // smart pointer first.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), 48000.0, 1, 16, metadata, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, length);
    return file;
}

// Describes a clip of 96000 samples at 48 kHz, the source of the 2.0 seconds expected below. Tag
// keys are matched without regard to case, as juce::StringPairArray does by default.
ClipMetadata::FileInfo infoWithTags (std::initializer_list<std::pair<const char*, const char*>> tags)
{
    ClipMetadata::FileInfo info;
    for (const auto& tag : tags)
        info.tags.set (tag.first, tag.second);
    info.lengthInSamples = 96000;
    info.sampleRate = 48000.0;
    return info;
}

TEST (ClipMetadata, PropertiesFollowTheFilesTagsOrItsName)
{
    struct Case
    {
        std::initializer_list<std::pair<const char*, const char*>> tags;
        const char* title;
        const char* artist;
        const char* album;
    };

    // Nothing is read from this path, so the file need not exist. Its name loses the space and the
    // brackets and becomes MyLoop120.
    const juce::File file ("/clips/My Loop (120).wav");

    // With no tags, the title is the filtered file name, the artist is "Unknown" and the album is
    // empty. A single tag makes the clip count as tagged, and a missing artist or album then
    // becomes "unknown" in lower case.
    for (const auto& c :
         {Case{{}, "MyLoop120", "Unknown", ""}, Case{{{"TIT2", "Night Drive"}}, "Night Drive", "unknown", "unknown"},
          Case{{{"TIT2", "A"}, {"TPE1", "B"}, {"TALB", "C"}}, "A", "B", "C"},
          Case{{{"tit2", "lower-case key"}}, "lower-case key", "unknown", "unknown"}})
    {
        SCOPED_TRACE (c.title);
        juce::ValueTree meta ("meta");
        ClipMetadata::writeProperties (meta, file, infoWithTags (c.tags), 120.0f);

        EXPECT_EQ (meta["filename"].toString(), "MyLoop120");
        EXPECT_EQ (meta["path"].toString(), file.getFullPathName());
        EXPECT_EQ (meta["title"].toString(), c.title);
        EXPECT_EQ (meta["artist"].toString(), c.artist);
        EXPECT_EQ (meta["album"].toString(), c.album);
        // Both duration and length are in seconds, 96000 / 48000 = 2; length is not a sample
        // count.
        EXPECT_EQ ((double) meta["duration"], 2.0);
        EXPECT_EQ ((double) meta["length"], 2.0);
        EXPECT_EQ ((double) meta["bpm"], 120.0);
        EXPECT_EQ ((double) meta["tempo"], 120.0);
    }
}

TEST (ClipMetadata, TagKeysKeepOnlyIdentifierCharacters)
{
    // The key "::" has no character left after filtering, so the write has to cope with an empty
    // name as well as with the usable tag.
    juce::ValueTree meta ("meta");
    ClipMetadata::writeProperties (meta, juce::File ("/clips/a.wav"),
                                   infoWithTags ({{"TXXX:mood", "calm"}, {"::", "x"}}), 0.0f);

    EXPECT_EQ (meta["TXXXmood"].toString(), "calm");
    // 100 repeats make 200 characters, which are cut to 128.
    EXPECT_EQ (ClipMetadata::filteredName (juce::String::repeatedString ("ab", 100)).length(), 128);
    // The two escaped bytes form one non-ASCII letter, which is dropped along with the hyphen.
    EXPECT_EQ (ClipMetadata::filteredName (juce::CharPointer_UTF8 ("k\xc3\xa4se-1")), "kse1");
}

TEST (ClipMetadata, WavFilesGiveTheirLengthAndSamplerLoopOnce)
{
    TempDataRoot data;
    const auto plain = writeWav (data.root.getChildFile ("My Loop (120).wav"), 24000);

    ClipMetadata::FileInfo info;
    ASSERT_TRUE (ClipMetadata::readFileInfo (plain, info));
    juce::ValueTree meta ("meta");
    ClipMetadata::writeProperties (meta, plain, info, 120.0f);
    EXPECT_EQ (meta["title"].toString(), "MyLoop120");
    EXPECT_EQ (meta["artist"].toString(), "Unknown");
    EXPECT_EQ (meta["album"].toString(), "");
    EXPECT_EQ ((double) meta["duration"], 0.5);
    EXPECT_FALSE (meta.hasProperty ("loop_start"));

    juce::StringPairArray loop;
    loop.set ("NumSampleLoops", "1");
    loop.set ("Loop0Type", "0");
    loop.set ("Loop0Start", "100");
    loop.set ("Loop0End", "2000");
    const auto looped = writeWav (data.root.getChildFile ("looped.wav"), 24000, loop);

    ASSERT_TRUE (ClipMetadata::readFileInfo (looped, info));
    // The tree still holds the plain file's properties. The artist is overwritten, while the loop
    // points are added because the first write left none.
    ClipMetadata::writeProperties (meta, looped, info, 120.0f);
    EXPECT_EQ (meta["loop_start"].toString(), "100");
    EXPECT_EQ (meta["loop_end"].toString(), "2000");
    EXPECT_EQ (meta["artist"].toString(), "unknown") << "a file with metadata counts as tagged";

    // The value 7 differs from the file's 100, so it can only survive if loop_start is filled in
    // when absent and otherwise left alone.
    meta.setProperty ("loop_start", "7", nullptr);
    ClipMetadata::writeProperties (meta, looped, info, 120.0f);
    EXPECT_EQ (meta["loop_start"].toString(), "7") << "existing loop points stay";

    EXPECT_FALSE (ClipMetadata::readFileInfo (data.root.getChildFile ("missing.wav"), info));
    // The extension does not decide: text under a .wav name has no header to read and is refused
    // like a missing file.
    data.root.getChildFile ("text.wav").replaceWithText ("not audio");
    EXPECT_FALSE (ClipMetadata::readFileInfo (data.root.getChildFile ("text.wav"), info));
}

TEST (ClipMetadata, RecordResolvesAudioFileThenPathThenLocalCopyOfTheLink)
{
    TempDataRoot data;
    const juce::String service = "https://api.veltrin.example/";
    const auto full = writeWav (data.root.getChildFile ("full.wav"), 100);
    const auto clipPath = writeWav (data.root.getChildFile ("clip.wav"), 100);
    const auto missing = data.root.getChildFile ("missing.wav").getFullPathName();

    const juce::String link = service + "media/kick.wav";
    const auto linkFile = getLocalFileForUrl (juce::URL (link), service);
    // An empty File is also the "not found" result, so the later comparisons with linkFile would
    // prove nothing if this one were empty.
    ASSERT_NE (linkFile, juce::File());

    auto record = [] (std::initializer_list<std::pair<const char*, juce::String>> properties)
    {
        juce::ValueTree tree ("clip");
        for (const auto& p : properties)
            tree.setProperty (p.first, p.second, nullptr);
        return tree;
    };

    // Both files exist here, so the result shows that audioFile is preferred to path.
    auto target = ClipMetadata::resolveRecord (
        record ({{"audioFile", full.getFullPathName()}, {"path", clipPath.getFullPathName()}}), service);
    EXPECT_EQ (target.file, full);

    // An audioFile that is not on disk is passed over instead of being returned.
    target =
        ClipMetadata::resolveRecord (record ({{"audioFile", missing}, {"path", clipPath.getFullPathName()}}), service);
    EXPECT_EQ (target.file, clipPath);

    target = ClipMetadata::resolveRecord (record ({{"audioFile", missing}, {"download_link", link}}), service);
    EXPECT_EQ (target.file, juce::File());
    EXPECT_EQ (target.download.toString (false), link) << "not on disk yet: the link is downloaded";

    // From here on the local copy exists, so the link that had to be downloaded above now resolves
    // to a file.
    writeWav (linkFile, 100);
    target =
        ClipMetadata::resolveRecord (record ({{"download_link", link}, {"preview_link", service + "p.mp3"}}), service);
    EXPECT_EQ (target.file, linkFile);

    // Only kick.wav was written, not kick_p.mp3, so the full clip has to be found from the
    // preview's name.
    target = ClipMetadata::resolveRecord (record ({{"preview_link", service + "media/kick_p.mp3"}}), service);
    EXPECT_EQ (target.file, linkFile) << "a preview link finds the full clip beside its copy";

    target = ClipMetadata::resolveRecord (record ({{"name", "nothing"}}), service);
    EXPECT_EQ (target.file, juce::File());
    EXPECT_TRUE (target.download.isEmpty());
}

} // namespace ClipMetadataTests
