/*
 * Draws the program's icons as vector paths and looks them up by table position. A rebuild works
 * through one scratch path: each block adds geometry, hands it with its colours to one or more
 * icons, then empties it for the next block. Small helpers turn lines and outlines into closed
 * shapes, so that many icons show through their fill alone. The icons are members changed in
 * place, so an address from the lookup stays good across rebuilds, while a copy taken earlier
 * keeps its old colours. Until the first rebuild the icons have no path.
 */
#include "look/IconSet.h"

#include <array>

using namespace juce;

namespace
{
// JUCE arcs measure angles in radians clockwise from twelve o'clock: pi is the bottom, 1.5 * pi
// the left and 2.5 * pi the right.
constexpr auto pi = MathConstants<float>::pi;

// As a stroke fill this switches the stroke off: a drawable skips an invisible stroke, so the
// thickness passed along with it doesn't show.
const Colour transparent (0x00000000);
const Colour grey (0xff808080);
const Colour gold (0xffffd700);
const Colour lightBlue (0xffadd8e6);
const Colour darkRed (0xff8b0000);
const Colour red (0xffff0000);
const Colour blue (0xff0000ff);
const Colour green (0xff008000);
const Colour darkGreen (0xff006400);
const Colour lightGreen (0xff90ee90);
const Colour lightGrey (0xffd3d3d3);
const Colour white (0xffffffff);
const Colour goldenrod (0xffdaa520);
const Colour yellowGreen (0xff9acd32);

/** Sets the three drawing attributes of an icon and hands it the path. */
void style (DrawablePath& icon, const Path& path, const FillType& fill, const FillType& stroke, float thickness)
{
    // All four properties are overwritten, so nothing of an earlier palette survives a rebuild.
    icon.setFill (fill);
    icon.setStrokeFill (stroke);
    icon.setStrokeThickness (thickness);
    icon.setPath (path);
}

/** The same, for icons whose stroke fill is left as it is. */
void styleWithoutStroke (DrawablePath& icon, const Path& path, const FillType& fill, float thickness)
{
    // The thickness still applies: the rim is drawn in whatever stroke fill the icon holds, which
    // is black on a fresh drawable.
    icon.setFill (fill);
    icon.setStrokeThickness (thickness);
    icon.setPath (path);
}

/** A polyline of thick segments, for shapes drawn as lines but painted by their fill. */
void addPolyline (Path& path, std::initializer_list<Point<float>> points, float thickness)
{
    // Null until the first point has been seen, so an empty list or a single point adds nothing
    // and n points give n - 1 segments.
    const Point<float>* previous = nullptr;

    for (auto& p : points)
    {
        // Each segment is a closed rectangle of its own with square ends and no joint to the next.
        // The shape isn't closed either: a caller that wants a closed outline repeats the first
        // point at the end.
        if (previous != nullptr)
            path.addLineSegment ({*previous, p}, thickness);

        // The address points into the caller's list, which lives until the call returns.
        previous = &p;
    }
}

/** The outline of a shape as a fillable ring of the given width. */
void addOutline (Path& path, const Path& shape, float thickness)
{
    // The stroker empties its destination before writing, so the ring is made separately and then
    // appended; this keeps what the path already holds.
    Path ring;
    // The stroke straddles the shape's edge, half the width on each side: a 19-unit square placed
    // at 0.5 with width 1 covers exactly 0 to 20.
    PathStrokeType (thickness).createStrokedPath (ring, shape);
    path.addPath (ring);
}

// Adds one sub-path through the points in their order. The edge from the last point back to the
// first comes from closing the sub-path, so callers don't repeat the first point as they do for
// addPolyline.
void addClosedPolygon (Path& path, std::initializer_list<Point<float>> points)
{
    bool first = true;

    for (auto& p : points)
    {
        if (first)
            path.startNewSubPath (p);
        else
            path.lineTo (p);

        first = false;
    }

    path.closeSubPath();
}

// The position and size describe the circle along the middle of the ring. For example (1, 1, 18)
// with thickness 2 gives an outer edge from 0 to 20 and an inner edge from 2 to 18.
Path circleOutline (float x, float y, float size, float thickness)
{
    Path circle, ring;
    circle.addEllipse (x, y, size, size);
    addOutline (ring, circle, thickness);
    return ring;
}

// The glass shared by the search and zoom icons: a ring centred on (5.25, 5.25) and a diagonal
// handle.
Path magnifier()
{
    auto path = circleOutline (0.75f, 0.75f, 9.0f, 1.5f);
    // The handle starts about 4.6 units from the centre, inside the ring's band of 3.75 to 5.25,
    // so the two join without a gap and the handle doesn't enter the lens.
    path.addLineSegment ({8.5f, 8.5f, 15.0f, 15.0f}, 2.0f);
    return path;
}
} // namespace

