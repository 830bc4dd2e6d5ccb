#include "online/ApiSettings.h"
#include "sampler/SamplePlayerUploadTarget.h"
#include "tests/sampler/SamplePlayerFixture.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/ShownMessages.h"
#include "tests/support/StandInWebService.h"

#include <iostream>
namespace SamplePlayerUploadTests
{

using namespace gravik::test;

/** A sample player with the stand-in service, a staff user logged in and one loop on the desktop. */
class SamplePlayerUpload : public SamplePlayerFixture
{
protected:
    void SetUp() override
    {
        SamplePlayerFixture::SetUp();
        ASSERT_TRUE (service.isRunning());
        ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));
        ApiSettings::setLoggedOutEmail ("guest@veltrin.example");
        logIn ("staff@veltrin.example");

        // createDirectory also makes the missing parents, so the move below finds "Sample
        // Player/loops" in place.
        audio.getParentDirectory().createDirectory();
        ASSERT_TRUE (writeClip ("beat.wav", sineClip (24000, sampleRate())).moveFileTo (audio));
    }

    // Replaces the stored user. The id is 42 for each email, so accounts differ by email alone,
    // and 42 is what the clip request must carry as user_id.
    void logIn (const juce::String& email)
    {
        juce::ValueTree user ("userData");
        user.setProperty ("email", email, nullptr).setProperty ("id", 42, nullptr);
        ApiSettings::setUserData (user);
    }

    /** Starts a pass for the given account setting with the service's clip uploads, and waits for it. */
    void runPass (const juce::String& accounts = "ops@veltrin.example, staff@veltrin.example")
    {
        // A refused start returns from this helper before the wait. The calling test still goes
        // on, since a fatal assertion only leaves the function it stands in.
        ASSERT_TRUE (SamplePlayerUploadTarget::startUploader (*player, ApiSettings::getUserEmail(), accounts,
                                                              SamplePlayerUploadTarget::serviceClipUploader (*player),
                                                              desktop));
        waitForPass();
    }

    // Needed after each accepted start before results are read. It fails after 30 seconds if the
    // job still runs.
    void waitForPass()
    {
        ASSERT_TRUE (pumpUntil (
            [&]
            {
                dispatch();
                return !player->isStaffJobRunning();
            },
            30000));
        // One more dispatch after the job has stopped, for work it queued between the last poll
        // and its end.
        dispatch();
    }

    // Members are built in this order and destroyed in reverse: the settings scope encloses the
    // service's lifetime, and audio must follow desktop because it is derived from it.
    ScopedWebSettings webSettings;
    StandInWebService service;
    ShownMessages shown;
    juce::File desktop = data.root.getChildFile ("Desktop");
    juce::File audio = desktop.getChildFile ("Sample Player/loops/beat.wav");
};

// The result of the load is ignored. A file that can't be read gives an empty block, which then
// differs from real uploaded bytes.
juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

TEST_F (SamplePlayerUpload, PassUploadsTheClipThenThePresetTheSaveWroteNamingTheClip)
{
    // The 123 given here has to come back as the "id" field of the preset request.
    service.setAnswer ("audioclip/upload_audio/", StandInWebService::Answer::json (R"({"id":123})"));
    service.setAnswer ("presets/upload_preset/", StandInWebService::Answer::json ("{}"));

    runPass();

    const auto clips = service.getRequestsTo ("audioclip/upload_audio/");
    ASSERT_EQ (clips.size(), 1u) << shown.texts.joinIntoString (" | ");
    EXPECT_EQ (clips[0].fieldNames(), juce::StringArray ({"user_id", "title", "pack"}));
    EXPECT_EQ (clips[0].field ("user_id"), "42");
    EXPECT_EQ (clips[0].field ("title"), "beat");
    EXPECT_EQ (clips[0].field ("pack"), "Sample Player");
    ASSERT_EQ (clips[0].files.size(), 1u);
    EXPECT_EQ (clips[0].files[0].name, "audio_file");
    EXPECT_EQ (clips[0].files[0].contentType, "audio/wav");
    EXPECT_EQ (clips[0].files[0].data, contentOf (audio));

    const auto presets = service.getRequestsTo ("presets/upload_preset/");
    ASSERT_EQ (presets.size(), 1u) << shown.texts.joinIntoString (" | ");
    const auto saved = player->getPresetFile ("beat");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_TRUE (saved.isAChildOf (SharedConstants::presetsFolder().getChildFile ("Sample Player")));
    EXPECT_EQ (presets[0].field ("id"), "123");
    EXPECT_EQ (presets[0].field ("name"), "beat");
    EXPECT_EQ (presets[0].field ("product_name"), "Sample Player");
    EXPECT_EQ (presets[0].field ("user_email"), "staff@veltrin.example");
    ASSERT_EQ (presets[0].files.size(), 1u);
    EXPECT_EQ (presets[0].files[0].fileName, "beat.fx");
    // Equal bytes show that the file on disk is the one that was sent, so the save came before the
    // upload.
    EXPECT_EQ (presets[0].files[0].data, contentOf (saved));

    EXPECT_TRUE (shown.texts.contains ("LOOP FOUND "));
    EXPECT_FALSE (shown.texts.contains ("FAILED beat"));
    EXPECT_EQ (player->getPresetName(), "beat");
    EXPECT_EQ (player->getCurrentPresetTree()["product_version"].toString(), "8.29");

    // One job per player.
    ASSERT_TRUE (SamplePlayerUploadTarget::startUploader (*player, "staff@veltrin.example", "staff", {}, desktop));
    EXPECT_FALSE (SamplePlayerUploadTarget::startUploader (*player, "staff@veltrin.example", "staff", {}, desktop));
    // Waits out the accepted job so that it doesn't run on into the fixture's teardown.
    waitForPass();
}

