/*
 * Runs a WaveformViewer against a SamplePlayer by calling the viewer's mouse, key and drop
 * handlers directly and reading the effect back from both. Clip, cues and parameters belong to the
 * player, and the viewer takes them over in updateFromPlayer, so a test either calls that or pumps
 * messages until the viewer has followed. Loads, downloads and the steering timer also need the
 * message loop, while the play position is moved on by running blocks. A viewer may outlive its
 * player, and it may be given another one.
 */
#include "sampler_ui/WaveformViewer.h"

#include "core/LocalWebFiles.h"
#include "core/SharedConstants.h"
#include "look/StyleSheet.h"
#include "online/ApiSettings.h"
#include "sampler_ui/WaveformViewerMaths.h"
#include "tests/sampler/SamplePlayerFixture.h"
#include "tests/sampler_ui/ViewerTestSupport.h"
#include "tests/support/IgnoreXErrors.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/StandInWebService.h"
#include "tests/support/ViewRender.h"

#include <cmath>

using namespace gravik::test;

namespace WaveformViewerTests
{
/** A mouse event for a component, as the framework hands it to eventComponent when it happened on
    originalComponent. */
juce::MouseEvent mouseEvent (juce::Component& eventComponent, juce::Component& originalComponent,
                             juce::Point<float> position, juce::Point<float> pressedAt)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // The drag flag is set just when the two points differ, so passing one point twice makes a
    // plain click.
    return juce::MouseEvent (source, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, &eventComponent, &originalComponent, now, pressedAt, now, 1,
                             position != pressedAt);
}

// For events that hit the component itself and not a child lying on it.
juce::MouseEvent mouseOn (juce::Component& c, juce::Point<float> position, juce::Point<float> pressedAt)
{
    return mouseEvent (c, c, position, pressedAt);
}

/** A clip whose loudness rises and falls over its length, so an outline has a shape to show. */
juce::AudioBuffer<float> swellingClip (int length, double rate)
{
    juce::AudioBuffer<float> audio (2, length);
    for (int i = 0; i < length; ++i)
    {
        // Three half waves over the clip: the envelope starts at 0.1, peaks at 0.9 after a sixth
        // of the length and is back at 0.1 after a third. It never reaches 0, so the tone does not
        // die away between the swells.
        const auto envelope =
            0.1f + 0.8f * (float) std::abs (std::sin (juce::MathConstants<double>::pi * 3.0 * i / length));
        const auto tone = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate);
        audio.setSample (0, i, envelope * tone);
        // The second channel has 60 % of the first one's level, so the two can be told apart in a
        // picture.
        audio.setSample (1, i, 0.6f * envelope * tone);
    }
    return audio;
}

/** A sample player with a style sheet installed, and viewers of it. */
class WaveformViewerTest : public SamplePlayerFixture
{
protected:
    void SetUp() override
    {
        // The look is in place before the player or a viewer is made, and TearDown removes it
        // after the player is gone, while the sheet still exists.
        juce::LookAndFeel::setDefaultLookAndFeel (&sheet);
        SamplePlayerFixture::SetUp();
    }

    void TearDown() override
    {
        SamplePlayerFixture::TearDown();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Returns the file so that a test can compare it with the one the viewer hands out.
    juce::File loadSwell (double seconds = 4.0)
    {
        const auto file = writeClip ("swell.wav", swellingClip ((int) (seconds * sampleRate()), sampleRate()));
        loadClip (file);
        return file;
    }

    /** A viewer of the fixture's player at a size, laid out after the player's change messages. */
    std::unique_ptr<WaveformViewer> makeViewer (int width, int height)
    {
        auto viewer = std::make_unique<WaveformViewer> (player.get());
        // The size comes first, because the update places the markers by the viewer's width.
        viewer->setSize (width, height);
        viewer->updateFromPlayer();
        return viewer;
    }

    ScopedWebSettings webSettings;
    StyleSheet sheet;
};

TEST_F (WaveformViewerTest, MarkersFollowThePlayersCuesAndTheVisibleWindow)
{
    loadSwell();
    // The three cues stand for the cases that matter: inside the clip, unset (-1) and past the end
    // (above 1).
    player->setCuePosition (0, 0.5f);
    player->setCuePosition (1, -1.0f);
    player->setCuePosition (2, 1.2f);
    auto viewer = makeViewer (408, 120);

    ASSERT_EQ (viewer->getMarkers().size(), SamplePlayer::numCues) << "one marker per cue of the player";
    const auto* first = viewer->getMarkers()[0];
    EXPECT_TRUE (first->isVisible());
    // x is 400 x 0.5 + 4 - 10, which centres the 20-pixel marker on its cue. 5 pixels stay free
    // above and below, so 120 - 10 = 110.
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (194, 5, 20, 110));
    EXPECT_FALSE (viewer->getMarkers()[1]->isVisible()) << "an unset cue";
    EXPECT_FALSE (viewer->getMarkers()[2]->isVisible()) << "a cue outside the clip";

