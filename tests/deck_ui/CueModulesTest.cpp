/*
 * Exercises two modules that show a sampler's eight cues as a waveform with a cue button and a
 * clear button for each, one built on a player and one on a deck. Layouts are checked as plain
 * rectangles. Presses go straight to the waveform's mouseDown, which marks a pending position or
 * selects a cue; adding or removing then changes the player. Buttons catch up through the message
 * loop, so tests pump it or call updateCueButtons before checking them.
 */
#include "deck_ui/CueControl.h"
#include "deck_ui/tt_Cues.h"
#include "tests/deck_ui/DeckViewFixture.h"
#include "tests/support/ViewRender.h"

using namespace gravik::test;

namespace CueModulesTests
{
// Builds a single left press without a drag; the position is relative to eventComponent, which
// also stands as the original component.
juce::MouseEvent mouseEvent (juce::Component& eventComponent, juce::Point<float> position)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, &eventComponent, &eventComponent, now, position, now, 1, false);
}

TEST (CueModuleLayout, OneRowWhenWideEnoughElseTwo)
{
    auto layout = tt_Cues::layoutFor (400, 200);
    EXPECT_TRUE (layout.oneRow) << "m = 20, 16m + 28 = 348 < 400";
    EXPECT_EQ (layout.waveform, juce::Rectangle<int> (0, 0, 400, 160));
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (layout.cues[(size_t) i], juce::Rectangle<int> (50 * i, 180, 20, 20)) << i;
        EXPECT_EQ (layout.clears[(size_t) i], juce::Rectangle<int> (50 * i + 20, 180, 20, 20)) << i;
    }

    // 340 is below the 348 needed for one row, so each clear button moves under its cue. The step
    // is 180 / 7 = 25 in whole numbers, plus 20, so the last cue spans 315 to 335.
    layout = tt_Cues::layoutFor (340, 200);
    EXPECT_FALSE (layout.oneRow);
    EXPECT_EQ (layout.cues[1], juce::Rectangle<int> (45, 160, 20, 20)) << "u = (340 - 160) / 7 + 20";
    EXPECT_EQ (layout.clears[1], juce::Rectangle<int> (45, 180, 20, 20));

    // The step is 350 / 8 = 43 after truncation, and a pair takes 2 * 19 = 38 of it, leaving 5
    // between pairs. The buttons fill 104 to 150, 4 pixels below the waveform.
    const auto sampler = CueControl::layoutFor (350, 150);
    EXPECT_EQ (sampler.waveform, juce::Rectangle<int> (0, 0, 350, 100));
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (sampler.cues[(size_t) i], juce::Rectangle<int> (43 * i, 104, 19, 46)) << i;
        EXPECT_EQ (sampler.clears[(size_t) i], juce::Rectangle<int> (43 * i + 19, 104, 19, 46)) << i;
    }
}

using CueModules = DeckViewFixture;

TEST_F (CueModules, PlusPlacesTheNextCueWhereTheWaveformWasClickedAndMinusRemovesTheSelectedOne)
{
    loadClip (writeClip ("tone.wav", sineClip (96000, sampleRate())));
    for (int cue = 0; cue < 8; ++cue)
        player->setCuePosition (cue, cue == 0 || cue == 2 ? 0.1f * (float) (cue + 1) : -1.0f);

    CueControl module (player.get());
    auto& wave = module.getWaveform();
    wave.updateFromPlayer();
    EXPECT_FALSE (wave.getAddButton().isEnabled()) << "nothing to add yet";
    EXPECT_FALSE (module.getCueButton (1).isCueSet());
    EXPECT_TRUE (module.getCueButton (2).isCueSet());

    // A press on the waveform marks where the next cue goes.
    wave.mouseDown (mouseEvent (wave, {175.0f, 50.0f}));
    // The pending position counts samples while the player's cues are fractions of the clip: 175
    // of 350 pixels is 48000 of 96000 samples, stored below as 0.5.
    EXPECT_FLOAT_EQ (wave.getPendingCuePosition(), 48000.0f);
    EXPECT_EQ (wave.getSelectedCue(), -1);
    EXPECT_TRUE (wave.getAddButton().isEnabled());

    // "+" fills the first unset cue (1, between the set 0 and 2) and selects it.
    ASSERT_TRUE (wave.addPendingCue());
    EXPECT_FLOAT_EQ (player->getCuePosition (1), 0.5f);
    EXPECT_EQ (wave.getSelectedCue(), 1);
    // A pending position and a selected cue exclude each other: adding clears the first and sets
    // the second.
    EXPECT_EQ (wave.getPendingCuePosition(), -1.0f);
    ASSERT_TRUE (pumpUntil ([&] { return module.getCueButton (1).isCueSet(); }, 2000)) << "the buttons follow";

    // A press on a marker selects its cue; "-" unsets it.
    auto& marker = *wave.getMarkers()[2];
    ASSERT_TRUE (marker.isVisible());
    // The waveform receives this press itself and tells a marker from its own surface by the
    // event's component, so the marker has to be passed here, not wave.
    wave.mouseDown (mouseEvent (marker, {10.0f, 10.0f}));
    EXPECT_EQ (wave.getSelectedCue(), 2);
    EXPECT_EQ (wave.getPendingCuePosition(), -1.0f);
    EXPECT_TRUE (wave.getRemoveButton().isEnabled());
    ASSERT_TRUE (wave.removeSelectedCue());
    EXPECT_EQ (player->getCuePosition (2), -1.0f);
    EXPECT_EQ (wave.getSelectedCue(), -1);

    // With every cue set "+" changes nothing and the pending position stays.
    for (int cue = 0; cue < 8; ++cue)
        player->setCuePosition (cue, cue == 5 ? 1.5f : 0.05f);
    wave.mouseDown (mouseEvent (wave, {100.0f, 50.0f}));
    const auto pending = wave.getPendingCuePosition();
    EXPECT_FALSE (wave.addPendingCue());
    EXPECT_EQ (wave.getPendingCuePosition(), pending);

    // Any value but exactly -1 counts as set, even outside the clip.
    module.updateCueButtons();
    EXPECT_TRUE (module.getClearButton (5).isCueSet());
}

