#include "core/SharedConstants.h"
#include "effects/time_pitch/CavernixProcessor.h"
#include "effects/time_pitch/CavernixUI.h"
#include "look/StyleSheet.h"
#include "online/ApiSettings.h"
#include "parameters/MidiParam.h"
#include "tests/effects/filter_modulation/EditorTestSupport.h"
#include "tests/effects/time_pitch/TimePitchTestSupport.h"
#include "tests/support/IgnoreXErrors.h"
#include "tests/support/ViewRender.h"

#include <memory>

namespace CavernixEditorTests
{
using namespace gravik::test;
using juce::Rectangle;

/** The plain services, except that the signed-in account is staff. */
class StaffServices final : public ProcessorServices
{
public:
    CustomPlayHead& getPlayHead() noexcept override { return plain->getPlayHead(); }
    double getSampleRate() const noexcept override { return plain->getSampleRate(); }
    int getBlockSize() const noexcept override { return plain->getBlockSize(); }
    void setSampleRateAndBlockSize (double rate, int size) noexcept override
    {
        plain->setSampleRateAndBlockSize (rate, size);
    }
    void storeRecentMidi (const juce::MidiMessage& m) noexcept override { plain->storeRecentMidi (m); }
    // Unlike its neighbours this one does not forward: a staff session in these tests has no MIDI
    // devices.
    juce::AudioDeviceManager* getMidiDeviceManager() override { return nullptr; }
    juce::KnownPluginList& getKnownPluginList() override { return plain->getKnownPluginList(); }
    juce::AudioPluginFormatManager& getFormatManager() override { return plain->getFormatManager(); }
    void setDebugMode() noexcept override {}
    bool isStaffUser() const override { return true; }

private:
    // Fetched when the object is built, so build it before installing it as the shared source.
    // Built afterwards, it would forward to whatever that source returns instead of the plain
    // services.
    std::shared_ptr<ProcessorServices> plain = ProcessorServices::getShared();
};

/** A small picture of a room: a gradient with a bright window, so a render shows where it went. */
juce::File writePicture (const juce::File& file, juce::Colour colour = juce::Colours::steelblue)
{
    // Writes the picture as a PNG whatever the file's extension says, and creates the folder if
    // needed, since some tests place it in cache or media folders.
    juce::Image image (juce::Image::RGB, 64, 32, true);
    {
        // The inner scope ends the Graphics object before the image is encoded, so that all
        // drawing has reached the image.
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (colour, 0, 0, colour.darker (0.9f), 64, 32, false));
        g.fillAll();
        g.setColour (juce::Colours::lightyellow);
        g.fillRect (40, 6, 12, 14);
    }
    file.getParentDirectory().createDirectory();
    // A FileOutputStream opened on an existing file appends to it, so an old picture has to go
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

/** Gives the processor's current preset an online id. */
void giveOnlineId (CavernixProcessor& cavernix, int id)
{
    // The id is written to the asset and to the current preset's tree, so that both name the same
    // clip.
    cavernix.getAsset().setProperty ("id", id, nullptr);
    cavernix.getCurrentPresetTree().setProperty ("id", id, nullptr);
}

// Adds the style sheet to the impulse fixture and cleans up the settings that outlive a single
// test.
class CavernixEditorTest : public ImpulseTest
{
protected:
    void SetUp() override
    {
        ImpulseTest::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&sheet);
    }

