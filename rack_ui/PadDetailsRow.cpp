/*
 * Shows one referencer's rack as a single row. The constructor puts a CollapsingRowUI into a
 * sideways-scrolling viewport, and resized() keeps a strip of 20 pixels free at the left for the
 * lock button and the name that paint() draws upright. The lock toggle goes straight to the
 * referencer through buttonClicked(). Drags may start on the panel or on the row inside it, and a
 * drop is handed to the host of the row's own referencer.
 */
#include "rack_ui/PadDetailsRow.h"

#include "library_ui/LookIcons.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "widgets/DraggingHand.h"

PadDetailsRow::PadDetailsRow (EffectsReferencer& ref)
    : DynamicControl ("details row"), detailsReferencer (&ref), row (std::make_unique<CollapsingRowUI> (ref))
{
    setName ("details row ");
    // Characters outside the listed set are dropped from the name: "Deck 1" gives
    // "Control8PadDetailsRowDeck1". The ID is built once here and does not follow a later change
    // of name.
    setComponentID (
        "Control" + juce::String (8) + "PadDetailsRow"
        + ref.getName().retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"));
    getConstrainer().setSizeLimits (400, 120, 2000, 300);
    getResizeCorner().setVisible (true);
    setInterceptsMouseClicks (true, true);
    setMouseCursor (draggingHandCursor());

    if (auto icon = copyLookIcon (*this, IconPosition::noEntry))
    {
        icon->setFill (juce::Colour (0xff808080));
        icon->setStrokeFill (juce::Colours::transparentBlack);
        lockButton.setImages (icon.get());
    }
    lockButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::black);
    lockButton.setWantsKeyboardFocus (false);
    lockButton.setClickingTogglesState (true);
    lockButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    lockButton.addListener (this);
    lockButton.setTooltip ("Lock\nDon't change focus, continue viewing this item");
    lockButton.setColour (Palette::controlColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (lockButton);

    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::focusContainer);

    viewport.setWantsKeyboardFocus (false);
    addAndMakeVisible (viewport);
    // The false leaves ownership with the row pointer, which is why the destructor detaches the
    // row before deleting it.
    viewport.setViewedComponent (row.get(), false);
    viewport.setScrollBarsShown (false, true, false, false);

    // The viewport was just added on top of its siblings and reaches to 2 pixels from the right
    // and bottom edges, so the corner is raised again to stay reachable.
    getResizeCorner().toFront (false);
    setBounds (getX(), getY(), 400, 120);
}

PadDetailsRow::~PadDetailsRow()
{
    lockButton.removeListener (this);
    viewport.setViewedComponent (nullptr, false);
    row.reset();
}

void PadDetailsRow::buttonClicked (juce::Button* button)
{
    if (button == &lockButton)
        detailsReferencer->setLocked (lockButton.getToggleState());
}

void PadDetailsRow::resized()
{
    DynamicControl::resized();
    const auto w = getWidth(), h = getHeight();
    viewport.setBounds (20, 2, std::max (0, w - 22), std::max (0, h - 4));
    lockButton.setBounds (2, 4, 18, 18);
    row->setBounds (11, 1, std::max (1, row->getWidth()),
                    viewport.getHeight()); // a row of no width would never lay out
}

void PadDetailsRow::paint (juce::Graphics& g)
{
    updateShiftedColours();
    drawPanel (g, getLocalBounds().toFloat(), findColour (Palette::panelColourId));

    g.setColour (findColour (Palette::translucentTextColourId));
    g.setFont (juce::Font (12.0f));
    const auto h = getHeight();
    juce::Graphics::ScopedSaveState state (g);
    // A quarter turn anticlockwise about (10, h - 10). At a height of 120 the 100 x 20 text box
    // lands on x 0 to 20 and y 18 to 118, reading upwards.
    g.addTransform (juce::AffineTransform::rotation (-1.57f, 10.0f, (float) h - 10.0f));
    g.drawText (detailsReferencer->getName(), 2, h - 20, h - 20, 20, juce::Justification::centred, false);
}

void PadDetailsRow::mouseDown (const juce::MouseEvent&) { toFront (false); }

void PadDetailsRow::mouseDrag (const juce::MouseEvent& e)
{
    const auto onRowOrSelf = e.originalComponent == this || e.originalComponent == row.get();
    // mouseDrag() repeats for as long as the mouse moves, so a drag already under way must not be
    // started again; 20 pixels of travel separate a drag from a shaky click.
    if (!isDragAndDropActive() && onRowOrSelf && e.getDistanceFromDragStart() > 20)
        startDragging ("component", this, juce::ScaledImage(), true);
}

void PadDetailsRow::itemDropped (const SourceDetails& details)
{
    CollapsingRowUI::loadKnownPlugin (row->getReferencer().getHost(), details.description.toString());
}
