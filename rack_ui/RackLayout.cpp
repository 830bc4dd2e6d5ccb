/*
 * Computes rectangles and decisions for the rack views from plain numbers, keeping no state
 * between calls. Most functions stand alone, but reorderThresholds() and reorderTarget() work as a
 * pair: the first runs at the press and the second reads its list during the drag. Sizes that
 * would lead to a division by zero are caught before the division.
 */
#include "rack_ui/RackLayout.h"

#include <algorithm>

namespace RackLayout
{
ModuleGrid moduleGrid (int numButtons, int width, int height)
{
    ModuleGrid grid;
    grid.containerWidth = width;

    if (numButtons <= 0)
        return grid;

    // With 10 buttons and a height of 150, preferred is 20 and usable 126, giving 6 rows of 21
    // pixels. Button 6 then starts the second column at (90, 20), and the container becomes 180
    // wide.
    const auto preferred = juce::jlimit (20, 25, height / numButtons);
    const auto usable = std::max (0, height - 24);
    grid.rowsPerColumn = std::max (1, usable / preferred);
    const auto rowHeight = (double) usable / grid.rowsPerColumn;

    for (int i = 0; i < numButtons; ++i)
    {
        const auto x = 20 + 70 * (i / grid.rowsPerColumn);
        // The fractional row height is multiplied first and truncated afterwards, so rounding
        // errors do not add up down the column.
        const auto y = 20 + (int) ((i % grid.rowsPerColumn) * rowHeight);
        grid.buttons.emplace_back (x, y, 70, (int) rowHeight);
    }

    // A container of 25 pixels or less, such as a collapsed one, keeps its width.
    if (width > 25)
        grid.containerWidth = grid.buttons.back().getRight() + 20;

    return grid;
}

std::vector<juce::Rectangle<int>> genericSliderGrid (int numParameters, int width, int height)
{
    std::vector<juce::Rectangle<int>> sliders;
    const auto m = height / 2;

    if (numParameters <= 0 || m - 25 <= 0)
        return sliders;

    // At most two lines of sliders are shown. A height of 150 gives m = 75 and columns 50 apart;
    // with a width of 400 and 20 parameters that makes 7 columns and 14 sliders, the other 6 being
    // left out. Four parameters take 3 columns, with one slider on the second line.
    const auto columns = std::max (1, std::min (numParameters / 2 + 1, (width - 30) / (m - 25)));
    const auto shown = std::min (2 * columns, numParameters);

    for (int i = 0; i < shown; ++i)
    {
        // Filling goes along the first line and then the second, with 5 extra pixels after every
        // fourth column.
        const auto column = i % columns;
        sliders.emplace_back (25 + 5 * (column / 4) + column * (m - 25), 35 + (i / columns) * (m - 15),
                              std::max (0, m - 30), std::max (0, m - 40));
    }

    return sliders;
}

RowStrip rowStrip (const std::vector<int>& widths, int rowHeight, int height)
{
    RowStrip strip;
    auto right = 0;

    // Widths of 100 and 20 give rows at x 0 and 102, the add button at 136 and a total of 170.
    // With no rows the button sits at 14 and the total is 48.
    for (size_t i = 0; i < widths.size(); ++i)
    {
        const auto x = i == 0 ? 0 : right + 2;
        strip.rows.emplace_back (x, i == 0 ? 2 : 0, widths[i], rowHeight);
        right = strip.rows.back().getRight();
    }

    strip.addButton = {right + 14, height / 2 - 10, 20, 20};
    strip.totalWidth = strip.addButton.getRight() + 14;
    return strip;
}

std::vector<int> reorderThresholds (const std::vector<juce::Range<int>>& rowSpans, const std::vector<bool>& isPluginRow,
                                    int pressedIndex, int pressedX)
{
    std::vector<int> thresholds;

    // For rows at 22-122, 124-224 and 226-326 with the middle one pressed at 124, the list is 122
    // and 226. A drag back to 122 or less reaches the left row, one to 226 or more the right row.
    for (size_t i = 0; i < rowSpans.size() && i < isPluginRow.size(); ++i)
    {
        if (!isPluginRow[i] || (int) i == pressedIndex)
            continue;

        if (rowSpans[i].getEnd() < pressedX)
            thresholds.push_back (rowSpans[i].getEnd());
        else if (rowSpans[i].getEnd() > pressedX)
            thresholds.push_back (rowSpans[i].getStart());
    }

    return thresholds;
}

int reorderTarget (const std::vector<int>& thresholds, const std::vector<bool>& isPluginRow, int sourceIndex, int x)
{
    size_t considered = 0;

    // The count has to skip the same rows as reorderThresholds() did, so both need the same flags
    // and source. The first match from the left wins: a long drag to the left can jump over
    // several rows, while one to the right finds the nearest neighbour.
    for (int j = 0; j < (int) isPluginRow.size(); ++j)
    {
        if (!isPluginRow[(size_t) j] || j == sourceIndex)
            continue;

        const auto threshold = considered < thresholds.size() ? thresholds[considered] : 0;
        ++considered;

        if ((j < sourceIndex && threshold >= x) || (j > sourceIndex && threshold <= x))
            return j;
    }

    return -1;
}

int collapseTarget (const CollapseInput& in)
{
    if (in.movedDistance >= 15 || !in.insideCollapsingRow || !in.pressedOnPanelItself || in.animating)
        return -1;

    // Tested before the release position, because a click on a collapsed panel also lies in its
    // left 20 pixels and would otherwise ask for the width it already has.
    if (in.width == collapsedWidth)
        return in.rememberedWidth;

    if (in.releaseX < collapsedWidth)
        return collapsedWidth;

    return -1;
}

bool isStripShape (int width, int height, int mode)
{
    // Without a height the aspect counts as 0, which mode 1 treats as a strip.
    const auto aspect = height > 0 ? (double) width / height : 0.0;
    return mode == 2 || (mode == 1 && (aspect < 0.5 || aspect > 1.5));
}

PanelLayout effectPanel (int w, int h, int mode)
{
    PanelLayout layout;

    // Low panels are compact in every mode, and this return also keeps a zero height away from the
    // division below.
    if (h < 100)
    {
        layout.kind = PanelLayout::Kind::compact;
        layout.selector = {2, 0, w - 4, 15};
        layout.sliders.emplace_back (0, layout.selector.getBottom(), w, w);
        return layout;
    }

    const auto aspect = (double) w / h;
    // In mode 1 an aspect of exactly 0.5 or 1.5 is neither strip nor square, so kind stays none.
    const auto square = mode == 3 || (mode == 1 && aspect > 0.5 && aspect < 1.5);

    if (isStripShape (w, h, mode))
    {
        layout.kind = PanelLayout::Kind::strip;
        layout.selector = {2, 4, w - 4, 15};
        const auto column = (w - 8) / 3;
        const auto y = layout.selector.getBottom() + 2;
        const auto buttonHeight = layout.selector.getWidth() / 4;
        layout.enable = {4, y, column, buttonHeight};
        layout.presets = {4 + (w - 8) / 3, y, column, buttonHeight};
        layout.view = {4 + 2 * (w - 8) / 3, y, column, buttonHeight};

        const auto top = layout.enable.getBottom() + 4;
        const auto sliderHeight = juce::jlimit (20, 45, (int) (0.75 * w));
        // A 100 x 300 strip has top = 49 and room for 5 sliders of 45, cut to 4; each then grows
        // to 58 to share the height. A count of 0 skips the loop and with it the division by
        // count.
        const auto count = juce::jlimit (0, 4, (h - top - 4) / (sliderHeight + 4));

        for (int k = 0; k < count; ++k)
        {
            const auto each = (h - top - 4 * count) / count;
            layout.sliders.emplace_back (8, top + k * (each + 4), w - 16, each);
        }
    }
    else if (square)
    {
        layout.kind = PanelLayout::Kind::square;
        layout.enable = {0, 0, 17, 17};
        layout.selector = {21, 0, w / 2, 17};
        layout.view = {w - 17, 0, 17, 17};
        layout.presets = {w - 34, 0, 17, 17};
        layout.pad = {19, 22, w - 23, h - 41};
        // The first slider runs below the pad and the second along its left side; callers rely on
        // this order.
        layout.sliders.emplace_back (19, h - 15, w - 23, 15);
        layout.sliders.emplace_back (0, 22, 15, h - 41);
    }

    return layout;
}

MixingLayout mixingModule (int w0, int h)
{
    MixingLayout layout;

    if (w0 < 80)
    {
        layout.compact = true;
        layout.meter = {2, 30, 96, 100};
        return layout;
    }

    layout.label = {4, 4, 92, 17};
    const auto e = layout.label.getBottom() + 4;
    // Given 100, the meter is 40 wide, leaving 55 for a knob of 52 and buttons of 27. Given 250,
    // the cap turns 100 into 80, and a knob of 12 still fits.
    const auto meterWidth = std::min ((int) (0.4 * w0), mixingModuleMaxMeterWidth);
    layout.meter = {5, e, meterWidth, std::max (0, h - e - 4)};

    const auto free = mixingModuleWidth - layout.meter.getX() - layout.meter.getWidth();
    const auto knob = std::max (0, free - 3);
    layout.pan = {(int) (layout.meter.getRight() + 1.5), layout.meter.getY(), knob, knob};

    const auto buttonX = (int) (layout.meter.getRight() + free * 0.25);
    const auto buttonSize = (int) (free * 0.5);
    layout.mute = {buttonX, layout.pan.getBottom(), buttonSize, buttonSize};
    layout.solo = {buttonX, layout.mute.getBottom(), buttonSize, buttonSize};
    return layout;
}

EditorRowSize editorRow (int editorWidth, int editorHeight, int automationWidth)
{
    EditorRowSize size;
    // The limits come from the editor alone, while the size adds the automation width and 20
    // pixels each way: 400 x 300 with 50 of automation gives 280 x 210 to 800 x 600 and a size of
    // 470 x 320.
    size.minWidth = std::max (0, (int) (editorWidth * 0.7));
    size.minHeight = std::max (0, (int) (editorHeight * 0.7));
    size.maxWidth = std::max (size.minWidth, 2 * editorWidth);
    size.maxHeight = std::max (size.minHeight, 2 * editorHeight);
    size.size = {0, 0, editorWidth + automationWidth + 20, editorHeight + 20};
    return size;
}
} // namespace RackLayout
