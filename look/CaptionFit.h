#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** How a caption fits the box its layout gives it: the font height and the number of lines at which
    the whole text can be read. Buttons whose size is fixed (a 20-pixel toggle, a mute button in a
    narrow strip) shrink their caption or wrap it at a blank instead of cutting it to an ellipsis, and
    a list of buttons takes one height for all its captions, so neighbours never differ in size.

    Measuring uses the font's typeface as the look resolves it. Message thread (it measures text);
    keeps no state.
*/
struct CaptionFit
{
    /** A text button property: the caption height that the look's text-button font takes instead
        of one from the button's own height, so that a list of buttons can size all captions alike. */
    static inline const juce::Identifier captionHeightProperty{"captionHeight"};

    /** Below this a caption is no longer readable on stage. */
    static constexpr float smallestHeight = 7.0f;

    float height = 0.0f;
    /** 1, or 2 when the text is wrapped at one blank. */
    int lines = 1;
    /** Even the smallest height is too wide: drawn at the largest height on one line, cut to its
        first letters with an ellipsis, as a box too small for any whole caption always was. */
    bool curtailed = false;
    /** The text of each line (the second is empty for one line). */
    juce::String first, second;

    /** The largest height from `largest` down to `smallest`, in half-pixel steps, at which the text
        fits the box: on one line, or on two lines split at the blank that balances them, whichever
        allows the larger font (one line on a tie). When neither fits, `largest` on one line,
        curtailed: a few letters at a legible size say more than a whole word too small to read. */
    static CaptionFit fit (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box, float largest,
                           float smallest = smallestHeight);

    /** One height for captions that share a box width: the largest from `largest` down to
        `smallest` at which every text fits `width` on one line; `smallest` when one never fits. */
    static float commonHeight (const juce::Font& font, const juce::StringArray& texts, float width, float largest,
                               float smallest = smallestHeight);

    /** Draws the fitted caption in the box (lines centred as a block, each line justified
        horizontally as given); only a curtailed caption ends in an ellipsis. */
    void draw (juce::Graphics& g, const juce::Font& font, juce::Rectangle<float> box,
               juce::Justification justification = juce::Justification::centred) const;
};
