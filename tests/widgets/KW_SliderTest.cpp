/*
 * Tests KW_Slider on two levels: its static geometry and drag functions are given plain numbers,
 * and a live slider inside a parent has its mouse, menu and text handlers called directly. In the
 * live tests the slider writes to a MidiParam, and a recorder on the processor collects the
 * gestures and values the host hears. Some of these arrive through the message loop, so the tests
 * pump it before clearing or reading the record. Rendered snapshots check the fill and the bounds.
 */
#include "widgets/KW_Slider.h"

#include "parameters/ParameterAutomator.h"
#include "parameters/ValueQuantiser.h"
#include "tests/parameters/ParameterTestProcessor.h"
#include "tests/support/MessageLoop.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace KW_SliderTests
{

using namespace juce;
using namespace gravik::test;
using Shape = KW_Slider::Shape;

TEST (KW_SliderGeometry, ShapeFollowsStyleAndAspect)
{
    // Drag and draw shapes are listed apart because they can differ for the same size.
    struct Case
    {
        int w, h, style;
        bool rotary;
        Shape drag, draw;
    };

    // For style 7 the aspect decides: 90 / 60 = 1.5 already makes a horizontal bar, whereas a
    // vertical one is drawn at 60 x 91 but not at 60 x 90. The rotary flag wins over an aspect of
    // 5, and style 1 gives the classic shape at 30 x 200.
    const Case cases[]{
        {90, 60, 7, false, Shape::horizontalBar, Shape::horizontalBar},
        {60, 90, 7, false, Shape::verticalBar, Shape::knob}, // exactly 1.5: drags as a bar, draws as a knob
        {60, 91, 7, false, Shape::verticalBar, Shape::verticalBar},
        {60, 60, 7, false, Shape::knob, Shape::knob},
        {200, 40, 7, true, Shape::knob, Shape::knob},
        {30, 200, 1, false, Shape::classic, Shape::classic},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (KW_Slider::dragShape (c.w, c.h, c.style, c.rotary), c.drag) << c.w << "x" << c.h;
        EXPECT_EQ (KW_Slider::drawShape (c.w, c.h, c.style, c.rotary), c.draw) << c.w << "x" << c.h;
    }
}

// The arguments after the size are the pointer position, its offset from the press, the value at
// the press and the fine flag. The knob cases leave the position empty and the bar cases the
// offset, since each shape works from the other one.
TEST (KW_SliderGeometry, DragMaths)
{
    // A knob: 300 pixels of right-plus-up movement cover the range.
    EXPECT_NEAR (KW_Slider::dragValue (Shape::knob, 60, 60, {}, {150.0f, 0.0f}, 0.2f, false), 0.7f, 1e-6f);
    // Y grows downwards, so an offset of -300 is upward movement and adds 300 / 300 = 1.
    EXPECT_FLOAT_EQ (KW_Slider::dragValue (Shape::knob, 60, 60, {}, {0.0f, -300.0f}, 0.0f, false), 1.0f);
    // Twice the range would give 2; the result is held at 1.
    EXPECT_FLOAT_EQ (KW_Slider::dragValue (Shape::knob, 60, 60, {}, {0.0f, -600.0f}, 0.0f, false), 1.0f);
    // 30 to the right adds and 30 down subtracts, so the two cancel out.
    EXPECT_NEAR (KW_Slider::dragValue (Shape::knob, 60, 60, {}, {30.0f, 30.0f}, 0.5f, false), 0.5f, 1e-6f);

    // Bars jump to the pointer; fine mode moves a tenth of the way from the press value.
    EXPECT_FLOAT_EQ (KW_Slider::dragValue (Shape::horizontalBar, 100, 20, {25, 5}, {}, 0.0f, false), 0.25f);
    // The pointer stands at 100 / 100 = 1, and a tenth of the way there from 0.5 is 0.5 + 0.5 / 10
    // = 0.55.
    EXPECT_NEAR (KW_Slider::dragValue (Shape::horizontalBar, 100, 20, {100, 5}, {}, 0.5f, true), 0.55f, 1e-6f);
    // A vertical bar counts from the bottom: 1 - 75 / 100 = 0.25.
    EXPECT_FLOAT_EQ (KW_Slider::dragValue (Shape::verticalBar, 20, 100, {5, 75}, {}, 0.0f, false), 0.25f);
    // The pointer is 20 pixels below the slider, which would give -0.2; the result is held at 0.
    EXPECT_FLOAT_EQ (KW_Slider::dragValue (Shape::classic, 20, 100, {5, 120}, {}, 0.0f, false), 0.0f);
}

TEST (KW_SliderGeometry, NameLabelSitsAboveTheKnobOrOverTheBar)
{
    // 60 x 60 knob: (int) (30 + 7.5) - (min (22, 30) - 2) - 12 = 5.
    EXPECT_EQ (KW_Slider::labelBounds (60, 60, 7, false), Rectangle<int> (0, 5, 60, 12));
    EXPECT_EQ (KW_Slider::labelBounds (200, 40, 7, false), Rectangle<int> (0, 0, 200, 40));
    // The same size as above, but the rotary flag makes it a knob, so the label shrinks from the
    // whole area to a strip 12 high.
    EXPECT_EQ (KW_Slider::labelBounds (200, 40, 7, true), Rectangle<int> (0, 5, 200, 12));
    EXPECT_EQ (KW_Slider::labelBounds (30, 200, 1, false), Rectangle<int> (0, 0, 30, 12));
}

class SliderOnProcessor : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        param = processor.addRegistered (makeParam ("Cutoff"));
        processor.addListener (&host);
        parent.setBounds (0, 0, 300, 200);
        parent.addAndMakeVisible (slider);
        // Equal sides make the slider a knob; tests that want a bar set other bounds.
        slider.setBounds (10, 10, 60, 60);
    }

    void TearDown() override
    {
        // The recorder is destroyed before the processor, so it has to be unregistered here.
        processor.removeListener (&host);
        WidgetTest::TearDown();
    }

    // Sends only the press; the caller must send the release to finish the gesture.
    void press (Point<float> at, ModifierKeys mods = ModifierKeys (ModifierKeys::leftButtonModifier))
    {
        slider.mouseDown (mouseAt (slider, at, at, mods));
    }

    ParameterTestProcessor processor;
    MidiParam* param = nullptr;
    HostEventRecorder host;
    Component parent;
    // Starts without a parameter so that each test can bind its own. Being declared last, it is
    // destroyed before the parent and the processor.
    KW_Slider slider{nullptr};
};