    // Delete on a focused marker unsets its cue; the player's change message hides the marker.
    auto* marker = viewer->getMarkers()[0];
    marker->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), marker);
    EXPECT_EQ (player->getCuePosition (0), -1.0f);
    ASSERT_TRUE (pumpUntil ([&] { return !marker->isVisible(); }, 2000));

    // Dragging a marker past the right edge puts its cue at the end of the window.
    player->setCuePosition (3, 0.25f);
    // Called by hand instead of waiting for the change message, so the marker is in its place
    // before the drag is worked out from it.
    viewer->updateFromPlayer();
    auto* fourth = viewer->getMarkers()[3];
    // The positions are the marker's own. It starts at 400 x 0.25 + 4 - 10 = 94, so 600 means 694
    // in the viewer, far past the right edge. The whole clip is visible, so the cue is limited to
    // 1.
    fourth->mouseDrag (mouseEvent (*fourth, *fourth, {600.0f, 20.0f}, {10.0f, 20.0f}));
    EXPECT_FLOAT_EQ (player->getCuePosition (3), 1.0f);

    // A new player brings markers of its own; the old one is no longer heard.
    auto other = makePlayer();
    viewer->setPlayer (other.get());
    EXPECT_EQ (viewer->getPlayer(), other.get());
    EXPECT_EQ (viewer->getMarkers().size(), SamplePlayer::numCues);
    for (auto* m : viewer->getMarkers())
        EXPECT_FALSE (m->isVisible()) << "no clip, no markers";
    // The second player was declared after the viewer and is destroyed before it, so the viewer
    // lets go of it here.
    viewer->setPlayer (nullptr);
}

TEST_F (WaveformViewerTest, TheOutlineShowsBothChannelsAndNeedsAHundredSamples)
{
    loadSwell();
    auto viewer = makeViewer (400, 120);
    const auto bounds = viewer->getOutline().getBounds();
    // The centre line of the 120-pixel view is at 60. The outline has to lie on both sides of it
    // and within 4 to 400 - 4 = 396 across.
    EXPECT_GT (bounds.getHeight(), 60.0f) << "the swell reaches well away from the centre line";
    EXPECT_LT (bounds.getY(), 60.0f);
    EXPECT_GT (bounds.getBottom(), 60.0f);
    EXPECT_GE (bounds.getX(), 4.0f) << "inside the 4-pixel margin";
    EXPECT_LE (bounds.getRight(), 396.0f);

    // A clip of 90 samples is too short to draw.
    loadClip (writeClip ("blip.wav", sineClip (90, sampleRate())));
    // Rebuilt by hand, so the check does not depend on a change message having arrived.
    viewer->rebuildWaveformPath();
    EXPECT_EQ (viewer->getOutline().getBounds().getWidth(), 0.0f);
}

