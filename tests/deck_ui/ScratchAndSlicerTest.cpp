/*
 * Tests the scratch and slicer modules of a deck and the bar waveform inside the slicer. Layouts
 * and bar numbers come from static functions and need no deck; the other tests build a view over
 * the fixture's deck and drive it through mouse handlers, the play position and parameters. A
 * control counts as wired when it holds the deck's own parameter object, so addresses are
 * compared, not values.
 */
#include "deck_ui/LoopWaveform.h"
#include "deck_ui/tt_ScratchControl.h"
#include "deck_ui/tt_Slicer.h"
#include "tests/deck_ui/DeckViewFixture.h"
#include "tests/support/ViewRender.h"

using namespace gravik::test;

namespace ScratchAndSlicerTests
{
// Builds a left press of one click without a drag. The component is passed both as event component
// and as originator, which lets a listener that hears several children tell which one was pressed.
juce::MouseEvent mouseOn (juce::Component& c, juce::Point<float> position)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, &c, &c, now, position, now, 1, false);
}

TEST (ScratchAndSlicerLayout, ControlsSitWhereTheModulesPutThem)
{
    const auto scratch = tt_ScratchControl::layoutFor (150, 200);
    EXPECT_EQ (scratch.scratch, juce::Rectangle<int> (0, 0, 20, 200));
    EXPECT_EQ (scratch.friction, juce::Rectangle<int> (51, 0, 52, 70)) << "52.5 rounds to the even 52";
    EXPECT_EQ (scratch.sensitivity, juce::Rectangle<int> (51, 80, 52, 70));
    EXPECT_EQ (scratch.touch, juce::Rectangle<int> (40, 155, 75, 40));

    const auto slicer = tt_Slicer::layoutFor (350, 200);
    // 350 / 8 is 43.75 and is cut to 43, so the eight buttons cover 344 pixels and 6 stay free on
    // the right.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (slicer.slices[(size_t) i], juce::Rectangle<int> (43 * i, 0, 43, 22)) << i;
    EXPECT_EQ (slicer.waveform, juce::Rectangle<int> (0, 22, 350, 55));
    // The rows stack without a gap: 22 + 55 = 77, and the 123 pixels left of the 200 give the side
    // of both squares.
    EXPECT_EQ (slicer.stutter, juce::Rectangle<int> (0, 77, 123, 123));
    EXPECT_EQ (slicer.pitch, juce::Rectangle<int> (123, 77, 123, 123));

    // Bars count from 0 and are cut, not rounded: 7.9 / 4 is 1.975 and gives 1, 8.9 / 3 is 2.97
    // and gives 2.
    EXPECT_EQ (LoopWaveform::barNumber (7.9, 4), 1);
    EXPECT_EQ (LoopWaveform::barNumber (8.0, 4), 2);
    EXPECT_EQ (LoopWaveform::barNumber (8.9, 3), 2);
}

using ScratchAndSlicer = DeckViewFixture;

TEST_F (ScratchAndSlicer, HoldingTheScratchFaderHoldsThePlatter)
{
    tt_ScratchControl module (deck);
    EXPECT_EQ (module.getName(), "Scratch");
    EXPECT_EQ (module.getComponentID(), "Scratch0");
    EXPECT_EQ (module.getScratchSlider().getMidiParam(), &param (Turntable::scratchIndex));
    EXPECT_EQ (module.getTouchButton().getMidiParam(), &param (Turntable::touchIndex));
    EXPECT_EQ (module.getSensitivitySlider().getMidiParam(), &param (Turntable::sensitivityIndex));

    auto& fader = module.getScratchSlider();
    // A direct call skips the framework's dispatch, which is what would notify mouse listeners, so
    // the fader and the module are each handed the event.
    fader.mouseDown (mouseOn (fader, {10.0f, 100.0f}));
    // The module hears its children's presses through its listener, as the framework delivers them.
    module.mouseDown (mouseOn (fader, {10.0f, 100.0f}));
    EXPECT_EQ (param (Turntable::touchIndex).getPlainValue(), 1.0f);
    EXPECT_TRUE (deck->isTouched());
    module.mouseUp (mouseOn (fader, {10.0f, 100.0f}));
    fader.mouseUp (mouseOn (fader, {10.0f, 100.0f}));
    EXPECT_EQ (param (Turntable::touchIndex).getPlainValue(), 0.0f);

    auto& friction = module.getFrictionSlider();
    // The same module handler runs, but the event names the friction slider, so touch has to stay
    // 0 while the press is still held.
    module.mouseDown (mouseOn (friction, {10.0f, 10.0f}));
    EXPECT_EQ (param (Turntable::touchIndex).getPlainValue(), 0.0f) << "friction does not touch the deck";
    module.mouseUp (mouseOn (friction, {10.0f, 10.0f}));
}