TEST_F (SliderOnProcessor, AKnobDragIsOneGestureAndMovesBy300PixelsPerRange)
{
    slider.setMidiParam (param);
    param->setValueNotifying (0.2f, true, 0.0);
    pumpMessages (20);
    // Setting the start value may itself be recorded, so the record is emptied only after the
    // pump.
    host.events.clear();

    const Point<float> start (30.0f, 30.0f);
    slider.mouseDown (mouseAt (slider, start, start));
    slider.mouseDrag (mouseAt (slider, start + Point<float> (150.0f, 0.0f), start));
    // 0.2 + 150 / 300 = 0.7.
    EXPECT_NEAR (param->getValue(), 0.7f, 1e-4f);

    // The pointer has not moved, only shift is added. The value is worked out again from the
    // press: 0.2 + 0.5 / 10 = 0.25, not a step on from 0.7.
    slider.mouseDrag (mouseAt (slider, start + Point<float> (150.0f, 0.0f), start,
                               ModifierKeys (ModifierKeys::leftButtonModifier | ModifierKeys::shiftModifier)));
    EXPECT_NEAR (param->getValue(), 0.25f, 1e-4f) << "shift divides the change by 10";

    slider.mouseUp (mouseAt (slider, start, start));
    pumpMessages (20);

    // The host hears of values from the message thread, so they may arrive after the end; the
    // gesture itself is one begin, then one end.
    std::string gestures;
    for (const auto& e : host.events)
        if (e.kind != HostEventRecorder::Event::valueChanged)
            gestures += e.kind == HostEventRecorder::Event::gestureBegin ? 'b' : 'e';
    EXPECT_EQ (gestures, "be");
    EXPECT_EQ (host.events.front().kind, HostEventRecorder::Event::gestureBegin);
    EXPECT_GE (host.count (HostEventRecorder::Event::valueChanged), 1);
}

