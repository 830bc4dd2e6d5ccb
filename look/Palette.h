#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

/** The program's colours, all worked out from one seed colour and two amounts (saturation and
    contrast).

    StyleSheet derives a Palette on every colour-scheme change, publishes it under the colour ids
    below and copies it onto the framework's own colour ids. Views never hard-code these colours:
    they look them up by id, so that a scheme change (and the per-view shifts of the colour-shifting
    views) reaches them.

    A seed whose brightness is 0.5 or more gives a light scheme (near-black text on pale panels),
    anything darker a dark scheme (near-white text on dark panels).
*/
struct Palette
{
    /** The look's own colour ids. Ids in the gaps (10003, 10004, 10011 to 10016, 10018, 10019) are
        not set by the look. */
    enum ColourIds
    {
        backgroundColourId = 10000,             // panels, text boxes, labels, tooltips
        panelColourId = 10001,                  // raised panel, tree and tab outline
        contrastColourId = 10002,               // strong outline and contrasting marks
        accentColourId = 10005,                 // accent
        textColourId = 10006,                   // text
        dimmedTextColourId = 10007,             // dimmed text
        translucentTextColourId = 10008,        // text at alpha 0.8
        textAccentHalfColourId = 10009,         // text half-way to the accent
        textAccentThreeQuarterColourId = 10010, // text three-quarters of the way to the accent
        shadowedPanelColourId = 10017,          // shadowed panel
        controlColourId = 10020,                // control face, scroll thumb, outlines
        tintedSeedColourId = 10021,             // the seed at the scheme's saturation; light test
        seedColourId = 10022,                   // the seed itself
        linkColourId = 10023,                   // link text
        signalRedColourId = 10024,
        signalGreenColourId = 10025,
        signalBlueColourId = 10026,
        signalGreyColourId = 10027,
        signalYellowColourId = 10028,
        signalLightBlueColourId = 10029,
        signalOrangeRedColourId = 10030,
        accentVariantColourId = 10031, // paler (light) or darker (dark) accent
        accentFarColourId = 10032,     // accent pushed towards black (light) or white (dark)
        whiteColourId = 10033,
        deepBackgroundColourId = 10034 // lists, trees and combo boxes
    };

    /** Derives the whole palette. The seed's brightness decides light or dark and (clamped to
        0.1..0.7) sets how bright panels and controls are; saturation (clamped to 0.05..0.25)
        limits how coloured they are; contrast raises the saturation of the accent. */
    static Palette fromSeed (juce::Colour seed, float saturation, float contrast);

    /** True when the scheme is light: the brightness of the tinted seed is 0.5 or more. */
    static bool isLight (juce::Colour tintedSeed) { return tintedSeed.getBrightness() >= 0.5f; }

    /** Every id this palette sets with its colour, in the order they are published. */
    std::vector<std::pair<int, juce::Colour>> getIdColours() const;

    bool light = false;

    juce::Colour seed;
    juce::Colour background;             // 10000
    juce::Colour deepBackground;         // 10034
    juce::Colour panel;                  // 10001
    juce::Colour control;                // 10020
    juce::Colour contrast;               // 10002
    juce::Colour accent;                 // 10005
    juce::Colour text;                   // 10006
    juce::Colour dimmedText;             // 10007
    juce::Colour translucentText;        // 10008
    juce::Colour textAccentHalf;         // 10009
    juce::Colour textAccentThreeQuarter; // 10010
    juce::Colour shadowedPanel;          // 10017
    juce::Colour tintedSeed;             // 10021
    juce::Colour link;                   // 10023
    juce::Colour accentVariant;          // 10031
    juce::Colour accentFar;              // 10032
};
