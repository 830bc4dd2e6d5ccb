#include "sampler/SamplePlayerLoadCommands.h"
#include "core/SharedConstants.h"
#include "online/ApiSettings.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInWebService.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

namespace SamplePlayerLoadCommandsTests
{

using namespace gravik::test;

/** A processor standing in for the sample player: it records what the commands ask of its clip. */
class StubPlayer : public InternalPlugin, public SamplePlayerLoadCommands::Player
{
public:
    // Called from this constructor rather than a base one, because virtual calls reach the stub's
    // overrides only once its own construction has begun.
    StubPlayer() { finishConstruction(); }
    // Work is stopped here in the body, while the overrides and recording members still exist; the
    // members are destroyed before the base destructors run.
    ~StubPlayer() override { stopBackgroundWork(); }

    const juce::String getName() const override { return "Sample Player"; }
    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::Component* createEffectUI() override { return nullptr; }
    void loadPreset (const juce::String& name) override { presetsAsked.add (name); }

    juce::File getClipFile() const override { return clip; }
    void stopAll() override { ++stops; }
    // Keeps the file as the current clip as well as recording its name, so a later loadFile sees
    // it through getClipFile. The file is not opened, so its content does not matter.
    void setClipFile (const juce::File& file) override
    {
        clip = file;
        loaded.add (file.getFileName());
    }

    juce::File clip;
    juce::StringArray loaded, presetsAsked;
    int stops = 0;
};

class SamplePlayerLoadCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with the
        // API pointing elsewhere.
        ASSERT_TRUE (service.isRunning());
        ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));
        // Copies of a ValueTree share one node, so the upload test can log the user in later by
        // setting properties on userData.
        ApiSettings::setUserData (userData);
        folder.createDirectory();
    }

    juce::File makeFile (const juce::String& name) const
    {
        const auto file = folder.getChildFile (name);
        // The text is no valid audio; these tests need the file to exist, not to be decodable.
        file.replaceWithText ("audio");
        return file;
    }

    // Builds the result of a finished download: a file URL, the local path as text and the
    // download flag. Passing false for succeeded gives a failed one.
    static ApiResult download (const juce::File& file, bool succeeded = true)
    {
        ApiResult result;
        result.url = juce::URL (file);
        result.text = file.getFullPathName();
        result.isDownload = true;
        result.succeeded = succeeded;
        return result;
    }

    int requestsTo (const juce::String& path) const { return (int) service.getRequestsTo (path).size(); }

    // Declaration order matters: folder is derived from roots, and commands is built from player.
    // Destruction runs in reverse, so commands goes before the player it was given.
    TempDataRoot roots;
    StandInWebService service;
    juce::ValueTree userData{"userData"};
    juce::File folder = roots.root.getChildFile ("Music");
    StubPlayer player;
    SamplePlayerLoadCommands commands{player, player};
};

// None of the chosen files is created, so loadFile accepts a path that is not on disk. For
// Loop_p.mp3 both Loop.wav and Loop.flac exist and the flac wins; Other_p.mp3 has no full-quality
// partner and is loaded under its own name.
TEST_F (SamplePlayerLoadCommandsTest, FilesLoadAsTheClipWithFullQualityOverPreviews)
{
    makeFile ("Loop.wav");
    makeFile ("Loop.flac");
    makeFile ("Solo.wav");
    makeFile ("my_p.wav");

    struct Case
    {
        const char* chosen;
        const char* loaded; // "" when nothing is loaded
    };

    const Case cases[] = {
        {"Loop_p.mp3", "Loop.flac"},
        {"Solo_p.mp3", "Solo.wav"},
        {"my_pad.wav", "my_pad.wav"}, // "_p" inside a name is no preview
        {"Other_p.mp3", "Other_p.mp3"},
    };

    for (const auto& c : cases)
    {
        player.loaded.clear();
        // Starting each case without a clip keeps the rule for the clip's own file, checked
        // further down, out of the table.
        player.clip = juce::File();
        EXPECT_TRUE (commands.loadFile (folder.getChildFile (c.chosen)));
        EXPECT_EQ (player.loaded, juce::StringArray (c.loaded)) << c.chosen;
    }

    // The clip's own file again only marks the processor dirty; no file at all does nothing.
    player.setDirty (false);
    player.clip = folder.getChildFile ("Solo.wav");
    player.loaded.clear();
    EXPECT_FALSE (commands.loadFile (folder.getChildFile ("Solo.wav")));
    EXPECT_TRUE (player.loaded.isEmpty());
    EXPECT_TRUE (player.isDirty());

    // The call above left the flag set; without this reset the last expectation would fail on that
    // old value.
    player.setDirty (false);
    EXPECT_FALSE (commands.loadFile ({}));
    EXPECT_FALSE (player.isDirty());
}

