/*
 * Checks what a deck and its manager keep when their state is saved and loaded into a second
 * manager. There are two separate formats: the processor state, with the mixer strip, slip mode
 * and effects chain, and the live state, with the crossfader settings and the inputs' choices.
 * Each test sets values that differ from a new deck's, saves, looks up the child by name and loads
 * it into a fresh manager that already has a deck. Some values are deliberately not restored but
 * forced, and the tests save the opposite of those to prove it.
 */
#include "tests/turntable/DeckFixture.h"

namespace TurntableStateTests
{

using namespace gravik::test;

using TurntableState = DeckFixture;

TEST_F (TurntableState, ExtraStateRoundTripsStripSlipModeAndChainAndRestoresADeckInSync)
{
    auto& strip = deck->getAudioNode();
    strip.getVolumeParam().setPlainValue (-9.0f);
    strip.getPanParam().setValueNotifying (0.25f, true, 0.0);
    // A new deck holds 1 here, so reading 0 after the load shows that it came from the tree.
    set (Turntable::slipModeIndex, 0.0f);
    // This, the touch and the disabled deck below are there to be ignored by the load. Moving the
    // play speed also leaves sync off, so sync read as 1 later cannot come from the saved deck.
    set (Turntable::playSpeedIndex, 4.0f);
    set (Turntable::touchIndex, 1.0f);
    deck->getEnabledParam().setPlainValue (0.0f);
    deck->getEffectsHost()->addSlot();

    juce::ValueTree processorState ("gravik");
    manager.saveState (processorState);
    // The names are part of the saved format and their case matters: "Turntable0" here, but
    // "turntable0" under "ttManager" in the live state.
    const auto child = processorState.getChildWithName ("turntableManager").getChildWithName ("Turntable0");
    ASSERT_TRUE (child.isValid());

    TurntableManager restoredManager;
    auto& restored = restoredManager.addTurntable();
    restoredManager.loadState (processorState);
    dispatch();

    EXPECT_FLOAT_EQ (restored.getAudioNode().getVolumeParam().getPlainValue(), -9.0f);
    EXPECT_NEAR (restored.getAudioNode().getPanParam().getNormalisedValue(), 0.25f, 1.0e-4f);
    EXPECT_EQ (restored.getParameter (Turntable::slipModeIndex).getPlainValue(), 0.0f);
    EXPECT_EQ (restored.getEffectsHost()->getNumSlots(), deck->getEffectsHost()->getNumSlots());

    // Whatever was saved, a restored deck is enabled, in sync, at speed 0 semitones and untouched.
    EXPECT_EQ (restored.getEnabledParam().getPlainValue(), 1.0f);
    EXPECT_EQ (restored.getParameter (Turntable::syncTriggerIndex).getPlainValue(), 1.0f);
    EXPECT_EQ (restored.getParameter (Turntable::playSpeedIndex).getPlainValue(), 0.0f);
    EXPECT_EQ (restored.getParameter (Turntable::sliceTriggerIndex).getPlainValue(), 0.0f);
    EXPECT_EQ (restored.getParameter (Turntable::touchIndex).getPlainValue(), 0.0f);
}

TEST_F (TurntableState, LiveStateKeepsCurveOffsetInputsAndChainAndCentresTheCrossfader)
{
    manager.getCrossfadeCurve().setPlainValue (2.0f);
    manager.getCrossfadeOffset().setPlainValue (0.3f);
    manager.getCrossfade().setValueNotifying (0.9f, true, 0.0);
    deck->getVinylAdaptor().setVinylType (3);
    deck->getMidiAdaptor().setMode (TurntableMidiAdaptor::positionMode);
    deck->getEffectsHost()->addSlot();

    juce::ValueTree live ("liveScratch");
    manager.saveLiveState (live);
    const auto child = live.getChildWithName ("ttManager").getChildWithName ("turntable0");
    ASSERT_TRUE (child.isValid());
    EXPECT_EQ ((int) child.getChildWithName ("VinylAdaptor")["Vtype"], 3);
    // positionMode is stored as the number 1, so renumbering the modes would change the meaning of
    // saved states.
    EXPECT_EQ ((int) child.getChildWithName ("TT_MIDIAdaptor")["midiTouchMode"], 1);

    TurntableManager restoredManager;
    auto& restored = restoredManager.addTurntable();
    // Neither the saved 0.9 nor this 0.2 may survive, so 0.5 can be told apart from both a
    // restored and an untouched crossfader.
    restoredManager.getCrossfade().setValueNotifying (0.2f, true, 0.0);
    restoredManager.loadLiveState (live);

    EXPECT_FLOAT_EQ (restoredManager.getCrossfadeCurve().getPlainValue(), 2.0f);
    EXPECT_FLOAT_EQ (restoredManager.getCrossfadeOffset().getPlainValue(), 0.3f);
    EXPECT_EQ (restoredManager.getCrossfade().getPlainValue(), 0.5f)
        << "a live-state load always centres the crossfader";
    EXPECT_EQ (restored.getVinylAdaptor().getVinylType(), 3);
    EXPECT_EQ (restored.getMidiAdaptor().getMode(), TurntableMidiAdaptor::positionMode);
    EXPECT_EQ (restored.getEffectsHost()->getNumSlots(), deck->getEffectsHost()->getNumSlots());
}

TEST_F (TurntableState, DeckIndexNamesItsChildrenAndADeckOutsideAManagerIsMinusOne)
{
    EXPECT_EQ (deck->getIndex(), 0);
    auto& second = manager.addTurntable();
    EXPECT_EQ (second.getIndex(), 1);
    // Indices count from 0 but the shown names from 1.
    EXPECT_EQ (second.getEffectsHost()->getName(), "Turntable 2");

    Turntable loose (nullptr);
    EXPECT_EQ (loose.getIndex(), -1);
    juce::ValueTree parent ("p");
    loose.saveExtraState (parent);
    // The index goes into the child's name even when it is -1, so saving works without a manager.
    EXPECT_TRUE (parent.getChildWithName ("Turntable-1").isValid());
    loose.focusEffects(); // nothing to point: no manager
}

} // namespace TurntableStateTests
