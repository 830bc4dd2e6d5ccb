/*
 * Binds sliders and buttons to the deck's parameters and passes clicks on to its MIDI input. A
 * click first changes the input, then updateModeButtons reads the mode back into the two mode
 * buttons and calls resized, which shows the tick controls or the Scratch slider according to the
 * Position button. The panel also listens to the mouse on its children, so that pressing the
 * Scratch slider or the Touch button raises the touch parameter and releasing it lowers it again.
 * The deck is looked up anew in each handler, because it may be gone before the panel.
 */
#include "deck_ui/TT_MidiAdaptorUI.h"

#include "core/DisplayMessage.h"
#include "deck_ui/SectionFrame.h"
#include "look/Palette.h"
#include "plugin_base/ProcessorServices.h"
#include "turntable/Turntable.h"
#include "turntable/TurntableMidiAdaptor.h"
#include "widgets/DraggingHand.h"

using namespace juce;

namespace TT_MidiAdaptorUIParts
{
// The parameter is held by address, so it has to outlive the slider's use of it.
std::unique_ptr<KW_Slider> knob (MidiParam& parameter)
{
    auto slider = std::make_unique<KW_Slider> (&parameter);
    slider->setForceRotary (true);
    return slider;
}
} // namespace TT_MidiAdaptorUIParts

TT_MidiAdaptorUI::TT_MidiAdaptorUI (Turntable& d) : deck (&d)
{
    using TT_MidiAdaptorUIParts::knob;
    auto& input = d.getMidiAdaptor();

    setName ("Scratch");
    setComponentID ("Scratch" + String (d.getIndex()));
    // With true the panel also receives the events of nested children; mouseDown and mouseUp
    // depend on this to notice presses on the slider and the Touch button.
    addMouseListener (this, true);
    setMouseCursor (draggingHandCursor());

    scratchSlider = std::make_unique<KW_Slider> (&d.getParameter (Turntable::scratchIndex));
    scratchSlider->setName ("Scratch");
    scratchSlider->showNameLabel();
    friction = knob (d.getParameter (Turntable::frictionIndex));
    sensitivity = knob (d.getParameter (Turntable::sensitivityIndex));
    graph = std::make_unique<TT_FreqGraph> (&d);

    for (auto* button : {&positionButton, &velocityButton})
        button->setColour (Palette::controlColourId, Colour (0xFF0000FF));
    controllerBox.addItem ("Hercules T7", 1);
    // The adaptor is fetched when the choice is made and not captured, since the deck may be gone
    // by then.
    controllerBox.onChange = [this]
    {
        if (controllerBox.getSelectedId() == 1)
            if (auto* a = adaptor())
                a->setMode (TurntableMidiAdaptor::herculesMode);
    };
    tickForward = std::make_unique<KW_Button> (&d.getParameter (Turntable::tickForwardIndex));
    tickBack = std::make_unique<KW_Button> (&d.getParameter (Turntable::tickBackIndex));
    for (auto& button : learn)
        button.setButtonText ("Learn");
    controlFilterButton.setClickingTogglesState (true);
    controlFilterButton.setColour (Palette::controlColourId, Colour (0xFFADD8E6));
    // The button takes over the input's stored setting; without a notification nothing is written
    // back.
    controlFilterButton.setToggleState (input.getUseControl(), dontSendNotification);
    freq = knob (input.getFreq());
    bandwidth = knob (input.getBandwidth());
    touchButton = std::make_unique<KW_Button> (&d.getParameter (Turntable::touchIndex));

    Component* children[] = {
        scratchSlider.get(), friction.get(),   sensitivity.get(), graph.get(),          &positionButton,
        &velocityButton,     &controllerBox,   tickForward.get(), tickBack.get(),       &learn[0],
        &learn[1],           &learn[2],        &learn[3],         &controlFilterButton, freq.get(),
        bandwidth.get(),     touchButton.get()};
    for (auto* child : children)
        addAndMakeVisible (child);
    for (auto* button :
         {&positionButton, &velocityButton, &learn[0], &learn[1], &learn[2], &learn[3], &controlFilterButton})
        button->addListener (this);

    positionButton.setToggleState (true, dontSendNotification);

    // Added after the other children, so the platter lies in front of them where bounds overlap,
    // as with the graph that starts 10 pixels above its bottom.
    platter = std::make_unique<TT_DiscUI> (&d);
    addAndMakeVisible (*platter);
    // Replaces the initial Position state with the mode the input really has. While the panel has
    // no size, the layout part returns at once.
    updateModeButtons();
}