TEST_F (WaveformViewerTest, PressDragAndReleaseScrubTheClip)
{
    loadSwell();
    auto viewer = makeViewer (400, 120);
    auto& freq = player->getParameter (SamplePlayer::freqIndex);
    const auto length = (double) player->getClipLengthInSamples();

    // A stopped clip starts where it is dragged.
    viewer->mouseDown (mouseOn (*viewer, {100.0f, 60.0f}, {100.0f, 60.0f}));
    viewer->mouseDrag (mouseOn (*viewer, {300.0f, 60.0f}, {100.0f, 60.0f}));
    // Scrubbing maps the pointer over the full 400 pixels, without the margin that markers keep,
    // so 300 / 400 is exactly 0.75.
    EXPECT_DOUBLE_EQ (viewer->getScrubPosition(), length * 0.75);
    EXPECT_TRUE (player->isPlaying());
    viewer->mouseUp (mouseOn (*viewer, {300.0f, 60.0f}, {100.0f, 60.0f}));
    // Lets the clip run for a few blocks, so the next press meets a playing clip and not a stopped
    // one.
    runFor (blockSize * 4);

    // A press holds the running clip still at the spot under the mouse.
    viewer->mouseDown (mouseOn (*viewer, {100.0f, 60.0f}, {100.0f, 60.0f}));
    // The press stops the clip through its frequency: 0 stands still, and the player stays in play
    // but held.
    EXPECT_EQ (freq.getPlainValue(), 0.0f);
    EXPECT_TRUE (player->isHeld());
    runFor (blockSize * 8);
    // A quarter of the way across means a quarter of the length. One block of tolerance is allowed
    // for where the seek settles.
    EXPECT_NEAR (player->getRenderPosition(), length / 4.0, blockSize) << "the press seeks to the spot";
    const auto held = player->getRenderPosition();
    runFor (blockSize * 8);
    // Exact equality is meant here: while the clip is held, further blocks must not move it by a
    // single sample.
    EXPECT_EQ (player->getRenderPosition(), held) << "and holds it there";

    viewer->mouseDrag (mouseOn (*viewer, {300.0f, 60.0f}, {100.0f, 60.0f}));
    EXPECT_DOUBLE_EQ (viewer->getScrubPosition(), length * 0.75);

    // The timer steers the clip towards the mouse while the view shows.
    ignoreXErrors();
    // The viewer needs a window on the desktop, since the timer steers just while it is showing.
    viewer->addToDesktop (0);
    viewer->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return freq.getPlainValue() > 1.0f; }, 3000));
    // The same rule as scrubStep: the gap divided by a quarter second of samples. From 0.25 to
    // 0.75 of a 4-second clip is 2 s, so d is about 8, well inside the limits of -16 and 16.
    const auto d = (length * 0.75 - player->getRenderPosition()) / (sampleRate() * 0.25);
    EXPECT_NEAR (freq.getPlainValue(), juce::jlimit (-16.0, 16.0, d), 0.5);

    viewer->mouseUp (mouseOn (*viewer, {300.0f, 60.0f}, {100.0f, 60.0f}));
    // The release puts everything back: normal speed, no scrub position (-1) and no hold. A
    // frequency left at the steering value would keep the clip running at the wrong speed.
    EXPECT_EQ (freq.getPlainValue(), 1.0f);
    EXPECT_EQ (viewer->getScrubPosition(), -1.0);
    EXPECT_FALSE (player->isHeld());
}

TEST_F (WaveformViewerTest, AReleaseStartsAStoppedClipAndInDrumModeSoundsOneHit)
{
    loadSwell();
    auto viewer = makeViewer (400, 120);
    ASSERT_FALSE (player->isPlaying());

    // A release over a marker is the marker's: the clip stays where it is.
    player->setCuePosition (0, 0.5f);
    viewer->updateFromPlayer();
    auto& marker = *viewer->getMarkers()[0];
    // The viewer receives this event, but the marker is named as the component that was hit. That
    // alone sets it apart from the next release, which is at the same point.
    viewer->mouseUp (mouseEvent (*viewer, marker, {200.0f, 60.0f}, {200.0f, 60.0f}));
    EXPECT_FALSE (player->isPlaying());

    viewer->mouseUp (mouseOn (*viewer, {200.0f, 60.0f}, {200.0f, 60.0f}));
    EXPECT_TRUE (player->isPlaying());
    EXPECT_TRUE (player->getPlayToggle()) << "in Sample mode the clip plays on";

    player->stopAll();
    loadSwell();
    player->setPlayMode (SamplePlayer::drumMode);
    // A long release keeps the envelope sounding after the hit has ended, so the last check can
    // still find it releasing.
    useLongRelease();
    runFor (blockSize * 4);
    ASSERT_FALSE (player->isPlaying());
    viewer->mouseUp (mouseOn (*viewer, {200.0f, 60.0f}, {200.0f, 60.0f}));
    // One block has to be rendered before the envelope shows any level.
    runBlock();
    EXPECT_GT (player->getShifter().getEnvelope().getLevel(), 0.0f) << "the hit sounds";
    // The test does nothing to end the hit: the toggle goes off by itself while messages are
    // pumped. The envelope learns of it in the block after that.
    ASSERT_TRUE (pumpUntil ([&] { return !player->getPlayToggle(); }, 2000)) << "and is released";
    runBlock();
    EXPECT_TRUE (player->getShifter().getEnvelope().isReleasing());
}

