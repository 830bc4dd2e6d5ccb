/*
 * Works out a whole colour scheme from one seed by plain arithmetic on hue, saturation and
 * brightness, keeping no state between calls. fromSeed clamps its inputs first and then fills the
 * fields in order of dependency: surfaces from the seed, text from the clamped brightness, the
 * accent from the control colour, and the blends from text and accent. getIdColours pairs the
 * results with the look's colour ids and adds white and the signal colours, which are fixed
 * whatever the seed.
 */
#include "look/Palette.h"

#include <algorithm>

Palette Palette::fromSeed (juce::Colour seedColour, float saturation, float contrastAmount)
{
    using juce::Colour;
    using juce::jlimit;

    Palette p;
    const auto seedBrightness = seedColour.getBrightness();
    p.light = seedBrightness >= 0.5f;

    // Panels and controls never get darker than 0.1 or brighter than 0.7, so that the text
    // brightness below always keeps its distance from them.
    const auto b = jlimit (0.1f, 0.7f, seedBrightness);
    const auto a = jlimit (0.05f, 0.25f, saturation);

    // Brighter schemes are less saturated, and never more than the chosen saturation.
    const auto s2 = (float) std::min (0.25 - 0.2 * (double) b, (double) a);

    p.seed = seedColour;
    p.tintedSeed = seedColour.withSaturation (a);

    // The background keeps the seed's own brightness; only the derived colours use the clamped one.
    p.background = seedColour.withSaturation (s2);
    p.deepBackground = p.background.withMultipliedBrightness (p.light ? 1.1f : 0.25f);
    // With b at most 0.7, the control's brightness stops at 1.0. A seed brightness of 0.1 gives a
    // panel at 0.2 and a control at 0.4.
    p.panel = seedColour.withBrightness (b + 0.1f).withSaturation (s2);
    p.control = seedColour.withBrightness (b + 0.3f).withSaturation (s2);

    // In a light scheme b lies between 0.5 and 0.7, so v stays within 0 to 0.04. In a dark one b =
    // 0.1 gives 0.8, and from b = 0.3 upwards v is 1.0.
    const auto v = p.light ? jlimit (0.0f, 0.5f, b - 0.66f) : jlimit (0.7f, 1.0f, b + 0.7f);
    p.contrast = seedColour.withBrightness (v).withMultipliedSaturation (s2 * 1.1f);
    p.text = seedColour.withBrightness (v).withSaturation (p.light ? 0.05f : 0.07f);
    // This brightness is absolute, so dimmed text is paler than the text in a light scheme and
    // darker in a dark one.
    p.dimmedText = p.text.withBrightness (0.75f);
    p.translucentText = p.text.withAlpha (0.8f);

    // The accent is the control colour's complementary hue at half brightness, pulled half-way to gold.
    const auto s3 = jlimit (0.0f, 1.0f, s2 + contrastAmount);
    // A contrast amount of 0 leaves the accent at the surfaces' saturation s2.
    p.accent = p.control.withRotatedHue (0.5f).withSaturation (s3).withBrightness (0.5f).interpolatedWith (
        Colour (0xffffd700), 0.5f);

    p.textAccentHalf = p.text.interpolatedWith (p.accent, 0.5f);
    p.textAccentThreeQuarter = p.text.interpolatedWith (p.accent, 0.75f);
    p.link = Colour (0xffaaaaee).interpolatedWith (p.text, 0.3f);
    p.accentVariant = p.light ? p.accent.withMultipliedBrightness (1.5f).withSaturation (0.2f)
                              : p.accent.withMultipliedBrightness (0.33f).withSaturation (0.6f);
    p.accentFar = p.accent.interpolatedWith (p.light ? Colour (0xff000000) : Colour (0xffffffff), 0.55f);
    p.shadowedPanel = p.panel.darker();
    return p;
}

std::vector<std::pair<int, juce::Colour>> Palette::getIdColours() const
{
    using juce::Colour;

    return {
        {seedColourId, seed},
        {tintedSeedColourId, tintedSeed},
        {backgroundColourId, background},
        {panelColourId, panel},
        {controlColourId, control},
        {contrastColourId, contrast},
        {accentColourId, accent},
        {textColourId, text},
        {dimmedTextColourId, dimmedText},
        {translucentTextColourId, translucentText},
        {textAccentHalfColourId, textAccentHalf},
        {textAccentThreeQuarterColourId, textAccentThreeQuarter},
        {whiteColourId, Colour (0xffffffff)},
        {linkColourId, link},
        {deepBackgroundColourId, deepBackground},
        {signalRedColourId, Colour (0xffff0000)},
        {signalOrangeRedColourId, Colour (0xffff4500)},
        {signalGreenColourId, Colour (0xff008000)},
        {signalBlueColourId, Colour (0xff0000ff)},
        {signalGreyColourId, Colour (0xff808080)},
        {signalYellowColourId, Colour (0xffffff00)},
        {signalLightBlueColourId, Colour (0xffadd8e6)},
        {accentVariantColourId, accentVariant},
        {accentFarColourId, accentFar},
        {shadowedPanelColourId, shadowedPanel},
    };
}
