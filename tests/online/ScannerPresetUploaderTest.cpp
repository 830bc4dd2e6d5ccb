/*
 * Runs the batch uploader against an in-memory player and an upload function that only records its
 * calls. Audio files are placed in a desktop folder inside the temporary root. The uploader loads
 * them into the player, polls until loading ends, hands usable clips to the upload function and,
 * when the answer holds an id, has the player save, upload and load a preset. The tests then
 * compare the recorded calls, uploads and shown messages. The fixture only borrows the player, so
 * its pointer is valid no longer than the uploader.
 */
#include "online/ScannerPresetUploader.h"
#include "tests/online/WebClientFixture.h"
#include "tests/support/ShownMessages.h"

#include <atomic>

namespace ScannerPresetUploaderTests
{

using gravik::test::pumpMessages;
using gravik::test::pumpUntil;
using gravik::test::ShownMessages;

/** A sample player kept in memory: files whose name contains "bad" load no clip; saved presets are
    written to a folder of the test. */
class FakePlayer : public BatchUploadTarget
{
public:
    explicit FakePlayer (juce::File presetsFolder) : folder (std::move (presetsFolder)) {}

    juce::String getName() override { return "Sample Player"; }

    // After a load the next two isClipLoading calls return true and the third false, so the
    // uploader really has to poll. With neverLoads set there are a million polls to go, more than
    // a test waits for.
    void loadFile (const juce::File& file) override
    {
        loaded = file;
        loadStarted = true;
        loadingPolls = neverLoads ? 1000000 : 2;
    }

    // Asking is what moves the load on: a call made while loading takes one poll off, and testing
    // for zero first keeps the counter from going negative.
    bool isClipLoading() override { return loadingPolls > 0 && loadingPolls-- > 0; }
    bool hasUsableClip() override { return !loaded.getFileName().contains ("bad"); }
    void setLooping (bool shouldLoop) override { calls.add (loaded.getFileName() + (shouldLoop ? " loop" : " once")); }

    juce::File savePresetWith (const juce::ValueTree& tree) override
    {
        // Value trees share their data when assigned, so a deep copy keeps later changes to the
        // uploader's tree out of the record.
        metadata = tree.createCopy();
        auto file = folder.getChildFile (tree["name"].toString() + ".fx");
        file.replaceWithText (tree.toXmlString());
        return file;
    }

    juce::Result uploadPreset (const juce::File& file) override
    {
        calls.add ("upload " + file.getFileName());
        return juce::Result::ok();
    }
    void loadSavedPreset (const juce::File&, const juce::String& name) override { calls.add ("load " + name); }

    juce::File folder, loaded;
    juce::ValueTree metadata;
    juce::StringArray calls;
    bool neverLoads = false;
    // Atomic because the test watches this flag while the pass is still running on its own thread.
    std::atomic<bool> loadStarted{false};
    std::atomic<int> loadingPolls{0};
};

class ScannerPresetUploaderTest : public WebClientFixture
{
protected:
    void SetUp() override
    {
        WebClientFixture::SetUp();
        presets.createDirectory();
    }

    // Creates missing folders on the way, so "loops/beat.aif" works. The first call also brings
    // the scanned folder into being, which SetUp does not do.
    juce::File addAudio (const juce::String& relativePath)
    {
        auto file = desktop.getChildFile ("Sample Player").getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("audio");
        return file;
    }

    std::unique_ptr<ScannerPresetUploader> makeUploader (const juce::String& email, const juce::StringArray& accounts)
    {
        auto owned = std::make_unique<FakePlayer> (presets);
        // Taken before the ownership moves into the uploader; it must not be used once the
        // uploader is destroyed.
        player = owned.get();
        auto uploader = std::make_unique<ScannerPresetUploader> (
            std::move (owned), email, accounts,
            [this] (API_Adaptor&, const juce::File& file, const juce::String& pack)
            {
                // Recorded before the refusal is decided, so a refused clip is listed too and uses
                // up a number: the first upload would get id 101, the second 102. A refusal is an
                // answer without an id.
                uploads.add (file.getFileName() + " to " + pack);
                juce::ValueTree answer ("response");
                if (!file.getFileName().contains ("refused"))
                    answer.setProperty ("id", 100 + uploads.size(), nullptr);
                return answer;
            },
            desktop);
        uploader->setPollIntervalMs (1);
        return uploader;
    }