// The table is built on every call because it holds the addresses of this object's own members.
// Its order must match the numbers of IconPosition: the two null entries keep the tick at 60 and
// all later icons in place. An entry too many fails to compile, but one too few silently leaves a
// null at the end.
DrawablePath* IconSet::getIcon (int position)
{
    // Table positions in order; 58 and 59 are unused.
    const std::array<DrawablePath*, numIconPositions> table{
        &dialIcon,
        &dialGoldIcon,
        &lightningIcon,
        &recordIcon,
        &recordRimIcon,
        &redDotIcon,
        &redDotBlueRimIcon,
        &layersIcon,
        &playIcon,
        &pauseIcon,
        &playLightRimIcon,
        &playGreyIcon,
        &downloadIcon,
        &stopIcon,
        &skipToEndIcon,
        &backToStartIcon,
        &stopLightIcon,
        &uploadTrayIcon,
        &downloadTrayIcon,
        &savePresetIcon,
        &shareIcon,
        &closeIcon,
        &loopGreenIcon,
        &loopIcon,
        &loopYellowGreenIcon,
        &targetIcon,
        &targetTextIcon,
        &targetYellowGreenIcon,
        &noEntryIcon,
        &noEntryRedIcon,
        &rampIcon,
        &rampGoldIcon,
        &swapIcon,
        &forwardIcon,
        &forwardBlueIcon,
        &backIcon,
        &backBlueIcon,
        &detachIcon,
        &listIcon,
        &listGoldIcon,
        &menuIcon,
        &stackIcon,
        &stackLightIcon,
        &arrowUpIcon,
        &arrowRightIcon,
        &arrowUpGoldIcon,
        &arrowDownIcon,
        &arrowDownGoldIcon,
        &homeIcon,
        &homeGoldIcon,
        &starIcon,
        &columnsIcon,
        &speakerIcon,
        &gridIcon,
        &addIcon,
        &crossSmallIcon,
        &folderIcon,
        &documentIcon,
        nullptr,
        nullptr,
        &tickIcon,
        &searchIcon,
        &zoomIcon,
        &cameraIcon,
        &cloudIcon,
        &bookIcon,
        &userIcon,
        &envelopeIcon,
        &mixerIcon,
        &noiseIcon,
        &sineIcon,
        &coloursIcon,
        &gearIcon,
        &refreshIcon,
        &levelBarsIcon,
        &emptyIcon,
        &resonantFallIcon,
        &resonantRiseIcon,
        &bumpIcon,
        &dipIcon,
        &stepDownIcon,
        &stepUpIcon,
        &plateauIcon,
    };

    // The range test has to come before the cast, which would turn a negative position into a huge
    // index.
    return isPositiveAndBelow (position, numIconPositions) ? table[(size_t) position] : nullptr;
}

