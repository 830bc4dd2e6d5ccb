/*
 * Loads clips into a real player from files, previews and clip records, and checks the resulting
 * clip, its metadata and the web requests that follow. Loading runs in the background, so the
 * tests pump the message loop until the clip has a length or a request has arrived. Checks made
 * without pumping show the state right after the call.
 */
#include "online/ApiSettings.h"
#include "tests/sampler/SamplePlayerFixture.h"
#include "tests/support/StandInWebService.h"

namespace SamplePlayerLoadingTests
{

using namespace gravik::test;

using SamplePlayerLoading = SamplePlayerFixture;

// The tree gets the name without spaces and brackets, while the request carries the real file
// name. At 48000 samples per second, 96000 samples last 2.0 seconds, which is four beats at 120
// bpm, so the name and the length agree.
TEST_F (SamplePlayerLoading, LoadedClipWritesItsMetadataAndAsksForItsRecordByFileNameOnly)
{
    StandInWebService service;
    ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));
    // An empty record, so the answer brings no values that could replace the metadata under test.
    service.setAnswer ("audioclip/get_audio_info/", StandInWebService::Answer::json ("{}"));

    const auto file = writeClip ("My Loop (120).wav", sineClip (96000, sampleRate()));
    loadClip (file);

    const auto meta = player->getCurrentPresetTree();
    EXPECT_EQ (meta["filename"].toString(), "MyLoop120");
    EXPECT_EQ (meta["title"].toString(), "MyLoop120");
    EXPECT_EQ (meta["path"].toString(), file.getFullPathName());
    EXPECT_EQ ((double) meta["bpm"], 120.0);
    EXPECT_EQ ((double) meta["duration"], 2.0);

    ASSERT_TRUE (pumpUntil ([&] { return !service.getRequestsTo ("audioclip/get_audio_info/").empty(); }, 10000));
    // The full path stays in the local tree; a slash in a field would mean that the user's folders
    // were sent along.
    const auto request = service.getRequestsTo ("audioclip/get_audio_info/").front();
    for (const auto& field : request.fields)
        EXPECT_FALSE (field.second.contains ("/")) << field.first << " carries a path";
    EXPECT_EQ (request.field ("filename"), "My Loop (120).wav");
}

TEST_F (SamplePlayerLoading, PreviewCopyGivesWayOnlyForNamesEndingInUnderscoreP)
{
    const auto tone = sineClip (4800, sampleRate());
    const auto preview = writeClip ("Loop_p.wav", tone);
    writeClip ("Loop.wav", tone);
    writeClip ("Loop.flac", tone);
    writeClip ("my_p.wav", tone);
    const auto pad = writeClip ("my_pad.wav", tone);

    player->loadFile (preview);
    ASSERT_TRUE (pumpUntil ([&] { return player->getClipLengthInSamples() > 0; }, 10000));
    EXPECT_EQ (player->getClipFile().getFileName(), "Loop.flac") << "the last full-quality file in the list";

    // A fresh player starts with length 0. On the first one the wait below would end at once, on
    // the length of the clip it already holds.
    auto other = makePlayer();
    other->loadFile (pad);
    ASSERT_TRUE (pumpUntil ([&] { return other->getClipLengthInSamples() > 0; }, 10000));
    EXPECT_EQ (other->getClipFile(), pad) << "\"_p\" inside a name is no preview mark";
}

TEST_F (SamplePlayerLoading, LoadingTheClipsOwnFileAgainOnlyMarksTheStateDirty)
{
    const auto file = writeClip ("tone.wav", sineClip (4800, sampleRate()));
    loadClip (file);
    // Cleared after the load, so the flag seen below comes from the second loadFile.
    player->setDirty (false);

    player->loadFile (file);
    EXPECT_TRUE (player->isDirty());
    EXPECT_FALSE (player->getClip().isLoading());
    EXPECT_EQ (player->getCurrentPresetTree()["filename"].toString(), "tone") << "not emptied";
}

// The first record names a missing audioFile and an existing path, so the path is loaded. The
// second has nothing but a link, which must start a download and leave the player empty for now.
TEST_F (SamplePlayerLoading, ClipRecordLoadsItsFileOrQueuesTheDownloadOfItsLink)
{
    // Declared before the second player, which is therefore destroyed first, while the service
    // still exists.
    StandInWebService service;
    ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));

    const auto local = writeClip ("local.wav", sineClip (4800, sampleRate()));
    juce::ValueTree record ("clip");
    record.setProperty ("audioFile", folder.getChildFile ("gone.wav").getFullPathName(), nullptr);
    record.setProperty ("path", local.getFullPathName(), nullptr);
    player->loadClipRecord (record);
    ASSERT_TRUE (pumpUntil ([&] { return player->getClipLengthInSamples() > 0; }, 10000));
    EXPECT_EQ (player->getClipFile(), local);

    auto other = makePlayer();
    juce::ValueTree online ("clip");
    online.setProperty ("download_link", service.getBaseAddress() + "media/kick.wav", nullptr);
    other->loadClipRecord (online);
    // Either state is right: the request may have started already or still be waiting in the
    // queue.
    EXPECT_TRUE (other->getWebClient().isDownloading ({}) || other->getWebClient().getNumQueuedRequests() > 0);
    EXPECT_EQ (other->getClipLengthInSamples(), 0) << "nothing loads before the download ends";
    EXPECT_FALSE (other->getClip().isLoading());
}

} // namespace SamplePlayerLoadingTests
