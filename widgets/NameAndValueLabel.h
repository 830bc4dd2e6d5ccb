#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KW_Slider;

/** The small label on every KW_Slider: it shows the parameter's name, and for one second after every
    change of the parameter's value the value in the parameter's own notation (ValueText). It also
    hosts the text editor through which a value is typed; the slider applies the typed text.

    Clicks pass through it to the slider. Message thread only: the slider hands it every change
    message of the parameter, and it shows the value only when the value really changed.
*/
class NameAndValueLabel : public juce::Label, private juce::Timer
{
public:
    /** The slider owns the label; it shows the slider's current value for one second first. */
    NameAndValueLabel (KW_Slider& owner, const juce::String& componentName, const juce::String& text);
    ~NameAndValueLabel() override;

    /** The name shown while no value is shown (also the component name). */
    void setName (const juce::String& newName) override;
    const juce::String& getNameText() const noexcept { return nameText; }

    /** Shows the value text (no change notification) and returns to the name after 1000 ms. */
    void formatValue();

    /** The slider's parameter sent a change message: shows the value when it differs from the last
        value seen. */
    void parameterChanged();

    /** True while the value (rather than the name) is shown. */
    bool isShowingValue() const noexcept { return isTimerRunning(); }

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;
    float currentPlainValue() const;

    KW_Slider& slider;
    juce::String nameText;
    float lastSeenValue = std::numeric_limits<float>::quiet_NaN();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameAndValueLabel)
};
