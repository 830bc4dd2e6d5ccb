#pragma once

#include "widgets/KW_Button.h"

class Turntable;

/** The deck's play button: a KW_Button on the deck's "Play" with its own picture, a rounded frame in
    the state colour (green while playing, olive while stopped) and the play triangle while the deck
    plays, the two pause bars while it stands. Everything but the picture is the KW_Button's.
    Message thread only.
*/
class TT_PlayPauseButton : public KW_Button
{
public:
    /** On the deck's "Play"; without a deck on the button's own parameter. */
    explicit TT_PlayPauseButton (Turntable* deck);

    /** The button's frame: the rectangle (1, 1, w - 2, h - 2) with corners of radius
        min(h / 2, w / 2) - 1, rounded only where the square flags leave both adjacent edges free
        (bit 0 left, 1 right, 2 top, 3 bottom). */
    static juce::Path framePath (int width, int height, int squareFlags);

    /** The square the icon is drawn in: side min(h, w - 2o) - 2o limited to 10..30, o = max(w / 4,
        h / 4), centred. */
    static juce::Rectangle<float> iconBox (int width, int height) noexcept;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TT_PlayPauseButton)
};
