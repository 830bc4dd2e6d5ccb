/*
 * Drives the platter's MIDI mapping panel and the window that holds it, and checks both the
 * widgets and the deck's MIDI input behind them. Button clicks are queued by JUCE, so each
 * triggerClick needs a dispatch() before its effect can be read, while combo box choices are sent
 * synchronously. Some tests switch process-wide settings, the standalone flag and the source of
 * the shared services, before they build the panel or window that depends on them.
 */
#include "deck_ui/MidiControlUI.h"
#include "deck_ui/SectionFrame.h"
#include "deck_ui/TT_MidiAdaptorUI.h"
#include "tests/deck_ui/DeckViewFixture.h"
#include "tests/support/ShownMessages.h"
#include "tests/support/ViewRender.h"
#include "turntable/TurntableMidiAdaptor.h"
#include "turntable/VinylAdaptor.h"

using namespace gravik::test;

namespace MidiPlatterPanelsTests
{
/** The shared services of the process, with a staff account signed in. */
struct StaffServices : ProcessorServices
{
    // Shares ownership of the wrapped services, so the references handed out from inner stay valid
    // as long as this object lives. Calls are forwarded except for the device manager, which is
    // null here, the debug switch, which does nothing, and the staff answer.
    explicit StaffServices (std::shared_ptr<ProcessorServices> plain) : inner (std::move (plain)) {}
    CustomPlayHead& getPlayHead() noexcept override { return inner->getPlayHead(); }
    double getSampleRate() const noexcept override { return inner->getSampleRate(); }
    int getBlockSize() const noexcept override { return inner->getBlockSize(); }
    void setSampleRateAndBlockSize (double r, int b) noexcept override { inner->setSampleRateAndBlockSize (r, b); }
    void storeRecentMidi (const juce::MidiMessage& m) noexcept override { inner->storeRecentMidi (m); }
    RecentMidi readRecentMidi() const override { return inner->readRecentMidi(); }
    juce::AudioDeviceManager* getMidiDeviceManager() override { return nullptr; }
    juce::KnownPluginList& getKnownPluginList() override { return inner->getKnownPluginList(); }
    juce::AudioPluginFormatManager& getFormatManager() override { return inner->getFormatManager(); }
    void setDebugMode() noexcept override {}
    bool isStaffUser() const override { return true; }
    std::shared_ptr<ProcessorServices> inner;
};

class MidiPlatterPanels : public DeckViewFixture
{
protected:
    // Both settings are static and would leak into later tests of the process. GoogleTest runs
    // TearDown even after a failed ASSERT, so they are put back on that path too.
    void TearDown() override
    {
        VinylAdaptor::setStandaloneProgram (false);
        ProcessorServices::setSharedSource ({});
        DeckViewFixture::TearDown();
    }