TEST_F (SliderOnProcessor, ABarJumpsToThePressAndADoubleClickRestoresTheDefault)
{
    slider.setMidiParam (param);
    param->setDefaultValue (0.3f, true);
    // An aspect of 200 / 40 = 5 makes this a horizontal bar.
    slider.setBounds (10, 10, 200, 40);

    press ({150.0f, 20.0f});
    slider.mouseUp (mouseAt (slider, {150.0f, 20.0f}, {150.0f, 20.0f}));
    // 150 / 200 = 0.75, whatever the value was before the press.
    EXPECT_NEAR (param->getValue(), 0.75f, 1e-4f);

    pumpMessages (20);
    host.events.clear();
    slider.mouseDoubleClick (
        mouseAt (slider, {10.0f, 10.0f}, {10.0f, 10.0f}, ModifierKeys (ModifierKeys::leftButtonModifier), 2));
    pumpMessages (20);

    EXPECT_NEAR (param->getPlainValue(), param->getDefaultPlainValue(), 1e-4f);
    // The double click is sent without the single presses that come before it in real use, so this
    // one gesture belongs to the reset itself.
    EXPECT_EQ (host.count (HostEventRecorder::Event::gestureBegin), 1);
    EXPECT_EQ (host.count (HostEventRecorder::Event::gestureEnd), 1);

    // Inverted, the reset still stores the default itself.
    param->setInverted (true);
    // Moves the value away from the default so that the second reset has something to restore.
    param->setPlainValue (0.9f);
    slider.mouseDoubleClick (
        mouseAt (slider, {10.0f, 10.0f}, {10.0f, 10.0f}, ModifierKeys (ModifierKeys::leftButtonModifier), 2));
    EXPECT_NEAR (param->getPlainValue(), param->getDefaultPlainValue(), 1e-4f);
}

TEST_F (SliderOnProcessor, WhileArmedAPressReArmsAndLeavesTheValue)
{
    slider.setMidiParam (param);
    param->setValueNotifying (0.4f, true, 0.0);
    param->startLearning();
    pumpMessages (20);
    host.events.clear();

    press ({30.0f, 30.0f});
    // Unarmed, these 170 pixels would raise the value by about 0.57 to 0.97, so a value still at
    // 0.4 shows that the drag was ignored.
    slider.mouseDrag (mouseAt (slider, {200.0f, 30.0f}, {30.0f, 30.0f}));
    slider.mouseUp (mouseAt (slider, {200.0f, 30.0f}, {30.0f, 30.0f}));
    pumpMessages (20);

    EXPECT_NEAR (param->getValue(), 0.4f, 1e-4f);
    EXPECT_TRUE (param->isArmed());
    EXPECT_EQ (host.count (HostEventRecorder::Event::gestureBegin), 0);
}

TEST_F (SliderOnProcessor, MenuShowsTheEntriesTheParameterOffers)
{
    slider.setMidiParam (param);

    auto itemTexts = [] (const PopupMenu& menu)
    {
        StringArray texts;
        // The iterator does not enter submenus by default, so only top-level entries are
        // collected.
        for (PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().text);
        return texts;
    };

    auto texts = itemTexts (slider.buildMenu());
    EXPECT_TRUE (texts.contains ("Midi Learn"));
    EXPECT_TRUE (texts.contains ("Invert"));
    EXPECT_FALSE (texts.contains ("Parameter")) << "no owner to link to";
    EXPECT_FALSE (texts.contains ("Quantization"));

    param->setQuantisation (ParameterValueObject::beatMode, NormalisableRange<float> (0.0f, 4.0f), false);
    param->setQuantisation (ParameterValueObject::pitchMode, NormalisableRange<float> (-24.0f, 24.0f), true);
    // Gives the link menu a second parameter to offer.
    processor.addRegistered (makeParam ("Other"));
    slider.linkOwner = &processor;
    texts = itemTexts (slider.buildMenu());
    for (auto* expected : {"Parameter", "Beat Quantization", "Pitch Quantization", "Base Key"})
        EXPECT_TRUE (texts.contains (expected)) << expected;

    slider.linkOwner = nullptr;
    slider.setCaption ("Crossfade");
    texts = itemTexts (slider.buildMenu());
    EXPECT_TRUE (texts.contains ("Hamster Style (inverted)"));
    // The comparison is of whole entries, so the "inverted" in the Hamster entry does not count as
    // a match.
    EXPECT_FALSE (texts.contains ("Invert"));
}

