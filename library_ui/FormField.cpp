/*
 * Lets the label paint itself, then draws the placeholder over it while there is no text and no
 * editor open.
 */
#include "library_ui/FormField.h"

#include "look/Palette.h"
#include "look/StyleSheet.h"

FormField::FormField (const juce::String& componentName, const juce::String& placeholderText)
    : juce::Label (componentName), placeholder (placeholderText)
{
    // One click opens the editor, and losing the focus keeps what was typed.
    setEditable (true, false, false);
    updateStyle();
}

void FormField::setPlaceholder (const juce::String& newPlaceholder)
{
    if (placeholder != newPlaceholder)
    {
        placeholder = newPlaceholder;
        repaint();
    }
}

void FormField::updateStyle()
{
    // The font follows the text of this moment and paint reuses it, so a change between empty and
    // filled needs another call.
    setFont (juce::Font (12.0f, showsPlaceholder() ? juce::Font::italic : juce::Font::plain));
    repaint();
}

juce::String FormField::getShownText() const
{
    return showsPlaceholder() ? placeholder : StyleSheet::getTextToDraw (*this, getText());
}

void FormField::paint (juce::Graphics& g)
{
    juce::Label::paint (g);

    if (isBeingEdited() || !showsPlaceholder())
        return;

    g.setColour (findColour (Palette::textColourId).withMultipliedAlpha (isEnabled() ? 0.6f : 0.25f));
    g.setFont (getFont());
    g.drawFittedText (placeholder, 3, 3, getWidth() - 6, getHeight() - 6, getJustificationType(), 1,
                      getMinimumHorizontalScale());
}
