/*
 * Turns pixel positions into places in a clip and back, levels into drawing heights, and component
 * sizes into rectangles. No function keeps state, so a result depends on the arguments alone. Zero
 * widths, rates and levels are caught before the division or logarithm they would spoil. sampleAt
 * and markerValueAt go from pixels to the clip, while markerX goes from the clip to pixels.
 */
#include "sampler_ui/WaveformViewerMaths.h"

#include <cmath>

namespace WaveformViewerMaths
{
double sampleAt (double x, double width, float windowStart, float windowWidth, double length) noexcept
{
    if (width <= 0.0)
        return 0.0;
    return length * (x / width * (double) windowWidth + (double) windowStart);
}

int markerX (int viewerWidth, float value, float windowStart, float windowWidth) noexcept
{
    // An empty window gives no scale to divide by, so the marker goes where the window's start
    // would be drawn, at -6.
    if (windowWidth <= 0.0f)
        return 4 - 10;
    // With a 208-pixel viewer, the full window and value 0.5 this is 200 * 0.5 + 4 - 10 = 94, so
    // the 20-pixel marker is centred on 104.
    return (int) ((float) (viewerWidth - 8) * ((value - windowStart) / windowWidth) + 4.0f - 10.0f);
}

bool markerInWindow (float value, float windowStart, float windowWidth) noexcept
{
    return value != -1.0f && value >= windowStart && value <= windowStart + windowWidth;
}

float markerValueAt (double x, int viewerWidth, float windowStart, float windowWidth) noexcept
{
    const auto fraction = viewerWidth > 0 ? juce::jlimit (0.0, 1.0, x / (double) viewerWidth) : 0.0;
    return (float) (fraction * (double) windowWidth + (double) windowStart);
}

float outlineReach (float level) noexcept
{
    const auto db = level > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (level)) : -100.0f;
    return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 63.0f);
}

float cueOutlineReach (float level) noexcept
{
    if (level == 0.0f)
        return 0.0f;
    const auto v = (std::log2 (level) + 9.0f) / 15.0f;
    // A negative level makes log2 return NaN, which is drawn as silence; level 1 gives 9 / 15 =
    // 0.6.
    return std::isnan (v) ? 0.0f : juce::jmax (0.0f, v);
}

ScrubStep scrubStep (double target, double renderPosition, double sampleRate) noexcept
{
    ScrubStep step;
    if (sampleRate <= 0.0)
        return step;

    // At 48000 Hz a quarter second is 12000 samples, so a target 24000 samples ahead gives d = 2;
    // a target behind gives a negative speed.
    const auto d = (target - renderPosition) / (sampleRate * 0.25);
    if (d < -32.0 || d > 32.0)
    {
        step.freq = (float) juce::jlimit (-4.0, 4.0, d);
        step.jump = true;
    }
    else
    {
        step.freq = (float) juce::jlimit (-16.0, 16.0, d);
    }
    return step;
}

bool showsNavigator (double lengthInSamples, double sampleRate) noexcept
{
    return sampleRate > 0.0 && lengthInSamples > 60.0 * sampleRate;
}

juce::Rectangle<int> loadButtonBounds (int width, int height, bool holdsClip) noexcept
{
    if (holdsClip)
        return {width - 20, 2, 18, 18};

    const auto side = juce::jmax (height / 4, 15);
    return {(width - side) / 2, height / 2 - side, side, side};
}

juce::Rectangle<int> navigatorBounds (int width, int height) noexcept
{
    return {1, 3 * height / 4, width - 2, height / 4};
}

Window draggedWindow (double widthAtPress, double dragDownPixels, double x, double stripWidth) noexcept
{
    Window window;
    window.width = juce::jlimit (0.05, 1.0, widthAtPress - dragDownPixels / 150.0);
    const auto centre = stripWidth > 0.0 ? x / stripWidth : 0.0;
    // The width is settled first because the start depends on it: width 0.4 with the mouse at 0.9
    // asks for 0.7 and is held at 0.6, so the window ends at the clip's end.
    window.start = juce::jmin (juce::jlimit (0.0, 1.0, centre - window.width / 2.0), 1.0 - window.width);
    return window;
}

juce::String clipTitle (const juce::String& presetTitle, const juce::String& fileNameWithoutExtension)
{
    auto title = presetTitle.isNotEmpty() ? presetTitle : fileNameWithoutExtension;
    // Only a name that ends in "_p" is a preview copy ("my_pad" is a name of its own).
    if (title.endsWith ("_p"))
        title = title.dropLastCharacters (2);
    return title;
}
} // namespace WaveformViewerMaths
