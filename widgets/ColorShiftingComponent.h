#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The base of the program's views: it gives every view colours of its own, derived from its
    parent's by a hue turn, a saturation factor and a brightness factor, so nested panels drift a
    little from their surroundings, and further the further the view lies from the centre of its
    monitor.

    A view calls updateShiftedColours first in its paint and then reads its colours through the
    framework's colour lookup as usual. Moving the mouse into or out of a view repaints it, so every
    view can draw a hover state. Message thread only.
*/
class ColorShiftingComponent : public juce::Component
{
public:
    ColorShiftingComponent() = default;

    /** Stores the constant part of the hue turn and the saturation factor. */
    void setShiftFactors (float newHueSpread, float newSaturationFactor) noexcept;

    /** The colour moved by this view's amounts: hue + (hueOffset + hueShift) x amount, saturation x
        amount x saturationFactor (at most 1), brightness x brightnessFactor (at most 1); alpha kept.
        Changes nothing. */
    juce::Colour shiftColour (juce::Colour colour, float hueOffset, float amount) const;

    /** Recomputes hueShift from the view's distance to its monitor's centre and sets the shifted
        colours of its parent (the parent's own, else the parent's look-and-feel's) on this view.
        A view without a parent keeps the colours it has. */
    void updateShiftedColours();

    /** The colour ids the update sets, in the order it sets them. */
    static const std::array<int, 13>& getShiftedColourIds();

    float getHueShift() const noexcept { return hueShift; }
    float getHueSpread() const noexcept { return hueSpread; }
    float getSaturationFactor() const noexcept { return saturationFactor; }

    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }

protected:
    float hueShift = 0.01f;
    float saturationFactor = 1.01f;
    float brightnessFactor = 0.95f;
    float hueSpread = 0.02f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorShiftingComponent)
};
