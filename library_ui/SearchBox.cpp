/*
 * A one-line search field built on an editable label, with a placeholder, a search icon and an "X"
 * that clears it. The placeholder is the label's real text and not an overlay, so whoever reads
 * getText must expect it. mouseDown swaps it for a blank before editing, and textWasChanged puts
 * it back when the text becomes empty.
 */
#include "library_ui/SearchBox.h"

#include "library_ui/LookIcons.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"

SearchBox::SearchBox (const juce::String& componentName, const juce::String& placeholderText)
    : juce::Label (componentName), placeholder (placeholderText)
{
    setJustificationType (juce::Justification::centred);
    // One click opens the editor, and losing the focus keeps what was typed.
    setEditable (true, false, false);
    setColour (juce::Label::textColourId, findColour (Palette::textColourId));
    setText (placeholder, juce::dontSendNotification);
}

bool SearchBox::showsPlaceholder() const
{
    const auto text = getText();
    // Trimming makes the single blank set by mouseDown count as empty.
    return text.containsIgnoreCase ("Search") || text.trim().isEmpty();
}

void SearchBox::textWasChanged()
{
    if (getText().isEmpty())
        setText (placeholder, juce::sendNotification);
}

void SearchBox::editorShown (juce::TextEditor* editor)
{
    editor->setColour (juce::TextEditor::backgroundColourId, findColour (Palette::backgroundColourId));
    editor->setColour (juce::TextEditor::textColourId, findColour (juce::TextEditor::textColourId));

    // The listeners hear of the editor here (the search panel follows each keystroke through it).
    juce::Label::editorShown (editor);
}

void SearchBox::mouseDown (const juce::MouseEvent& e)
{
    // A blank and not an empty text, because textWasChanged would turn an empty one straight back
    // into the placeholder.
    if (getText() == placeholder)
        setText (" ", juce::dontSendNotification);

    // The clickable square at the right end is as wide as the box is high: in a box of 200 by 24
    // it begins beyond x 176. Clearing passes through textWasChanged, which restores the
    // placeholder.
    if (e.x > getWidth() - getHeight())
        setText ({}, juce::sendNotification);

    juce::Label::mouseDown (e);
}

void SearchBox::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    // editorShown copies this colour into the editor it is given.
    setColour (juce::TextEditor::textColourId, findColour (Palette::textColourId));
    const auto t = findColour (Palette::backgroundColourId).withBrightness (0.8f);

    g.setColour (findColour (Palette::deepBackgroundColourId));
    g.fillRect (1, 1, w - 2, h - 2);

    // During editing the text editor draws the text itself, so the background and outline are
    // enough.
    if (isBeingEdited())
    {
        drawControlOutline (g, *this);
        return;
    }

    const juce::Rectangle<int> textArea (4, 2, w - 8, h - 4);
    g.setColour (isEnabled() ? t : t.withMultipliedAlpha (0.5f));
    g.setFont (getFont());

    if (showsPlaceholder())
    {
        if (auto icon = copyLookIcon (*this, IconPosition::search))
        {
            icon->setFill (juce::Colours::transparentBlack);
            icon->setStrokeFill (t);
            icon->setStrokeType (juce::PathStrokeType (1.3f, juce::PathStrokeType::curved));
            // A box of 200 by 24 gives a 14 pixel square at x 181.
            const auto side = (float) (h - 10);
            icon->drawWithin (g, {(float) w - side - 5.0f, 5.0f, side, side}, juce::RectanglePlacement::centred, 1.0f);
        }

        g.drawText ("Search", textArea, juce::Justification::centredLeft, false);
    }
    else
    {
        g.drawText (getText(), textArea, juce::Justification::centredLeft, false);
        g.setColour (juce::Colour (0xFF00008B).interpolatedWith (juce::Colour (0xFF555555), 0.66f));
        g.setFont (juce::Font ((float) (h - 4)));
        // Fills the same square that mouseDown tests, so the two must move together.
        g.drawText ("X", juce::Rectangle<int> (w - h, 0, h, h), juce::Justification::centred, false);
    }

    drawControlOutline (g, *this);
}