    // The adaptor of the fixture's deck; tests compare it with what the panel shows.
    TurntableMidiAdaptor& input() { return deck->getMidiAdaptor(); }
};

TEST_F (MidiPlatterPanels, TrackingModeButtonsSetAndShowTheMode)
{
    TT_MidiAdaptorUI panel (*deck);
    panel.setSize (216, 430);
    EXPECT_EQ (panel.getComponentID(), "Scratch0");

    panel.getVelocityButton().triggerClick();
    dispatch();
    EXPECT_EQ (input().getMode(), TurntableMidiAdaptor::velocityMode);
    EXPECT_TRUE (panel.getVelocityButton().getToggleState());
    EXPECT_FALSE (panel.getPositionButton().getToggleState());
    EXPECT_TRUE (panel.getScratchSlider().isVisible()) << "velocity tracking maps the scratch parameter";
    EXPECT_FALSE (panel.getTickForwardButton().isVisible());

    panel.getPositionButton().triggerClick();
    dispatch();
    EXPECT_EQ (input().getMode(), TurntableMidiAdaptor::positionMode);
    EXPECT_TRUE (panel.getTickForwardButton().isVisible()) << "position tracking maps the two ticks";
    EXPECT_TRUE (panel.getTickBackButton().isVisible());
    EXPECT_FALSE (panel.getScratchSlider().isVisible());
    // Learn button 2 belongs to the scratch parameter and goes away together with its slider.
    EXPECT_FALSE (panel.getLearnButton (2).isVisible());

    // A panel opened on the controller-specific mode shows Velocity on.
    input().setMode (TurntableMidiAdaptor::herculesMode);
    // Nothing is clicked or dispatched after this, so the new panel must take its button states
    // from the input's mode while it is being built.
    TT_MidiAdaptorUI reopened (*deck);
    EXPECT_TRUE (reopened.getVelocityButton().getToggleState());
    EXPECT_FALSE (reopened.getPositionButton().getToggleState());
}

TEST_F (MidiPlatterPanels, LearnButtonsArmTheirTargets)
{
    TT_MidiAdaptorUI panel (*deck);
    panel.setSize (216, 430);
    // Stands before the first click so that it is already collecting when the message appears.
    ShownMessages shown;

    panel.getLearnButton (3).triggerClick();
    dispatch();
    EXPECT_TRUE (input().isLearning());
    ASSERT_TRUE (pumpUntil ([&] { return shown.texts.contains ("Waiting for Midi"); }, 5000));

    panel.getLearnButton (4).triggerClick(); // the backward tick disarms the forward one
    dispatch();
    EXPECT_TRUE (input().isLearning());

    panel.getLearnButton (1).triggerClick();
    dispatch();
    // The touch target is learned through the button's own parameter, so its armed flag is checked
    // instead of the input's learning state.
    ASSERT_NE (panel.getTouchButton().getMidiParam(), nullptr);
    EXPECT_TRUE (panel.getTouchButton().getMidiParam()->isArmed());

    // The control filter writes the input's flag.
    const auto before = input().getUseControl();
    // Compared with the value read before the click, so the test holds whichever way the filter
    // starts.
    panel.getControlFilterButton().triggerClick();
    dispatch();
    EXPECT_NE (input().getUseControl(), before);
}

TEST_F (MidiPlatterPanels, TheControllerChoiceIsForStaffOnly)
{
    {
        TT_MidiAdaptorUI panel (*deck);
        panel.setSize (216, 430);
        EXPECT_FALSE (panel.getControllerBox().isVisible());
        EXPECT_TRUE (panel.getControllerBox().getBounds().isEmpty()) << "never laid out for other accounts";
    }

    // The plain services are fetched before the source is replaced, because the wrapper has to
    // forward to them and not to itself. The lambda holds its own reference to the wrapper.
    auto staff = std::make_shared<StaffServices> (ProcessorServices::getShared());
    ProcessorServices::setSharedSource ([staff] { return staff; });
    TT_MidiAdaptorUI panel (*deck);
    panel.setSize (216, 430);
    ASSERT_TRUE (panel.getControllerBox().isVisible());
    EXPECT_EQ (panel.getControllerBox().getBounds(), juce::Rectangle<int> (114, 0, 100, 20));
    // The synchronous notification runs the box's handler inside this call, so no dispatch() is
    // needed before reading the mode.
    panel.getControllerBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (input().getMode(), TurntableMidiAdaptor::herculesMode);
}

TEST_F (MidiPlatterPanels, HoldingTheTouchButtonHoldsTheRecord)
{
    TT_MidiAdaptorUI panel (*deck);
    panel.setSize (216, 430);
    auto& touch = panel.getTouchButton();
    const auto now = juce::Time::getCurrentTime();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The event names the touch button as its component but is handed to the panel, as happens
    // when a parent listens to its child's mouse events. The same event serves for press and
    // release.
    const juce::MouseEvent press (source, {5.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &touch, &touch, now, {5.0f, 5.0f}, now, 1, false);

    panel.mouseDown (press);
    EXPECT_TRUE (deck->isMouseTouched());
    EXPECT_EQ (deck->getParameter (Turntable::touchIndex).getValue(), 1.0f);
    panel.mouseUp (press);
    EXPECT_FALSE (deck->isMouseTouched());
    EXPECT_EQ (deck->getParameter (Turntable::touchIndex).getValue(), 0.0f);
    EXPECT_FLOAT_EQ (deck->getParameter (Turntable::scratchIndex).getPlainValue(), 1.0f);
}

TEST_F (MidiPlatterPanels, TheWindowListsInputsOnlyInPlugInBuilds)
{
    // Set before the window is built, since the device list and the box's visibility are checked
    // right after construction.
    VinylAdaptor::setStandaloneProgram (true);
    {
        MidiControlUI window (*deck, {"Pad Controller", "Jog Wheel"});
        EXPECT_FALSE (window.getInputBox().isVisible());
        EXPECT_EQ (window.getInputBox().getNumItems(), 2) << "no device is listed in the standalone program";
        EXPECT_TRUE (MidiControlUI::availableMidiInputs().isEmpty());
        renderToPng (window, "midi_control_standalone");
    }

    VinylAdaptor::setStandaloneProgram (false);
    // The choice is stored first, so the window has to pick it up when it opens.
    input().listenToDevice ("Jog Wheel");
    MidiControlUI window (*deck, {"Pad Controller", "", "Jog Wheel"});
    auto& box = window.getInputBox();
    EXPECT_TRUE (box.isVisible());
    // Two fixed entries plus the two named devices; the empty name adds none.
    ASSERT_EQ (box.getNumItems(), 4) << "an unnamed device is left out";
    EXPECT_EQ (box.getItemText (2), "Pad Controller");
    // Ids are the item index plus one and run on without a gap: the skipped name uses up no id, or
    // "Jog Wheel" would have 5.
    EXPECT_EQ (box.getItemId (3), 4);
    EXPECT_EQ (box.getText(), "Jog Wheel") << "the stored choice is shown";

    // Id 3 is the item at index 2, "Pad Controller".
    box.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (input().getPreferredDevice(), "Pad Controller");
    renderToPng (window, "midi_control_plugin");
}

TEST_F (MidiPlatterPanels, AdvancedOpensTheWindowForTheFilterRow)
{
    MidiControlUI window (*deck, {});
    EXPECT_EQ (window.getWidth(), 465);
    EXPECT_EQ (window.getHeight(), 400);
    auto& panel = window.getTrackingPanel();
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (8, 20, 216, 430));
    // The button's bounds are relative to the panel, so they are moved down by the panel's y of 20
    // to compare with the window's height. The panel ends at 20 + 430 = 450, exactly the height of
    // the opened window.
    const auto filterRow = panel.getControlFilterButton().getBounds().translated (0, panel.getY());
    EXPECT_GT (filterRow.getBottom(), window.getHeight()) << "the closed window cuts the filter row off";
    EXPECT_EQ (window.getAdvancedButton().getY(), 376);
    renderToPng (window, "midi_control");

    window.getAdvancedButton().triggerClick();
    dispatch();
    EXPECT_EQ (window.getHeight(), 450);
    EXPECT_LE (filterRow.getBottom(), window.getHeight());
    EXPECT_EQ (window.getAdvancedButton().getY(), 376);
    renderToPng (window, "midi_control_advanced");

    window.getAdvancedButton().triggerClick();
    dispatch();
    EXPECT_EQ (window.getHeight(), 400);
}

TEST_F (MidiPlatterPanels, PanelsTurnInertWhenTheirDeckGoes)
{
    auto doomed = std::make_unique<Turntable> (nullptr);
    auto window = std::make_unique<MidiControlUI> (*doomed, juce::StringArray{});
    // The deck goes first while the window stays. The clicks, the painting and finally the
    // window's destructor then all run without it; the test passes if none of them touches the
    // deleted deck.
    doomed.reset();

    auto& panel = window->getTrackingPanel();
    panel.getPositionButton().triggerClick();
    panel.getLearnButton (3).triggerClick();
    dispatch();
    juce::Image image (juce::Image::ARGB, 465, 400, true);
    juce::Graphics g (image);
    window->paintEntireComponent (g, true);
    window.reset();
}

TEST (SectionFrameBox, FourPixelsAroundTheGroup)
{
    juce::Component first, last;
    first.setBounds (12, 20, 50, 20);
    last.setBounds (100, 92, 60, 20);
    // The box spans both components and grows by 4 on each side: from 12 - 4 = 8 to 160 + 4 = 164
    // across, and from 20 - 4 = 16 to 112 + 4 = 116 down.
    EXPECT_EQ (sectionFrameBox (first, last), juce::Rectangle<int> (8, 16, 156, 100));
}
} // namespace MidiPlatterPanelsTests