TEST_F (SliderOnProcessor, MenuResultsActAsListed)
{
    slider.setMidiParam (param);
    auto* other = processor.addRegistered (makeParam ("Other"));
    slider.linkOwner = &processor;
    // Taken before the link made further down, after which the parameter returns the other one's
    // object. The checks after the link therefore ask the parameter again.
    auto* object = param->getValueObject();

    slider.handleMenuResult (MidiLearner::addTriggerItem);
    EXPECT_TRUE (param->isArmed());

    // Adds a mapping so that the next menu item has both an armed learner and a mapping to clear.
    param->addMapping (MidiMapping (MidiMessage::controllerEvent (1, 7, 64), {}));
    slider.handleMenuResult (MidiLearner::clearShortcutsItem);
    EXPECT_FALSE (param->isMapped());
    EXPECT_FALSE (param->isArmed());

    // A menu id is a base plus the choice, so the handler gets the choice back by subtraction:
    // here 3.
    slider.handleMenuResult (ValueQuantiser::MenuIds::beatBase + 3);
    EXPECT_EQ (object->getBeatType(), 3);

    param->setQuantisation (ParameterValueObject::pitchMode, NormalisableRange<float> (-24.0f, 24.0f), true);
    slider.handleMenuResult (ValueQuantiser::MenuIds::scaleBase + 2741);
    EXPECT_EQ (object->getPitchMask(), 2741);

    slider.handleMenuResult (ValueQuantiser::MenuIds::keyBase + 7);
    EXPECT_EQ (object->getRecord (ParameterValueObject::pitchMode).rootKey, 7);

    // The item toggles, so choosing it twice brings back the first state.
    slider.handleMenuResult (KW_Slider::invertItem);
    EXPECT_TRUE (param->isInverted());
    slider.handleMenuResult (KW_Slider::invertItem);
    EXPECT_FALSE (param->isInverted());

    // The number after 30000 picks the parameter to link to; 1 gives the one registered second.
    slider.handleMenuResult (30000 + 1);
    EXPECT_EQ (param->getValueObject(), other->getValueObject());
    EXPECT_EQ (slider.getName(), "Other") << "a linked slider takes the linked name";

    // A popup menu reports 0 when it is dismissed without a choice; that and a negative result
    // must leave the link as it is.
    slider.handleMenuResult (0);
    slider.handleMenuResult (-5);
    EXPECT_EQ (param->getValueObject(), other->getValueObject());
}

TEST_F (SliderOnProcessor, TypedTextIsANumberOrNothing)
{
    auto ratio = makeParam ("Ratio");
    ratio->setValueFormat (":1");
    slider.setMidiParam (ratio.get());

    slider.applyTypedText ("4");
    // In this format the typed 4 is stored as 1 - 1 / 4 = 0.75.
    EXPECT_NEAR (ratio->getPlainValue(), 0.75f, 1e-5f);

    // Each text is checked against the value left by "4", so one that was wrongly accepted would
    // show up.
    for (auto* ignored : {"abc", "", "1e3", "0"})
    {
        slider.applyTypedText (ignored);
        EXPECT_NEAR (ratio->getPlainValue(), 0.75f, 1e-5f) << ignored;
    }

    // Binding the fixture's parameter, which has no ratio format, makes the same kind of text
    // count as the value itself.
    slider.setMidiParam (param);
    slider.applyTypedText ("0.25");
    EXPECT_NEAR (param->getPlainValue(), 0.25f, 1e-5f);
}

