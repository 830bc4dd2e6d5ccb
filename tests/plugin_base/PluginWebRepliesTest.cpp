#include "PresetTestSupport.h"

namespace PluginWebRepliesTests
{

using namespace gravik::test;

class PluginWebRepliesTest : public PresetFixture
{
protected:
    /** Stores an answer with the processor's client, as its worker would. */
    static void answer (InternalPlugin& processor, const juce::String& path, const juce::String& json)
    {
        processor.getWebClient().handleResponse (ApiSettings::endpoint (path), json);
    }
};

TEST_F (PluginWebRepliesTest, PackAnswersWithAndWithoutAnId)
{
    PresetProcessor processor;
    answer (processor, "presets/get_pack/", R"({"name":"Drums","id":3,"cover":"c.png"})");
    processor.processWebResults();

    // A ValueTree is a handle to shared data, so this one also shows what the later answers do to
    // the pack, without another lookup. It works only because the pack's node is updated in place
    // and not swapped for a new one.
    auto pack = processor.getPresetPackTree().getChildWithName ("Drums");
    EXPECT_EQ ((int) pack["id"], 3);
    EXPECT_EQ (pack["cover"].toString(), "c.png");

    answer (processor, "presets/get_pack/", R"({"name":"Drums"})");
    processor.processWebResults();
    // A missing property would read as 0 here, so -1 shows that the id was written as "none" and
    // not just removed.
    EXPECT_EQ ((int) pack["id"], -1);
    EXPECT_EQ (pack["cover"].toString(), "c.png") << "an answer without an id changes nothing else";

    answer (processor, "presets/get_pack/", R"({"name":"Drums","id":4})");
    processor.processWebResults();
    EXPECT_FALSE (pack.hasProperty ("cover")) << "an answer with an id replaces the pack's content";

    // Three answers give three entries: the hook saw each once, and the client keeps nothing that
    // a pass has handled.
    EXPECT_EQ (processor.webResults.size(), 3);
    EXPECT_TRUE (processor.getWebClient().getResults().isEmpty());
}

TEST_F (PluginWebRepliesTest, AnEmptyPresetAnswerEndsThePassAndAsksAgainByName)
{
    PresetProcessor processor;
    processor.createEffectsHost();
    ASSERT_TRUE (waitForLoad (processor));
    processor.nameCurrentPreset ("Lead");
    // Gives the empty answer an id to remove. With the id gone, the request that follows has to go
    // by the name.
    processor.getCurrentPresetTree().setProperty ("id", 44, nullptr);

    answer (processor, "presets/get_pack/", R"({"name":"Drums","id":3})");
    answer (processor, "presets/get_preset/", "[]");
    processor.processWebResults();

    // The pack answer was stored first, yet it is the one left over: the pass met the empty preset
    // answer, dropped the id and stopped. Drums therefore appears only after the second pass.
    EXPECT_FALSE (processor.getPresetPackTree().getChildWithName ("Drums").isValid());
    EXPECT_FALSE (processor.getCurrentPresetTree().hasProperty ("id"));
    EXPECT_EQ (processor.getWebClient().getResults().size(), 1);

    processor.processWebResults();
    EXPECT_TRUE (processor.getPresetPackTree().getChildWithName ("Drums").isValid());

    ASSERT_TRUE (pumpUntil ([this] { return service.getRequestsTo ("presets/get_preset/").size() == 1; }, 3000));
    EXPECT_EQ (service.getRequestsTo ("presets/get_preset/").front().field ("preset_name"), "Lead");
}

TEST_F (PluginWebRepliesTest, RecordsAudioInfoUploadsAndErrorsEachGoTheirWay)
{
    ShownMessages shown;
    PresetProcessor processor;
    processor.getAsset().setProperty ("id", 9, nullptr);
    // Taken before any answer arrives. The answers below must write to this very record, and the
    // handle shows their changes.
    auto record = processor.findPresetByName ("Lead");

    // Id 10 is not the asset's 9, so the title is not taken over. The answer is still used up and
    // handed to the hook.
    answer (processor, "audioclip/get_audio_info/", R"({"id":10,"title":"Other"})");
    processor.processWebResults();
    EXPECT_FALSE (processor.getAsset().hasProperty ("title"));

    answer (processor, "audioclip/get_audio_info/", R"({"id":9,"title":"Kick"})");
    processor.processWebResults();
    EXPECT_EQ (processor.getAsset()["title"].toString(), "Kick");
    EXPECT_EQ (processor.webResults.size(), 2) << "both reach the hook";

    answer (processor, "presets/get_preset/", R"([{"name":"Lead","product_name":"Delay","id":70,"tags":"web"}])");
    processor.processWebResults();
    EXPECT_EQ (record["tags"].toString(), "web");

    // Here the preset sits one level down, under "preset", while get_preset sends an array. Both
    // must lead to the same record.
    answer (processor, "presets/upload_preset/",
            R"({"preset":{"name":"Lead","product_name":"Delay","id":70,"comments":"up"}})");
    processor.processWebResults();
    EXPECT_EQ (record["comments"].toString(), "up");

    answer (processor, "presets/update/", R"({"error_message":"not yours"})");
    // The password field is there to be left out: the email goes into the user data, the password
    // must not.
    answer (processor, "registration/get_user_info/", R"({"email":"dj@veltrin.example","name":"DJ","password":"x"})");
    processor.processWebResults();
    EXPECT_EQ (userData["email"].toString(), "dj@veltrin.example");
    EXPECT_FALSE (userData.hasProperty ("password"));

    // Messages appear from the message loop, so it runs before the list is read. The list is
    // compared as a whole, so the error answer may not add a text of its own.
    pumpMessages (50);
    EXPECT_EQ (shown.texts, juce::StringArray ({"Preset Saved"}));
}

TEST_F (PluginWebRepliesTest, ADownloadedPresetIsIndexedAndLoadedWhenItIsTheAwaitedOne)
{
    // toRawUTF8 points into a temporary string, which lives until the end of this statement, long
    // enough for MemoryBlock to copy the bytes. The size counts bytes, without the closing null.
    service.setAnswer ("presets/download_preset/",
                       StandInWebService::Answer::file (juce::MemoryBlock (
                           presetText ("Remote", {0.35f, 0.0f, 0.0f}).toRawUTF8(),
                           (size_t) presetText ("Remote", {0.35f, 0.0f, 0.0f}).getNumBytesAsUTF8())));

    PresetProcessor processor;
    // There is no local file named Remote, so this load turns into a download.
    processor.loadPreset ("Remote");
    ASSERT_TRUE (pumpUntil ([&] { return processor.getPresetName() == "Remote" && !processor.isBusy(); }, 5000));
    ASSERT_TRUE (waitForLoad (processor));

    EXPECT_FLOAT_EQ (processor.param (0).getPlainValue(), 0.35f);
    EXPECT_TRUE (folderOf().getChildFile ("User/Remote.fx").existsAsFile()) << "the loose download went into its pack";
    EXPECT_FALSE (folderOf().getChildFile ("Remote.fx").existsAsFile());
    EXPECT_EQ (processor.downloads.size(), 1);

    // A download nobody waits for is only indexed.
    processor.requestPresetDownload ("Another");
    ASSERT_TRUE (pumpUntil ([&] { return processor.downloads.size() == 2; }, 5000));
    // The service still sends the text of "Remote", so the file name must come from the name asked
    // for and not from the content.
    EXPECT_TRUE (folderOf().getChildFile ("User/Another.fx").existsAsFile());
    EXPECT_TRUE (processor.getPresetIndex().getChildWithProperty ("name", "Remote").isValid());
    EXPECT_EQ (processor.getPresetName(), "Remote");
}

TEST_F (PluginWebRepliesTest, AFailedDownloadLeavesNoFileAndTheNameCanBeAskedForAgain)
{
    service.setAnswer ("presets/download_preset/", StandInWebService::Answer::notFound());

    PresetProcessor processor;
    processor.loadPreset ("Gone");
    // The pending name becomes empty when the failed attempt is over. Asking again sooner would
    // prove nothing, as a name still being waited for is not requested twice.
    ASSERT_TRUE (pumpUntil ([&] { return processor.getPendingPresetName().isEmpty(); }, 5000));
    EXPECT_FALSE (folderOf().getChildFile ("Gone.fx").exists());
    EXPECT_TRUE (processor.downloads.isEmpty()) << "a failed download never reaches the hook";

    processor.loadPreset ("Gone");
    ASSERT_TRUE (pumpUntil ([this] { return service.getRequestsTo ("presets/download_preset/").size() == 2; }, 5000));
}

// Web numbers are outside input: an id beyond the int range must not wrap round to the id of the
// preset in hand (2^32 + 9 was taken for 9) and hand it another clip's information.
TEST_F (PluginWebRepliesTest, IdsBeyondTheIntRangeNeverPassForAnother)
{
    PresetProcessor processor;
    processor.getAsset().setProperty ("id", 9, nullptr);

    // Cut to 32 bits, 4294967305 (2^32 + 9) and -4294967287 (-2^32 + 9) both become 9, the asset's
    // id. The quoted form takes the path of a string and 1e12 that of a floating-point number.
    for (const auto* id : {"4294967305", "\"4294967305\"", "1e12", "-4294967287"})
    {
        answer (processor, "audioclip/get_audio_info/", juce::String (R"({"id":)") + id + R"(,"title":"Other"})");
        processor.processWebResults();
        EXPECT_FALSE (processor.getAsset().hasProperty ("title")) << id;
    }

    // The matching id must still get through, otherwise the loop above would also pass if every
    // answer were refused.
    answer (processor, "audioclip/get_audio_info/", R"({"id":9,"title":"Kick"})");
    processor.processWebResults();
    EXPECT_EQ (processor.getAsset()["title"].toString(), "Kick");
}

TEST_F (PluginWebRepliesTest, APresetWhoseFileNameLosesCharactersIsStillTheAwaitedOne)
{
    // "Lead #2" travels as "Lead 2.fx": loaded under its own name once it arrives; when the download
    // fails, the name can be asked for again.
    const auto text = presetText ("Lead #2", {0.35f, 0.0f, 0.0f});
    service.setAnswer ("presets/download_preset/", StandInWebService::Answer::file (juce::MemoryBlock (
                                                       text.toRawUTF8(), (size_t) text.getNumBytesAsUTF8())));

    PresetProcessor processor;
    processor.loadPreset ("Lead #2");
    // The wait is for the full name with its "#", so a preset loaded under the shortened file name
    // would run into the timeout.
    ASSERT_TRUE (pumpUntil ([&] { return processor.getPresetName() == "Lead #2" && !processor.isBusy(); }, 5000));
    ASSERT_TRUE (waitForLoad (processor));
    EXPECT_FLOAT_EQ (processor.param (0).getPlainValue(), 0.35f);

    service.setAnswer ("presets/download_preset/", StandInWebService::Answer::notFound());
    processor.loadPreset ("Gone #1");
    ASSERT_TRUE (pumpUntil ([&] { return processor.getPendingPresetName().isEmpty(); }, 5000));
    processor.loadPreset ("Gone #1");
    // Three requests in all: one for "Lead #2" and two for "Gone #1". A failure that did not
    // release the original name would leave the count at 2.
    ASSERT_TRUE (pumpUntil ([this] { return service.getRequestsTo ("presets/download_preset/").size() == 3; }, 5000));
}
} // namespace PluginWebRepliesTests
