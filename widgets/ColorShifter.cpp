/*
 * Turns slider positions into a colour scheme for the whole look and closes itself once focus is
 * lost. A slider change or a mouse drag leads to applyScheme, which reads the sliders afresh,
 * hands their values to the style sheet and then announces the change from the top-level component
 * down. The sliders are the only store of the scheme here. The timer polls the keyboard focus and
 * ends the object's life, so owners must not delete it a second time.
 */
#include "widgets/ColorShifter.h"

#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "look/StyleSheet.h"

using namespace juce;

ColorShifter::ColorShifter (Colour seed)
{
    for (auto* slider : {&colour, &contrast, &saturation, &brightness})
    {
        slider->setSliderStyle (Slider::LinearHorizontal);
        slider->setTextBoxStyle (Slider::NoTextBox, false, 0, 0);
        slider->addListener (this);
        addAndMakeVisible (slider);
    }
    // Ranges are set before the values below, because a slider constrains a value to the range it
    // has at that moment.
    colour.setRange (0.0, 1.0);
    contrast.setRange (0.0, 0.25);
    saturation.setRange (0.0, 0.33);
    brightness.setRange (0.05, 0.65);
    // Puts 0.25 at the middle of the track, where a linear scale would have 0.35, giving dark
    // tones more travel.
    brightness.setSkewFactorFromMidPoint (0.25);

    auto& look = LookAndFeel::getDefaultLookAndFeel();
    // Contrast is recovered from the look as the difference of two saturations: 0.30 for the panel
    // and 0.18 for the background give 0.12. A negative difference becomes 0 through the limit
    // below.
    const auto lookContrast = look.findColour (Palette::panelColourId).getSaturation()
                              - look.findColour (Palette::backgroundColourId).getSaturation();
    colour.setValue (seed.getHue(), dontSendNotification);
    contrast.setValue (jlimit (0.0, 0.25, (double) lookContrast), dontSendNotification);
    saturation.setValue (jlimit (0.0, 0.33, (double) seed.getSaturation()), dontSendNotification);
    brightness.setValue (jlimit (0.05, 0.65, (double) seed.getBrightness()), dontSendNotification);

    // Listening to nested children as well brings drags that start on a slider to mouseDrag.
    addMouseListener (this, true);
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::focusContainer);
}

ColorShifter::~ColorShifter()
{
    stopTimer();
    removeMouseListener (this);
}

void ColorShifter::applyScheme()
{
    // The seed carries hue and brightness at full saturation; the saturation slider's value
    // travels separately to the style sheet.
    const auto seed = Colour::fromHSV ((float) colour.getValue(), 1.0f, (float) brightness.getValue(), 1.0f);
    repaint();
    // Under a look that is not a StyleSheet no scheme is set, but the change message is still
    // sent.
    if (auto* sheet = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
        sheet->setColourScheme (seed, (float) saturation.getValue(), (float) contrast.getValue());
    getTopLevelComponent()->sendLookAndFeelChange();
}

void ColorShifter::mouseDrag (const MouseEvent&) { applyScheme(); }
void ColorShifter::sliderValueChanged (Slider*) { applyScheme(); }

void ColorShifter::timerCallback()
{
    if (!showingTimer.stillShowing())
        return;

    auto* focused = Component::getCurrentlyFocusedComponent();
    // Focus on one of the sliders counts as focus on the pop-up. When no component has the focus,
    // neither test holds and it closes.
    if (focused == this || isParentOf (focused))
        return;

    stopTimer();
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    delete this; // nothing of this object is touched after this line
}

void ColorShifter::resized()
{
    const auto w = getWidth();
    // At height 150, r is 47.33, so the rows start at 4, 51 and 98, each 47 high.
    const auto r = (float) (getHeight() - 8) / 3.0f;
    colour.setBounds (4, 4, w - 8, (int) r);
    saturation.setBounds (4, (int) (r + 4.0f), w - 8, (int) r);
    brightness.setBounds (4, (int) (2.0f * r + 4.0f), w - 8, (int) r);
    // The hidden slider still supplies the contrast to applyScheme, so the value taken from the
    // look is carried along.
    contrast.setVisible (false);
    repaint();
}

void ColorShifter::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::panelColourId));

    // A full turn of the hue circle under the Color slider.
    const auto red = Colour (0xFFFF0000);
    ColourGradient hues (red, 0.0f, 0.0f, red, (float) getWidth(), 0.0f, false);
    // Both ends are red, so without these nine stops the strip would be plain red; stop 5, for
    // instance, is cyan.
    for (int stop = 1; stop <= 9; ++stop)
        hues.addColour (stop / 10.0, red.withRotatedHue ((float) stop / 10.0f));
    g.setGradientFill (hues);
    const auto c = colour.getBounds();
    g.fillRect (c.getX() + 10, c.getBottom() - 14, c.getWidth() - 20, 4);

    g.setColour (findColour (Palette::textColourId));
    g.setFont (Font (12.0f, Font::italic));
    const std::pair<const Slider*, const char*> labels[] = {
        {&saturation, "Saturation"}, {&brightness, "Brightness"}, {&colour, "Color"}};
    for (const auto& [slider, text] : labels)
        g.drawText (text, slider->getX(), slider->getY() + 2, slider->getWidth(), 12, Justification::centred, true);

    drawControlOutline (g, *this);
}
