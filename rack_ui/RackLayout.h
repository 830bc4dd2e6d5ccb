#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The layout maths of the rack views, as small pure functions: the views only apply the results. */
namespace RackLayout
{
/** The module buttons of a controls container in list mode. */
struct ModuleGrid
{
    int rowsPerColumn = 0;
    std::vector<juce::Rectangle<int>> buttons;
    int containerWidth = 0; // the width the container takes afterwards
};

/** Columns of 70-pixel buttons from (20, 20) down a usable height of height - 24. The rows per
    column are at least 1, so a container too short for one preferred row still divides safely (its
    buttons are then as high as the room left, none when there is none). */
ModuleGrid moduleGrid (int numButtons, int width, int height);

/** The generic slider grid of a hosted plug-in's row, one rectangle per shown slider. A row too low
    for a slider (half its height at most 25) shows none, and a row too narrow for a column still
    shows one column. */
std::vector<juce::Rectangle<int>> genericSliderGrid (int numParameters, int width, int height);

/** Where the rows of a collapsing row go: widths and heights as the rows have them, rowHeight the
    height every row takes. Returns the rows' bounds; addButton and totalWidth describe the rest. */
struct RowStrip
{
    std::vector<juce::Rectangle<int>> rows;
    juce::Rectangle<int> addButton;
    int totalWidth = 0;
};
RowStrip rowStrip (const std::vector<int>& widths, int rowHeight, int height);

/** The reorder thresholds recorded at a press on a plug-in row whose left edge is at pressedX:
    for every other plug-in row, its right edge when that lies left of pressedX, else its left edge
    when its right edge lies right of pressedX. */
std::vector<int> reorderThresholds (const std::vector<juce::Range<int>>& rowSpans, const std::vector<bool>& isPluginRow,
                                    int pressedIndex, int pressedX);

/** The row the dragged row at sourceIndex swaps with when the drag is at x, or -1. The k-th
    plug-in row other than the source uses the k-th threshold (0 when there are fewer). */
int reorderTarget (const std::vector<int>& thresholds, const std::vector<bool>& isPluginRow, int sourceIndex, int x);

/** What a click on a panel inside a collapsing row does to its width. */
struct CollapseInput
{
    int movedDistance = 0;
    bool insideCollapsingRow = false;
    bool pressedOnPanelItself = false;
    bool animating = false;
    int width = 0;
    int releaseX = 0;
    int rememberedWidth = 0;
};
/** The width to animate to, or -1 for no change. Collapsed (20 wide) panels expand to the
    remembered width on any click; expanded ones collapse on a click in their left 20 pixels; a
    click after a drag of 15 pixels or more does neither. */
int collapseTarget (const CollapseInput& input);

constexpr int collapsedWidth = 20;

/** The layout of an effect panel in the effects rack. */
struct PanelLayout
{
    enum class Kind
    {
        none,    // nothing moves
        compact, // below 100 high: selector and one slider
        strip,   // a column of sliders
        square   // the XY pad
    };
    Kind kind = Kind::none;
    juce::Rectangle<int> selector, enable, presets, view, pad;
    std::vector<juce::Rectangle<int>> sliders; // the shown sliders in order
};
/** mode 1 automatic by aspect ratio, 2 strip, 3 square. A strip too short for a slider shows none. */
PanelLayout effectPanel (int width, int height, int mode);
/** True where the strip look (its own background) applies: mode 2, or mode 1 with an aspect ratio
    below 0.5 or above 1.5. */
bool isStripShape (int width, int height, int mode);

/** The mixing module, always 100 wide. Its meter is 0.4 of the width it was given, but never so
    wide that the pan knob and buttons lose their column beside it. */
struct MixingLayout
{
    bool compact = false;
    juce::Rectangle<int> label, meter, pan, mute, solo;
};
MixingLayout mixingModule (int givenWidth, int height);
constexpr int mixingModuleWidth = 100;
constexpr int mixingModuleMaxMeterWidth = 80;

/** The size and resize limits of an effect row around a built-in editor. */
struct EditorRowSize
{
    juce::Rectangle<int> size;
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};
EditorRowSize editorRow (int editorWidth, int editorHeight, int automationWidth);
} // namespace RackLayout