// The preset's filename property is Kick while the clip is still empty, so Kick.wav, compared
// without its extension, causes no stop. Snare.wav differs and stops the player once.
TEST_F (SamplePlayerLoadCommandsTest, AClipOfAnotherNameStopsThePlayerFirst)
{
    player.getCurrentPresetTree().setProperty ("filename", "Kick", nullptr);

    commands.loadFile (makeFile ("Kick.wav"));
    EXPECT_EQ (player.stops, 0);
    commands.loadFile (makeFile ("Snare.wav"));
    EXPECT_EQ (player.stops, 1);
}

TEST_F (SamplePlayerLoadCommandsTest, DownloadsAndAnswersReachTheirTargets)
{
    commands.handleDownloadedFile (download (makeFile ("Bass.FX")));
    commands.handleDownloadedFile (download (makeFile ("Lead.fx")));
    // This result is marked as failed, so its file must show up neither among the loaded clips nor
    // among the presets asked for.
    commands.handleDownloadedFile (download (folder.getChildFile ("Broken.wav"), false));

    EXPECT_EQ (player.loaded, juce::StringArray ("Bass.FX")) << "only \".fx\" exactly is a preset";
    EXPECT_EQ (player.presetsAsked, juce::StringArray ("Lead"));

    ApiResult info;
    // The id travels as a parameter of the address, and the answer must still be recognised as
    // coming from get_audio_info.
    info.url = ApiSettings::endpoint ("audioclip/get_audio_info/").withParameter ("id", "9");
    info.tree.setProperty ("id", 9, nullptr).setProperty ("title", "Kick", nullptr);
    info.succeeded = true;
    commands.handleWebResult (info);
    EXPECT_EQ (player.getAsset()["title"].toString(), "Kick");

    // Same success flag, other endpoint: a title of Pack in the asset would mean that the answer
    // was taken without looking at its address.
    ApiResult other (info);
    other.url = ApiSettings::endpoint ("presets/get_pack/");
    other.tree.setProperty ("title", "Pack", nullptr);
    commands.handleWebResult (other);
    EXPECT_EQ (player.getAsset()["title"].toString(), "Kick");
}

