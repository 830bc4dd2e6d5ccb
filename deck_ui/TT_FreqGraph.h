#pragma once

#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <vector>

class Turntable;

/** A graph of a deck's recent speed (its speed history): a filled band from zero to the speed,
    drawn downwards for forward play, so a steady deck reads as a flat band and a scratch as a
    jagged one. Used by the timecode and MIDI platter set-up views.

    Message thread only. It copies the deck's history ring (written by the audio thread without
    locks) at each paint and repaints every 50 ms while it shows; once its deck is gone it draws
    nothing but its background.
*/
class TT_FreqGraph : public ColorShiftingComponent, public juce::Timer
{
public:
    explicit TT_FreqGraph (Turntable* deck);
    ~TT_FreqGraph() override;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    /** The band of a history in its own units: the points (i, −h[i]) closed back along zero, and the
        area it is scaled from, which always spans −1.5..1.5 vertically. Empty for an empty history. */
    struct Shape
    {
        juce::Path path;
        juce::Rectangle<float> area;
    };
    static Shape shapeFor (const std::vector<float>& history);

    /** The graph's colour from the view's control colour: hue lowered by 0.04, brightness 0.5. */
    static juce::Colour graphColour (juce::Colour control);

    static constexpr int intervalMs = 50;

private:
    ProcessorReference<Turntable> deck;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TT_FreqGraph)
};
