/*
 * Drives a SamplerPad by calling its mouse, drop, timer and paint handlers directly, and checks
 * the outcome on the pad and on the SamplePlayer behind it. The fixture swaps the pad's menu hook
 * for one that keeps each menu in shownMenus and its callback in menuDone, so a test answers a
 * menu by calling menuDone with an item number. A press changes the launch parameter at once, but
 * playing and recording are looked for after audio has been run. Loads and effect creation finish
 * later, so those tests pump until the state is reached. Pad and player may each be deleted first,
 * and both orders are tested.
 */
#include "sampler_ui/SamplerPad.h"

#include "bench/support/PaintingPeer.h"

#include "effect_chain/EffectsHost.h"
#include "effect_chain/KnownPlugins.h"
#include "look/StyleSheet.h"
#include "sampler/SamplePlayer.h"
#include "tests/sampler/SamplePlayerFixture.h"
#include "tests/sampler_ui/ViewerTestSupport.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/ViewRender.h"

using namespace gravik::test;

namespace SamplerPadTests
{
// One point serves as both position and press position, and one time as both times, with a single
// click and no drag flagged. Each event therefore reads as a still click, whatever was sent before
// it.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now, 1, false);
}

// Serves for releases too: in JUCE the modifiers of a mouseUp still name the button that was let
// go.
juce::MouseEvent leftPress (juce::Component& c, juce::Point<float> at)
{
    return mouseAt (c, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
}

// The text becomes the drag's description, which is what the pad decides by here. The pad itself
// is named as the component the drag came from.
juce::DragAndDropTarget::SourceDetails dragged (const juce::String& text, juce::Component& target)
{
    return {juce::var (text), &target, {5, 5}};
}

/** A player and a pad of it, with the menus the pad would show caught instead. */
class SamplerPadTest : public SamplePlayerFixture
{
protected:
    void SetUp() override
    {
        // The sheet becomes the default look before the player and the pad exist, so nothing is
        // built against another look.
        juce::LookAndFeel::setDefaultLookAndFeel (&sheet);
        SamplePlayerFixture::SetUp();
        pad = std::make_unique<SamplerPad> (player.get());
        pad->setSize (100, 100);
        // Nothing opens and nothing blocks. Menus add up in the list, but just the latest callback
        // is kept, and 0 passed to it means dismissed.
        pad->showMenu = [this] (juce::PopupMenu menu, std::function<void (int)> done)
        {
            shownMenus.push_back (std::move (menu));
            menuDone = std::move (done);
        };
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: the pad goes while its player and the sheet still exist. The
        // sheet is a member of this fixture, so it must stop being the default look before it is
        // destroyed.
        pad.reset();
        SamplePlayerFixture::TearDown();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Writes a generated track at the fixture's own sample rate and gives it to the player, so a
    // test starts from a filled pad.
    juce::File loadLoop (double seconds = 2.0)
    {
        const auto file = writeClip ("pad.wav", generatedTrack (seconds, sampleRate()));
        loadClip (file);
        return file;
    }

    // 0 at rest and 1 while a press is held.
    float launchValue() const { return player->getParameter (SamplePlayer::launchIndex).getValue(); }

    ScopedWebSettings webSettings;
    StyleSheet sheet;
    std::unique_ptr<SamplerPad> pad;
    std::vector<juce::PopupMenu> shownMenus;
    // Empty until the first menu is caught, and calling an empty std::function throws, so tests
    // assert that a menu came first.
    std::function<void (int)> menuDone;
};

TEST_F (SamplerPadTest, ALaunchZonePressPlaysTheClipUntilTheRelease)
{
    loadLoop();
    ASSERT_FALSE (player->isPlaying());

    // Outside the zone a press launches nothing.
    pad->mouseDown (leftPress (*pad, {80.0f, 80.0f}));
    EXPECT_EQ (launchValue(), 0.0f);

    // On a 100 x 100 pad the launch zone ends before 55 in both directions, so (20, 20) lies
    // inside it and (80, 80) does not.
    pad->mouseDown (leftPress (*pad, {20.0f, 20.0f}));
    EXPECT_EQ (launchValue(), 1.0f) << "held while the button is down";
    // The gesture has to stay open as long as the button is down, and the release has to close it.
    EXPECT_TRUE (player->getParameter (SamplePlayer::launchIndex).getValueObject()->isGestureActive());
    const auto heard = runFor (blockSize * 4);
    EXPECT_TRUE (player->isPlaying()) << "the player took the press on the audio thread";
    // A level above 0.01 shows that sound comes out, which the playing flag alone would not prove.
    EXPECT_GT (heard.getMagnitude (0, 0, heard.getNumSamples()), 0.01f);

    // The release lands wherever the pointer is then.
    pad->mouseUp (leftPress (*pad, {300.0f, 300.0f}));
    // (300, 300) is off the pad altogether. If the release counted only inside the zone, a pointer
    // that slid away would leave the launch value at 1.
    EXPECT_EQ (launchValue(), 0.0f);
    EXPECT_FALSE (player->getParameter (SamplePlayer::launchIndex).getValueObject()->isGestureActive());
    EXPECT_TRUE (shownMenus.empty());
}

TEST_F (SamplerPadTest, AnEmptyPadOffersTheBrowseMenuOrRecordsWhenArmed)
{
    pad->mouseDown (leftPress (*pad, {20.0f, 20.0f}));
    ASSERT_EQ (shownMenus.size(), 1u) << "the browse menu";
    EXPECT_GT (shownMenus[0].getNumItems(), 0);
    EXPECT_EQ (launchValue(), 0.0f);
    menuDone (0); // dismissed: nothing happens
    EXPECT_FALSE (player->hasClip());
    pad->mouseUp (leftPress (*pad, {20.0f, 20.0f}));

    // Arming changes what the same press at the same spot does: the player records instead of the
    // pad asking for a file. The recording state shows once blocks have run.
    player->setArmToRecord (true);
    pad->mouseDown (leftPress (*pad, {20.0f, 20.0f}));
    runFor (blockSize * 2);
    EXPECT_TRUE (player->isRecording());
    EXPECT_EQ (shownMenus.size(), 1u) << "no menu for an armed pad";
    pad->mouseUp (leftPress (*pad, {20.0f, 20.0f}));
}

TEST_F (SamplerPadTest, TheRightClickMenuLoadsAndLearnsLaunch)
{
    loadLoop();
    pad->mouseDown (mouseAt (*pad, {20.0f, 20.0f}, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    ASSERT_EQ (shownMenus.size(), 1u);
    EXPECT_EQ (launchValue(), 0.0f) << "a right click launches nothing";

    juce::StringArray titles;
    // The iterator stays on the top level unless told to search sub menus, so titles holds two
    // entries and not the items below them.
    for (juce::PopupMenu::MenuItemIterator it (shownMenus[0]); it.next();)
        titles.add (it.getItem().text);
    EXPECT_EQ (titles, juce::StringArray ({"Load", "Midi Learn"}));

    menuDone (0);
    EXPECT_FALSE (player->getParameter (SamplePlayer::launchIndex).isArmed()) << "a dismissed menu changes nothing";
    EXPECT_TRUE (player->hasClip());

    // The callback of the same menu is still held after the first answer, so it can be called
    // again with an item's number.
    menuDone (221);
    EXPECT_TRUE (player->getParameter (SamplePlayer::launchIndex).isArmed()) << "\"Add Midi Trigger\" starts learning";

    // The pad may be gone when the menu closes.
    pad->mouseDown (mouseAt (*pad, {20.0f, 20.0f}, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    // A copy of the callback outlives the pad, as it would in an open menu. No expectation follows
    // the call: the test passes by getting through it.
    auto done = menuDone;
    pad.reset();
    done (222);
}

TEST_F (SamplerPadTest, DropsLoadOneReadableFileAndRefuseTheRestSayingWhy)
{
    const auto audio = writeClip ("drop.wav", sineClip (48000, sampleRate()));
    const auto other = writeClip ("other.wav", sineClip (48000, sampleRate()));
    // The name ends in .wav but the content is plain text, so the refusal has to come from reading
    // the file and not from its extension.
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio");

    // Several files: not taken, not highlighted, and the pad says why.
    EXPECT_FALSE (pad->isInterestedInFileDrag ({audio.getFullPathName(), other.getFullPathName()}));
    EXPECT_FALSE (pad->isDragOver());
    EXPECT_TRUE (pad->getDropMessage().isNotEmpty());

    struct Case
    {
        const char* what;
        std::function<void()> drop;
    };
    // The cases run one after another on the same pad and player, so the player has to be still
    // empty after each of them.
    const Case refused[] = {
        {"an unreadable file", [&] { pad->filesDropped ({text.getFullPathName()}, 5, 5); }},
        {"a folder", [&] { pad->filesDropped ({folder.getFullPathName()}, 5, 5); }},
        {"several files",
         [&] {
             pad->filesDropped ({audio.getFullPathName(), other.getFullPathName()}, 5, 5);
         }},
        {"a link off the web service", [&] { pad->itemDropped (dragged ("https://elsewhere.example/a.wav", *pad)); }},
        {"text that names nothing", [&] { pad->itemDropped (dragged ("no such effect", *pad)); }},
    };
    for (const auto& c : refused)
    {
        // Each case starts with a drag entering the pad, so the isDragOver check below covers a
        // pad that has been dragged over.
        pad->itemDragEnter (dragged ("x", *pad));
        c.drop();
        dispatch();
        EXPECT_FALSE (player->isOccupied()) << c.what;
        EXPECT_TRUE (pad->getDropMessage().isNotEmpty()) << c.what;
        EXPECT_FALSE (pad->isDragOver()) << c.what;
    }

    // One file is taken and loads on drop.
    EXPECT_TRUE (pad->isInterestedInFileDrag ({audio.getFullPathName()}));
    // Asking about a single file is enough to turn the highlight on; the drop then takes it off
    // and also clears the last refusal's message.
    EXPECT_TRUE (pad->isDragOver());
    pad->filesDropped ({audio.getFullPathName()}, 5, 5);
    EXPECT_FALSE (pad->isDragOver());
    EXPECT_TRUE (pad->getDropMessage().isEmpty());
    ASSERT_TRUE (pumpUntil ([&] { return player->getClipLengthInSamples() > 0; }));

    // A dragged absolute path loads too.
    pad->itemDropped (dragged (other.getFullPathName(), *pad));
    // The first clip already has a length, so the file is compared as well to tell that the second
    // one has arrived.
    ASSERT_TRUE (pumpUntil ([&] { return player->getClipFile() == other && player->getClipLengthInSamples() > 0; }));
}

TEST_F (SamplerPadTest, AnEffectDroppedOnAFullChainGetsANewSlot)
{
    // The drop below carries just an identifier string, so the built-in effects are put into the
    // shared list first, where that string can be found.
    auto& known = ProcessorServices::getShared()->getKnownPluginList();
    KnownPlugins::addBuiltInPluginDescriptions (known);
    const auto gain = KnownPlugins::describeBuiltIn (KnownPlugins::builtInEffects()[0]);

    auto& chain = player->getChain();
    const auto slots = chain.getNumSlots();
    // One call per slot fills the chain, since each call takes the next empty slot. The processors
    // arrive later, hence the wait before the drop.
    for (int i = 0; i < slots; ++i)
        chain.getFirstEmptySlot (gain);
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            for (int i = 0; i < slots; ++i)
                if (chain.getSlotProcessor (i) == nullptr)
                    return false;
            return true;
        }));

    pad->itemDropped (dragged (gain.createIdentifierString(), *pad));
    EXPECT_TRUE (pad->getDropMessage().isEmpty());
    // Slots count from 0, so the old count is the index of the new slot: with 4 slots filled, 0 to
    // 3, the effect lands in slot 4.
    ASSERT_TRUE (
        pumpUntil ([&] { return chain.getNumSlots() == slots + 1 && chain.getSlotProcessor (slots) != nullptr; }));
}

TEST_F (SamplerPadTest, APadWhosePlayerIsDeletedTurnsInert)
{
    loadLoop();
    player.reset();
    EXPECT_EQ (pad->getPlayer(), nullptr);
    EXPECT_EQ (pad->getLaunchParameter(), nullptr);
    // With a living but empty player this press would bring up the browse menu; without a player
    // it must do nothing.
    pad->mouseDown (leftPress (*pad, {20.0f, 20.0f}));
    pad->mouseUp (leftPress (*pad, {20.0f, 20.0f}));
    pad->itemDropped (dragged ("/tmp/a.wav", *pad));
    pad->rebuildLevelShape();
    EXPECT_TRUE (pad->getLevelShape().isEmpty());
    // Painting into an image needs no window and still runs the whole paint method without a
    // player.
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);
    pad->paint (g);
    EXPECT_TRUE (shownMenus.empty());
}

TEST_F (SamplerPadTest, RendersPlayingRecordingAndEmptyPadsAndTheirContainer)
{
    loadLoop (4.0);
    pad->setSize (120, 120);
    player->playFrom (-1.0, 1.0f);
    runFor ((int) sampleRate() / 2);
    pad->rebuildLevelShape();
    EXPECT_FALSE (pad->getLevelShape().isEmpty()) << "a silhouette of the beat";
    // The middle of the 120-pixel pad is at 60, and the limit leaves one pixel of slack above it.
    EXPECT_GE (pad->getLevelShape().getBounds().getY(), 59.0f) << "in the lower half";
    renderInPanel (*pad, "sampler_pad_playing");

    auto recorder = makePlayer();
    recorder->setArmToRecord (true);
    // Raises the launch value directly, as a press on the pad would, so the armed player starts to
    // record with the next block.
    recorder->getParameter (SamplePlayer::launchIndex).setValueNotifying (1.0f, true, 1.0);
    juce::AudioBuffer<float> input = generatedTrack (0.5, sampleRate());
    runBlock (blockSize, &input, nullptr, recorder.get());
    ASSERT_TRUE (recorder->isRecording());
    SamplerPad recording (recorder.get());
    recording.setSize (120, 120);
    renderInPanel (recording, "sampler_pad_recording");

    auto empty = makePlayer();
    SamplerPad emptyPad (empty.get());
    emptyPad.setSize (120, 120);
    renderInPanel (emptyPad, "sampler_pad_empty");

    PadsContainer container ({player.get(), recorder.get(), empty.get()});
    EXPECT_EQ (container.getName(), "Samplers");
    EXPECT_EQ (container.getBounds().getWidth(), 200);
    container.setSize (380, 140);
    // 380 less 10 pixels of margin, shared by 3 pads, gives 123 each after rounding down. The
    // third pad starts at 5 + 2 x 123 = 251, and 140 less 20 leaves a height of 120.
    EXPECT_EQ (container.getPad (2)->getBounds(), juce::Rectangle<int> (251, 15, 123, 120));
    renderInPanel (container, "sampler_pads_container");
}
TEST_F (SamplerPadTest, ItsTimerRedrawsAPlayingPadEveryTickAndAnIdlePadOnlyWhenItChanged)
{
    gravik::bench::PaintingWindow window (60);
    window.setSize (100, 100);
    window.addAndMakeVisible (*pad);
    window.addToDesktop (0);
    window.setVisible (true);
    auto* peer = window.getPaintingPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (pad->isShowing());

    // Clears whatever is waiting to be painted, then ticks the timer by hand, so the answer tells
    // whether this one tick asked for a redraw.
    const auto redrawsOnTick = [&]
    {
        peer->performAnyPendingRepaintsNow();
        pad->timerCallback();
        return peer->hasPendingRepaints();
    };

    // The first tick may still catch up with the player's state, so its answer is ignored.
    redrawsOnTick();
    EXPECT_FALSE (redrawsOnTick()) << "an idle pad rests";
    player->setArmToRecord (true);
    EXPECT_TRUE (redrawsOnTick()) << "an empty pad shows that it is armed";
    EXPECT_FALSE (redrawsOnTick());
    player->setArmToRecord (false);
    EXPECT_TRUE (redrawsOnTick());

    loadLoop();
    player->playFrom (-1.0, 1.0f);
    runFor (blockSize);
    ASSERT_TRUE (player->isPlaying());
    // The tick that first sees the clip playing would redraw for the change alone. It is skipped,
    // so the next two must redraw because the pad is playing.
    redrawsOnTick();
    EXPECT_TRUE (redrawsOnTick()) << "a playing pad's silhouette moves every tick";
    EXPECT_TRUE (redrawsOnTick());

    player.reset();
    EXPECT_TRUE (redrawsOnTick()) << "a pad whose player went shows its empty face";
    EXPECT_FALSE (redrawsOnTick());

    // The pad belongs to the fixture and outlives this local window, so it is taken out before the
    // window is destroyed.
    window.removeFromDesktop();
    window.removeChildComponent (pad.get());
}
} // namespace SamplerPadTests
