#pragma once

#include "plugin_base/ProcessorReference.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SamplePlayer;
class WaveformViewer;

/** A draggable marker over a waveform viewer: one of the player's cues (kind 0) or one of its loop
    points (kind 1, 0 the start and 1 the end). Dragging moves the position within the viewer's
    visible window; Delete or Backspace without modifiers unsets a cue.

    The viewer creates one per cue of its player and places them (updatePosition). Message thread
    only; a marker whose player has gone does nothing.
*/
class PositionIndicator : public juce::Component, public juce::KeyListener
{
public:
    enum Kind
    {
        cueKind = 0,
        loopPointKind = 1
    };

    PositionIndicator (WaveformViewer& viewer, SamplePlayer* player, int kind, int index);
    ~PositionIndicator() override;

    int getKind() const noexcept { return kind; }
    int getIndex() const noexcept { return index; }

    /** The marked position as a clip fraction: the cue (0 past the player's cues) or the loop point;
        -1 when unset, 0 without a player. */
    float getValue() const;

    /** Places the marker for the visible window: hidden when unset, outside the window or while the
        player records, else 20 pixels wide centred on its position, 5 pixels from the top and bottom. */
    void updatePosition (float windowStart, float windowWidth);

    void paint (juce::Graphics&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }

private:
    void setValue (float value);

    WaveformViewer& viewer;
    ProcessorReference<SamplePlayer> player;
    const int kind;
    const int index;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PositionIndicator)
};
