/*
 * Checks the deck's waveform view and the panel column in its lower left corner. Timer interval,
 * drag kind, speed band and orientation are tested as static functions. The other tests build the
 * view on a deck, with labels in place of the pads and the rack, then open panels, drop files and
 * compare pictures. Off the screen a paint shows the deck as it is, while on the screen the
 * picture moves on with a tick, so the last test needs a real window. One test deletes the deck
 * under the view.
 */
#include "bench/support/PaintingPeer.h"
#include "deck_ui/TT_LinearWaveDisplay.h"
#include "tests/deck_ui/DeckViewFixture.h"
#include "tests/support/ShownMessages.h"
#include "tests/support/ViewRender.h"

using namespace gravik::test;

namespace DeckWaveformViewTests
{
TEST (DeckWaveformMaths, TimerSpeedBandDragsAndOrientation)
{
    struct Interval
    {
        double bpm;
        int current, expected;
    };
    // The result is twice the sixteenth: at 60 bpm a beat is 1000 ms, a sixteenth 62.5 and the
    // timer 125; at 120 bpm 62.5 is cut to 62. A sixteenth too short or too long hands back the
    // interval passed in, so the cases pass different ones.
    const Interval intervals[] = {
        {120.0, 40, 62}, // a sixteenth of 31.25 ms: an eighth of a beat
        {0.0, 40, 62},   // no tempo counts as 120
        {400.0, 40, 40}, // a sixteenth of 9.375 ms: left as it was
        {3.0, 62, 62},   // 1250 ms: left as it was
        {60.0, 40, 125},
    };
    for (const auto& c : intervals)
        EXPECT_EQ (TT_LinearWaveDisplay::intervalFor (c.bpm, c.current), c.expected) << c.bpm;

    using Kind = TT_LinearWaveDisplay::DragKind;
    struct Drag
    {
        const char* description;
        Kind kind;
    };
    const Drag drags[] = {
        {"File Tree", Kind::fileTree},
        {"track", Kind::track},
        {"/home/dj/Music/loop.wav", Kind::filePath},
        {"https://example.com/set.wav", Kind::webAddress},
        {"www.example.com", Kind::webAddress},
        {"just some words", Kind::none},
        {"", Kind::none},
    };
    for (const auto& c : drags)
        EXPECT_EQ (TT_LinearWaveDisplay::dragKindOf (c.description), c.kind) << c.description;

    EXPECT_EQ (TT_LinearWaveDisplay::speedBand (1.0f, 800, 100), juce::Rectangle<float> (375.0f, 0.0f, 25.0f, 100.0f))
        << "forward play grows left of the centre";
    // The band is 25 pixels per unit of speed here. Backward play at -2 starts at the centre, 400,
    // and runs 50 to the right.
    EXPECT_EQ (TT_LinearWaveDisplay::speedBand (-2.0f, 800, 100), juce::Rectangle<float> (400.0f, 0.0f, 50.0f, 100.0f));
    EXPECT_TRUE (TT_LinearWaveDisplay::speedBand (std::numeric_limits<float>::quiet_NaN(), 800, 100).isEmpty());

    EXPECT_TRUE (TT_LinearWaveDisplay::isPortrait (200, 200)) << "as wide as high is portrait";
    EXPECT_FALSE (TT_LinearWaveDisplay::isPortrait (201, 200));
}

class DeckWaveformView : public DeckViewFixture
{
protected:
    // The view takes over both labels, in this order: the first becomes panel 0 and the second
    // panel 1. The cues panel at 2 is not passed in.
    std::unique_ptr<TT_LinearWaveDisplay> makeView (Turntable& d)
    {
        auto pads = std::make_unique<juce::Label> ("pads", "pads");
        auto rack = std::make_unique<juce::Label> ("rack", "rack");
        return std::make_unique<TT_LinearWaveDisplay> (d, std::move (pads), std::move (rack));
    }
};

TEST_F (DeckWaveformView, OnlyOneMiniViewPanelIsOpenAtATime)
{
    auto view = makeView (*deck);
    view->setSize (800, 300);
    auto& mini = view->getLowerMiniView();
    ASSERT_EQ (mini.getNumViews(), 3);
    EXPECT_EQ (mini.getButton (0).getName(), "play");
    EXPECT_EQ (mini.getButton (1).getName(), "fx");
    EXPECT_EQ (mini.getButton (2).getName(), "cues");

    ASSERT_TRUE (pumpUntil ([&] { return mini.getOpenIndex() == 0; }, 5000)) << "the pads open by themselves";

    mini.getButton (1).triggerClick();
    dispatch();
    EXPECT_EQ (mini.getOpenIndex(), 1) << "the rack replaces the pads";
    EXPECT_FALSE (mini.getView (0).isVisible());
    EXPECT_FALSE (mini.getButton (0).getToggleState());

    mini.getButton (1).triggerClick();
    dispatch();
    EXPECT_EQ (mini.getOpenIndex(), -1) << "clicking the open panel's button closes it";

    // The panels share the column's right part; each button is a square.
    EXPECT_EQ (mini.getBounds(), juce::Rectangle<int> (4, 154, 220, 142));
    // A third of the column's height of 142 is 47, so the third button starts at 2 * 47 = 94.
    EXPECT_EQ (mini.getButton (2).getBounds(), juce::Rectangle<int> (0, 94, 47, 47));
    // What the buttons leave, less 4 pixels on the four sides: x is 47 + 4, the width 220 - 47 - 8
    // = 165, the height 142 - 8 = 134.
    EXPECT_EQ (mini.getView (1).getBounds(), juce::Rectangle<int> (51, 4, 165, 134));
}

TEST_F (DeckWaveformView, DropsLoadOneFileRefuseSeveralAndAddFolders)
{
    juce::StringArray added;
    deck->setLibrary ({{}, [&added] (const juce::String& path) { added.add (path); }});
    player->setLinkedDeck (deck);
    auto view = makeView (*deck);
    view->setSize (800, 300);
    ShownMessages shown;

    const auto track = writeClip ("Dropped.wav", generatedTrack (4.0, sampleRate()));
    const auto other = writeClip ("Other.wav", generatedTrack (4.0, sampleRate()));

    view->filesDropped ({track.getFullPathName(), other.getFullPathName()}, 10, 10);
    dispatch();
    EXPECT_TRUE (shown.texts.contains ("Drop one track at a time"));
    EXPECT_EQ (player->getClipFile(), juce::File()) << "several files load nothing";

    view->filesDropped ({track.getParentDirectory().getFullPathName()}, 10, 10);
    ASSERT_EQ (added.size(), 1);
    EXPECT_EQ (added[0], track.getParentDirectory().getFullPathName());
    EXPECT_EQ (player->getClipFile(), juce::File()) << "a folder loads nothing";

    view->filesDropped ({track.getFullPathName()}, 10, 10);
    EXPECT_TRUE (
        pumpUntil ([&] { return player->getClipFile() == track && player->getClipLengthInSamples() > 0; }, 20000));
    player->setLinkedDeck (nullptr);
}

TEST_F (DeckWaveformView, RendersThePlayingDeckInBothOrientations)
{
    playTrack();
    auto view = makeView (*deck);
    view->setSize (1000, 300);
    renderToPng (*view, "deck_waveform_view");
    view->setSize (220, 500);
    renderToPng (*view, "deck_waveform_view_portrait");
    player->setLinkedDeck (nullptr);
}

TEST_F (DeckWaveformView, WithoutAPlayHeadOnlyTheMessageShows)
{
    deck->setPlayHead (nullptr);
    auto view = makeView (*deck);
    view->setSize (600, 200);
    const auto image = renderToPng (*view, "deck_waveform_view_no_play_head");
    bool orangeRed = false;
    for (int y = 0; y < image.getHeight() && !orangeRed; ++y)
        for (int x = 0; x < image.getWidth() && !orangeRed; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Bounds around JUCE's orangered (255, 69, 0). They leave room for pixels that text
            // smoothing blends with the background, and one match ends the search.
            orangeRed = c.getRed() > 200 && c.getGreen() > 40 && c.getGreen() < 120 && c.getBlue() < 40;
        }
    EXPECT_TRUE (orangeRed);
}

TEST_F (DeckWaveformView, PanelsCloseAndTheViewTurnsInertWhenTheDeckGoes)
{
    auto doomed = std::make_unique<Turntable> (nullptr);
    auto view = makeView (*doomed);
    view->setSize (800, 300);
    // Opens the rack at once, so there is an open panel to be closed when the deck goes.
    view->getLowerMiniView().buttonPressed (1);
    doomed.reset();

    juce::Image image (juce::Image::ARGB, 800, 300, true);
    juce::Graphics g (image);
    view->paintEntireComponent (g, true);
    EXPECT_EQ (view->getLowerMiniView().getOpenIndex(), -1);

    view->filesDropped ({"/tmp/nothing.wav"}, 1, 1); // ignored
    // Deleted explicitly: taking the view down must also work after its deck has gone.
    view.reset();
}
// Compares pixel by pixel up to the first difference. It walks the first image's size, so both
// must be equally large.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

TEST_F (DeckWaveformView, ShowsWhereTheDeckIsAfterEachTickOnScreenAndAtEveryPaintOffScreen)
{
    playTrack();
    auto view = makeView (*deck);
    view->setSize (600, 200);
    auto snapshot = [&]
    {
        juce::Image image (juce::Image::ARGB, 600, 200, true);
        juce::Graphics g (image);
        // Draws the view's own painting without its child components, so a change in a panel
        // cannot make two snapshots differ.
        view->paint (g);
        return image;
    };

    const auto offScreen = snapshot();
    // Half a bar at 120 bpm in 4/4 is 48000 samples, a second of play.
    runBlocks (samplesPerMeasure() / 2);
    EXPECT_FALSE (sameImage (offScreen, snapshot())) << "a render off the screen shows the deck as it is";

    gravik::bench::PaintingWindow window (60);
    window.setSize (600, 200);
    window.addAndMakeVisible (*view);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (view->isShowing());
    auto* peer = window.getPaintingPeer();
    ASSERT_NE (peer, nullptr);

    const auto before = snapshot();
    runBlocks (samplesPerMeasure() / 2);
    // Clears what was pending, so that repaints found after the tick were asked for by the tick.
    peer->performAnyPendingRepaintsNow();
    view->showDeckMoved();
    EXPECT_TRUE (peer->hasPendingRepaints());
    EXPECT_FALSE (sameImage (before, snapshot())) << "a tick draws the deck where it has moved to";

    window.removeFromDesktop();
    // The view belongs to the test and not to the window, so it is taken out before either goes.
    window.removeChildComponent (view.get());
    player->setLinkedDeck (nullptr);
}
} // namespace DeckWaveformViewTests
