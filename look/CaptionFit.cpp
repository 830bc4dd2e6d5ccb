/*
 * Finds a font height for a caption by trying heights downwards and measuring the text at each.
 * fit compares the best one-line height with the best height for a balanced split and records the
 * winner, which draw later paints. draw needs the same typeface that fit measured, because only
 * the height is stored.
 */
#include "look/CaptionFit.h"

#include <limits>
#include <utility>

namespace
{
constexpr float heightStep = 0.5f;

float widthAt (const juce::Font& font, float height, const juce::String& text)
{
    return font.withHeight (height).getStringWidthFloat (text);
}

/** The largest height in steps from largest down to smallest that passes; 0 when none does. */
template <typename Fits>
float largestHeightThat (float largest, float smallest, Fits fits)
{
    // From 12 down to 7 this tries 12, 11.5 and so on, 11 heights in all; the 0.001 keeps rounding
    // from dropping the last. When largest is below smallest nothing is tried and the result is 0.
    for (auto h = largest; h >= smallest - 0.001f; h -= heightStep)
        if (fits (h))
            return h;

    return 0.0f;
}

/** The split at a blank whose wider half is narrowest; both empty when the text has no inner blank. */
std::pair<juce::String, juce::String> balancedSplit (const juce::Font& font, const juce::String& text)
{
    std::pair<juce::String, juce::String> best;
    auto bestWidth = std::numeric_limits<float>::max();

    for (int i = text.indexOfChar (' '); i > 0; i = text.indexOfChar (i + 1, ' '))
    {
        const auto left = text.substring (0, i).trimEnd();
        const auto right = text.substring (i + 1).trimStart();
        if (left.isEmpty() || right.isEmpty())
            continue;

        // "Mute All Tracks" can split after "Mute" or after "All"; the split whose longer line is
        // shorter wins, and the earlier one on a tie.
        const auto wider = juce::jmax (font.getStringWidthFloat (left), font.getStringWidthFloat (right));
        if (wider < bestWidth)
        {
            bestWidth = wider;
            best = {left, right};
        }
    }

    return best;
}
} // namespace

CaptionFit CaptionFit::fit (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box, float largest,
                            float smallest)
{
    const auto trimmed = text.trim();
    const auto w = box.getWidth(), h = box.getHeight();

    const auto oneLine = largestHeightThat (juce::jmin (largest, h), smallest,
                                            [&] (float height) { return widthAt (font, height, trimmed) <= w; });

    const auto [left, right] = balancedSplit (font, trimmed);
    // Each line gets half the box, so at a smallest height of 7 a box under 14 high cannot take
    // two lines.
    const auto twoLines =
        left.isEmpty() ? 0.0f
                       : largestHeightThat (
                           juce::jmin (largest, h / 2.0f), smallest,
                           [&] (float height)
                           { return juce::jmax (widthAt (font, height, left), widthAt (font, height, right)) <= w; });

    CaptionFit result;

    // If one line fits only at 8 but two lines fit at 10, the caption is wrapped; at equal heights
    // it stays on one line.
    if (oneLine > 0.0f && oneLine >= twoLines)
    {
        result.height = oneLine;
        result.first = trimmed;
    }
    else if (twoLines > 0.0f)
    {
        result.height = twoLines;
        result.lines = 2;
        result.first = left;
        result.second = right;
    }
    else
    {
        result.height = largest;
        result.curtailed = true;
        result.first = trimmed;
    }

    return result;
}

float CaptionFit::commonHeight (const juce::Font& font, const juce::StringArray& texts, float width, float largest,
                                float smallest)
{
    // Only widths are tested, so the caller must choose a largest height that suits its boxes. An
    // empty list gives largest.
    const auto height = largestHeightThat (largest, smallest,
                                           [&] (float h)
                                           {
                                               for (auto& text : texts)
                                                   if (widthAt (font, h, text.trim()) > width)
                                                       return false;
                                               return true;
                                           });

    return height > 0.0f ? height : smallest;
}

void CaptionFit::draw (juce::Graphics& g, const juce::Font& font, juce::Rectangle<float> box,
                       juce::Justification justification) const
{
    const auto sized = font.withHeight (height);
    g.setFont (sized);
    const auto horizontal = justification.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred;

    if (lines == 1)
    {
        g.drawText (first, box, horizontal, curtailed);
        return;
    }

    // A height of 10 in a box 30 high gives a block of 20 with 5 free above and below.
    // removeFromTop shrinks the block, so the second line gets what remains.
    auto block = box.withSizeKeepingCentre (box.getWidth(), 2.0f * height);
    g.drawText (first, block.removeFromTop (height), horizontal, false);
    g.drawText (second, block, horizontal, false);
}
