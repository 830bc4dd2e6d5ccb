#pragma once

#include "widgets/ShowingTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ConvolutionProcessor;

/** The framed panel under the convolution block's editor: a 1-pixel frame in a radial gradient of the
    control colour that brightens while the mouse is over it and while it has the keyboard focus.
    Repaints every 500 ms while it shows. It draws nothing of the processor. Message thread only.
*/
class IR_Histogram : public juce::Component, public juce::Timer
{
public:
    explicit IR_Histogram (ConvolutionProcessor& processor);
    ~IR_Histogram() override;

    /** The frame's two gradient colours for a control colour, a width and the hover and focus states. */
    static std::pair<juce::Colour, juce::Colour> frameColours (juce::Colour control, int width, bool hovered,
                                                               bool focused) noexcept;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    static constexpr int intervalMs = 500;

private:
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IR_Histogram)
};
