#pragma once

#include <juce_graphics/juce_graphics.h>

/** The geometry of the drawn platter (TT_DiscUI), pure so that tests check it by table. W and H are
    the view's size; angles are in radians on the screen (x right, y down), so they grow clockwise.
*/
namespace PlatterGeometry
{
/** The disc: the smaller side less 2 pixels, centred. */
juce::Rectangle<float> discBounds (int width, int height) noexcept;

/** The ring's middle radius q: a quarter of 90 % of the smaller side. A value v of the strip draws a
    spoke from q - q v to q v + q + 1. */
float ringRadius (int width, int height) noexcept;

/** The number of spokes (and strip values) for a view: 4 per pixel of width. */
int numSpokes (int width) noexcept;

/** The strip value that spoke k of n shows: the middle quarter of the strip, each value on four
    neighbouring spokes. */
int stripIndex (int numSpokes, int spoke) noexcept;

/** The angle of spoke k of n at platter phase phase (0..1 of a turn). */
float spokeAngle (int numSpokes, int spoke, float phase) noexcept;

/** The far end of the position marker: down at phase 0, turning clockwise as the phase grows. */
juce::Point<float> markerEnd (int width, int height, float phase) noexcept;

/** The scratcher's target for a drag: Sensitivity x 2 x D, with D = round(dx) - round(dy) (right and
    up move the record forwards). */
double scratchTarget (float sensitivity, float dx, float dy) noexcept;
} // namespace PlatterGeometry