TEST_F (CueModules, TheDeckModuleFollowsTheFocusedSamplerAndItsCues)
{
    loadClip (writeClip ("tone.wav", sineClip (96000, sampleRate())));
    player->setLinkedDeck (deck);
    player->setCuePosition (3, 0.5f);

    tt_Cues module (deck);
    EXPECT_EQ (module.getComponentID(), "Cues0");
    EXPECT_EQ (module.getWaveform().getPlayer(), player.get()) << "the deck's main player";
    EXPECT_EQ (module.getCueButton (3).getMidiParam(), &param (Turntable::firstCueIndex + 3));
    EXPECT_EQ (module.getClearButton (3).getMidiParam(), &param (Turntable::firstClearCueIndex + 3));
    EXPECT_TRUE (module.getCueButton (3).isCueSet());
    EXPECT_FALSE (module.getCueButton (4).isCueSet());

    // The deck's clear-cue parameter unsets the cue; the buttons follow.
    set (Turntable::firstClearCueIndex + 3, 1.0f);
    ASSERT_TRUE (pumpUntil ([&] { return !module.getCueButton (3).isCueSet(); }, 2000));

    // Another sampler takes the focus: the module follows it.
    auto other = makePlayer();
    // Cue 4 is unset on the first player, so its button can only light up once the module reads
    // the new one.
    other->setCuePosition (4, 0.25f);
    deck->setFocusedPlayer (other.get());
    ASSERT_TRUE (pumpUntil ([&] { return module.getWaveform().getPlayer() == other.get(); }, 2000));
    EXPECT_TRUE (module.getCueButton (4).isCueSet());

    // The focus goes back and messages are dispatched before the other player is destroyed, so
    // that the module has moved off it by then.
    deck->setFocusedPlayer (player.get());
    dispatch();
    other.reset(); // a sampler that has gone is no longer heard
    module.updateCueButtons();
}

TEST_F (CueModules, NarrowAndLowWaveformsDrawLessOrNothing)
{
    loadClip (writeClip ("tone.wav", sineClip (96000, sampleRate())));
    CueWaveform wave (player.get());

    // 69 and 70 are the two sides of the width limit; a single colour in the snapshot means
    // nothing stands out from the background.
    wave.setSize (69, 100);
    EXPECT_EQ (countColours (wave.createComponentSnapshot (wave.getLocalBounds()), 4), 1) << "69 wide: nothing";

    wave.setSize (70, 29);
    EXPECT_GT (countColours (wave.createComponentSnapshot (wave.getLocalBounds()), 4), 1) << "the compact lines";
    EXPECT_FALSE (wave.getAddButton().isVisible());

    wave.setSize (200, 80);
    EXPECT_TRUE (wave.getAddButton().isVisible());
    // The pair keeps 4 pixels from the right edge: 200 - 4 - 20 = 176 for "-", and 20 further left
    // for "+".
    EXPECT_EQ (wave.getAddButton().getBounds(), juce::Rectangle<int> (156, 4, 20, 20));
    EXPECT_EQ (wave.getRemoveButton().getBounds(), juce::Rectangle<int> (176, 4, 20, 20));
    EXPECT_FALSE (wave.getLoadButton().isVisible());
}

TEST_F (CueModules, AModuleWhosePlayerIsDeletedShowsNothing)
{
    auto doomed = makePlayer();
    CueControl module (doomed.get());
    // The module outlives its player from here on. Both edits must report false, while the update,
    // the press and the painting have no check of their own and only need to get through.
    doomed.reset();
    module.updateCueButtons();
    module.getWaveform().mouseDown (mouseEvent (module.getWaveform(), {20.0f, 20.0f}));
    EXPECT_FALSE (module.getWaveform().addPendingCue());
    EXPECT_FALSE (module.getWaveform().removeSelectedCue());
    module.createComponentSnapshot (module.getLocalBounds());
}

TEST_F (CueModules, RendersAtTheirSizes)
{
    playTrack();
    setLoop();
    tt_Cues deckCues (deck);
    // The press marks a pending position, so the rendered module shows that state too.
    deckCues.getWaveform().mouseDown (mouseEvent (deckCues.getWaveform(), {330.0f, 80.0f}));
    renderInPanel (deckCues, "cues-deck-module");

    CueControl samplerCues (player.get());
    renderInPanel (samplerCues, "cues-sampler-module");
}
} // namespace CueModulesTests
