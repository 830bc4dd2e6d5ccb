/*
 * Checks the icons a StyleSheet owns: their colours, stroke widths, numbered positions and
 * outlines. A static table gives each drawn icon its expected paints; sourceColour and
 * expectedColour turn these into real colours with the palette of the sheet under test, and
 * expectPaint compares them. The table's row count is also the measure of how many positions hold
 * a drawing. Further tests reach icons by named position, change the colour scheme, rebuild the
 * icons and follow the ends of their paths. Each test makes its own StyleSheet, whose icons are
 * already built once it is constructed.
 */
#include "look/StyleSheet.h"

#include <gtest/gtest.h>

#include <vector>

namespace IconSetTests
{

using juce::Colour;
using juce::DrawablePath;

/** Where an icon's fill or stroke colour comes from. */
enum class Source
{
    fixed,      // a colour of its own
    text,       // palette text
    background, // palette background
    accent,     // palette accent
    control,    // palette control
    untouched,  // never set: the framework's initial black
    gradient    // a gradient, checked separately
};

// An expected colour stored as a rule, not a value, so that a table built before there is a
// StyleSheet can still refer to palette colours. Fields left out of a braced list keep their
// defaults: {Source::text} means the palette's text colour with its own alpha.
struct Paint
{
    Source source;
    // Read only when source is fixed; alpha is the top byte, then red, green and blue.
    juce::uint32 argb = 0;
    float alpha = -1.0f; // when set, the palette colour at this alpha
};

// Leaves alpha at -1, so the alpha inside argb stands: fixed (0x80ffd700) is expected at 128/255,
// about half opaque.
Paint fixed (juce::uint32 argb) { return {Source::fixed, argb}; }

// These stand above iconTable because its rows copy them. Objects like these are initialised in
// order of definition within a source file, so a table placed first could copy them before they
// are set. Note that clear and untouched differ: the first expects transparent black, the second
// opaque black.
const Paint text{Source::text}, background{Source::background}, accent{Source::accent}, control{Source::control},
    untouched{Source::untouched}, gradient{Source::gradient}, clear = fixed (0x00000000);

/** One row of the icon table: the member, its fill, its stroke and its stroke width (0 where the
    width is never set, which is the framework's initial width). */
struct IconRow
{
    // The member's spelling, supplied by ICON; it names the row in failure messages.
    const char* name;
    // A pointer to member is tied to no object, so one static table serves whichever StyleSheet a
    // test creates.
    DrawablePath StyleSheet::*icon;
    Paint fill, stroke;
    float width;
};

// All of these are opaque. Rows that need one more transparent write the number out, such as
// 0x4cadd8e6 for lightBlue at 76/255, about 0.3.
const juce::uint32 grey = 0xff808080, gold = 0xffffd700, lightBlue = 0xffadd8e6, darkRed = 0xff8b0000, red = 0xffff0000,
                   blue = 0xff0000ff, green = 0xff008000, darkGreen = 0xff006400, lightGreen = 0xff90ee90,
                   lightGrey = 0xffd3d3d3, white = 0xffffffff, goldenrod = 0xffdaa520, yellowGreen = 0xff9acd32;

// Yields two initialisers, not one: ICON (dialIcon) fills name with the text dialIcon and icon
// with &StyleSheet::dialIcon, so the two cannot drift apart. It is undefined after the table to
// keep so short a macro name out of later code.
#define ICON(member) #member, &StyleSheet::member

// One row for each icon that has a path, 80 in all; emptyIcon has none and is left out. A newly
// drawn icon that takes a position needs a row here too, or the count in
// TablePositionsHoldTheIconsAndTheGaps fails. Row order does not matter, since icons are reached
// by member and not by index.
const std::vector<IconRow> iconTable{
    {ICON (dialIcon), fixed (grey), clear, 4.0f},
    {ICON (dialGoldIcon), fixed (gold), fixed (0x80ffd700), 4.0f},
    {ICON (lightningIcon), fixed (lightBlue), fixed (0x4cadd8e6), 2.0f},
    {ICON (recordIcon), fixed (darkRed), fixed (0x808b0000), 6.0f},
    {ICON (recordRimIcon), fixed (darkRed), fixed (red), 6.0f},
    {ICON (redDotIcon), fixed (0xffaa0000), clear, 8.0f},
    {ICON (redDotBlueRimIcon), fixed (red), fixed (blue), 8.0f},
    {ICON (layersIcon), fixed (darkRed), fixed (0x80ff0000), 2.0f},
    {ICON (playIcon), fixed (green), fixed (darkGreen), 3.0f},
    {ICON (pauseIcon), text, clear, 5.0f},
    {ICON (playLightRimIcon), fixed (green), fixed (lightGreen), 3.0f},
    {ICON (playGreyIcon), fixed (lightGrey), clear, 3.0f},
    {ICON (downloadIcon), fixed (0xffb8860b), fixed (goldenrod), 1.0f},
    {ICON (stopIcon), fixed (blue), fixed (0xff00008b), 3.0f},
    {ICON (skipToEndIcon), fixed (green), clear, 5.0f},
    {ICON (backToStartIcon), fixed (green), clear, 5.0f},
    {ICON (stopLightIcon), fixed (0xff87ceeb), fixed (blue), 3.0f},
    {ICON (uploadTrayIcon), fixed (white), clear, 1.0f},
    {ICON (downloadTrayIcon), fixed (white), clear, 1.0f},
    {ICON (savePresetIcon), fixed (white), clear, 1.5f},
    {ICON (shareIcon), text, background, 1.0f},
    {ICON (closeIcon), text, untouched, 6.0f},
    {ICON (loopGreenIcon), fixed (darkGreen), clear, 3.0f},
    {ICON (loopIcon), text, clear, 3.0f},
    {ICON (loopYellowGreenIcon), fixed (yellowGreen), clear, 3.0f},
    {ICON (targetIcon), fixed (white), clear, 2.0f},
    {ICON (targetTextIcon), text, clear, 2.0f},
    {ICON (targetYellowGreenIcon), fixed (yellowGreen), clear, 2.0f},
    {ICON (noEntryIcon), text, clear, 4.0f},
    {ICON (noEntryRedIcon), fixed (red), clear, 3.0f},
    {ICON (rampIcon), control, untouched, 4.0f},
    {ICON (rampGoldIcon), fixed (goldenrod), untouched, 4.0f},
    {ICON (swapIcon), gradient, untouched, 1.0f},
    {ICON (forwardIcon), text, untouched, 3.0f},
    {ICON (forwardBlueIcon), fixed (lightBlue), untouched, 3.0f},
    {ICON (backIcon), text, untouched, 3.0f},
    {ICON (backBlueIcon), fixed (lightBlue), untouched, 3.0f},
    {ICON (detachIcon), text, clear, 1.0f},
    {ICON (listIcon), fixed (grey), clear, 4.0f},
    {ICON (listGoldIcon), fixed (gold), clear, 4.0f},
    {ICON (menuIcon), fixed (lightBlue), clear, 1.5f},
    {ICON (stackIcon), fixed (grey), fixed (0x54808080), 2.0f},
    {ICON (stackLightIcon), fixed (0xfffffacd), fixed (0x80fffacd), 2.0f},
    {ICON (arrowUpIcon), fixed (white), clear, 5.0f},
    {ICON (arrowRightIcon), fixed (white), clear, 5.0f},
    {ICON (arrowUpGoldIcon), fixed (goldenrod), clear, 5.0f},
    {ICON (arrowDownIcon), fixed (white), clear, 5.0f},
    {ICON (arrowDownGoldIcon), fixed (goldenrod), clear, 5.0f},
    {ICON (homeIcon), fixed (lightBlue), fixed (0x4cadd8e6), 2.0f},
    {ICON (homeGoldIcon), fixed (gold), fixed (0x4cffd700), 5.0f},
    {ICON (starIcon), fixed (lightBlue), fixed (0x80add8e6), 2.0f},
    {ICON (columnsIcon), fixed (lightGreen), clear, 1.0f},
    {ICON (speakerIcon), fixed (0xfffa8072), fixed (0x80fa8072), 1.5f},
    {ICON (gridIcon), fixed (lightGrey), clear, 1.0f},
    {ICON (addIcon), accent, {Source::accent, 0, 0.0f}, 0.0f},
    {ICON (crossSmallIcon), fixed (lightBlue), clear, 2.0f},
    {ICON (folderIcon), fixed (white), clear, 1.5f},
    {ICON (documentIcon), fixed (white), clear, 1.0f},
    {ICON (tickIcon), fixed (green), fixed (green), 0.0f},
    {ICON (searchIcon), fixed (white), clear, 1.0f},
    {ICON (zoomIcon), fixed (white), clear, 1.0f},
    {ICON (cameraIcon), untouched, fixed (0xff66d9ff), 0.0f},
    {ICON (cloudIcon), fixed (0xfff5f5dc), fixed (0x99f5f5dc), 2.0f},
    {ICON (bookIcon), fixed (white), clear, 1.0f},
    {ICON (userIcon), fixed (lightGrey), fixed (0x80808080), 1.0f},
    {ICON (envelopeIcon), fixed (0xffffa500), clear, 1.0f},
    {ICON (mixerIcon), fixed (lightGrey), clear, 2.0f},
    {ICON (noiseIcon), untouched, untouched, 0.0f},
    {ICON (sineIcon), fixed (white), clear, 1.0f},
    {ICON (coloursIcon), gradient, gradient, 2.0f},
    {ICON (gearIcon), fixed (grey), fixed (0x99808080), 1.2f},
    {ICON (refreshIcon), fixed (lightGreen), clear, 4.0f},
    {ICON (levelBarsIcon), untouched, untouched, 0.0f},
    {ICON (resonantFallIcon), untouched, untouched, 0.0f},
    {ICON (resonantRiseIcon), untouched, untouched, 0.0f},
    {ICON (bumpIcon), untouched, untouched, 0.0f},
    {ICON (dipIcon), untouched, untouched, 0.0f},
    {ICON (stepDownIcon), untouched, untouched, 0.0f},
    {ICON (stepUpIcon), untouched, untouched, 0.0f},
    {ICON (plateauIcon), untouched, untouched, 0.0f},
};

#undef ICON

Colour sourceColour (const Paint& paint, const Palette& palette)
{
    // There is no default, so a compiler that checks enum switches can report a source added to
    // the enum but not handled here.
    switch (paint.source)
    {
        case Source::fixed:
            return Colour (paint.argb);
        case Source::text:
            return palette.text;
        case Source::background:
            return palette.background;
        case Source::accent:
            return palette.accent;
        case Source::control:
            return palette.control;
        // Both end at the black below. For untouched that is the colour expected; for gradient it
        // is only a filler, since expectPaint does not ask for a gradient's colour.
        case Source::untouched:
        case Source::gradient:
            break;
    }

    return juce::Colours::black;
}

// An alpha of 0 counts as set, which is why the unset mark is negative. withAlpha replaces the
// palette colour's alpha and does not multiply it. The stroke of addIcon relies on this: accent at
// 0.0f keeps accent's red, green and blue under a zero alpha, so it equals clear only if accent is
// black.
Colour expectedColour (const Paint& paint, const Palette& palette)
{
    const auto colour = sourceColour (paint, palette);
    return paint.alpha >= 0.0f ? colour.withAlpha (paint.alpha) : colour;
}

// A gradient has no single colour to compare, so here only its kind is checked. The text in what
// tells a fill failure from a stroke failure, as the row's name alone would not.
void expectPaint (const juce::FillType& actual, const Paint& paint, const Palette& palette, const char* what)
{
    if (paint.source == Source::gradient)
        EXPECT_TRUE (actual.isGradient()) << what;
    else
        EXPECT_EQ (actual.colour, expectedColour (paint, palette)) << what;
}

/** First and last point of a path, to tell which way a curve runs. */
std::pair<juce::Point<float>, juce::Point<float>> ends (const juce::Path& path)
{
    juce::Path::Iterator it (path);
    // For an empty path the loop never runs and both points stay at the origin.
    juce::Point<float> first, last;
    bool started = false;

    while (it.next())
    {
        // For start and line elements x1, y1 is the point itself. For curves it is the first
        // control point, and the end lies in the last pair in use: x2, y2 for a quadratic and x3,
        // y3 for a cubic.
        const juce::Point<float> p (it.x1, it.y1);
        const juce::Point<float> end =
            it.elementType == juce::Path::Iterator::cubicTo       ? juce::Point<float> (it.x3, it.y3)
            : it.elementType == juce::Path::Iterator::quadraticTo ? juce::Point<float> (it.x2, it.y2)
                                                                  : p;
        // Only the first element sets first, which is the starting point of a path that opens with
        // a new sub-path; last is overwritten by each element until the loop ends.
        if (!started)
            first = p;

        started = true;
        last = end;
    }

    return {first, last};
}

TEST (StyleSheetIcons, EveryIconHasItsFillStrokeAndWidth)
{
    StyleSheet sheet;
    // Taken from the same sheet as the icons, since rows that name a palette colour hold only for
    // the palette those icons were painted with.
    const auto& palette = sheet.getPalette();

    for (auto& row : iconTable)
    {
        SCOPED_TRACE (row.name);
        auto& icon = sheet.*(row.icon);

        // Right paints on an empty path would still draw nothing, so the path is checked before
        // the colours.
        EXPECT_FALSE (icon.getPath().isEmpty());
        expectPaint (icon.getFill(), row.fill, palette, "fill");
        expectPaint (icon.getStrokeFill(), row.stroke, palette, "stroke");
        EXPECT_FLOAT_EQ (icon.getStrokeType().getStrokeThickness(), row.width);
    }

    // FillType holds its gradient by pointer, which is null for a plain colour, so this line needs
    // the gradient fill that the row for coloursIcon demands. The first and last stops are then
    // pinned to opaque red and opaque blue.
    const auto& colours = *sheet.coloursIcon.getFill().gradient;
    EXPECT_EQ (colours.getColour (0), Colour (0xffff0000));
    EXPECT_EQ (colours.getColour (colours.getNumColours() - 1), Colour (0xff0000ff));
}

TEST (StyleSheetIcons, TablePositionsHoldTheIconsAndTheGaps)
{
    StyleSheet sheet;

    // The checks sit at the edges of the runs, where an icon added or dropped would shift its
    // neighbours: 57 and 60 on either side of the gap, 76 just after the empty icon, and 82 at the
    // end.
    EXPECT_EQ (sheet.getIcon (0), &sheet.dialIcon);
    EXPECT_EQ (sheet.getIcon (57), &sheet.documentIcon);
    EXPECT_EQ (sheet.getIcon (58), nullptr);
    EXPECT_EQ (sheet.getIcon (59), nullptr);
    EXPECT_EQ (sheet.getIcon (60), &sheet.tickIcon);
    // Unlike the gap at 58 and 59, this position gives a real icon whose path is empty. Code that
    // draws by position meets both a null pointer and an icon with nothing in it.
    EXPECT_EQ (sheet.getIcon (75), &sheet.emptyIcon);
    EXPECT_TRUE (sheet.emptyIcon.getPath().isEmpty());
    EXPECT_EQ (sheet.getIcon (76), &sheet.resonantFallIcon);
    EXPECT_EQ (sheet.getIcon (82), &sheet.plateauIcon);
    // A number just past the last icon or below zero gives null, the same answer as a gap.
    EXPECT_EQ (sheet.getIcon (83), nullptr);
    EXPECT_EQ (sheet.getIcon (-1), nullptr);

    int filled = 0;

    // Null is tested before getPath because the gaps come through here too. Positions 0 to 82 make
    // 83; 58 and 59 are null and 75 has no path, which leaves 80, the number of rows.
    for (int i = 0; i < IconSet::numIconPositions; ++i)
        if (auto* icon = sheet.getIcon (i); icon != nullptr && !icon->getPath().isEmpty())
            ++filled;

    EXPECT_EQ (filled, (int) iconTable.size()); // every drawn position is one row of the table
}

TEST (StyleSheetIcons, NamedPositionsReachTheirIcons)
{
    // Processors name icons by position; a position out of step with the table would show another icon.
    StyleSheet sheet;
    // Icons are compared by address, so two that look alike still count as different. Unlike
    // iconTable, this list includes the empty icon, because it too has a named position.
    const std::vector<std::pair<IconPosition, juce::DrawablePath*>> named{
        {IconPosition::dial, &sheet.dialIcon},
        {IconPosition::dialGold, &sheet.dialGoldIcon},
        {IconPosition::lightning, &sheet.lightningIcon},
        {IconPosition::record, &sheet.recordIcon},
        {IconPosition::recordRim, &sheet.recordRimIcon},
        {IconPosition::redDot, &sheet.redDotIcon},
        {IconPosition::redDotBlueRim, &sheet.redDotBlueRimIcon},
        {IconPosition::layers, &sheet.layersIcon},
        {IconPosition::play, &sheet.playIcon},
        {IconPosition::pause, &sheet.pauseIcon},
        {IconPosition::playLightRim, &sheet.playLightRimIcon},
        {IconPosition::playGrey, &sheet.playGreyIcon},
        {IconPosition::download, &sheet.downloadIcon},
        {IconPosition::stop, &sheet.stopIcon},
        {IconPosition::skipToEnd, &sheet.skipToEndIcon},
        {IconPosition::backToStart, &sheet.backToStartIcon},
        {IconPosition::stopLight, &sheet.stopLightIcon},
        {IconPosition::uploadTray, &sheet.uploadTrayIcon},
        {IconPosition::downloadTray, &sheet.downloadTrayIcon},
        {IconPosition::savePreset, &sheet.savePresetIcon},
        {IconPosition::share, &sheet.shareIcon},
        {IconPosition::close, &sheet.closeIcon},
        {IconPosition::loopGreen, &sheet.loopGreenIcon},
        {IconPosition::loop, &sheet.loopIcon},
        {IconPosition::loopYellowGreen, &sheet.loopYellowGreenIcon},
        {IconPosition::target, &sheet.targetIcon},
        {IconPosition::targetText, &sheet.targetTextIcon},
        {IconPosition::targetYellowGreen, &sheet.targetYellowGreenIcon},
        {IconPosition::noEntry, &sheet.noEntryIcon},
        {IconPosition::noEntryRed, &sheet.noEntryRedIcon},
        {IconPosition::ramp, &sheet.rampIcon},
        {IconPosition::rampGold, &sheet.rampGoldIcon},
        {IconPosition::swap, &sheet.swapIcon},
        {IconPosition::forward, &sheet.forwardIcon},
        {IconPosition::forwardBlue, &sheet.forwardBlueIcon},
        {IconPosition::back, &sheet.backIcon},
        {IconPosition::backBlue, &sheet.backBlueIcon},
        {IconPosition::detach, &sheet.detachIcon},
        {IconPosition::list, &sheet.listIcon},
        {IconPosition::listGold, &sheet.listGoldIcon},
        {IconPosition::menu, &sheet.menuIcon},
        {IconPosition::stack, &sheet.stackIcon},
        {IconPosition::stackLight, &sheet.stackLightIcon},
        {IconPosition::arrowUp, &sheet.arrowUpIcon},
        {IconPosition::arrowRight, &sheet.arrowRightIcon},
        {IconPosition::arrowUpGold, &sheet.arrowUpGoldIcon},
        {IconPosition::arrowDown, &sheet.arrowDownIcon},
        {IconPosition::arrowDownGold, &sheet.arrowDownGoldIcon},
        {IconPosition::home, &sheet.homeIcon},
        {IconPosition::homeGold, &sheet.homeGoldIcon},
        {IconPosition::star, &sheet.starIcon},
        {IconPosition::columns, &sheet.columnsIcon},
        {IconPosition::speaker, &sheet.speakerIcon},
        {IconPosition::grid, &sheet.gridIcon},
        {IconPosition::add, &sheet.addIcon},
        {IconPosition::crossSmall, &sheet.crossSmallIcon},
        {IconPosition::folder, &sheet.folderIcon},
        {IconPosition::document, &sheet.documentIcon},
        {IconPosition::tick, &sheet.tickIcon},
        {IconPosition::search, &sheet.searchIcon},
        {IconPosition::zoom, &sheet.zoomIcon},
        {IconPosition::camera, &sheet.cameraIcon},
        {IconPosition::cloud, &sheet.cloudIcon},
        {IconPosition::book, &sheet.bookIcon},
        {IconPosition::user, &sheet.userIcon},
        {IconPosition::envelope, &sheet.envelopeIcon},
        {IconPosition::mixer, &sheet.mixerIcon},
        {IconPosition::noise, &sheet.noiseIcon},
        {IconPosition::sine, &sheet.sineIcon},
        {IconPosition::colours, &sheet.coloursIcon},
        {IconPosition::gear, &sheet.gearIcon},
        {IconPosition::refresh, &sheet.refreshIcon},
        {IconPosition::levelBars, &sheet.levelBarsIcon},
        {IconPosition::empty, &sheet.emptyIcon},
        {IconPosition::resonantFall, &sheet.resonantFallIcon},
        {IconPosition::resonantRise, &sheet.resonantRiseIcon},
        {IconPosition::bump, &sheet.bumpIcon},
        {IconPosition::dip, &sheet.dipIcon},
        {IconPosition::stepDown, &sheet.stepDownIcon},
        {IconPosition::stepUp, &sheet.stepUpIcon},
        {IconPosition::plateau, &sheet.plateauIcon},
    };

    // The cast puts the position's number in the failure message.
    for (const auto& [position, icon] : named)
        EXPECT_EQ (sheet.getIcon (position), icon) << (int) position;

    // The name for no icon must lead to null and not to an icon with an empty path.
    EXPECT_EQ (sheet.getIcon (IconPosition::none), nullptr);
}

TEST (StyleSheetIcons, PaletteIconsFollowASchemeChange)
{
    StyleSheet sheet;
    // A copy taken before the scheme changes, for the comparison at the end of the test.
    const auto playBefore = sheet.playIcon.getFill();

    sheet.setColourScheme (Colour (0xffc8e6b4), 0.1f, 0.2f);
    // Fetched after the change, so the icons are held against the new scheme's colours.
    const auto& palette = sheet.getPalette();

    EXPECT_EQ (sheet.pauseIcon.getFill().colour, palette.text);
    EXPECT_EQ (sheet.shareIcon.getStrokeFill().colour, palette.background);
    EXPECT_EQ (sheet.addIcon.getFill().colour, palette.accent);
    EXPECT_EQ (sheet.rampIcon.getFill().colour, palette.control);
    EXPECT_EQ (sheet.noEntryIcon.getFill().colour, palette.text);
    // A fresh StyleSheet still has the initial scheme. Without this comparison, the checks above
    // would also pass if setColourScheme had changed nothing at all.
    EXPECT_NE (sheet.pauseIcon.getFill().colour, StyleSheet().getPalette().text) << "the scheme did change";
    // The table gives playIcon fixed colours for fill and stroke, so its fill must come through
    // the change as it was.
    EXPECT_TRUE (sheet.playIcon.getFill() == playBefore);
}

TEST (StyleSheetIcons, NoiseGetsNewPointsOnEveryBuild)
{
    StyleSheet sheet;
    // Plain auto makes a copy of the path here and again below. With references, both names would
    // mean the icon's current path and would compare equal after the rebuild.
    const auto before = sheet.noiseIcon.getPath();
    sheet.buildIcons();
    const auto after = sheet.noiseIcon.getPath();

    EXPECT_FALSE (before == after);
    // Only the points are new: the drawing still spans 200 by 100, so the icon keeps its
    // proportions from one build to the next.
    EXPECT_NEAR (after.getBounds().getWidth(), 200.0f, 0.01f);
    EXPECT_NEAR (after.getBounds().getHeight(), 100.0f, 0.01f);
}

TEST (StyleSheetIcons, FilterShapesRunTheirWay)
{
    StyleSheet sheet;

    // Screen y grows downwards: "high" is the smaller y.
    struct Case
    {
        const char* name;
        // A reference, so that each case looks at the sheet's own icon without copying the
        // DrawablePath.
        DrawablePath& icon;
        int leftToRight; // -1 ends higher than it starts, +1 ends lower, 0 ends level
    };

    for (auto& c :
         {Case{"fall", sheet.resonantFallIcon, +1}, Case{"rise", sheet.resonantRiseIcon, -1},
          Case{"step down", sheet.stepDownIcon, +1}, Case{"step up", sheet.stepUpIcon, -1},
          Case{"bump", sheet.bumpIcon, 0}, Case{"dip", sheet.dipIcon, 0}, Case{"plateau", sheet.plateauIcon, 0}})
    {
        auto [first, last] = ends (c.icon.getPath());

        // A path may run from right to left. Putting the end with the smaller x first makes the
        // drop below read from left to right whichever way it was drawn.
        if (first.x > last.x)
            std::swap (first, last);

        const auto drop = last.y - first.y;
        // Turns the drop into a sign, with half a unit of tolerance. A drop of 3 gives 1 - 0 = 1,
        // a drop of -3 gives 0 - 1 = -1, and 0.2 gives 0, which counts as level.
        EXPECT_EQ ((drop > 0.5f) - (drop < -0.5f), c.leftToRight) << c.name;
    }

    // A bump's middle rises above its ends, a dip's falls below them.
    const auto bumpBounds = sheet.bumpIcon.getPath().getBounds();
    const auto dipBounds = sheet.dipIcon.getPath().getBounds();
    // The loop expects 0 for both bump and dip, so it cannot tell them apart; these bounds do.
    EXPECT_LT (bumpBounds.getY(), ends (sheet.bumpIcon.getPath()).first.y);
    EXPECT_GT (dipBounds.getBottom(), ends (sheet.dipIcon.getPath()).first.y);
}

} // namespace IconSetTests