TEST_F (SamplePlayerUpload, RefusedOrDroppedUploadsAreFailuresAndLoggedOutSendsNothing)
{
    // The body is the same as that of the accepted answer, so only the dropped connection can make
    // this case fail.
    auto dropped = StandInWebService::Answer::json (R"({"id":123})");
    dropped.dropConnection = true;
    const auto accepted = StandInWebService::Answer::json (R"({"id":123})");

    struct Case
    {
        const char* what;
        const char* email;
        StandInWebService::Answer clipAnswer, presetAnswer;
        int clipRequests, presetRequests;
        bool presetSaved;
    };

    // In this order: the preset file of the last case must not exist before it.
    const Case cases[] = {
        {"logged out after the start", "guest@veltrin.example", accepted, accepted, 0, 0, false},
        {"clip refused", "staff@veltrin.example", StandInWebService::Answer::errorMessage ("not staff", 403), accepted,
         1, 0, false},
        {"clip upload dropped", "staff@veltrin.example", dropped, accepted, 1, 0, false},
        {"preset upload dropped", "staff@veltrin.example", accepted, dropped, 1, 1, true},
    };

    for (const auto& c : cases)
    {
        logIn (c.email);
        service.setAnswer ("audioclip/upload_audio/", c.clipAnswer);
        service.setAnswer ("presets/upload_preset/", c.presetAnswer);
        // The service keeps its requests across the cases, so each case counts only what it added
        // to the numbers taken here.
        const auto clipsBefore = service.getRequestsTo ("audioclip/upload_audio/").size();
        const auto presetsBefore = service.getRequestsTo ("presets/upload_preset/").size();
        // Otherwise a "FAILED beat" from the case before would satisfy the check below.
        shown.texts.clear();

        // The gate passed when the pass started; the upload itself checks the user again.
        ASSERT_TRUE (SamplePlayerUploadTarget::startUploader (*player, "staff@veltrin.example", "staff",
                                                              SamplePlayerUploadTarget::serviceClipUploader (*player),
                                                              desktop));
        waitForPass();

        EXPECT_EQ ((int) (service.getRequestsTo ("audioclip/upload_audio/").size() - clipsBefore), c.clipRequests)
            << c.what;
        EXPECT_EQ ((int) (service.getRequestsTo ("presets/upload_preset/").size() - presetsBefore), c.presetRequests)
            << c.what;
        EXPECT_TRUE (shown.texts.contains ("FAILED beat")) << c.what << ": " << shown.texts.joinIntoString (" | ");
        // The preset is saved only once the clip is accepted, and before its own upload: a failed
        // clip leaves no file, a dropped preset upload leaves one behind.
        EXPECT_EQ (player->getPresetFile ("beat").existsAsFile(), c.presetSaved) << c.what;
    }

    // The menu's own start reads the account setting, empty without the shared state: nobody passes.
    shown.texts.clear();
    const auto before = service.getNumRequests();
    // The start returns true even though nobody passes. The refusal shows in the message and in
    // the unchanged request count.
    ASSERT_TRUE (SamplePlayerUploadTarget::startUploader (*player, desktop));
    waitForPass();
    EXPECT_EQ (shown.texts, juce::StringArray ({"Not Logged in"}));
    EXPECT_EQ (service.getNumRequests(), before);
}

// A player that goes while its batch upload is on the wire must not wait for the transfer (up to
// 200 MB) on the message thread: the upload is cancelled and the player is gone within a second.
TEST_F (SamplePlayerUpload, DeletingThePlayerDuringAnUploadCancelsIt)
{
    auto slow = StandInWebService::Answer::json (R"({"id":123})");
    // Far longer than the checks below take, so the upload is still waiting for its answer when
    // the player is deleted.
    slow.delayMs = 30000;
    service.setAnswer ("audioclip/upload_audio/", slow);

    // Started directly, because runPass would wait for the end of the job.
    ASSERT_TRUE (SamplePlayerUploadTarget::startUploader (*player, ApiSettings::getUserEmail(), "staff@veltrin.example",
                                                          SamplePlayerUploadTarget::serviceClipUploader (*player),
                                                          desktop));
    // The service has recorded the clip request by now, so the deletion meets a transfer under way
    // and not a pass that is still starting.
    ASSERT_TRUE (pumpUntil ([&] { return service.getRequestsTo ("audioclip/upload_audio/").size() == 1; }, 20000));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // The destructor runs inside this call, so the time around it is how long the calling thread
    // is held up.
    player.reset();
    const auto waitedMs = juce::Time::getMillisecondCounterHiRes() - start;

    std::cout << "[ figure ] a player deleted during an upload went in " << juce::roundToInt (waitedMs)
              << " ms (target: within 1000 ms)" << std::endl;
    // Looser than the printed 1000 ms target to allow for slow machines, yet far below the 30 s
    // that waiting for the answer would take.
    EXPECT_LT (waitedMs, 5000.0) << "the answer would have come after 30 s";
    EXPECT_TRUE (service.getRequestsTo ("presets/upload_preset/").empty()) << "the pass ended with the upload";
}
} // namespace SamplePlayerUploadTests
