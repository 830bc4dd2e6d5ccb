/*
 * Turns sizes, pointer positions, clip positions and player states into rectangles, fractions and
 * flags for the pads and the transport. Each function works from its arguments alone and keeps
 * nothing between calls, so their order does not matter.
 */
#include "sampler_ui/SamplerViewMaths.h"

#include "look/CaptionFit.h"

#include <algorithm>
#include <cmath>

namespace SamplerViewMaths
{
bool isInLaunchZone (float x, float y, int width, int height) noexcept
{
    return x > 0.0f && y > 0.0f && x < 0.55f * (float) width && y < 0.55f * (float) height;
}

bool startsExternalDrag (bool mouseOverPad, juce::Point<int> pressedAt, juce::Point<int> now) noexcept
{
    return !mouseOverPad && juce::roundToInt (pressedAt.getDistanceFrom (now)) > externalDragDistance;
}

PadGrid layOutPads (int numPads, int rows, int width, int height)
{
    PadGrid grid;
    grid.neededSize = {width, height};

    if (numPads <= 0 || rows <= 0)
        return grid;

    // The division rounds down, and the lower limit of one column covers more rows than pads. The
    // minimum cell size can push pads past the edge: 20 pads in one row at 200 x 100 get columns
    // of 25 pixels instead of 9.5, the last ends at 505, and neededSize becomes 510 x 100.
    const auto columns = std::max (1, numPads / rows);
    const auto columnWidth = std::max (25.0, (double) (width - 10) / columns);
    const auto rowHeight = std::max (15.0, (double) (height - 10 - 10) / rows);

    for (int i = 0; i < numPads; ++i)
    {
        const auto column = i % columns;
        const auto row = i / columns;
        grid.pads.emplace_back ((int) (column * columnWidth + 5.0), (int) (row * rowHeight + 15.0), (int) columnWidth,
                                (int) rowHeight);
    }

    const auto& last = grid.pads.back();
    if (last.getRight() + 5 > width || last.getBottom() + 5 > height)
        grid.neededSize = {last.getRight() + 5, last.getBottom() + 5};

    return grid;
}

int levelPosition (double renderPosition, double beatSamples, float x, int width, bool looping, int clipLength) noexcept
{
    if (width <= 0)
        return 0;

    auto p =
        (juce::int64) ((double) (juce::int64) renderPosition - beatSamples * 0.5 + (double) x / width * beatSamples);

    // A C++ remainder keeps the sign of the dividend, so the length is added and the remainder
    // taken again: position -100 in a 1000-sample clip reads 900.
    if (looping && clipLength > 0 && (p < 0 || p >= clipLength))
        p = ((p % clipLength) + clipLength) % clipLength;

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), p);
}

float levelToHeight (float level) noexcept
{
    // Zero has no logarithm, so silence takes -100 dB, which ends at height 0. A level of 0.1 is
    // -20 dB and gives 40 / 60, about 0.67.
    const auto decibels = level > 0.0f ? std::max (-100.0f, 20.0f * std::log10 (level)) : -100.0f;
    return juce::jlimit (0.0f, 1.0f, (decibels + 60.0f) / 60.0f);
}

TransportLayout layOutTransport (int width, int height)
{
    TransportLayout layout;
    const auto w = width, h = height;
    const auto row = 4 * h / 5 - 10;

    if (w >= 100)
    {
        layout.waveformShown = true;
        layout.waveform = {0, 0, w, h / 2 + 10};
        layout.toggle = {3 * w / 4, row, w / 4, h / 5};
        layout.toggleMoved = true;
    }

    layout.launch = {0, 2 * h / 3, h / 3, h / 3};
    layout.play = {layout.launch.getRight(), row, 20, 20};
    layout.stop = {layout.play.getRight(), row, 20, 20};
    layout.record = {layout.launch.getRight(), row + 20, 20, 20};
    layout.stack = {layout.record.getRight(), row + 20, 20, 20};
    return layout;
}

bool launchBlinks (int stateCode) noexcept { return stateCode == 7 || stateCode == 8; }

bool blinkPhaseOn (bool hasPlayHead, double ppqPosition, juce::uint32 nowMs, juce::uint32 blinkStartMs) noexcept
{
    if (hasPlayHead)
        return (((juce::int64) std::floor (ppqPosition)) & 1) != 0;

    // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps. The
    // first 300 ms are dark, the next 300 lit.
    return (((nowMs - blinkStartMs) / 300u) & 1u) != 0;
}

TransportLights transportLights (bool playing, bool recording, int stateCode) noexcept
{
    return {playing, !playing, !recording, !(stateCode == 6 && playing)};
}

juce::Rectangle<int> playModeCaptionBox (int width, int height)
{
    // A height of 60 leaves a band of 20 above the picture; jmin matters only for negative
    // heights.
    const auto band = height - juce::jmin (height, 2 * height / 3);
    if ((float) band < CaptionFit::smallestHeight)
        return {};

    return {2, 0, juce::jmax (0, width - 4), juce::jmin (20, band + 4)};
}

} // namespace SamplerViewMaths
