/*
 * Draws a marker over the waveform and turns drags and keys into new cue or loop positions. The
 * player holds the value: getValue reads it afresh, setValue writes it and announces the change,
 * and updatePosition converts it to pixels for the viewer's window.
 */
#include "sampler_ui/PositionIndicator.h"

#include "sampler/SamplePlayer.h"
#include "sampler_ui/WaveformViewer.h"
#include "sampler_ui/WaveformViewerMaths.h"
#include "widgets/DraggingHand.h"

using namespace juce;

PositionIndicator::PositionIndicator (WaveformViewer& owner, SamplePlayer* p, int markerKind, int markerIndex)
    : viewer (owner), player (p), kind (markerKind), index (markerIndex)
{
    setMouseCursor (draggingHandCursor());
    setWantsKeyboardFocus (true);
    // The marker listens to its own keys, so the destructor has to remove it again.
    addKeyListener (this);
    setRepaintsOnMouseActivity (true);
}

PositionIndicator::~PositionIndicator() { removeKeyListener (this); }

float PositionIndicator::getValue() const
{
    auto* p = player.get();
    if (p == nullptr)
        return 0.0f;

    if (kind == cueKind)
        return p->getCuePosition (index);

    if (index == 0)
        return p->getLoopIn().getPlainValue();
    if (index == 1)
        return p->getLoopOut().getPlainValue();
    return 0.0f;
}

void PositionIndicator::setValue (float value)
{
    auto* p = player.get();
    if (p == nullptr)
        return;

    if (kind == cueKind)
        p->setCuePosition (index, value);
    else if (index == 0)
        p->getLoopIn().setPlainValue (value);
    else if (index == 1)
        p->getLoopOut().setPlainValue (value);

    // Sent after the value is stored, so listeners that read the player find the new position.
    p->sendChangeMessage();
}

void PositionIndicator::updatePosition (float windowStart, float windowWidth)
{
    auto* p = player.get();
    if (p == nullptr || index >= SamplePlayer::numCues)
        return;

    const auto value = getValue();
    if (!WaveformViewerMaths::markerInWindow (value, windowStart, windowWidth) || p->isRecording())
    {
        setVisible (false);
        return;
    }

    const auto x = WaveformViewerMaths::markerX (viewer.getWidth(), value, windowStart, windowWidth);
    const Rectangle<int> bounds (x, 5, 20, viewer.getHeight() - 10);
    // Bounds are set only when they differ, so repeated calls for an unchanged window cause no
    // layout work.
    if (bounds != getBounds())
        setBounds (bounds);

    if (!isVisible())
    {
        setVisible (true);
        repaint();
    }
}

void PositionIndicator::paint (Graphics& g)
{
    // Each index turns the hue by a twelfth of the circle from green: index 3 adds 0.25, or 90
    // degrees.
    auto colour = Colour (0xFF00FF00).withRotatedHue ((float) index / 12.0f);
    if (!hasKeyboardFocus (true))
        colour = colour.withMultipliedBrightness (0.8f);
    // Hovering brightens the dimmed colour by a tenth, from 0.8 to 0.88, which stays below the
    // full brightness of a focused marker.
    if (isMouseOver (true) && !hasKeyboardFocus (true))
        colour = colour.withBrightness (jmin (1.0f, colour.getBrightness() * 1.1f));

    g.setColour (colour);
    const auto centre = (float) (getWidth() / 2);

    // A marker lower than 31 pixels has little room below the 15-pixel number, so it shows the
    // line alone.
    if (getHeight() < 31)
    {
        g.drawLine (centre, 0.0f, centre, (float) getHeight(), 1.0f);
        return;
    }

    g.setFont (Font (12.0f));
    g.drawText (String (index + 1), Rectangle<int> (0, 0, getWidth(), 15), Justification::centred, false);
    g.drawLine (centre, 15.0f, centre, (float) getHeight(), 1.0f);
}

void PositionIndicator::mouseDrag (const MouseEvent& e)
{
    if (player.get() == nullptr)
        return;

    // Measured in the viewer's coordinates, because the marker itself moves during the drag and
    // its own coordinates would shift with it.
    const auto x = e.getEventRelativeTo (&viewer).position.x;
    setValue (
        WaveformViewerMaths::markerValueAt (x, viewer.getWidth(), viewer.getWindowStart(), viewer.getWindowWidth()));
    updatePosition (viewer.getWindowStart(), viewer.getWindowWidth());
}

bool PositionIndicator::keyPressed (const KeyPress& key, Component*)
{
    const auto plain =
        !key.getModifiers().isShiftDown() && !key.getModifiers().isCtrlDown() && !key.getModifiers().isAltDown();
    // Only cues can be unset, by storing -1; on a loop point the key changes nothing.
    if (plain && (key.isKeyCode (KeyPress::deleteKey) || key.isKeyCode (KeyPress::backspaceKey)))
        if (kind == cueKind)
            setValue (-1.0f);

    return false; // the key goes on to the viewer
}