TEST_F (WaveformViewerTest, DraggingFarOutOfTheViewTakesTheClipFileOut)
{
    const auto file = loadSwell();
    auto viewer = makeViewer (400, 120);
    juce::Array<juce::File> dragged;
    // Collects the files instead of starting a drag with the system, which would need a real
    // pointer.
    viewer->startExternalDrag = [&] (const juce::File& f) { dragged.add (f); };

    // The press is 10 pixels from the right edge, so the drags end at 540 and 640, both outside
    // the 400-pixel view. What differs is the distance.
    const juce::Point<float> press (390.0f, 60.0f);
    viewer->mouseDown (mouseOn (*viewer, press, press));
    viewer->mouseDrag (mouseOn (*viewer, press + juce::Point<float> (150.0f, 0.0f), press));
    EXPECT_TRUE (dragged.isEmpty()) << "150 pixels is still a scrub";
    viewer->mouseDrag (mouseOn (*viewer, press + juce::Point<float> (250.0f, 0.0f), press));
    EXPECT_EQ (dragged, juce::Array<juce::File> (file));
    // Moving on within the same press must not start a second drag, although the distance is still
    // large enough.
    viewer->mouseDrag (mouseOn (*viewer, press + juce::Point<float> (260.0f, 0.0f), press));
    EXPECT_EQ (dragged.size(), 1) << "one external drag per gesture";
    viewer->mouseUp (mouseOn (*viewer, press, press));
}

TEST_F (WaveformViewerTest, DropsLoadAudioFilesAndRefuseEverythingElseSayingWhy)
{
    auto viewer = makeViewer (400, 120);
    using Details = juce::DragAndDropTarget::SourceDetails;
    // Follows the order the framework uses: ask for interest, enter, drop. Items that will be
    // refused also pass the first question, since the refusal comes with the drop, and the
    // highlight has to end either way.
    auto drop = [&] (const juce::String& text)
    {
        const Details details (text, nullptr, {10, 10});
        EXPECT_TRUE (viewer->isInterestedInDragSource (details)) << text;
        viewer->itemDragEnter (details);
        EXPECT_TRUE (viewer->isDragHovering());
        viewer->itemDropped (details);
        EXPECT_FALSE (viewer->isDragHovering());
    };

    const auto tone = writeClip ("tone.wav", sineClip (48000, sampleRate()));
    drop (tone.getFullPathName());
    // The drop just starts the load, so the test waits until the file is set and has a length.
    ASSERT_TRUE (
        pumpUntil ([&] { return player->getClipFile() == tone && player->getClipLengthInSamples() > 0; }, 20000));
    EXPECT_TRUE (viewer->getDropMessage().isEmpty());

    // Nothing the view cannot use replaces the clip; the view says why.
    const auto text = folder.getChildFile ("notes.txt");
    text.replaceWithText ("not audio");
    // A missing file, a file that is not audio, a folder, a bare word and two links the viewer
    // must not follow. The loaded tone has to survive all of them.
    const juce::String refused[] = {folder.getChildFile ("gone.wav").getFullPathName(),
                                    text.getFullPathName(),
                                    folder.getFullPathName(),
                                    "Sample",
                                    "https://elsewhere.example/loop.wav",
                                    "http://api.veltrin.example/loop.wav"};
    for (const auto& item : refused)
    {
        drop (item);
        // Pending messages run before the checks, so a load or download started by mistake has a
        // chance to show.
        dispatch();
        EXPECT_TRUE (viewer->getDropMessage().isNotEmpty()) << item;
        EXPECT_EQ (player->getClipFile(), tone) << item;
        EXPECT_FALSE (player->getWebClient().isDownloading ({})) << item;
    }
    // The message of the last item in the loop is still there, and it has to name that link's
    // host.
    EXPECT_TRUE (viewer->getDropMessage().contains ("api.veltrin.example"));

    // Unlike the refused items, this text is turned down at the first question, before any drop.
    EXPECT_FALSE (viewer->isInterestedInDragSource (Details ("track list", nullptr, {})));

    // Files from the system: the first one loads, a folder does not.
    const auto other = writeClip ("other.wav", sineClip (24000, sampleRate()));
    viewer->filesDropped ({folder.getFullPathName()}, 5, 5);
    dispatch();
    EXPECT_EQ (player->getClipFile(), tone);
    // The order of the list decides: the tone is in it as well and is the clip already loaded, yet
    // the first file replaces it.
    viewer->filesDropped ({other.getFullPathName(), tone.getFullPathName()}, 5, 5);
    ASSERT_TRUE (pumpUntil ([&] { return player->getClipFile() == other; }, 20000));
}