TEST_F (ScratchAndSlicer, TheBarPictureIsTakenOncePerBarAndHoldsStillWhileASliceLoops)
{
    playTrack(); // two bars in: quarter note 8
    LoopWaveform picture (deck);
    picture.setSize (350, 55);

    EXPECT_TRUE (picture.captureIfNewBar());
    EXPECT_EQ (picture.getLastBar(), 2);
    // Two entries for each pixel of the 350 pixel width.
    EXPECT_EQ (picture.getStrip().size(), 700u);
    EXPECT_FALSE (picture.captureIfNewBar()) << "once per bar";

    // 2.99 bars cut to bar 2, which is already taken, so a head just short of the line causes no
    // new picture.
    moveHeadTo ((juce::int64) (2.99 * samplesPerMeasure()));
    EXPECT_FALSE (picture.captureIfNewBar());
    moveHeadTo (3 * samplesPerMeasure());
    EXPECT_TRUE (picture.captureIfNewBar()) << "the next bar begins";
    EXPECT_EQ (picture.getLastBar(), 3);

    // While a slice loops the picture stays as it is.
    set (Turntable::sliceTriggerIndex, 1.0f);
    // Bar 4 differs from bar 3, the last one taken, so it is the held slice trigger that refuses
    // the picture.
    moveHeadTo (4 * samplesPerMeasure());
    EXPECT_FALSE (picture.captureIfNewBar());
    set (Turntable::sliceTriggerIndex, 0.0f);
    // The head has not moved since the refusal: the bar passed over during the loop is taken on
    // the first call after it.
    EXPECT_TRUE (picture.captureIfNewBar());
    EXPECT_EQ (picture.getLastBar(), 4);
}

TEST_F (ScratchAndSlicer, TheSlicersControlsAreTheDecksSlices)
{
    tt_Slicer module (deck);
    EXPECT_EQ (module.getComponentID(), "Slicer0");
    for (int i = 0; i < 8; ++i)
    {
        // Button i relies on the slice parameters having consecutive indices in button order.
        EXPECT_EQ (module.getSliceButton (i).getMidiParam(), &param (Turntable::firstSliceIndex + i));
        EXPECT_EQ (module.getSliceButton (i).getSquareFlags(), 3);
    }
    EXPECT_EQ (module.getStutterSlider().getMidiParam(), &param (Turntable::sliceLengthIndex));
    EXPECT_EQ (module.getPitchSlider().getMidiParam(), &param (Turntable::playSpeedIndex));

    // A deck the manager does not list gets the index -1 in its modules' ids.
    auto alone = std::make_unique<Turntable> (&manager);
    // The temporary module is destroyed at the end of this statement, before the deck it was
    // given.
    EXPECT_EQ (tt_Slicer (alone.get()).getComponentID(), "Slicer-1");
}

TEST_F (ScratchAndSlicer, RendersAtTheirSizes)
{
    tt_ScratchControl scratch (deck);
    renderInPanel (scratch, "scratch-module");

    playTrack();
    tt_Slicer slicer (deck);
    slicer.getLoopWaveform().captureIfNewBar();
    setLoop();
    renderInPanel (slicer, "slicer-module");
}
} // namespace ScratchAndSlicerTests
