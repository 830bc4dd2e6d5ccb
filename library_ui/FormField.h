#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One field of the account forms: an editable label that shows a placeholder word ("email",
    "password" ...) in italics while it holds no text.

    The placeholder is drawn, never held as the field's text, so a typed value is always told apart
    from the hint: a password field (a component name containing "password") is drawn masked by the
    look whatever its text, also a password that contains the word "password", and only its empty
    state shows the hint in the clear. Message thread only.
*/
class FormField : public juce::Label
{
public:
    FormField (const juce::String& componentName, const juce::String& placeholderText);

    void setPlaceholder (const juce::String& newPlaceholder);
    const juce::String& getPlaceholder() const noexcept { return placeholder; }

    /** True while the field holds no text (its placeholder shows). */
    bool showsPlaceholder() const { return getText().isEmpty(); }

    /** Italic while the placeholder shows, plain otherwise (height 12). */
    void updateStyle();

    /** What the field shows when not edited: the placeholder, the text, or one "*" per character for
        a password. */
    juce::String getShownText() const;

    void paint (juce::Graphics&) override;

private:
    juce::String placeholder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormField)
};