TEST_F (SliderOnProcessor, TheSliderLetsGoOfAParameterThatGoesFirst)
{
    auto shortLived = makeParam ("Short");
    slider.setMidiParam (shortLived.get());
    slider.showNameLabel();
    // Destroys the parameter while both the slider and its visible label are still using it.
    shortLived.reset();

    EXPECT_EQ (slider.getMidiParam(), nullptr);
    press ({30.0f, 30.0f});
    slider.mouseUp (mouseAt (slider, {30.0f, 30.0f}, {30.0f, 30.0f}));
    // Drawing without a parameter is the real test; the width only confirms that a picture of the
    // slider's size came back.
    const auto image = render (slider);
    EXPECT_EQ (image.getWidth(), 60);
}

TEST_F (SliderOnProcessor, TheLabelShowsTheValueForASecondThenTheName)
{
    auto level = makeParam ("Level", 0.0f, 100.0f);
    level->setUnits ("%");
    level->setPlainValue (50.0f);
    KW_Slider levelSlider (level.get());
    parent.addAndMakeVisible (levelSlider);
    levelSlider.setBounds (100, 10, 60, 60);

    auto* label = levelSlider.getNameLabel();
    ASSERT_NE (label, nullptr);
    // Right after construction the label shows the value, not the name.
    EXPECT_EQ (label->getText(), "50 %");

    EXPECT_TRUE (pumpUntil ([label] { return label->getText() == "Level"; }, 3000));

    level->setPlainValue (12.7f);
    // 12.7 is cut to 12; rounding would show 13.
    EXPECT_TRUE (pumpUntil ([label] { return label->getText() == "12 %"; }, 1000));
}

TEST_F (SliderOnProcessor, ABarIsFilledInProportionToItsValue)
{
    slider.setMidiParam (param);
    slider.setBounds (10, 10, 200, 40);

    auto filledColumns = [this]
    {
        const auto image = render (slider);
        // Even the largest value tested, 0.9, fills only to about column 179, so column 199 always
        // shows the unfilled background.
        const auto background = image.getPixelAt (199, 4);
        int filled = 0;
        for (int x = 1; x < 199; ++x)
            filled += image.getPixelAt (x, 4) != background ? 1 : 0;
        return filled;
    };

    for (auto value : {0.25f, 0.5f, 0.9f})
    {
        param->setValueNotifying (value, true, 0.0);
        // For 0.25 about 49.75 columns are expected, so a count from 46 to 53 passes.
        EXPECT_NEAR ((float) filledColumns(), value * 199.0f, 4.0f) << value;
    }
}

TEST_F (SliderOnProcessor, EveryLookStaysInsideItsBounds)
{
    slider.setMidiParam (param);
    param->setValueNotifying (0.6f, true, 0.0);
    // Pixels that nothing draws on stay transparent in the snapshot, which lets alpha tell where
    // the slider painted.
    parent.setOpaque (false);

    // The sizes give a knob, a horizontal bar, a vertical bar and a very small knob. All lie
    // within the 300 x 200 parent with space around them.
    for (auto bounds : {Rectangle<int> (40, 40, 60, 60), Rectangle<int> (40, 40, 200, 40),
                        Rectangle<int> (40, 40, 30, 120), Rectangle<int> (40, 40, 20, 20)})
    {
        slider.setBounds (bounds);
        slider.showNameLabel();
        // Takes the parent and not the slider, so that anything drawn past the slider's edge is in
        // the picture to be counted.
        const auto image = parent.createComponentSnapshot (parent.getLocalBounds(), true, 1.0f);

        int inside = 0, outside = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    (bounds.contains (x, y) ? inside : outside)++;

        // Without this, a slider that drew nothing at all would pass the check below.
        EXPECT_GT (inside, 0) << bounds.toString();
        EXPECT_EQ (outside, 0) << bounds.toString();
    }
}

} // namespace KW_SliderTests
