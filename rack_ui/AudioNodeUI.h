#pragma once

#include "widgets/AudioLevelIndicator.h"
#include "widgets/KW_Button.h"
#include "widgets/KW_Slider.h"

#include <juce_gui_basics/juce_gui_basics.h>

class AudioNode;

/** The rack module "Mixing" of a channel strip: a name label, an output meter with the strip's
    volume slider on it, a pan knob and the mute and solo buttons. Always 100 pixels wide. Its
    children fade from the rack's shifted text colour to a darker text colour of the look, after
    which its timer stops. Message thread only; the strip outlives the view. */
class AudioNodeUI : public juce::Component,
                    public juce::Button::Listener,
                    public juce::Timer,
                    public juce::TooltipClient
{
public:
    AudioNodeUI (AudioNode& node, const juce::String& name);
    ~AudioNodeUI() override;

    AudioLevelIndicator& getMeter() noexcept { return meter; }
    KW_Slider& getPanKnob() noexcept { return pan; }
    KW_Button& getMuteButton() noexcept { return mute; }
    KW_Button& getSoloButton() noexcept { return solo; }
    juce::Label& getLabel() noexcept { return label; }

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button*) override {}
    void timerCallback() override;
    juce::String getTooltip() override
    {
        return "Mixing Control\nThe typical mixing controls for an audio node, see the mixer for more";
    }

private:
    AudioNode& node;
    AudioLevelIndicator meter;
    KW_Slider pan;
    KW_Button mute, solo;
    juce::Label label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioNodeUI)
};