// Every block must leave the scratch path empty, or its shape would carry over into the next icon.
// Where icons share geometry, the plain ones are styled first and the extra parts added
// afterwards, so the order within a block matters.
void IconSet::rebuildIcons (const Palette& palette)
{
    // Icons styled with these four follow the colour scheme; the rest have fixed colours. The
    // background colour is used for the rim of the share icon, accent for the plus and control for
    // the ramp.
    const auto text = palette.text;
    const auto background = palette.background;
    const auto accent = palette.accent;
    const auto control = palette.control;

    Path p;

    // Dials: a disc with its pointer.
    p.addEllipse (0.0f, 0.0f, 20.0f, 20.0f);
    // The pointer starts 1 unit above the rim, so the path reaches from -1 to 20 in height.
    p.addLineSegment ({10.0f, -1.0f, 10.0f, 8.0f}, 1.0f);
    style (dialIcon, p, grey, transparent, 4.0f);
    style (dialGoldIcon, p, gold, gold.withAlpha (0.5f), 4.0f);
    // The drawables hold their own copies of the path, so emptying it here leaves them as they
    // are.
    p.clear();

    // Whole numbers may stand in these braces because they are constants that a float holds
    // exactly; an int variable would be a narrowing error.
    addClosedPolygon (p, {{8, 0}, {0, 14}, {5, 14}, {3, 25}, {12, 10}, {7, 10}, {10, 0}});
    style (lightningIcon, p, lightBlue, lightBlue.withAlpha (0.3f), 2.0f);
    p.clear();

    // Record buttons and dots.
    p.addEllipse (0.0f, 0.0f, 45.0f, 45.0f);
    // One disc of 45 units serves four icons that differ only in fill, rim and stroke thickness.
    style (recordIcon, p, darkRed, darkRed.withAlpha (0.5f), 6.0f);
    style (recordRimIcon, p, darkRed, red, 6.0f);
    style (redDotIcon, p, Colour (0xffaa0000), transparent, 8.0f);
    style (redDotBlueRimIcon, p, red, blue, 8.0f);
    p.clear();

    // The top layer is a full rhombus; the two below show only their front edges, each 5 units
    // further down.
    addClosedPolygon (p, {{10, 0}, {0, 5}, {10, 10}, {20, 5}});
    addPolyline (p, {{0, 10}, {10, 15}, {20, 10}}, 1.0f);
    addPolyline (p, {{0, 15}, {10, 20}, {20, 15}}, 1.0f);
    style (layersIcon, p, darkRed, red.withAlpha (0.5f), 2.0f);
    p.clear();

    // Transport.
    p.addTriangle (0.0f, 0.0f, 0.0f, 40.0f, 35.0f, 20.0f);
    style (playIcon, p, green, darkGreen, 3.0f);
    style (playLightRimIcon, p, green, lightGreen, 3.0f);
    style (playGreyIcon, p, lightGrey, transparent, 3.0f);
    // The bar is added only after the three play icons have taken the bare triangle. It is centred
    // on the triangle's tip at x = 35.
    p.addLineSegment ({35.0f, 0.0f, 35.0f, 40.0f}, 2.0f);
    style (skipToEndIcon, p, green, transparent, 5.0f);
    p.clear();

    p.addLineSegment ({5.0f, 0.0f, 5.0f, 20.0f}, 2.0f);
    p.addLineSegment ({15.0f, 0.0f, 15.0f, 20.0f}, 2.0f);
    // With the transparent stroke the bars stay 2 units wide, whatever the thickness of 5 says.
    style (pauseIcon, p, text, transparent, 5.0f);
    p.clear();

    p.addArrow ({10.0f, 0.0f, 10.0f, 10.0f}, 2.0f, 4.0f, 4.0f);
    // The bar covers y = 11 to 13, which leaves a gap of 1 unit below the arrow's tip at y = 10.
    p.addLineSegment ({5.0f, 12.0f, 15.0f, 12.0f}, 2.0f);
    style (downloadIcon, p, Colour (0xffb8860b), goldenrod, 1.0f);
    p.clear();

    p.addRectangle (0.0f, 0.0f, 16.0f, 16.0f);
    style (stopIcon, p, blue, Colour (0xff00008b), 3.0f);
    style (stopLightIcon, p, Colour (0xff87ceeb), blue, 3.0f);
    p.clear();

    // The mirror image of the skip-to-end shape, with the bar on the triangle's tip at x = 0.
    p.addLineSegment ({0.0f, 0.0f, 0.0f, 40.0f}, 2.0f);
    p.addTriangle (35.0f, 0.0f, 35.0f, 40.0f, 0.0f, 20.0f);
    style (backToStartIcon, p, green, transparent, 5.0f);
    p.clear();

    // Trays with arrows.
    p.startNewSubPath (0.0f, 7.0f);
    // The sub-path stays open, but a fill joins its ends, so the tray paints as a solid slab from
    // y = 7 to 10.
    p.lineTo (0.0f, 10.0f);
    p.lineTo (10.0f, 10.0f);
    p.lineTo (10.0f, 7.0f);
    // Kept before an arrow is added, so that both icons start from the same bare tray.
    auto tray = p;
    p.addArrow ({5.0f, 7.0f, 5.0f, 0.0f}, 1.0f, 2.0f, 1.5f);
    style (uploadTrayIcon, p, white, transparent, 1.0f);
    p = tray;
    // The same line as in the upload icon with its ends swapped, because the arrow head sits at
    // the end point.
    p.addArrow ({5.0f, 0.0f, 5.0f, 7.0f}, 1.0f, 2.0f, 1.5f);
    style (downloadTrayIcon, p, white, transparent, 1.0f);
    p.clear();

    // A folder outline with a plus.
    {
        Path folder;
        // These are the points of the folder icon further down; here only their outline is used,
        // which leaves room for the plus inside.
        addClosedPolygon (folder, {{0, 3}, {3, 0}, {8, 0}, {11, 3}, {20, 3}, {20, 20}, {0, 20}});
        addOutline (p, folder, 1.5f);
    }
    // Both arms are 10 units long and cross at (10, 12), in the middle of the folder's body.
    p.addLineSegment ({5.0f, 12.0f, 15.0f, 12.0f}, 1.5f);
    p.addLineSegment ({10.0f, 7.0f, 10.0f, 17.0f}, 1.5f);
    style (savePresetIcon, p, white, transparent, 1.5f);
    p.clear();

    p.addEllipse (0.0f, 10.0f, 5.0f, 5.0f);
    p.addEllipse (20.0f, 0.0f, 5.0f, 5.0f);
    p.addEllipse (20.0f, 20.0f, 5.0f, 5.0f);
    // The lines run between the centres of the dots: (2.5, 12.5) is the middle of the 5-unit dot
    // at (0, 10).
    p.addLineSegment ({2.5f, 12.5f, 22.5f, 2.5f}, 1.0f);
    p.addLineSegment ({2.5f, 12.5f, 22.5f, 22.5f}, 1.0f);
    style (shareIcon, p, text, background, 1.0f);
    p.clear();

    p.addLineSegment ({0.0f, 0.0f, 25.0f, 25.0f}, 2.0f);
    p.addLineSegment ({25.0f, 0.0f, 0.0f, 25.0f}, 2.0f);
    styleWithoutStroke (closeIcon, p, text, 6.0f);
    p.clear();

    // Loop: a ring with two arrow heads.
    p = circleOutline (1.0f, 1.0f, 18.0f, 2.0f);
    // The right head points down and the left one up, so the loop reads clockwise. Each base is
    // centred on the ring's outer edge, which widens the path to -3 to 23.
    p.addTriangle (17.0f, 10.0f, 23.0f, 10.0f, 20.0f, 14.0f);
    p.addTriangle (-3.0f, 10.0f, 3.0f, 10.0f, 0.0f, 6.0f);
    style (loopGreenIcon, p, darkGreen, transparent, 3.0f);
    style (loopIcon, p, text, transparent, 3.0f);
    style (loopYellowGreenIcon, p, yellowGreen, transparent, 3.0f);
    p.clear();

    // Target: a dot inside three rings.
    p.addEllipse (8.5f, 8.5f, 2.0f, 2.0f);
    // The three rings share the centre (9, 9), with radii of 1.5, 3 and 6.
    p.addPath (circleOutline (7.5f, 7.5f, 3.0f, 0.5f));
    p.addPath (circleOutline (6.0f, 6.0f, 6.0f, 0.75f));
    p.addPath (circleOutline (3.0f, 3.0f, 12.0f, 1.0f));
    style (targetIcon, p, white, transparent, 2.0f);
    style (targetTextIcon, p, text, transparent, 2.0f);
    style (targetYellowGreenIcon, p, yellowGreen, transparent, 2.0f);
    p.clear();

    p = circleOutline (1.0f, 1.0f, 18.0f, 2.0f);
    // The ends lie about 9.2 units from the centre (10, 10), within the ring's band of 8 to 10, so
    // the bar meets the ring without sticking out.
    p.addLineSegment ({3.5f, 3.5f, 16.5f, 16.5f}, 2.0f);
    style (noEntryIcon, p, text, transparent, 4.0f);
    style (noEntryRedIcon, p, red, transparent, 3.0f);
    p.clear();

    // The first point comes again at the end because addPolyline doesn't close its shape.
    addPolyline (p, {{0, 0}, {0, 20}, {20, 20}, {0, 0}}, 1.0f);
    styleWithoutStroke (rampIcon, p, control, 4.0f);
    styleWithoutStroke (rampGoldIcon, p, goldenrod, 4.0f);
    p.clear();

    // Swap: two opposite arrows.
    addPolyline (p, {{0, 0}, {20, 0}, {17, -3}}, 1.0f);
    addPolyline (p, {{20, 5}, {0, 5}, {3, 8}}, 1.0f);
    // The gradient runs from -3 to 8, the heights of the topmost and lowest points, so the full
    // colour range falls within the arrows.
    styleWithoutStroke (swapIcon, p, ColourGradient::vertical (Colour (0xffc0c0c0), -3.0f, Colour (0xff606060), 8.0f),
                        1.0f);
    p.clear();

    // Two equal chevrons 7 units apart. The back icons below use the same points mirrored within
    // the width of 13.
    addPolyline (p, {{0, 0}, {6, 6}, {0, 12}}, 3.0f);
    addPolyline (p, {{7, 0}, {13, 6}, {7, 12}}, 3.0f);
    styleWithoutStroke (forwardIcon, p, text, 3.0f);
    styleWithoutStroke (forwardBlueIcon, p, lightBlue, 3.0f);
    p.clear();

    addPolyline (p, {{6, 0}, {0, 6}, {6, 12}}, 3.0f);
    addPolyline (p, {{13, 0}, {7, 6}, {13, 12}}, 3.0f);
    styleWithoutStroke (backIcon, p, text, 3.0f);
    styleWithoutStroke (backBlueIcon, p, lightBlue, 3.0f);
    p.clear();

    {
        Path square;
        square.addRectangle (0.5f, 0.5f, 19.0f, 19.0f);
        // The square is inset by half the line width, so the frame's outer edge lies at 0 and 20.
        addOutline (p, square, 1.0f);
        p.addRectangle (6.0f, 6.0f, 8.0f, 8.0f);
    }
    style (detachIcon, p, text, transparent, 1.0f);
    p.clear();

    // Each row has its dot and line on one level: a dot at y = 8.5 is 3 units high, so the line
    // runs at y = 10.
    for (auto y : {1.0f, 8.5f, 16.0f})
    {
        p.addEllipse (0.0f, y, 3.0f, 3.0f);
        p.addLineSegment ({6.0f, y + 1.5f, 25.0f, y + 1.5f}, 2.0f);
    }
    style (listIcon, p, grey, transparent, 4.0f);
    style (listGoldIcon, p, gold, transparent, 4.0f);
    p.clear();

    for (auto y : {2.0f, 10.0f, 18.0f})
        p.addLineSegment ({0.0f, y, 25.0f, y}, 2.0f);
    style (menuIcon, p, lightBlue, transparent, 1.5f);
    p.clear();

    // Stack: a square with two outlines behind it.
    {
        // Each square is shifted 5 units right and 5 up from the one in front: (0, 10), (5, 5),
        // (10, 0).
        Path behind;
        behind.addRectangle (5.0f, 5.0f, 20.0f, 20.0f);
        behind.addRectangle (10.0f, 0.0f, 20.0f, 20.0f);
        addOutline (p, behind, 1.0f);
        p.addRectangle (0.0f, 10.0f, 20.0f, 20.0f);
    }
    style (stackIcon, p, grey, grey.withAlpha (0.33f), 2.0f);
    style (stackLightIcon, p, Colour (0xfffffacd), Colour (0xfffffacd).withAlpha (0.5f), 2.0f);
    p.clear();

    // Arrows.
    p.addLineSegment ({10.0f, 6.0f, 10.0f, 20.0f}, 2.0f);
    // The head's base lies where the shaft ends, at y = 6, and its tip at y = 0, so the whole
    // arrow is 20 units high.
    p.addTriangle (10.0f, 0.0f, 13.5f, 6.0f, 6.5f, 6.0f);
    style (arrowUpIcon, p, white, transparent, 5.0f);
    style (arrowUpGoldIcon, p, goldenrod, transparent, 5.0f);
    p.clear();

    p.addLineSegment ({0.0f, 10.0f, 10.0f, 10.0f}, 2.0f);
    p.addTriangle (10.0f, 5.0f, 15.0f, 10.0f, 10.0f, 15.0f);
    style (arrowRightIcon, p, white, transparent, 5.0f);
    p.clear();

    p.addLineSegment ({10.0f, 0.0f, 10.0f, 15.0f}, 2.0f);
    p.addTriangle (10.0f, 20.0f, 13.5f, 15.0f, 6.5f, 15.0f);
    style (arrowDownIcon, p, white, transparent, 5.0f);
    style (arrowDownGoldIcon, p, goldenrod, transparent, 5.0f);
    p.clear();

    addClosedPolygon (p, {{8, 0}, {16, 7}, {14, 7}, {14, 15}, {2, 15}, {2, 7}, {0, 7}});
    style (homeIcon, p, lightBlue, lightBlue.withAlpha (0.3f), 2.0f);
    style (homeGoldIcon, p, gold, gold.withAlpha (0.3f), 5.0f);
    p.clear();

    // Seven points between radius 5 and radius 10; the start angle of 0 puts one of them straight
    // up.
    p.addStar ({10.0f, 10.0f}, 7, 5.0f, 10.0f, 0.0f);
    style (starIcon, p, lightBlue, lightBlue.withAlpha (0.5f), 2.0f);
    p.clear();

    {
        Path columns;
        columns.addRectangle (0.5f, 0.5f, 23.0f, 14.0f);
        // The dividers are open lines that become 1-unit bars when the outline is stroked. They
        // stand at 8 and 16, the thirds of the 24-unit outer width.
        columns.startNewSubPath (8.0f, 0.5f);
        columns.lineTo (8.0f, 14.5f);
        columns.startNewSubPath (16.0f, 0.5f);
        columns.lineTo (16.0f, 14.5f);
        addOutline (p, columns, 1.0f);
    }
    style (columnsIcon, p, lightGreen, transparent, 1.0f);
    p.clear();

    addClosedPolygon (p, {{0, 3}, {2, 3}, {6, 0}, {6, 10}, {2, 7}, {0, 7}});
    style (speakerIcon, p, Colour (0xfffa8072), Colour (0xfffa8072).withAlpha (0.5f), 1.5f);
    p.clear();

    // Each pass adds one horizontal and one vertical line; two of each mark out nine cells.
    for (auto at : {5.5f, 9.5f})
    {
        p.addLineSegment ({2.0f, at, 13.0f, at}, 1.0f);
        p.addLineSegment ({at, 2.0f, at, 13.0f}, 1.0f);
    }
    style (gridIcon, p, lightGrey, transparent, 1.0f);
    p.clear();

    // The plus sits in a 20 x 20 box, so it scales like the other 20-unit icons.
    p.startNewSubPath (0.0f, 0.0f);
    // The two bare points paint nothing, but they stretch the path's bounds from 5 to 15 out to 0
    // to 20.
    p.startNewSubPath (20.0f, 20.0f);
    p.addLineSegment ({10.0f, 5.0f, 10.0f, 15.0f}, 2.0f);
    p.addLineSegment ({5.0f, 10.0f, 15.0f, 10.0f}, 2.0f);
    style (addIcon, p, accent, accent.withAlpha (0.0f), 0.0f);
    p.clear();

    p.addLineSegment ({0.0f, 0.0f, 10.0f, 10.0f}, 2.0f);
    p.addLineSegment ({10.0f, 0.0f, 0.0f, 10.0f}, 2.0f);
    style (crossSmallIcon, p, lightBlue, transparent, 2.0f);
    p.clear();

    addClosedPolygon (p, {{0, 3}, {3, 0}, {8, 0}, {11, 3}, {20, 3}, {20, 20}, {0, 20}});
    style (folderIcon, p, white, transparent, 1.5f);
    p.clear();

    // The step from (6, 0) over (6, 4) to (10, 4) cuts the page's top right corner away.
    addClosedPolygon (p, {{0, 0}, {6, 0}, {6, 4}, {10, 4}, {10, 12}, {0, 12}});
    style (documentIcon, p, white, transparent, 1.0f);
    p.clear();

    addPolyline (p, {{0, 5}, {5, 10}, {10, 0}}, 2.0f);
    // No thickness is set here, so the icon keeps the one it has. Fill and stroke are the same
    // green, so any stroke would only make the tick heavier.
    tickIcon.setFill (green);
    tickIcon.setStrokeFill (green);
    tickIcon.setPath (p);
    p.clear();

    p = magnifier();
    style (searchIcon, p, white, transparent, 1.0f);
    // Added once the search icon has its copy. The plus is centred on the lens and reaches 2.25
    // units each way, inside the ring's inner radius of 3.75.
    p.addLineSegment ({3.0f, 5.25f, 7.5f, 5.25f}, 1.0f);
    p.addLineSegment ({5.25f, 3.0f, 5.25f, 7.5f}, 1.0f);
    style (zoomIcon, p, white, transparent, 1.0f);
    p.clear();

    // The lens is a hole in the body, so the camera reads with a single fill.
    addClosedPolygon (p, {{0, 0}, {0, 30}, {50, 30}, {50, 0}, {40, 0}, {35, -10}, {15, -10}, {10, 0}});
    p.addEllipse (15.0f, 5.0f, 20.0f, 20.0f);
    // With even-odd winding a point inside both outlines counts as outside, which makes the lens a
    // hole. Clearing a path keeps this setting, hence the fresh path afterwards.
    p.setUsingNonZeroWinding (false);
    cameraIcon.setStrokeFill (Colour (0xff00bfff).withSaturation (0.6f));
    cameraIcon.setPath (p);
    p = Path(); // back to non-zero winding

    // The left bulge, from the bottom at y = 20 up to the top at y = 11.
    p.addArc (0.0f, 11.0f, 7.0f, 9.0f, pi, 2.0f * pi, true);
    // The later arcs continue the same sub-path, so a straight line links each to the one before.
    // This one goes from the left over the top to the right.
    p.addArc (7.0f, 5.0f, 10.0f, 9.0f, 1.5f * pi, 2.5f * pi, false);
    p.addArc (17.0f, 10.0f, 7.0f, 10.0f, 0.0f, pi, false);
    // Both outer bulges end at y = 20, so the closing line is a level base.
    p.closeSubPath();
    style (cloudIcon, p, Colour (0xfff5f5dc), Colour (0xfff5f5dc).withAlpha (0.6f), 2.0f);
    p.clear();

    addClosedPolygon (p, {{0, 0}, {0, 17}, {14, 20}, {14, 3}});
    addPolyline (p, {{14, 3}, {16, 2}, {16, 19}, {14, 20}}, 1.0f);
    style (bookIcon, p, white, transparent, 1.0f);
    p.clear();

    p.addEllipse (3.0f, 1.0f, 6.0f, 7.0f);
    // The upper half of an ellipse makes the shoulders; closing it draws the straight lower edge
    // at y = 16.
    p.addArc (0.0f, 10.0f, 10.0f, 12.0f, -0.5f * pi, 0.5f * pi, true);
    p.closeSubPath();
    style (userIcon, p, lightGrey, grey.withAlpha (0.5f), 1.0f);
    p.clear();

    // Left open, but the fill joins (15, 10) to (0, 10) and so paints the area under the curve.
    p.startNewSubPath (0.0f, 10.0f);
    p.lineTo (2.5f, 0.0f);
    p.lineTo (6.0f, 5.0f);
    p.lineTo (10.0f, 5.0f);
    p.lineTo (15.0f, 10.0f);
    style (envelopeIcon, p, Colour (0xffffa500), transparent, 1.0f);
    p.clear();

    {
        const std::array<float, 4> xs{5.0f, 12.0f, 19.0f, 26.0f}, knobs{3.0f, 9.0f, 6.0f, 11.0f};

        for (size_t i = 0; i < xs.size(); ++i)
        {
            // Each knob is centred on its track: for i = 1 the track is at x = 12 and the knob
            // covers 10 to 14, from y = 9 to 11.
            p.addLineSegment ({xs[i], 0.0f, xs[i], 15.0f}, 1.0f);
            p.addRectangle (xs[i] - 2.0f, knobs[i], 4.0f, 2.0f);
        }
    }
    style (mixerIcon, p, lightGrey, transparent, 2.0f);
    p.clear();

    // Noise: fresh random points on every build.
    {
        auto& random = Random::getSystemRandom();
        p.startNewSubPath (0.0f, 0.0f);

        for (int i = 1; i <= 40; ++i)
            p.lineTo ((float) i, random.nextFloat() * 200.0f - 100.0f);

        p.lineTo (41.0f, 0.0f);
        // Width and height are stretched separately, so the noise fills the whole 200 x 100 box
        // whichever heights came up; one step becomes about 4.9 units wide.
        p.scaleToFit (0.0f, 0.0f, 200.0f, 100.0f, false);
        noiseIcon.setPath (p);
    }
    p.clear();

    p.startNewSubPath (0.0f, 0.0f);
    // The last point is at 19 * 2.2 * pi / 20, about 2.09 * pi, so the curve goes slightly beyond
    // one full period.
    for (int i = 0; i < 20; ++i)
        p.lineTo ((float) i, 10.0f * std::sin ((float) i * 2.2f * pi / 20.0f));
    style (sineIcon, p, white, transparent, 1.0f);
    p.clear();

    p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    {
        // A linear gradient from corner to corner of the square, used for fill and rim alike.
        const ColourGradient redToBlue (red, 0.0f, 0.0f, blue, 10.0f, 10.0f, false);
        style (coloursIcon, p, redToBlue, redToBlue, 2.0f);
    }
    p.clear();

    // Gear: ten arcs alternating between the teeth and the gaps, with the hub as a hole.
    for (int k = 0; k < 10; ++k)
        p.addCentredArc (10.0f, 10.0f, k % 2 == 1 ? 7.0f : 10.0f, k % 2 == 1 ? 7.0f : 10.0f, 0.0f,
                         (float) k * 0.1f * 2.0f * pi, (float) (k + 1) * 0.1f * 2.0f * pi, k == 0);
    // Only the first arc opened a sub-path, so straight flanks link the radii of 10 and 7. Each
    // arc spans 36 degrees: k = 3 is a gap from 108 to 144 degrees, and the five even arcs are the
    // teeth.
    p.closeSubPath();
    p.addEllipse (7.5f, 7.5f, 5.0f, 5.0f);
    p.setUsingNonZeroWinding (false);
    style (gearIcon, p, grey, grey.withAlpha (0.6f), 1.2f);
    p = Path(); // back to non-zero winding

    {
        Path arc;
        // Three quarters of a circle, from the bottom over the left and top to the right, where
        // the arrow head continues it downwards.
        arc.addArc (1.0f, 1.0f, 18.0f, 18.0f, pi, 2.5f * pi, true);
        addOutline (p, arc, 2.0f);
        p.addTriangle (17.0f, 10.0f, 20.0f, 16.0f, 23.0f, 10.0f);
    }
    style (refreshIcon, p, lightGreen, transparent, 4.0f);
    p.clear();

    {
        // Counts the bars: they stand 2 units apart, and each height is 10 minus its top, so all
        // end at y = 10.
        int i = 0;

        for (auto top : {5.0f, 2.0f, 3.0f, 6.0f})
            p.addRectangle ((float) (2 * i++), top, 1.0f, 10.0f - top);
    }
    levelBarsIcon.setPath (p);
    p.clear();

    // The path was cleared just before, so this icon draws nothing.
    emptyIcon.setPath (p);

    // Filter shapes, drawn by the views in their own colours.
    p.startNewSubPath (0.0f, 7.0f);
    p.lineTo (5.0f, 7.0f);
    p.cubicTo (9.0f, 7.0f, 11.0f, 0.0f, 12.5f, 0.0f);
    p.cubicTo (14.0f, 0.0f, 15.0f, 30.0f, 20.0f, 30.0f);
    p.lineTo (30.0f, 30.0f);
    resonantFallIcon.setPath (p);
    // The flip and the half turn together mirror the curve left to right and move it up by 20:
    // (30, 30) becomes (-30, 10). The fall thus reads as a rise, at negative x.
    p.applyTransform (AffineTransform::verticalFlip (20.0f).rotated (pi));
    resonantRiseIcon.setPath (p);
    p.clear();

    p.startNewSubPath (0.0f, 10.0f);
    p.lineTo (5.0f, 10.0f);
    p.cubicTo (12.0f, 10.0f, 14.0f, 0.0f, 20.0f, 0.0f);
    p.cubicTo (26.0f, 0.0f, 28.0f, 10.0f, 35.0f, 10.0f);
    p.lineTo (40.0f, 10.0f);
    bumpIcon.setPath (p);
    // Each y becomes 30 - y: the ends move from 10 to 20 and the peak from 0 to 30, which is lower
    // on screen.
    p.applyTransform (AffineTransform::verticalFlip (30.0f));
    dipIcon.setPath (p);
    p.clear();

    p.startNewSubPath (0.0f, 0.0f);
    p.lineTo (10.0f, 0.0f);
    p.cubicTo (11.0f, 0.0f, 11.0f, 10.0f, 12.0f, 10.0f);
    p.lineTo (22.0f, 10.0f);
    stepDownIcon.setPath (p);
    // Here y becomes 20 - y, so the left level moves to 20 and the right one stays at 10.
    p.applyTransform (AffineTransform::verticalFlip (20.0f));
    stepUpIcon.setPath (p);
    p.clear();

    p.startNewSubPath (0.0f, 10.0f);
    p.lineTo (10.0f, 10.0f);
    p.cubicTo (11.0f, 10.0f, 11.0f, 0.0f, 12.0f, 0.0f);
    p.lineTo (15.0f, 0.0f);
    p.cubicTo (16.0f, 0.0f, 16.0f, 10.0f, 17.0f, 10.0f);
    p.lineTo (27.0f, 10.0f);
    plateauIcon.setPath (p);
}
