/*
 * Derives a view's colours from its parent's and stores them on the view, where the usual lookup
 * finds them. updateShiftedColours first works out the hue turn from the position on screen, then
 * passes each listed colour through shiftColour. A nested view reads colours its parent may
 * already have shifted, so the drift adds up with depth.
 */
#include "widgets/ColorShiftingComponent.h"

#include "look/Palette.h"

#include <cmath>

using namespace juce;

void ColorShiftingComponent::setShiftFactors (float newHueSpread, float newSaturationFactor) noexcept
{
    // A new spread reaches the colours at the next updateShiftedColours, which folds it into
    // hueShift; the saturation factor counts from the next shiftColour.
    hueSpread = newHueSpread;
    saturationFactor = newSaturationFactor;
}

Colour ColorShiftingComponent::shiftColour (Colour colour, float hueOffset, float amount) const
{
    // Each step works on the 8-bit result of the step before, as the colours are stored.
    const auto a = Colour::fromHSV (colour.getHue() + (hueOffset + hueShift) * amount, colour.getSaturation(),
                                    colour.getBrightness(), colour.getFloatAlpha())
                       .withAlpha (colour.getAlpha());
    const auto b = Colour::fromHSV (a.getHue(), jmin (1.0f, amount * saturationFactor * a.getSaturation()),
                                    a.getBrightness(), a.getFloatAlpha())
                       .withAlpha (a.getAlpha());
    // Brightness is not scaled by amount. With the default factors and amount 1, saturation 0.5
    // becomes 0.505 and brightness 0.8 becomes 0.76.
    return b.withMultipliedBrightness (brightnessFactor);
}

const std::array<int, 13>& ColorShiftingComponent::getShiftedColourIds()
{
    static const std::array<int, 13> ids{
        Palette::textColourId,     Palette::panelColourId,  Palette::controlColourId,       Palette::backgroundColourId,
        Palette::contrastColourId, Palette::accentColourId, Palette::accentVariantColourId, Palette::accentFarColourId,
        ComboBox::outlineColourId, ComboBox::textColourId,  ListBox::backgroundColourId,    ListBox::outlineColourId,
        ListBox::textColourId};
    return ids;
}

void ColorShiftingComponent::updateShiftedColours()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    const auto onScreen = getScreenPosition();
    const Point<float> centre ((float) (onScreen.x + getWidth() / 2), (float) (onScreen.y + getHeight() / 2));

    // Without a display (none attached) the view counts as centred on its monitor.
    auto monitorCentre = centre;
    // A width of 1 keeps the division below valid without a display; the distance is then 0 and
    // only the spread remains.
    auto monitorWidth = 1.0;

    if (auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
    {
        const auto area = display->userArea;
        monitorCentre = {(float) (area.getX() + area.getWidth() / 2), (float) (area.getY() + area.getHeight() / 2)};
        monitorWidth = jmax (1, area.getWidth());
    }

    const auto d = centre.getDistanceFrom (monitorCentre);
    // A view 640 pixels from the centre of a 1920 pixel wide area gets 0.15 x 640 / 1920 = 0.05,
    // plus the default spread of 0.02, so 0.07.
    hueShift = (float) (0.15 * (double) d / monitorWidth + (double) hueSpread);

    // Starting from the parent's colour, not this view's own, keeps repeated paints from adding
    // shift upon shift.
    for (auto id : getShiftedColourIds())
        setColour (id, shiftColour (parent->findColour (id, false), 0.0f, 1.0f));
}
