/*
 * Turns a view size, a platter phase or a drag into the shapes, angles and targets of the drawn
 * platter, without keeping any state.
 */
#include "deck_ui/PlatterGeometry.h"

#include <cmath>

namespace PlatterGeometry
{
juce::Rectangle<float> discBounds (int width, int height) noexcept
{
    const auto d = (float) (juce::jmin (width, height) - 2);
    return {((float) width - d) / 2.0f, ((float) height - d) / 2.0f, d, d};
}

float ringRadius (int width, int height) noexcept
{
    const auto m = juce::jmin (9 * height / 10, 9 * width / 10);
    return (float) m / 4.0f;
}

int numSpokes (int width) noexcept { return juce::jmax (0, 4 * width); }

// For n = 400, k = 0 gives 200 - 50 = 150 and k = 399 gives 249.75, cut to 249.
int stripIndex (int n, int k) noexcept { return (int) ((float) (n / 2) - (float) n / 8.0f + (float) k / 4.0f); }

float spokeAngle (int n, int k, float phase) noexcept
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    const auto theta = phase * twoPi;
    // Taking off a quarter turn puts spoke 0 at the top at phase 0 and spoke n / 2 at the bottom,
    // where markerEnd points. n must not be 0.
    return std::fmod ((float) k / (float) n * twoPi + theta - juce::MathConstants<float>::halfPi, twoPi);
}

juce::Point<float> markerEnd (int width, int height, float phase) noexcept
{
    const auto d = (float) (juce::jmin (width, height) - 2);
    const auto theta = phase * juce::MathConstants<float>::twoPi;
    const auto cx = (float) (width / 2), cy = (float) (height / 2);
    return {cx - d / 2.0f * std::sin (theta), cy + d / 2.0f * std::cos (theta)};
}

double scratchTarget (float sensitivity, float dx, float dy) noexcept
{
    const auto distance = (double) juce::roundToInt (dx) - (double) juce::roundToInt (dy);
    return (double) sensitivity * 2.0 * distance;
}
} // namespace PlatterGeometry