TEST_F (WaveformViewerTest, ALinkOnTheServiceLoadsItsCopyOrIsDownloadedAndThenLoads)
{
    StandInWebService service;
    ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));
    service.setAnswer ("audioclip/get_audio_info/", StandInWebService::Answer::json ("{}"));

    juce::MemoryOutputStream wav;
    {
        // The file is read into memory and served from there, so the download does not depend on
        // the place it was written to.
        const auto source = writeClip ("served.wav", sineClip (24000, sampleRate()));
        juce::MemoryBlock bytes;
        source.loadFileAsData (bytes);
        service.setAnswer ("media/clips/served.wav", StandInWebService::Answer::file (bytes, "audio/wav"));
    }

    auto viewer = makeViewer (400, 120);
    const auto link = service.getBaseAddress() + "media/clips/served.wav";
    // Works out where the copy of this link belongs, so the test can check that path before and
    // after the download.
    const auto local = getLocalFileForUrl (juce::URL (link), ApiSettings::getBaseAddress());
    // If the copy existed already, the first drop would load it and the download would go
    // untested.
    ASSERT_FALSE (local.existsAsFile());
    ASSERT_TRUE (local.isAChildOf (SharedConstants::userDataFolder())) << "downloads land in the data folders";

    viewer->itemDropped ({link, nullptr, {}});
    EXPECT_TRUE (viewer->getDropMessage().isEmpty());
    ASSERT_TRUE (
        pumpUntil ([&] { return player->getClipFile() == local && player->getClipLengthInSamples() > 0; }, 20000))
        << "the download arrives and loads";
    EXPECT_EQ (service.getRequestsTo ("media/clips/served.wav").size(), 1u);

    // The copy is there now: the same link loads it without asking the service again.
    player->stopAll();
    dispatch();
    viewer->itemDropped ({link, nullptr, {}});
    ASSERT_TRUE (pumpUntil ([&] { return player->getClipFile() == local; }, 20000));
    // Still one request in all, so the second drop was served from the copy on disk.
    EXPECT_EQ (service.getRequestsTo ("media/clips/served.wav").size(), 1u);
}

TEST_F (WaveformViewerTest, ClipsOverAMinuteGetTheZoomStripThatSetsTheWindow)
{
    // Exactly 60 seconds is the longest clip that gets no strip, and the 61 seconds below are just
    // over the limit.
    loadClip (writeClip ("short.wav", constantClip ((int) (60.0 * sampleRate()), 0.2f)));
    auto viewer = makeViewer (400, 120);
    // The navigator exists even when it is not needed; it is merely hidden.
    ASSERT_NE (viewer->getNavigator(), nullptr);
    EXPECT_FALSE (viewer->getNavigator()->isVisible());
    EXPECT_EQ (viewer->getWindowWidth(), 1.0f);

    loadClip (writeClip ("long.wav", constantClip ((int) (61.0 * sampleRate()), 0.2f)));
    viewer->updateFromPlayer();
    auto* navigator = viewer->getNavigator();
    ASSERT_TRUE (navigator->isVisible());

    // A viewer that is made before its owner sizes it shows the strip once it has a size.
    WaveformViewer later (player.get());
    later.setSize (400, 120);
    EXPECT_TRUE (later.getNavigator()->isVisible());
    later.setSize (400, 30);
    EXPECT_FALSE (later.getNavigator()->isVisible()) << "not in the compact form";
    EXPECT_EQ (navigator->getBounds(), juce::Rectangle<int> (1, 90, 398, 30));

    navigator->mouseDown (mouseOn (*navigator, {199.0f, 10.0f}, {199.0f, 10.0f}));
    // 75 pixels down, from 10 to 85, halve the window, and x = 199 is the middle of the 398-pixel
    // strip, so the window starts at 0.25. The pointer is below the 30-pixel strip by then, which
    // a drag may be.
    navigator->mouseDrag (mouseOn (*navigator, {199.0f, 85.0f}, {199.0f, 10.0f}));
    EXPECT_DOUBLE_EQ (navigator->getWindowWidth(), 0.5);
    // The navigator has its new window at once, and the viewer follows with a later message.
    ASSERT_TRUE (pumpUntil ([&] { return viewer->getWindowWidth() == 0.5f; }, 2000)) << "the viewer takes the window";
    EXPECT_FLOAT_EQ (viewer->getWindowStart(), 0.25f);
}