// Each record stands for one step in the search for a file. Record 1 has two existing paths and
// audioFile wins; in 2 audioFile is gone and path is used; 3 has a link whose file is already
// under Downloads; 4 has to be downloaded; 5 has just a preview link, so the preview is fetched.
TEST_F (SamplePlayerLoadCommandsTest, LibraryItemsLoadTheirLocalFileOrAreDownloaded)
{
    const auto full = makeFile ("Full.wav");
    const auto plain = makeFile ("Plain.wav");
    // The place of a download follows its link: clips/cached.wav after the base address becomes
    // Downloads/clips/cached.wav. An empty file is enough to count as present.
    const auto cached = roots.user ("Downloads/clips/cached.wav");
    cached.create();

    std::map<int, juce::ValueTree> records;
    auto clipRecord = [] (std::initializer_list<std::pair<const char*, juce::String>> properties)
    {
        juce::ValueTree record ("Sample");
        for (const auto& [key, value] : properties)
            record.setProperty (key, value, nullptr);
        return record;
    };

    const auto base = service.getBaseAddress();
    records[1] = clipRecord ({{"audioFile", full.getFullPathName()}, {"path", plain.getFullPathName()}});
    records[2] = clipRecord (
        {{"audioFile", folder.getChildFile ("Gone.wav").getFullPathName()}, {"path", plain.getFullPathName()}});
    records[3] = clipRecord ({{"download_link", base + "clips/cached.wav"}});
    records[4] = clipRecord ({{"download_link", base + "clips/new.wav"}});
    records[5] = clipRecord ({{"preview_link", base + "clips/new_p.mp3"}});

    bool scanner = false, browser = false;
    SamplePlayerLoadCommands::Library library;
    // An id missing from the map would yield a default, invalid tree, since operator[] inserts
    // one.
    library.findClip = [&records] (int id) { return records[id]; };
    library.showAudioScanner = [&scanner] { scanner = true; };
    library.showPresetBrowser = [&browser] { browser = true; };
    commands.setLibrary (library);

    for (int id = 1; id <= 5; ++id)
        commands.handleBrowserMenuResult (SamplePlayerLoadCommands::libraryItemIdOffset + id);

    // Checked before any pumping, so local files load within the menu call itself. Items 4 and 5
    // add nothing here, as their files are still to come.
    EXPECT_EQ (player.loaded, juce::StringArray ({"Full.wav", "Plain.wav", "cached.wav"}));
    ASSERT_TRUE (
        pumpUntil ([this] { return requestsTo ("clips/new.wav") == 1 && requestsTo ("clips/new_p.mp3") == 1; }, 3000));

    // 218 lies between the ids of Open File and Scan for Audio and belongs to no command; 0 is
    // what a JUCE popup menu returns when it is dismissed.
    commands.handleBrowserMenuResult (218);
    commands.handleBrowserMenuResult (0);
    EXPECT_FALSE (scanner || browser);
    commands.handleBrowserMenuResult (SamplePlayerLoadCommands::scanForAudioId);
    commands.handleBrowserMenuResult (SamplePlayerLoadCommands::browseOnlineId);
    EXPECT_TRUE (scanner && browser);

    // The menu offers the library's groups and the three commands.
    library.sampleArtistsMenu = []
    {
        juce::PopupMenu m;
        m.addItem (110005, "Kick");
        return m;
    };
    // Handed over again so that the callback added after the first call reaches the commands.
    commands.setLibrary (library);
    juce::StringArray entries;
    const auto menu = commands.createBrowseMenu();
    // The iterator does not descend into submenus, so a group appears as its name with " >", while
    // a command appears as name and id, such as "Open File:217".
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (!it.getItem().isSeparator)
            entries.add (
                it.getItem().text
                + (it.getItem().subMenu != nullptr ? juce::String (" >") : ":" + juce::String (it.getItem().itemID)));
    EXPECT_EQ (entries.joinIntoString (", "),
               "Samples >, Tracks >, Open File:217, Scan for Audio:219, Browse Online:220");
}

// Walks through the outcomes in order, each step removing the reason for the previous refusal: not
// asked, logged out, sent, already sent, already online.
TEST_F (SamplePlayerLoadCommandsTest, TheClipIsUploadedOnlyWhenTheLoggedInUserAsks)
{
    using Upload = SamplePlayerLoadCommands::Upload;
    player.clip = makeFile ("Recorded Loop.wav");

    EXPECT_EQ (commands.uploadUserClip (false), Upload::notAsked);
    EXPECT_EQ (commands.uploadUserClip (true), Upload::loggedOut);

    userData.setProperty ("email", "dj@veltrin.example", nullptr).setProperty ("id", 42, nullptr);
    player.getCurrentPresetTree().setProperty ("pack", "Loops", nullptr);
    EXPECT_EQ (commands.uploadUserClip (true), Upload::sent);
    // Comes before the message loop has been pumped, so the repeat is refused without waiting for
    // the server's answer.
    EXPECT_EQ (commands.uploadUserClip (true), Upload::alreadySent);

    ASSERT_TRUE (pumpUntil ([this] { return requestsTo ("audioclip/upload_audio/") == 1; }, 5000));
    const auto request = service.getRequestsTo ("audioclip/upload_audio/").front();
    EXPECT_EQ (request.field ("user_id"), "42");
    EXPECT_EQ (request.field ("title"), "Recorded Loop");
    EXPECT_EQ (request.field ("pack"), "Loops");
    ASSERT_EQ (request.files.size(), 1u);
    EXPECT_EQ (request.files[0].name, "audio_file");

    // The answer's id marks the clip as online.
    ApiResult answer;
    answer.url = ApiSettings::endpoint ("audioclip/upload_audio/");
    answer.tree.setProperty ("id", 123, nullptr);
    answer.succeeded = true;
    commands.handleWebResult (answer);
    // This file has not been sent, so alreadyOnline can only come from the id that the answer
    // brought.
    player.clip = makeFile ("Another.wav");
    EXPECT_EQ (commands.uploadUserClip (true), Upload::alreadyOnline);
}

} // namespace SamplePlayerLoadCommandsTests