TT_MidiAdaptorUI::~TT_MidiAdaptorUI()
{
    stopTimer();
    removeMouseListener (this);
}

TurntableMidiAdaptor* TT_MidiAdaptorUI::adaptor() const noexcept
{
    // The adaptor belongs to the deck, so callers use the pointer at once and do not store it.
    auto* d = deck.get();
    return d != nullptr ? &d->getMidiAdaptor() : nullptr;
}

void TT_MidiAdaptorUI::timerCallback()
{
    if (showingTimer.stillShowing())
        repaint();
}

void TT_MidiAdaptorUI::updateModeButtons()
{
    if (auto* a = adaptor())
    {
        // The buttons form a pair driven from the input's mode, not from the click. Without a deck
        // they keep their last state.
        const auto position = a->getMode() == TurntableMidiAdaptor::positionMode;
        positionButton.setToggleState (position, dontSendNotification);
        velocityButton.setToggleState (!position, dontSendNotification);
    }
    // Needed after each change of mode, because resized decides which controls are visible.
    resized();
}

void TT_MidiAdaptorUI::buttonClicked (Button* button)
{
    auto* d = deck.get();
    if (d == nullptr)
        return;
    auto& input = d->getMidiAdaptor();

    if (button == &positionButton)
        input.setMode (TurntableMidiAdaptor::positionMode);
    else if (button == &velocityButton)
        input.setMode (TurntableMidiAdaptor::velocityMode);
    else if (button == &controlFilterButton)
        input.setUseControl (controlFilterButton.getToggleState());
    else if (button == &learn[0] || button == &learn[1])
    {
        // The first learn button serves Touch and the second Scratch, matching the rows they are
        // laid out in.
        auto* target = button == &learn[0] ? touchButton->getMidiParam() : scratchSlider->getMidiParam();
        if (target != nullptr)
        {
            // Old mappings go first, so what is learned next replaces them instead of joining
            // them.
            target->clearMappings();
            target->startLearning();
        }
    }
    else if (button == &learn[2] || button == &learn[3])
    {
        // True stands for the forward tick and false for the backward one, in line with the tick
        // buttons beside these two.
        input.learnTick (button == &learn[2]);
        DisplayMessage::post ("Waiting for Midi");
    }

    updateModeButtons();
}

