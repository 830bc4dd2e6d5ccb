/*
 * Switches a slider's label between its name and its current value. A change message enters
 * through parameterChanged(), which drops repeats and calls formatValue(); that writes the value
 * text and starts a one-second timer, whose callback puts the name back. Each further change
 * restarts the timer, so the value stays until a second after the last one. The text is painted
 * upright or, on tall narrow labels, rotated.
 */
#include "widgets/NameAndValueLabel.h"

#include "look/StyleSheet.h"
#include "widgets/KW_Slider.h"
#include "widgets/ValueText.h"

#include <cmath>

using namespace juce;

NameAndValueLabel::NameAndValueLabel (KW_Slider& owner, const String& componentName, const String& text)
    : Label (componentName, text), slider (owner)
{
    setJustificationType (Justification::centred);
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setColour (Label::backgroundColourId, Colours::transparentBlack);
    setColour (Label::outlineColourId, Colours::transparentBlack);
    setColour (TextEditor::focusedOutlineColourId, Colours::transparentBlack);
    // The label has no parent yet, so this copies the colour of the default look and fixes it on
    // the label.
    setColour (TextEditor::textColourId, getLookAndFeel().findColour (TextEditor::textColourId));
    if (auto face = getLookAndFeel().getTypefaceForFont (Font (12.0f)))
        setFont (Font (face).withHeight (14.0f));
    setSize (50, 10);

    // A new label shows the current value for a second before it shows the name.
    formatValue();
    // With no parameter, formatValue() has started no timer, so the text given to the constructor
    // stays on show.
    setName (componentName);
}

NameAndValueLabel::~NameAndValueLabel() { stopTimer(); }

// Leaves the text on show alone: the new name appears when the timer next fires.
void NameAndValueLabel::setName (const String& newName)
{
    nameText = newName;
    Component::setName (newName);
}

float NameAndValueLabel::currentPlainValue() const
{
    auto* p = slider.getMidiParam();
    auto* object = p != nullptr ? p->getValueObject() : nullptr;
    return object != nullptr ? object->getValue() : 0.0f;
}

void NameAndValueLabel::parameterChanged()
{
    const auto value = currentPlainValue();

    // lastSeenValue starts as NaN, which equals no number, so a first real value passes. NaN
    // itself needs the explicit test, because it would differ from the last value every time.
    if (std::isnan (value) || value == lastSeenValue)
        return;

    formatValue();
}

void NameAndValueLabel::formatValue()
{
    auto* p = slider.getMidiParam();
    if (p == nullptr)
        return;

    ValueText::Inputs in;

    if (auto* object = p->getValueObject())
    {
        const auto& record = object->getActiveRecord();
        in.value = object->getValue();
        in.valueFormat = p->getValueFormat();
        in.unit = object->getUnitText();
        in.beatType = object->getBeatType();
        in.rangeStart = record.fullRange.start;
        in.rangeEnd = record.fullRange.end;
    }

    // Remembered here so that a later change message carrying the same value neither rewrites the
    // text nor restarts the timer.
    lastSeenValue = in.value;
    setText (ValueText::format (in), dontSendNotification);
    startTimer (1000);
}

void NameAndValueLabel::timerCallback()
{
    // setText() closes an open editor and discards what was typed. The timer keeps running, so the
    // name returns at the first tick after editing ends.
    if (isBeingEdited())
        return;

    setText (nameText, sendNotification);
    stopTimer();
}

void NameAndValueLabel::paint (Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    auto colour = findColour (Label::textColourId);
    const bool disabled = !isEnabled();

    if ((float) h >= 1.5f * (float) w && !slider.isForceRotary())
    {
        const auto fs = jmin (15, w);
        if (disabled)
            colour = colour.withSaturation (jmin (1.0f, colour.getSaturation() * 0.5f)).withAlpha ((uint8) 102);

        Graphics::ScopedSaveState state (g);
        // For a label 20 wide and 30 high, the text is laid out 27 x 15 from (2.5, 15) and turned
        // a quarter anticlockwise about (10, 22.5). It then fills x 2.5 to 17.5 and reads upwards
        // from y 30 to y 3.
        g.addTransform (
            AffineTransform::rotation (-MathConstants<float>::halfPi, (float) (w / 2), (float) h - (float) fs / 2.0f));
        g.setColour (colour);
        g.setFont (Font ((float) fs));
        g.drawText (
            StyleSheet::getTextToDraw (*this, getText()),
            Rectangle<float> ((float) (w / 2) - (float) fs / 2.0f, (float) (h - fs), (float) (h - 3), (float) fs),
            Justification::centred, false);
        return;
    }

    // While a value is typed, the editor covers the label and draws the text itself.
    if (w < 10 || isBeingEdited())
        return;

    if (disabled)
        colour = colour.withAlpha ((uint8) jmin (255, roundToInt (colour.getAlpha() * 0.25f)));

    g.setColour (colour);
    g.setFont (getFont());
    g.drawFittedText (StyleSheet::getTextToDraw (*this, getText()), Rectangle<int> (3, 3, w - 6, h - 6),
                      getJustificationType(), jmax (1, h - 6), getMinimumHorizontalScale());
}