    void TearDown() override
    {
        // These three settings are global. Left in place, a later test would get this one's
        // browser maker or staff account.
        CavernixUI::setBrowserMaker ({});
        ProcessorServices::setSharedSource ({});
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** The record of clip 42 with the given extra JSON members. */
    static StandInWebService::Answer clipRecord (const juce::String& members, bool stall = false)
    {
        // The members are pasted straight after the id, so a text that is not empty must begin
        // with its own comma. With stall set, the body is held back until the service is told to
        // release it.
        auto answer = StandInWebService::Answer::json ("{\"id\": 42" + members + "}");
        answer.stallBody = stall;
        return answer;
    }

    juce::String thumbLink (const juce::String& path) const { return service.getBaseAddress() + path; }

    StyleSheet sheet;
};

TEST_F (CavernixEditorTest, LayoutAndPanelFollowTheirTables)
{
    // A 4-pixel margin explains most of these numbers: the panel starts at 4 + 25 + 4 = 33 and is
    // 460 - 33 - 4 = 423 high, and the meter stands at 4 + 115 + 4 = 123.
    const auto l = CavernixUI::layoutFor (920, 460);
    EXPECT_EQ (l.picture, Rectangle<int> (0, 0, 920, 460));
    EXPECT_EQ (l.controlsToggle, Rectangle<int> (4, 4, 25, 25));
    EXPECT_EQ (l.panel, Rectangle<int> (4, 33, 115, 423));
    EXPECT_EQ (l.browserToggle, Rectangle<int> (896, 4, 20, 20));
    EXPECT_EQ (l.browser, Rectangle<int> (644, 28, 276, 428));
    EXPECT_EQ (l.loadButton, Rectangle<int> (644, 4, 20, 20));
    EXPECT_EQ (l.imageButton, Rectangle<int> (320, 426, 30, 30));
    EXPECT_EQ (l.curve, Rectangle<int> (100, 360, 100, 100));
    EXPECT_EQ (l.compressorEditor, Rectangle<int> (300, 50, 300, 300));
    EXPECT_EQ (l.meter, Rectangle<int> (123, 306, 25, 149));

    // The panel at its place in the editor: three tall rows, four band rows, nothing for "Out".
    const auto rows = CavernixUI::ParamPanel::layoutFor (115, 423, 8);
    // The tall rows are 65 high and the band rows 48, each followed by a gap of 4. The third band
    // row after the one at 207 therefore starts at 207 + 3 * 52 = 363.
    ASSERT_EQ (rows.size(), 8u);
    EXPECT_EQ (rows[0], Rectangle<int> (4, 0, 107, 65));
    EXPECT_EQ (rows[2], Rectangle<int> (4, 138, 107, 65));
    EXPECT_EQ (rows[3], Rectangle<int> (4, 207, 107, 48));
    EXPECT_EQ (rows[6], Rectangle<int> (4, 363, 107, 48));
    EXPECT_TRUE (rows[7].isEmpty());
}

TEST_F (CavernixEditorTest, FileKindsAreJudgedByTheExtensionAfterTheLastFolder)
{
    struct Case
    {
        const char* path;
        bool impulse, picture;
    };
    // Either kind of slash ends a folder name and letter case does not matter. A folder called
    // "irs.wav" or "pics.png" must not lend its ending to a file without one, and an empty path is
    // neither kind.
    for (const auto c : {Case{"C:\\IRs\\Stone Hall.WAV", true, false}, Case{"/irs/plate.aiff", true, false},
                         Case{"/irs/spring.Aif", true, false}, Case{"/irs/room.mp3", true, false},
                         Case{"/irs/cave.flac", false, false}, Case{"/irs.wav/readme", false, false},
                         Case{"C:\\pics.png\\room", false, false}, Case{"/pics/room.PNG", false, true},
                         Case{"/pics/room.jpeg", false, true}, Case{"/pics/room.JPG", false, true},
                         Case{"/pics/room.gif", false, false}, Case{"", false, false}})
    {
        EXPECT_EQ (CavernixUI::isImpulsePath (c.path), c.impulse) << c.path;
        EXPECT_EQ (CavernixUI::isPicturePath (c.path), c.picture) << c.path;
    }
}

TEST_F (CavernixEditorTest, TogglesDecideWhatShowsAndStaffAloneGetsThePictureButtonAndTheCompressor)
{
    CavernixProcessor cavernix;
    CavernixUI editor (cavernix);
    EXPECT_EQ (editor.getWidth(), 920);
    EXPECT_EQ (editor.getHeight(), 460);
    EXPECT_FALSE (editor.isStaff());
    EXPECT_EQ (editor.getCurve(), nullptr);
    EXPECT_FALSE (editor.hasContentBrowser()); // nothing installed: the placeholder stands in

    auto setToggles = [&] (bool controls, bool browser)
    {
        // The toggles are set silently, so no click handler runs. The call to resized is what
        // applies the new states to the other parts.
        editor.getControlsToggle().setToggleState (controls, juce::dontSendNotification);
        editor.getBrowserToggle().setToggleState (browser, juce::dontSendNotification);
        editor.resized();
    };

    setToggles (false, false);
    juce::StringArray shown;
    // Goes through all the children instead of asking for known ones. An unexpected visible part
    // adds its name to the text and fails the comparison.
    for (auto* child : editor.getChildren())
        if (child->isVisible())
            shown.add (child == &editor.getPicture()          ? "picture"
                       : child == &editor.getControlsToggle() ? "controls"
                       : child == &editor.getBrowserToggle()  ? "browser toggle"
                                                              : child->getName());
    // Sorting makes the text independent of the order in which the editor adds its children.
    shown.sort (true);
    EXPECT_EQ (shown.joinIntoString (","), "browser toggle,controls,picture");

    setToggles (true, true);
    for (auto* child : {(juce::Component*) &editor.getPanel(), (juce::Component*) &editor.getMeter(),
                        &editor.getBrowser(), (juce::Component*) &editor.getLoadButton()})
        EXPECT_TRUE (child->isVisible()) << child->getName();
    EXPECT_FALSE (editor.getImageButton().isVisible());

    // Staff: the picture button and the compressor's curve and editor.
    auto staff = std::make_shared<StaffServices>();
    // Installed before the second processor and editor are built, so that they find the staff
    // account from the start.
    ProcessorServices::setSharedSource ([staff] { return staff; });
    CavernixProcessor staffCavernix;
    CavernixUI staffEditor (staffCavernix);
    // With the controls off the panel must disappear, while the staff-only curve and compressor
    // editor stay in view.
    staffEditor.getControlsToggle().setToggleState (false, juce::dontSendNotification);
    staffEditor.resized();
    EXPECT_TRUE (staffEditor.isStaff());
    EXPECT_TRUE (staffEditor.getImageButton().isVisible());
    ASSERT_NE (staffEditor.getCurve(), nullptr);
    EXPECT_TRUE (staffEditor.getCurve()->isVisible());
    ASSERT_NE (staffEditor.getCompressorEditor(), nullptr);
    EXPECT_EQ (staffEditor.getCompressorEditor()->getBounds(), Rectangle<int> (300, 50, 300, 300));
    EXPECT_FALSE (staffEditor.getPanel().isVisible());
}

TEST_F (CavernixEditorTest, AnInstalledBrowserTakesThePlaceholdersPlace)
{
    // Records which processor the maker is called with, to show that the browser is built for the
    // editor's own one.
    InternalPlugin* askedFor = nullptr;
    CavernixUI::setBrowserMaker (
        [&askedFor] (InternalPlugin& p) -> std::unique_ptr<juce::Component>
        {
            askedFor = &p;
            auto browser = std::make_unique<juce::Label> ("stand-in browser", "results");
            return browser;
        });

    CavernixProcessor cavernix;
    CavernixUI editor (cavernix);
    EXPECT_TRUE (editor.hasContentBrowser());
    EXPECT_EQ (askedFor, &cavernix);
    EXPECT_EQ (editor.getBrowser().getName(), "stand-in browser");
    // JUCE stores a component's alpha in 8 bits, so 0.9 does not come back exactly.
    EXPECT_NEAR (editor.getBrowser().getAlpha(), 0.9f, 0.01f);
    EXPECT_EQ (editor.getBrowser().getParentComponent(), &editor);
}

TEST_F (CavernixEditorTest, AChosenImpulseRenamesThePresetOnlyOnceTheBlockTookIt)
{
    CavernixProcessor cavernix;
    prepare (cavernix, rate);
    auto meta = cavernix.getCurrentPresetTree();
    meta.setProperty ("name", "Elm Underpass", nullptr);
    meta.setProperty ("preset_name", "Elm Underpass", nullptr);
    CavernixUI editor (cavernix);
    writePicture (elsewhere().getChildFile ("room.png"));
    editor.setRoomImage (elsewhere().getChildFile ("room.png").getFullPathName());
    // The checks below say first that the picture stays and later that it goes, which means
    // something only if it was there to begin with.
    ASSERT_TRUE (editor.getPicture().getImage().isValid());

    // Refused: a kind the reverb does not read, a missing file, and a ".wav" that holds no audio. The
    // preset keeps its name, the picture stays.
    const auto flac = writeImpulse (elsewhere().getChildFile ("Cave.flac"), unitImpulse());
    auto broken = elsewhere().getChildFile ("Broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("not audio at all"));
    // In each of the three cases the load has to report failure and leave the preset's name alone.
    // The flac file does exist, so it is turned down for its kind and not for being absent.
    for (const auto& refused : {flac, elsewhere().getChildFile ("Gone.wav"), broken})
    {
        EXPECT_FALSE (editor.loadImpulseFile (refused.getFullPathName())) << refused.getFileName();
        EXPECT_EQ (cavernix.getPresetName(), "Elm Underpass") << refused.getFileName();
    }
    EXPECT_TRUE (editor.getPicture().getImage().isValid());
    // None of the refused files may be left behind as the convolution's impulse.
    EXPECT_EQ (cavernix.getConvolution().getImpulseFile(), juce::File());

    // Taken, written in capitals: the preset becomes the impulse's, without picture or online id.
    const auto hall = writeImpulse (elsewhere().getChildFile ("Stone Hall.WAV"), unitImpulse());
    ASSERT_TRUE (editor.loadImpulseFile (hall.getFullPathName()));
    EXPECT_EQ (cavernix.getConvolution().getImpulseFile(), hall);
    // Fetched again, so the checks see the preset that is current after the load even if the old
    // handle no longer refers to it.
    meta = cavernix.getCurrentPresetTree();
    EXPECT_EQ (meta["name"].toString(), "Stone Hall");
    EXPECT_EQ (meta["preset_name"].toString(), "Stone Hall");
    EXPECT_EQ (meta["product_name"].toString(), "Cavernix");
    EXPECT_DOUBLE_EQ ((double) meta["product_version"], 8.29);
    // The old id belonged to another clip, and keeping it would tie the new impulse to that clip's
    // online record.
    EXPECT_FALSE (meta.hasProperty ("id"));
    EXPECT_TRUE (cavernix.isDirty());
    EXPECT_FALSE (editor.getPicture().getImage().isValid());

    // Not staff: no preset written, nothing sent.
    EXPECT_TRUE (cavernix.findPresetFile ("Stone Hall").isEmpty());
    // An upload would go out in the background, so the message loop gets some time before the
    // request lists are checked for being empty.
    pumpMessages (200);
    EXPECT_TRUE (service.getRequestsTo ("presets/upload_preset/").empty());
    EXPECT_TRUE (service.getRequestsTo ("audioclip/upload_audio/").empty());
}

TEST_F (CavernixEditorTest, StaffKeepAPresetPerImpulseAndUploadAPictureOnlyWhenAsked)
{
    auto staff = std::make_shared<StaffServices>();
    ProcessorServices::setSharedSource ([staff] { return staff; });
    ApiSettings::setLoggedOutEmail ("nobody");
    // Gives the account an email other than the logged-out one, and a user id that differs from
    // the clip id used further down.
    auto user = ApiSettings::getUserData();
    user.setProperty ("email", "maker@example.com", nullptr);
    user.setProperty ("id", 5, nullptr);
    service.setAnswer ("audioclip/set_audio_thumbnail/", StandInWebService::Answer::json ("{\"ok\": 1}"));

    CavernixProcessor cavernix;
    prepare (cavernix, rate);
    CavernixUI editor (cavernix);
    ASSERT_TRUE (editor.isStaff());

    const auto hall = writeImpulse (elsewhere().getChildFile ("Stone Hall.wav"), unitImpulse());
    ASSERT_TRUE (editor.loadImpulseFile (hall.getFullPathName()));
    // For staff the load also writes a preset file named after the impulse, which an ordinary
    // account does not get.
    EXPECT_TRUE (juce::File (cavernix.findPresetFile ("Stone Hall")).existsAsFile());

    // Without an online id there is nothing to put the picture on.
    const auto room = writePicture (elsewhere().getChildFile ("room.png"));
    EXPECT_FALSE (editor.canUploadRoomImage());
    EXPECT_FALSE (editor.uploadRoomImage (room.getFullPathName()));

    // Showing a picture sends nothing; the explicit upload sends it for the preset's clip.
    giveOnlineId (cavernix, 7);
    editor.setRoomImage (room.getFullPathName());
    EXPECT_TRUE (editor.getPicture().getImage().isValid());
    // Waits long enough for an automatic upload to show up, since showing a picture must not send
    // it.
    pumpMessages (300);
    EXPECT_TRUE (service.getRequestsTo ("audioclip/set_audio_thumbnail/").empty());
    EXPECT_TRUE (service.getRequestsTo ("presets/upload_preset/").empty());

    ASSERT_TRUE (editor.canUploadRoomImage());
    // A name ending in .gif is not a picture the editor accepts, so the upload is refused although
    // the preset now has an id.
    EXPECT_FALSE (editor.uploadRoomImage (elsewhere().getChildFile ("room.gif").getFullPathName()));
    ASSERT_TRUE (editor.uploadRoomImage (room.getFullPathName()));
    ASSERT_TRUE (pumpUntil ([&] { return !service.getRequestsTo ("audioclip/set_audio_thumbnail/").empty(); }));
    const auto sent = service.getRequestsTo ("audioclip/set_audio_thumbnail/").front();
    // The clip's id goes out, not the account's id of 5.
    EXPECT_EQ (sent.field ("id"), "7");
    ASSERT_EQ (sent.files.size(), 1u);
    EXPECT_EQ (sent.files[0].name, "thumb_file");
    // Comparing sizes shows that the file was sent whole.
    EXPECT_EQ ((juce::int64) sent.files[0].data.getSize(), room.getSize());
}

TEST_F (CavernixEditorTest, ThePictureFollowsTheClipsRecordWithoutWaitingForIt)
{
    const auto cached = ImageBox::cachedFileFor (thumbLink ("media/thumbs/room.png"));
    // An empty file would mean that the link was not accepted as one of the service's, and there
    // would be no place to put the picture.
    ASSERT_NE (cached, juce::File());
    writePicture (cached);
    // Where a naive join of the link's path would land: never shown.
    writePicture (SharedConstants::userDataFolder().getChildFile ("Settings/user.png"), juce::Colours::red);
    // The file name is the preset name without its space: "Elm Underpass" is looked up as
    // "ElmUnderpass".
    const auto media = writePicture (SharedConstants::apiMediaFolder().getChildFile ("30/Cavernix/ElmUnderpass.jpeg"),
                                     juce::Colours::olive);

    struct Case
    {
        const char* name;
        juce::String members;
        juce::File shows;          // empty: no picture
        bool recordsThumbFileName; // the preset notes the thumbnail's file
    };
    // The media picture is on disk for all four cases. The two links that are turned down must
    // therefore show nothing at all; only a record without any link falls back to the media
    // folder.
    const Case cases[] = {
        {"thumbnail on disk", ", \"thumb_link\": \"" + thumbLink ("media/thumbs/room.png") + "\"", cached, true},
        {"link off the service", ", \"thumb_link\": \"https://elsewhere.example/room.png\"", {}, false},
        {"link that climbs out",
         ", \"thumb_link\": \"" + thumbLink ("media/../../Settings/user.png") + "\"",
         {},
         false},
        {"no thumbnail", "", media, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        service.setAnswer ("audioclip/get_audio_info/", clipRecord (c.members, true));
        // The service remembers requests from earlier cases, so a new one is recognised by the
        // count going up.
        const auto requestsBefore = service.getRequestsTo ("audioclip/get_audio_info/").size();

        CavernixProcessor cavernix;
        cavernix.getCurrentPresetTree().setProperty ("preset_name", "Elm Underpass", nullptr);
        giveOnlineId (cavernix, 42);

        // The service holds its answer back: the editor opens all the same.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        CavernixUI editor (cavernix);
        // The answer is still being held at this point. An editor that waited for it would use up
        // far more than the time allowed.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 2500.0) << "the editor waited for the service";
        EXPECT_EQ (editor.getAwaitedClip(), 42);

        // The answer is released only after the request has come in; before that there would be
        // nothing to release.
        ASSERT_TRUE (
            pumpUntil ([&] { return service.getRequestsTo ("audioclip/get_audio_info/").size() > requestsBefore; }));
        EXPECT_EQ (service.getRequestsTo ("audioclip/get_audio_info/").back().field ("id"), "42");
        service.releaseStalled();
        // A value of -1 means that no clip is awaited any more, so the answer has been dealt with.
        ASSERT_TRUE (pumpUntil ([&] { return editor.getAwaitedClip() == -1; }, 10000));
        pumpMessages (100);

        if (c.shows == juce::File())
            EXPECT_FALSE (editor.getPicture().getImage().isValid()) << editor.getPicture().getSource();
        else
            EXPECT_EQ (editor.getPicture().getSource(), c.shows.getFullPathName());
        // Only a thumbnail that is shown gets noted in the preset. A picture from the media folder
        // leaves the preset as it was.
        EXPECT_EQ (cavernix.getCurrentPresetTree().hasProperty ("thumb_fileName"), c.recordsThumbFileName);
        if (c.recordsThumbFileName)
            EXPECT_EQ (cavernix.getCurrentPresetTree()["thumb_fileName"].toString(), "room.png");
    }
}

TEST_F (CavernixEditorTest, AnAnswerForAClosedEditorIsDroppedAndAPresetWithoutIdAsksNothing)
{
    // Answered late, after the editor has closed.
    auto late = clipRecord (", \"thumb_link\": \"" + thumbLink ("media/thumbs/room.png") + "\"");
    // The delay leaves about a second between the request and its answer, in which the editor can
    // be closed.
    late.delayMs = 1000;
    service.setAnswer ("audioclip/get_audio_info/", late);
    // With the thumbnail already in the cache, a late answer would have everything it needs to
    // change the preset. Its absence below is then due to the answer being dropped.
    writePicture (ImageBox::cachedFileFor (thumbLink ("media/thumbs/room.png")));

    CavernixProcessor cavernix;
    giveOnlineId (cavernix, 42);
    {
        CavernixUI editor (cavernix);
        // Closing sooner could mean that no request was made, and the test would pass without
        // trying anything.
        ASSERT_TRUE (pumpUntil ([&] { return !service.getRequestsTo ("audioclip/get_audio_info/").empty(); }));
    }
    // Longer than the delay of 1000 ms, so the answer has come back by the time the preset is
    // checked.
    pumpMessages (1500);
    EXPECT_FALSE (cavernix.getCurrentPresetTree().hasProperty ("thumb_fileName"));

    // No online id: no picture, no question, and the preset's details stay as they were.
    CavernixProcessor offline;
    // Comparing the whole tree as text catches any property that opening the editor might add,
    // change or remove.
    const auto before = offline.getCurrentPresetTree().toXmlString();
    // The first half of the test has already made a request, so the count is compared with this
    // number and not with zero.
    const auto asked = service.getRequestsTo ("audioclip/get_audio_info/").size();
    CavernixUI editor (offline);
    pumpMessages (300);
    EXPECT_EQ (service.getRequestsTo ("audioclip/get_audio_info/").size(), asked);
    EXPECT_EQ (editor.getAwaitedClip(), -1);
    EXPECT_TRUE (editor.getPicture().getSource().isEmpty());
    EXPECT_EQ (offline.getCurrentPresetTree().toXmlString(), before);
}

TEST_F (CavernixEditorTest, ADeletedImpulseShowsNotLoadedAndFeedbackRaisesTheOverlayUntilClicked)
{
    CavernixProcessor cavernix;
    prepare (cavernix, rate);
    CavernixUI editor (cavernix);
    const auto file = writeImpulse (elsewhere().getChildFile ("Plate.wav"), unitImpulse());
    ASSERT_TRUE (editor.loadImpulseFile (file.getFullPathName()));
    editor.setRoomImage (writePicture (elsewhere().getChildFile ("room.png")).getFullPathName());
    // Calls the periodic update directly, so the test does not depend on when a timer fires.
    editor.poll();
    EXPECT_FALSE (editor.showsNotLoaded());

    // The impulse was loaded properly and only its file disappears. The next poll must notice that
    // and take the picture away as well.
    ASSERT_TRUE (file.deleteFile());
    editor.poll();
    EXPECT_TRUE (editor.showsNotLoaded());
    EXPECT_FALSE (editor.getPicture().getImage().isValid());

    // Feedback: overlay, glow on the meter (shown even with the controls hidden); a click clears it.
    editor.getControlsToggle().setToggleState (false, juce::dontSendNotification);
    editor.resized();
    // The flag is raised on the processor and reaches the editor only with the next poll.
    cavernix.setFeedbackFlag (true);
    editor.poll();
    EXPECT_TRUE (editor.getFeedbackOverlay().isVisible());
    EXPECT_NE (editor.getMeter().getComponentEffect(), nullptr);
    EXPECT_TRUE (editor.getMeter().isVisible());
    renderToPng (editor, "time_pitch Cavernix feedback and not loaded");

    auto& overlay = editor.getFeedbackOverlay();
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // Builds a plain single click without dragging at (10, 10) and hands it straight to the
    // overlay, so no window or real mouse is needed.
    overlay.mouseDown (juce::MouseEvent (source, {10.0f, 10.0f}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &overlay, &overlay,
                                         now, {10.0f, 10.0f}, now, 1, false));
    // The click itself clears the flag and hides the overlay. The meter loses its glow, and hides
    // again because the controls are off, only at the poll that follows.
    EXPECT_FALSE (cavernix.getFeedbackFlag());
    EXPECT_FALSE (overlay.isVisible());
    editor.poll();
    EXPECT_EQ (editor.getMeter().getComponentEffect(), nullptr);
    EXPECT_FALSE (editor.getMeter().isVisible());
}

TEST_F (CavernixEditorTest, EditorDrawsTheRoomAndItsLevelsWhileASignalRuns)
{
    // The block size and running transport are set on the shared services before the processor is
    // made.
    shared->setSampleRateAndBlockSize (rate, 512);
    setTransport (true);
    CavernixProcessor cavernix;
    prepare (cavernix, rate);
    // Named after the preset that loading "Stone Hall.wav" will create, again without the space.
    const auto room = writePicture (SharedConstants::apiMediaFolder().getChildFile ("30/Cavernix/StoneHall.png"),
                                    juce::Colours::darkslategrey);

    // A decaying noise tail as the room.
    juce::AudioBuffer<float> tail (2, 22050);
    // A fixed seed gives the same tail on each run.
    juce::Random random (3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < tail.getNumSamples(); ++i)
            tail.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-(float) i / 4000.0f));

    {
        CavernixUI editor (cavernix);
        ASSERT_TRUE (editor.loadImpulseFile (
            writeImpulse (elsewhere().getChildFile ("Stone Hall.wav"), tail).getFullPathName()));
        // Waits until the whole 22050-sample tail is in use, so that the beat runs through the
        // full room.
        ASSERT_TRUE (waitForImpulse (cavernix, cavernix.getConvolution(), 22050));
        // Online, without a thumbnail: the room's picture comes from the pack's media folder.
        giveOnlineId (cavernix, 42);
        editor.refreshFromPresetInfo();
        ASSERT_TRUE (pumpUntil ([&] { return editor.getPicture().getSource() == room.getFullPathName(); }, 10000));
        editor.getBrowserToggle().setToggleState (true, juce::dontSendNotification);
        editor.resized();
        // Parameters and state are recorded before any sound or drawing and compared at the end:
        // showing the editor during playback must change neither.
        const auto before =
            describeParameters (cavernix).joinIntoString ("\n") + cavernix.createStateTree (false).toXmlString();

        // Comes before the window is opened, so that X11 errors raised while it is on the desktop
        // do not end the test run.
        ignoreXErrors();
        editor.addToDesktop (0);
        editor.setVisible (true);
        const auto beat = clubBeat (rate, 2.0);
        // Feeds the beat in pieces of 4096 samples; the last piece is shortened to what remains.
        for (int start = 0; start < beat.getNumSamples(); start += 512 * 8)
        {
            juce::AudioBuffer<float> part (2, juce::jmin (512 * 8, beat.getNumSamples() - start));
            for (int c = 0; c < 2; ++c)
                part.copyFrom (c, 0, beat, c, start, part.getNumSamples());
            run (cavernix, part);
            // Pumping between the pieces lets the editor update its meter while sound is still
            // passing, as the held level below requires.
            pumpMessages (40);
        }
        pumpMessages (1100); // the knobs' captions show their names again after a second
        EXPECT_GT (cavernix.getLevel (0), 0.0f);
        EXPECT_GT (editor.getMeter().getHeldLevel (0), 0.0f);
        renderToPng (editor, "time_pitch Cavernix room");
        EXPECT_EQ (describeParameters (cavernix).joinIntoString ("\n") + cavernix.createStateTree (false).toXmlString(),
                   before);
    }
}
} // namespace CavernixEditorTests