TEST_F (WaveformViewerTest, AViewerWhosePlayerIsDeletedTurnsInert)
{
    auto doomed = makePlayer();
    auto viewer = std::make_unique<WaveformViewer> (doomed.get());
    viewer->setSize (400, 120);
    // The player goes while the viewer still refers to it. From here on each handler has to notice
    // that and return without using it.
    doomed.reset();

    EXPECT_EQ (viewer->getPlayer(), nullptr);
    viewer->mouseDown (mouseOn (*viewer, {10.0f, 10.0f}, {10.0f, 10.0f}));
    // Dragged far enough to take the clip file out, so the path that would ask the player for its
    // file is tried as well.
    viewer->mouseDrag (mouseOn (*viewer, {700.0f, 10.0f}, {10.0f, 10.0f}));
    viewer->mouseUp (mouseOn (*viewer, {700.0f, 10.0f}, {10.0f, 10.0f}));
    viewer->timerCallback();
    viewer->filesDropped ({folder.getFullPathName()}, 1, 1);
    viewer->itemDropped ({"/tmp/x.wav", nullptr, {}});
    viewer->updateFromPlayer();
    viewer->rebuildWaveformPath();
    EXPECT_TRUE (viewer->getOutline().isEmpty());
    // Taking a snapshot makes the viewer and its children paint without a window.
    viewer->createComponentSnapshot (viewer->getLocalBounds());
    for (auto* marker : viewer->getMarkers())
        marker->updatePosition (0.0f, 1.0f);

    // It can take a new player and work again.
    viewer->setPlayer (player.get());
    EXPECT_EQ (viewer->getPlayer(), player.get());
    // The viewer goes before the player it has just taken, which the fixture still owns.
    viewer.reset();
}

TEST_F (WaveformViewerTest, RendersAtItsSizes)
{
    {
        auto empty = std::make_unique<WaveformViewer> (nullptr);
        empty->setSize (300, 100);
        renderInPanel (*empty, "waveform-viewer-empty");
    }

    loadClip (writeClip ("Night Drive.wav", generatedTrack (16.0, sampleRate())));
    // Spreads four cues evenly over the clip, at 0.125, 0.375, 0.625 and 0.875, so the markers
    // stand apart in the picture.
    for (int cue = 0; cue < 4; ++cue)
        player->setCuePosition (cue, 0.125f + 0.25f * (float) cue);
    player->getParameter (SamplePlayer::syncedLengthIndex).setPlainValue (8.0f);
    press (SamplePlayer::playIndex);
    // Plays on for a while so that the play head is drawn away from the start, and the dispatch
    // then delivers the player's messages.
    runFor (96000);
    dispatch();

    auto viewer = makeViewer (400, 120);
    const auto picture = renderInPanel (*viewer, "waveform-viewer-playing");
    // An empty panel would hold few colours, so the count tells that the view was really drawn
    // without comparing pixels.
    EXPECT_GT (countColours (picture, 200), 40) << "outline colours, markers, play head";

    viewer->setSize (400, 30);
    renderInPanel (*viewer, "waveform-viewer-compact");
    // All four cues are set and visible at 120 pixels, so it is the compact height that hides the
    // markers and the load button.
    EXPECT_FALSE (viewer->getLoadButton().isVisible());
    for (auto* marker : viewer->getMarkers())
        EXPECT_FALSE (marker->isVisible());
}
} // namespace WaveformViewerTests
