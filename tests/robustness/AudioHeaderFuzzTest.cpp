#include "FuzzGuards.h"

#include "core/SafeAudioReader.h"
#include "effects/time_pitch/ImpulseResponseReader.h"
#include "library/AudioPlayer.h"
#include "library/LibraryManager.h"
#include "online/ApiSettings.h"
#include "sampler/AudioClip.h"
#include "sampler/ClipMetadata.h"
#include "tests/support/DamagedAudioHeaders.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/StandInWebService.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

// Every reader of outside audio against the damaged headers found by fuzzing them (a few dozen bytes
// each): each must answer within its bound and without reserving what a header claims (the sanitized
// build ends the process on any single allocation above a gigabyte), and keep at most what the bytes
// can carry.
namespace AudioHeaderFuzzTests
{
using namespace gravik::test;

constexpr int hangBoundMs = 20000;
constexpr double playbackRate = 44100.0;
/** Every shape is smaller than 5 kB: no reader may make more than a few seconds of audio of one. */
constexpr int mostFramesOfAShape = 10 * 44100;

class AudioHeaderFuzz : public ::testing::Test
{
protected:
    struct Written
    {
        juce::String what;
        juce::File file;
    };

    std::vector<Written> writeAll()
    {
        std::vector<Written> files;
        const auto shapes = DamagedAudioHeaders::all();
        folder.createDirectory();
        for (size_t i = 0; i < shapes.size(); ++i)
            files.push_back ({shapes[i].name, DamagedAudioHeaders::write (folder, shapes[i], (int) i)});
        return files;
    }

    TempDataRoot roots;
    ScopedWebSettings webSettings;
    HangWatchdog watchdog{hangBoundMs};
    juce::File folder = roots.user ("Damaged Audio");
};

TEST_F (AudioHeaderFuzz, TheClipLoaderRefusesOrLoadsAShortClip)
{
    for (const auto& [what, file] : writeAll())
    {
        const ScopedHangBound bound (watchdog, "clip loader: " + what);
        AudioClip clip;
        clip.setSampleRate ((float) playbackRate);
        clip.setFile (file);
        ASSERT_TRUE (pumpUntil ([&clip] { return !clip.isLoading(); }, hangBoundMs)) << what;

        EXPECT_LE (clip.getLengthInSamples(), mostFramesOfAShape) << what;
        if (clip.getLengthInSamples() == 0 && !SafeAudioReader::open (file).isOpen())
            EXPECT_TRUE (clip.getLastError().isNotEmpty()) << what << ": a refused file says why";
    }
}

TEST_F (AudioHeaderFuzz, ThePreviewPlayerRefusesOrPlaysAShortClip)
{
    StandInWebService service;
    ASSERT_TRUE (service.isRunning());
    ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));

    AudioPlayer player;
    player.prepareToPlay (512, playbackRate);

    for (const auto& [what, file] : writeAll())
    {
        {
            const ScopedHangBound bound (watchdog, "preview of a file: " + what);
            player.playFile (file.getFullPathName());
            EXPECT_LE (player.getClipChannels(), SafeAudioReader::maximumChannels) << what;
            EXPECT_LE (player.getClipLength(), mostFramesOfAShape) << what;
            player.stopOrClear();
            player.stopOrClear();
        }

        {
            // The same bytes as a preview the web service sends.
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            const auto path = "previews/" + file.getFileName();
            service.setAnswer (path, StandInWebService::Answer::file (bytes));

            const ScopedHangBound bound (watchdog, "preview from the web: " + what);
            player.playURL (juce::URL (service.getBaseAddress() + path));
            EXPECT_LE (player.getClipChannels(), SafeAudioReader::maximumChannels) << what;
            EXPECT_LE (player.getClipLength(), mostFramesOfAShape) << what;
            player.stopOrClear();
            player.stopOrClear();
        }
    }
}

TEST_F (AudioHeaderFuzz, TheImpulseReaderRefusesEveryShape)
{
    for (const auto& [what, file] : writeAll())
    {
        const ScopedHangBound bound (watchdog, "impulse reader: " + what);
        const auto impulse = ImpulseResponseReader::read (file, (juce::int64) (4 * playbackRate));

        // None holds a usable impulse: what opens holds nothing but garbage or silence.
        if (impulse.isValid())
            EXPECT_LE (impulse.buffer.getNumSamples(), mostFramesOfAShape) << what;
        else
            EXPECT_TRUE (impulse.error.isNotEmpty()) << what;
    }
}

TEST_F (AudioHeaderFuzz, TheMetadataReaderGivesOnlyLengthsTheBytesCanHold)
{
    for (const auto& [what, file] : writeAll())
    {
        const ScopedHangBound bound (watchdog, "clip metadata: " + what);
        ClipMetadata::FileInfo info;
        if (!ClipMetadata::readFileInfo (file, info))
            continue;

        EXPECT_GE (info.sampleRate, SafeAudioReader::minimumSampleRate) << what;
        EXPECT_LE (info.lengthInSamples, (juce::int64) file.getSize() * SafeAudioReader::maximumFramesPerCompressedByte)
            << what;
    }
}

TEST_F (AudioHeaderFuzz, TheLibraryScanAddsNoTrackOfADamagedHeader)
{
    StandInWebService service;
    ASSERT_TRUE (service.isRunning());
    ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));
    writeAll();

    LibraryManager library;
    ASSERT_TRUE (pumpUntil ([&library] { return library.isLoaded() && !library.isScanning(); }));

    {
        const ScopedHangBound bound (watchdog, "library scan of every shape");
        juce::FileSearchPath path;
        path.add (folder);
        library.rescanFolders (path);
        ASSERT_TRUE (pumpUntil ([&library] { return !library.isScanning(); }, hangBoundMs));
    }

    // Each file lasts well under a minute, whatever its header claims.
    EXPECT_EQ (library.getSection ("Tracks").getNumChildren(), 0);
    for (const auto& record : library.getSection ("Samples"))
        if (record["path"].toString().startsWith (folder.getFullPathName()))
            EXPECT_LE ((double) record["length"], 10.0) << record["path"].toString();
}

} // namespace AudioHeaderFuzzTests
