/*
 * Calls a KW_Button's mouse handlers directly and checks what reaches its parameter and the
 * listening host. The fixture registers a parameter with a processor, attaches a recorder for host
 * events and builds the button on the parameter. Reading the gestures also empties the record, so
 * the toggle and momentary tests set a start value, pump the message loop and discard what that
 * produced before clicking. The remaining tests look at the button's properties, its glow effect
 * and its rendered pixels.
 */
#include "widgets/KW_Button.h"

#include "parameters/ParameterAutomator.h"
#include "tests/parameters/ParameterTestProcessor.h"
#include "tests/support/MessageLoop.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace KW_ButtonTests
{

using namespace juce;
using namespace gravik::test;
using Event = HostEventRecorder::Event;

class ButtonOnProcessor : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        param = processor.addRegistered (makeParam ("Play"));
        processor.addListener (&host);
        button = std::make_unique<KW_Button> (param);
        button->setBounds (0, 0, 40, 30);
    }

    void TearDown() override
    {
        // The button is destroyed while the parameter it was built on still exists.
        button.reset();
        // The recorder is declared after the processor and so destroyed before it; it must be
        // unregistered first.
        processor.removeListener (&host);
        WidgetTest::TearDown();
    }

    void click (bool down, ModifierKeys mods = ModifierKeys (ModifierKeys::leftButtonModifier))
    {
        // Pointer and press position are the same point inside the 40 x 30 button, so this is a
        // click without a drag.
        const auto e = mouseAt (*button, {10.0f, 10.0f}, {10.0f, 10.0f}, mods);
        if (down)
            button->mouseDown (e);
        else
            button->mouseUp (e);
        // Lets notifications that go through the message loop arrive before the caller checks
        // them.
        pumpMessages (10);
    }

    /** The gesture events since the last call, as a string of b (begin) and e (end). */
    std::string gestures()
    {
        std::string s;
        for (const auto& e : host.events)
            if (e.kind != Event::valueChanged)
                s += e.kind == Event::gestureBegin ? 'b' : 'e';
        // Because the record is emptied here, a bare call with its result ignored serves as a
        // reset.
        host.events.clear();
        return s;
    }

    ParameterTestProcessor processor;
    MidiParam* param = nullptr;
    HostEventRecorder host;
    std::unique_ptr<KW_Button> button;
};

TEST_F (ButtonOnProcessor, AToggleFlipsOnPressAndEndsItsGestureOnRelease)
{
    param->setPlainValue (0.0f);
    pumpMessages (10);
    gestures();

    click (true);
    EXPECT_EQ (param->getPlainValue(), 1.0f);
    EXPECT_EQ (gestures(), "b");
    click (false);
    EXPECT_EQ (param->getPlainValue(), 1.0f) << "a release changes nothing";
    EXPECT_EQ (gestures(), "e");

    click (true);
    click (false);
    EXPECT_EQ (param->getPlainValue(), 0.0f);
    EXPECT_EQ (gestures(), "be");
}

TEST_F (ButtonOnProcessor, AMomentaryButtonIsOnOnlyWhileHeld)
{
    button->setMomentary (true);
    param->setPlainValue (0.0f);
    pumpMessages (10);
    gestures();

    click (true);
    EXPECT_EQ (param->getPlainValue(), 1.0f);
    click (false);
    // The release is what switches a momentary button off, unlike the toggle, whose release leaves
    // the value alone.
    EXPECT_EQ (param->getPlainValue(), 0.0f);
    EXPECT_EQ (gestures(), "be");

    // Already on (set by MIDI, say): a press turns it off like a toggle, and the gesture still ends.
    param->setPlainValue (1.0f);
    pumpMessages (10);
    gestures();
    click (true);
    EXPECT_EQ (param->getPlainValue(), 0.0f);
    click (false);
    EXPECT_EQ (param->getPlainValue(), 0.0f);
    EXPECT_EQ (gestures(), "be");
}

TEST_F (ButtonOnProcessor, ARightClickOrAnArmedLearnerNeverChangesTheValue)
{
    param->setPlainValue (0.0f);
    click (true, ModifierKeys (ModifierKeys::rightButtonModifier));
    click (false, ModifierKeys (ModifierKeys::rightButtonModifier));
    EXPECT_EQ (param->getPlainValue(), 0.0f);

    param->startLearning();
    click (true);
    click (false);
    EXPECT_EQ (param->getPlainValue(), 0.0f);
    EXPECT_TRUE (param->isArmed());
    // The record has not been read since the test began, so this covers the right click as well as
    // the armed press.
    EXPECT_EQ (gestures(), "");
}

TEST_F (ButtonOnProcessor, SquareFlagsSetTheSharedPainterProperty)
{
    button->setSquare (0);
    EXPECT_FALSE ((bool) button->getProperties()["square"]);
    button->setSquare (4);
    // The property is just yes or no, while getSquareFlags keeps the number: 4 reads as true here
    // and as 4 below.
    EXPECT_TRUE ((bool) button->getProperties()["square"]);
    EXPECT_EQ (button->getSquareFlags(), 4);
}

TEST_F (ButtonOnProcessor, GlowsWhileArmedOrAutomated)
{
    EXPECT_EQ (button->getComponentEffect(), nullptr);
    param->startLearning();
    pumpMessages (20);
    EXPECT_NE (button->getComponentEffect(), nullptr);
    param->clearMappings();
    // The change is announced by hand and delivered by the pump that follows; the effect is read
    // only after that.
    param->sendChangeMessage();
    pumpMessages (20);
    EXPECT_EQ (button->getComponentEffect(), nullptr);

    // The learner was disarmed above, so the automator is the only cause left for a glow.
    param->getAutomator().setEnabled (true);
    param->sendChangeMessage();
    pumpMessages (20);
    EXPECT_NE (button->getComponentEffect(), nullptr);
}

TEST_F (ButtonOnProcessor, DrawsItsNameOnlyWhenLargeEnough)
{
    // Stops at the first pixel that is not fully transparent, so even a faint mark counts as
    // drawn.
    const auto blank = [] (const Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    };

    Component parent;
    parent.setBounds (0, 0, 100, 100);
    parent.addAndMakeVisible (*button);

    // One pixel short of the limit on both sides.
    button->setBounds (0, 0, 9, 9);
    EXPECT_TRUE (blank (render (*button))) << "below 10 x 10 neither shape nor text";

    button->setBounds (0, 0, 60, 24);
    EXPECT_FALSE (blank (render (*button)));
}

} // namespace KW_ButtonTests