    // The base class is built first, so its temporary root already exists when these two paths are
    // derived from it.
    juce::File desktop = roots.root.getChildFile ("Desktop");
    juce::File presets = roots.root.getChildFile ("saved");
    FakePlayer* player = nullptr;
    juce::StringArray uploads;
};

TEST_F (ScannerPresetUploaderTest, GateAdmitsOnlyAddressesHoldingAConfiguredAccount)
{
    struct Case
    {
        const char* email;
        const char* setting;
        bool admitted;
    };

    const Case cases[] = {
        {"staff@veltrin.example", "", false}, // an empty list refuses everybody
        {"staff@veltrin.example", " , ;\n", false},
        {"staff@veltrin.example", "staff@veltrin.example", true},
        {"content.staff@veltrin.example", "staff@veltrin.example", true}, // part of a longer address
        {"Staff@veltrin.example", "staff@veltrin.example", false},        // compared with case
        {"dj@veltrin.example", "ops@veltrin.example, staff@veltrin.example", false},
        {"", "staff", false},
    };

    for (auto& c : cases)
        EXPECT_EQ (ScannerPresetUploader::isUploaderAccount (c.email, ScannerPresetUploader::parseAccounts (c.setting)),
                   c.admitted)
            << c.email << " / " << c.setting;

    // With a file waiting to be scanned, the refusal below cannot come from a missing folder, only
    // from the empty account list.
    addAudio ("kick.wav");
    ShownMessages shown;
    auto uploader = makeUploader ("dj@veltrin.example", {});
    EXPECT_FALSE (uploader->uploadAll());
    pumpMessages (50);

    EXPECT_EQ (shown.texts, juce::StringArray ({"Not Logged in"}));
    EXPECT_TRUE (uploads.isEmpty());
    EXPECT_TRUE (player->calls.isEmpty());
}

TEST_F (ScannerPresetUploaderTest, UploadsEachAudioFileAsAClipAndAPresetThatNamesIt)
{
    addAudio ("kick.wav");
    addAudio ("loops/beat.aif");
    addAudio ("bad.wav");
    addAudio ("refused.mp3");
    addAudio ("notes.txt");

    auto uploader = makeUploader ("staff@veltrin.example", {"staff@veltrin.example"});
    WebClientFixture::ChangeCounter changes;
    uploader->addChangeListener (&changes);
    ShownMessages shown;

    uploader->startThread();
    // This wait does not run the message loop, so the pass has to finish without it; what it
    // posted is delivered by the pump that follows.
    ASSERT_TRUE (uploader->waitForThreadToExit (10000));
    pumpMessages (100);

    // Sorted because the order of a folder scan is not fixed. "bad.wav" yields no usable clip and
    // "notes.txt" is not audio, so neither is uploaded, while the file in the subfolder is.
    uploads.sort (false);
    EXPECT_EQ (uploads, juce::StringArray ({"beat.aif to Sample Player", "kick.wav to Sample Player",
                                            "refused.mp3 to Sample Player"}));

    for (auto text : {"FAILED to load", "LOOP FOUND ", "Uploading kick", "Uploading beat", "FAILED refused"})
        EXPECT_TRUE (shown.texts.contains (text)) << text;

    // Presets only for the accepted clips, uploaded and loaded; the refused clip leaves none.
    EXPECT_TRUE (player->calls.contains ("beat.aif loop"));
    EXPECT_TRUE (player->calls.contains ("kick.wav once"));
    for (auto name : {"kick", "beat"})
    {
        EXPECT_TRUE (player->calls.contains ("upload " + juce::String (name) + ".fx")) << name;
        EXPECT_TRUE (player->calls.contains ("load " + juce::String (name))) << name;
    }
    // The upload answered without an id, so no preset may be written for this clip.
    EXPECT_FALSE (presets.getChildFile ("refused.fx").exists());

    // The last preset written carries the clip's id and the fixed metadata.
    const auto& meta = player->metadata;
    EXPECT_EQ (meta["product_name"].toString(), "Sample Player");
    EXPECT_EQ (meta["product_version"].toString(), "8.29");
    EXPECT_EQ (meta["tags"].toString(), "clean");
    EXPECT_EQ (meta["preset_group"].toString(), "default");
    EXPECT_EQ (meta["name"], meta["preset_name"]);
    // Which clip comes last depends on the scan order, so its id may be 101, 102 or 103 and only
    // the lower bound is checked.
    EXPECT_GT ((int) meta["id"], 100);

    EXPECT_EQ (changes.count, 1);
    // The counter is declared after the uploader and so destroyed before it; without this the
    // uploader would keep a dangling listener.
    uploader->removeChangeListener (&changes);
}

TEST_F (ScannerPresetUploaderTest, MissingFolderStopsWithoutAChangeMessage)
{
    // "staff" is part of the address, so the account check passes and the pass gets as far as
    // looking for the folder, which no addAudio call has created.
    auto uploader = makeUploader ("staff@veltrin.example", {"staff"});
    ShownMessages shown;
    EXPECT_FALSE (uploader->uploadAll());
    pumpMessages (50);
    EXPECT_EQ (shown.texts, juce::StringArray ({"NO SCAN DIR"}));
}

TEST_F (ScannerPresetUploaderTest, DestroyingTheUploaderDuringAPassEndsItPromptly)
{
    addAudio ("kick.wav");
    auto uploader = makeUploader ("staff@veltrin.example", {"staff"});
    // Set before the thread starts, since this is a plain bool that the pass reads in loadFile.
    player->neverLoads = true;

    uploader->startThread();
    // Waits until a load has begun, so the uploader is destroyed in the middle of its polling and
    // not before the pass got going.
    ASSERT_TRUE (pumpUntil ([&] { return player->loadStarted.load(); }, 5000));

    const auto start = juce::Time::getMillisecondCounter();
    // At one millisecond a poll the load would go on for over a quarter of an hour, so ending
    // within three seconds shows that the wait itself is cut short. The player must not be touched
    // after this.
    uploader.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 3000u);
    EXPECT_TRUE (uploads.isEmpty());
}

} // namespace ScannerPresetUploaderTests
