#pragma once

#include "widgets/BoundParam.h"
#include "widgets/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <utility>

/** The crossfader's law drawn for both sides, with the crossfader's position highlighted, in the
    main editor. Dragging reshapes the law: the vertical distance from the press sets the curve, the
    horizontal distance the offset (the direction does not matter).

    The vertical axis is the law's attenuation in dB on a linear scale: 0 dB one pixel below the
    top, -100 dB at the bottom. The gains themselves are the deck manager's; this view only draws.
    Message thread only; parameter changes from any thread arrive as change messages.
*/
class CrossfaderCurveGraph : public ColorShiftingComponent, private juce::ChangeListener
{
public:
    CrossfaderCurveGraph (MidiParam* crossfade, MidiParam* curve, MidiParam* offset);
    ~CrossfaderCurveGraph() override;

    /** The y of a side's curve at x for a view w x h, offset f pixels and curve power p: side 1
        falls from the top as x moves right after the offset, side 2 mirrors it. Pure. */
    static float curveY (int side, float x, float w, float h, float offsetPixels, float power);

    /** What a drag from down to now sets: the curve (|dy| / 50, limited to 0 ... 6) only once the
        vertical distance is at least 20 pixels, and always the offset (|dx| / 500, limited to
        0 ... 1). Pure. */
    struct DragChange
    {
        std::optional<float> curve;
        float offset = 0.0f;
    };
    static DragChange mapDrag (juce::Point<int> down, juce::Point<int> now);

    /** The colours of side 1 and side 2 from the accent: hue +0.3 and -0.3, saturation x 1.7; swapped
        when the crossfader is inverted, so each colour stays with its deck. Pure. */
    static std::pair<juce::Colour, juce::Colour> sideColours (juce::Colour accent, bool inverted);

    /** Where the position highlight sits (0 ... 1): the crossfader's normalised value, mirrored when
        inverted. */
    float getHighlightPosition() const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }
    static void setPlain (MidiParam& parameter, float plainValue);

    BoundParam crossfade{*this}, curve{*this}, offset{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrossfaderCurveGraph)
};
