/*
 * Checks the transport module of a sample player: how its buttons bind to parameters, when the
 * launch button blinks, how the mode toggle steps, how the layout shrinks, and what is left once
 * the player is deleted. Mouse events are made by hand and passed straight to the buttons. A press
 * changes a parameter at once, but the player acts on it only when the test runs audio blocks, and
 * timed changes such as the blink need messages pumped. Tests therefore alternate between the two
 * before they look at the result.
 */
#include "sampler_ui/SamplePlayerUI.h"

#include "look/StyleSheet.h"
#include "sampler/SamplePlayer.h"
#include "tests/sampler/SamplePlayerFixture.h"
#include "tests/sampler_ui/ViewerTestSupport.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/ViewRender.h"

using namespace gravik::test;

namespace SamplePlayerUITests
{
// A single left click at (5, 5), with c as target and origin. The same event serves for press and
// release, since the handler called decides which it is.
juce::MouseEvent click (juce::Component& c)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> at (5.0f, 5.0f);
    return juce::MouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, at, now, 1, false);
}

class SamplePlayerUITest : public SamplePlayerFixture
{
protected:
    void SetUp() override
    {
        // The look is borrowed by JUCE, so it is set before the base set-up and cleared only after
        // the base teardown, while the sheet member still exists.
        juce::LookAndFeel::setDefaultLookAndFeel (&sheet);
        SamplePlayerFixture::SetUp();
    }

    void TearDown() override
    {
        SamplePlayerFixture::TearDown();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Goes through a file, so the clip enters the player by the same load as in the other sampler
    // tests.
    void loadTrack (double seconds) { loadClip (writeClip ("transport.wav", generatedTrack (seconds, sampleRate()))); }

    /** Starts a recording on an armed player. */
    void startRecording (SamplePlayer& target)
    {
        // Arming comes first, because it is what turns the launch below into a recording.
        target.setArmToRecord (true);
        target.getParameter (SamplePlayer::launchIndex).setValueNotifying (1.0f, true, 1.0);
        // One block's worth of sound: blockSize / sampleRate seconds at that same rate.
        juce::AudioBuffer<float> input = generatedTrack ((double) blockSize / sampleRate(), sampleRate());
        runBlock (blockSize, &input, nullptr, &target);
        // Released only after a block has run, so the player has met the press before the value
        // returns to 0.
        target.getParameter (SamplePlayer::launchIndex).setValueNotifying (0.0f, true, 0.0);
    }

    ScopedWebSettings webSettings;
    StyleSheet sheet;
};

TEST_F (SamplePlayerUITest, ButtonsAreBoundToThePlayersTransportParameters)
{
    SamplePlayerUI module (player.get());
    EXPECT_EQ (module.getName(), "Transport");
    EXPECT_EQ (module.getBounds().getWidth(), 300);
    EXPECT_EQ (module.getBounds().getHeight(), 180);

    struct Case
    {
        // References into the module, which therefore has to outlive the table.
        KW_Button& button;
        int index;
        bool momentary;
        const char* tooltip;
    };
    const Case cases[] = {
        {module.getLaunchButton(), SamplePlayer::launchIndex, true, "Launch the current default action on the player"},
        {module.getRecButton(), SamplePlayer::recordIndex, false, "Record"},
        {module.getPlayButton(), SamplePlayer::playIndex, false, "Play"},
        {module.getStopButton(), SamplePlayer::stopIndex, true, "Stop"},
        {module.getStackButton(), SamplePlayer::stackIndex, false, "Stack - record new audio layer"},
    };
    for (const auto& c : cases)
    {
        // Compares addresses: the button must hold the player's own parameter and not one with an
        // equal value.
        EXPECT_EQ (c.button.getMidiParam(), &player->getParameter (c.index)) << c.tooltip;
        EXPECT_EQ (c.button.getMidiParam()->getMidiValueMode() == KW_Button::momentaryMode, c.momentary) << c.tooltip;
        EXPECT_EQ (c.button.getTooltip(), juce::String (c.tooltip));
    }

    // Holding launch keeps "Launch" at 1 until the release, and the press reaches the engine.
    loadTrack (2.0);
    auto& launch = module.getLaunchButton();
    launch.mouseDown (click (launch));
    // The value is 1 before any block has run, so the button itself writes the parameter.
    EXPECT_EQ (player->getParameter (SamplePlayer::launchIndex).getValue(), 1.0f);
    runFor (blockSize * 2);
    EXPECT_TRUE (player->isPlaying());
    EXPECT_EQ (player->getParameter (SamplePlayer::launchIndex).getValue(), 1.0f);
    launch.mouseUp (click (launch));
    EXPECT_EQ (player->getParameter (SamplePlayer::launchIndex).getValue(), 0.0f);

    // A toggle flips on its press and stays.
    auto& record = module.getRecButton();
    record.mouseDown (click (record));
    record.mouseUp (click (record));
    // Unlike launch, the value is still 1 after the mouse is released.
    EXPECT_EQ (player->getParameter (SamplePlayer::recordIndex).getValue(), 1.0f);
}

TEST_F (SamplePlayerUITest, TheLaunchButtonBlinksWhileWaitingAndStopsAfterwards)
{
    SamplePlayerUI module (player.get());
    auto& launch = module.getLaunchButton();
    // Gives the button an area of its own for the picture, apart from the module's layout.
    launch.setSize (60, 60);

    // Recording while the shared transport is stopped: state 8.
    moveHeadTo (0, false);
    startRecording (*player);
    ASSERT_EQ (player->getStateCode(), SamplePlayer::waitingState);
    renderToPng (launch, "transport_launch_waiting");
    EXPECT_TRUE (launch.isBlinking());

    // The blink keeps running through its ticks while the player waits.
    const auto until = juce::Time::getMillisecondCounter() + 300;
    // Serves as a timed pump: the condition only becomes true after 300 ms, and 2000 ms is the
    // upper limit. The result isn't needed.
    pumpUntil ([&] { return juce::Time::getMillisecondCounter() > until; }, 2000);
    EXPECT_TRUE (launch.isBlinking());

    // Once recording ends and the player is silent, the next tick stops it.
    player->getParameter (SamplePlayer::clearIndex).setValueNotifying (1.0f, true, 0.0);
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            // The state moves on only while blocks are processed, so each poll runs one. Pumping
            // messages alone would never get there.
            runBlock();
            return player->getStateCode() == SamplePlayer::noClipState;
        }));
    // No blocks are run here: the player is already without a clip, and only the button's own tick
    // is awaited.
    EXPECT_TRUE (pumpUntil ([&] { return !launch.isBlinking(); }));
}

