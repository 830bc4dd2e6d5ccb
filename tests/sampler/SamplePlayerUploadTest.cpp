#include "sampler/SamplePlayerUploadTarget.h"
#include "tests/sampler/SamplePlayerFixture.h"
#include "tests/support/ShownMessages.h"

using namespace gravik::test;

using SamplePlayerUpload = SamplePlayerFixture;

TEST_F (SamplePlayerUpload, BatchUploadLoadsTheClipAndUploadsThePresetTheSaveWrote)
{
    const auto desktop = data.root.getChildFile ("Desktop");
    const auto audio = desktop.getChildFile ("Sample Player/loops/beat.wav");
    audio.getParentDirectory().createDirectory();
    ASSERT_TRUE (writeClip ("beat.wav", sineClip (24000, sampleRate())).moveFileTo (audio));

    juce::StringArray clipUploads;
    juce::Array<juce::File> presetUploads;
    ShownMessages shown;

    ASSERT_TRUE (SamplePlayerUploadTarget::startUploader (
        *player, "staff@veltrin.example", "ops@veltrin.example, staff@veltrin.example",
        [&clipUploads] (API_Adaptor&, const juce::File& file, const juce::String& pack)
        {
            clipUploads.add (file.getFileName() + " to " + pack);
            juce::ValueTree answer ("response");
            answer.setProperty ("id", 123, nullptr);
            return answer;
        },
        [&presetUploads] (SamplePlayer&, const juce::File& file) { presetUploads.add (file); }, desktop));

    // One job per player.
    EXPECT_FALSE (SamplePlayerUploadTarget::startUploader (*player, "staff@veltrin.example", "staff", {}, {}, desktop));

    ASSERT_TRUE (pumpUntil (
        [&]
        {
            dispatch();
            return !player->isStaffJobRunning();
        },
        20000));
    dispatch();

    EXPECT_EQ (clipUploads, juce::StringArray ({"beat.wav to Sample Player"}));
    ASSERT_EQ (presetUploads.size(), 1) << shown.texts.joinIntoString (" | ");

    const auto preset = presetUploads[0];
    EXPECT_TRUE (preset.existsAsFile());
    EXPECT_EQ (preset.getFileName(), "beat.fx");
    EXPECT_TRUE (preset.isAChildOf (SharedConstants::presetsFolder().getChildFile ("Sample Player")));
    EXPECT_TRUE (preset.loadFileAsString().contains ("123"));

    EXPECT_TRUE (shown.texts.contains ("LOOP FOUND "));
    EXPECT_EQ (player->getCurrentPresetTree()["product_version"].toString(), "8.29");
    EXPECT_EQ (player->getPresetName(), "beat");
}