void TT_MidiAdaptorUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    // For a width of 300 the mode buttons are 144 wide each, a learn button is 96 and the control
    // beside it 188. Both kinds of row then start at 12 and end at 300.
    const auto a = (int) ((float) (w / 2) - 6.0f);
    const auto d = (int) ((float) (w / 3) - 4.0f);
    const auto e = 2 * d;

    positionButton.setBounds (12, 20, a, 20);
    velocityButton.setBounds (12 + a, 20, a, 20);

    // The controller-specific mode is offered to staff accounts only; a stored one still works.
    if (ProcessorServices::getShared()->isStaffUser())
    {
        controllerBox.setVisible (true);
        controllerBox.setBounds (velocityButton.getX(), velocityButton.getY() - 20, 100, 20);
    }
    else
    {
        controllerBox.setVisible (false);
    }

    touchButton->setBounds (12, 48, e - 4, 20);
    learn[0].setBounds (e + 12, 48, d, 20);

    // The button's toggle state stands in for the mode here, so it must be up to date before this
    // runs; updateModeButtons sees to that.
    const auto position = positionButton.getToggleState();
    tickForward->setVisible (position);
    learn[2].setVisible (position);
    tickBack->setVisible (position);
    learn[3].setVisible (position);
    scratchSlider->setVisible (!position);
    learn[1].setVisible (!position);

    // Scratch and the forward tick share the row at y 72, which works because only one of the two
    // groups is visible. Bounds are set for the hidden group as well, since later positions are
    // measured from them.
    scratchSlider->setBounds (12, 72, e - 4, 20);
    learn[1].setBounds (e + 12, 72, d, 20);
    tickForward->setBounds (12, 72, e - 4, 20);
    learn[2].setBounds (e + 12, 72, d, 20);
    tickBack->setBounds (12, 92, e - 4, 20);
    learn[3].setBounds (e + 12, 92, d, 20);

    // Starts 25 below the last learn button, at y 137, whether that button is visible or not. The
    // 72 taken from the width are the left margin of 12 and the knob column of 60.
    const Rectangle<int> disc (12, learn[3].getBottom() + 25, w - 72, h / 2 - 4);
    if (platter != nullptr)
        platter->setBounds (disc);
    // The graph spans the platter and the knob column (60 wide once laid out).
    const auto knobWidth = sensitivity->getWidth() > 0 ? sensitivity->getWidth() : 60;
    graph->setBounds (disc.getX(), disc.getBottom() - 10, disc.getWidth() + 4 + knobWidth, 40);
    friction->setBounds (disc.getRight() - 4, disc.getY(), 60, disc.getHeight() / 2);
    sensitivity->setBounds (disc.getRight() - 4, disc.getY() + disc.getHeight() / 2, 60, disc.getHeight() / 2);

    // This row hangs from the bottom edge, while the rows at the top keep fixed positions; the
    // space between changes with the height.
    controlFilterButton.setBounds (graph->getX(), h - 30, 70, 20);
    freq->setBounds (graph->getX() + 70, h - 50, 35, 50);
    bandwidth->setBounds (graph->getX() + 105, h - 50, 35, 50);
    repaint();
}

void TT_MidiAdaptorUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.setColour (findColour (Palette::textColourId));
    if (platter != nullptr)
        drawSectionFrame (g, "Turntable", *platter, *sensitivity);
    // The last learn button marks the far corner of the frame even in velocity mode, where it is
    // hidden but still has its bounds.
    drawSectionFrame (g, "Midi Tracking Mode", positionButton, learn[3]);
}

void TT_MidiAdaptorUI::mouseDown (const MouseEvent& e)
{
    auto* d = deck.get();
    if (d == nullptr)
        return;

    // The event may come from a part inside the slider, such as a label, so both the slider and
    // its descendants are tested.
    if (scratchSlider->isParentOf (e.eventComponent) || e.eventComponent == scratchSlider.get())
    {
        d->getParameter (Turntable::touchIndex).setValueNotifying (1.0f, true, 0.0);
    }
    else if (touchButton->isParentOf (e.eventComponent) || e.eventComponent == touchButton.get())
    {
        // This comes first so that the change of Scratch to 0 below falls inside the gesture it
        // opens.
        d->setMouseTouch (true); // holds the record and opens the gesture on "Scratch"
        d->getParameter (Turntable::touchIndex).setValueNotifying (1.0f, true, 0.0);
        d->getParameter (Turntable::scratchIndex).setPlainValue (0.0f);
    }
}

void TT_MidiAdaptorUI::mouseUp (const MouseEvent& e)
{
    auto* d = deck.get();
    if (d == nullptr)
        return;

    // JUCE sends the release to the component that was pressed, even when the pointer has left it,
    // so each press handled in mouseDown finds its matching branch here.
    if (scratchSlider->isParentOf (e.eventComponent) || e.eventComponent == scratchSlider.get())
    {
        d->getParameter (Turntable::touchIndex).setValueNotifying (0.0f, true, 0.0);
    }
    else if (touchButton->isParentOf (e.eventComponent) || e.eventComponent == touchButton.get())
    {
        // Undoes the three steps of the press: the hold is released, touch goes back to 0 and
        // Scratch from 0 to 1.
        d->setMouseTouch (false);
        d->getParameter (Turntable::touchIndex).setValueNotifying (0.0f, true, 0.0);
        d->getParameter (Turntable::scratchIndex).setPlainValue (1.0f); // the deck ends the gesture
    }
}