TEST_F (SamplePlayerUITest, TheToggleStepsThePlayModeByTheClipsLength)
{
    SamplePlayerUI module (player.get());
    auto& toggle = module.getPlayModeToggle();

    // One second at 120 bpm is two beats, so 0.5 of a four-beat measure, below the 0.8 limit the
    // second press depends on.
    loadTrack (1.0); // half a measure at 120 bpm
    // Sets a known start, so the first press must lead to Drum and the second shows where the
    // cycle turns back.
    player->setPlayMode (SamplePlayer::sampleMode);
    toggle.mouseDown (click (toggle));
    EXPECT_EQ (player->getPlayMode(), SamplePlayer::drumMode);
    toggle.mouseDown (click (toggle));
    EXPECT_EQ (player->getPlayMode(), SamplePlayer::sampleMode) << "shorter than 0.8 measure: back to Sample";
    EXPECT_FALSE (player->isLooping());
}

TEST_F (SamplePlayerUITest, ANarrowModuleHidesTheWaveformAndKeepsTheToggle)
{
    SamplePlayerUI module (player.get());
    // Read before the resize, as these bounds from the 300 by 180 layout are what the narrow
    // module must keep.
    const auto toggleAt = module.getPlayModeToggle().getBounds();
    EXPECT_EQ (toggleAt, juce::Rectangle<int> (225, 134, 75, 36));
    module.setSize (90, 120);
    EXPECT_FALSE (module.getWaveformViewer().isVisible());
    EXPECT_EQ (module.getPlayModeToggle().getBounds(), toggleAt);
    // The button is 40 high and starts at 80, so it ends on the bottom edge of the 120 high
    // module.
    EXPECT_EQ (module.getLaunchButton().getBounds(), juce::Rectangle<int> (0, 80, 40, 40));
}

TEST_F (SamplePlayerUITest, AModuleWhosePlayerIsDeletedTurnsInert)
{
    loadTrack (1.0);
    SamplePlayerUI module (player.get());
    // The module holds on to a player that is now gone. From here on each call takes a path that
    // would normally reach it, and most of them pass simply by returning.
    player.reset();
    auto& toggle = module.getPlayModeToggle();
    toggle.mouseDown (click (toggle));
    module.getLaunchButton().mouseDown (click (module.getLaunchButton()));
    module.getLaunchButton().mouseUp (click (module.getLaunchButton()));
    EXPECT_FALSE (module.getPlayButton().isLit());
    module.setSize (320, 190);
    juce::Image image (juce::Image::ARGB, 320, 190, true);
    juce::Graphics g (image);
    // Paints the children too, so the buttons and the waveform are drawn without a player as well.
    module.paintEntireComponent (g, false);
}

TEST_F (SamplePlayerUITest, RendersWithAClipWhileRecordingAndEmpty)
{
    loadTrack (4.0);
    player->setLooping (true);
    player->playFrom (-1.0, 1.0f);
    runFor (blockSize * 8);
    SamplePlayerUI playing (player.get());
    // Fetches the clip's outline now, so the picture doesn't depend on when the viewer would next
    // refresh itself.
    playing.getWaveformViewer().updateFromPlayer();
    EXPECT_TRUE (playing.getPlayButton().isLit());
    EXPECT_FALSE (playing.getStopButton().isLit());
    renderInPanel (playing, "transport_playing");

    // A new player for each picture, so no clip or playback from the one before shows up in it.
    auto recorder = makePlayer();
    startRecording (*recorder);
    ASSERT_TRUE (recorder->isRecording());
    SamplePlayerUI recording (recorder.get());
    EXPECT_FALSE (recording.getRecButton().isLit()) << "dim while its action runs";
    renderInPanel (recording, "transport_recording");

    auto empty = makePlayer();
    SamplePlayerUI emptyModule (empty.get());
    renderInPanel (emptyModule, "transport_empty");
}
} // namespace SamplePlayerUITests
