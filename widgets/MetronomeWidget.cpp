/*
 * Shows the shared play head's tempo and beat, and sets that tempo from two taps or typed text.
 * Both inputs pass through TapTempo, which limits them to 20 to 300, and end in writeTempo, which
 * touches only the play head. The field catches up when update next polls the play head, so a
 * tempo set elsewhere appears the same way. update also drops a stale first tap, while the display
 * repaints on its own timer.
 */
#include "widgets/MetronomeWidget.h"

#include "look/Palette.h"

namespace
{
constexpr float minimumTempo = 20.0f;
constexpr float maximumTempo = 300.0f;
constexpr double defaultTempo = 120.0;

CustomPlayHead& sharedPlayHead (ProcessorServices& services) { return services.getPlayHead(); }

bool isLightTheme()
{
    return juce::LookAndFeel::getDefaultLookAndFeel().findColour (Palette::tintedSeedColourId).getBrightness() >= 0.5f;
}
} // namespace

//==============================================================================
float TapTempo::clampTempo (double bpm)
{
    const auto tempo = (float) bpm;
    return tempo < minimumTempo ? minimumTempo : juce::jmin (tempo, maximumTempo);
}

float TapTempo::tempoFromText (const juce::String& text) { return clampTempo (text.trim().getDoubleValue()); }

std::optional<float> TapTempo::press (double nowMs)
{
    if (!pending)
    {
        pending = true;
        firstTapMs = nowMs;
        return std::nullopt;
    }

    // The second press does not start another pair, so a third begins afresh instead of being
    // timed from the second.
    pending = false;
    // Presses 500 ms apart give 60000 / 500 = 120; 150 ms apart give 400, clamped to 300. The age
    // of the first press is not checked here: dropping an old one is left to expire.
    const auto interval = nowMs - firstTapMs;
    // Two presses at the same moment would divide by zero: the fastest tempo is meant.
    return clampTempo (interval > 0.0 ? 60000.0 / interval : (double) maximumTempo);
}

bool TapTempo::expire (double nowMs)
{
    if (!pending || nowMs - firstTapMs <= expiryMs)
        return false;

    pending = false;
    return true;
}

//==============================================================================
MetronomeDisplay::MetronomeDisplay() : services (ProcessorServices::getShared())
{
    setInterceptsMouseClicks (false, false);
}

int MetronomeDisplay::litCells (const juce::AudioPlayHead::PositionInfo& position, int numerator)
{
    const auto bpm = position.getBpm();
    if (bpm.hasValue() && *bpm == 0.0)
        return 0;

    const auto ppq = position.getPpqPosition().orFallback (0.0);
    // With a numerator of 4, position 5.7 truncates to 5 and 5 % 4 = 1, so 2 cells are lit. The
    // lower limit of 1 avoids a modulo by zero.
    return ((int) (float) ppq % juce::jmax (1, numerator)) + 1;
}

void MetronomeDisplay::timerCallback()
{
    if (showing.stillShowing())
        repaint();
}

void MetronomeDisplay::paint (juce::Graphics& g)
{
    auto& playHead = sharedPlayHead (*services);
    const auto numerator = juce::jmax (1, playHead.getTimeSigNumerator());
    const auto beat = litCells (playHead.getPositionInfo(), numerator);
    const auto cellWidth = (float) getWidth() / (float) numerator;
    const bool light = isLightTheme();

    auto colour = findColour (Palette::accentColourId);
    // The colour carries over from cell to cell, so the third has its hue turned by 0.06 and its
    // brightness scaled by 0.95 three times. A beat of 0 or less draws nothing.
    for (int t = 0; t < juce::jmin (beat, numerator); ++t)
    {
        colour = colour.withRotatedHue (0.02f).withMultipliedBrightness (0.95f);
        const juce::Rectangle<float> cell ((float) t * cellWidth, 0.0f, cellWidth - 1.0f, (float) getHeight());
        g.setColour (colour);
        g.fillRect (cell);
        if (light)
        {
            g.setColour (colour.withBrightness (colour.getBrightness() * 0.5f));
            g.drawRect (cell, 1.0f);
        }
    }
}

//==============================================================================
MetronomeWidget::MetronomeWidget() : services (ProcessorServices::getShared())
{
    // One click opens the editor, and losing focus keeps what was typed.
    tempoField.setEditable (true, false, false);
    tempoField.setJustificationType (juce::Justification::centred);
    tempoField.addListener (this);
    addAndMakeVisible (tempoField);

    tapButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    tapButton.addListener (this);
    setTapColours (false);
    addAndMakeVisible (tapButton);

    addAndMakeVisible (display);
}

MetronomeWidget::~MetronomeWidget()
{
    tapButton.removeListener (this);
    tempoField.removeListener (this);
}

void MetronomeWidget::setTapColours (bool pending)
{
    if (pending)
    {
        tapButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffd700));
        tapButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff000000));
    }
    else
    {
        tapButton.setColour (juce::TextButton::buttonColourId, findColour (Palette::backgroundColourId));
        tapButton.setColour (juce::TextButton::textColourOffId, findColour (Palette::textColourId));
    }
}

void MetronomeWidget::writeTempo (float bpm) { sharedPlayHead (*services).setBpm (bpm); }

void MetronomeWidget::buttonClicked (juce::Button*)
{
    if (const auto tempo = taps.press (now()))
        writeTempo (*tempo);

    setTapColours (taps.isPending());
}

void MetronomeWidget::labelTextChanged (juce::Label*) { writeTempo (TapTempo::tempoFromText (tempoField.getText())); }

void MetronomeWidget::update()
{
    const auto bpm = sharedPlayHead (*services).getPositionInfo().getBpm();
    const auto tempo = bpm.hasValue() ? *bpm : defaultTempo;
    // The full value is compared, not the whole number shown. While the tempo is known and
    // unchanged the field is left alone, so typing in progress is not replaced.
    if (!bpm.hasValue() || tempo != shownTempo)
    {
        shownTempo = tempo;
        // With a notification this would reach labelTextChanged and write the truncated number
        // back, turning a tempo of 128.6 into 128.
        tempoField.setText (juce::String ((int) tempo), juce::dontSendNotification);
    }

    if (taps.expire (now()))
        setTapColours (false);
}

void MetronomeWidget::paint (juce::Graphics& g)
{
    g.fillAll (findColour (Palette::backgroundColourId));
    g.setColour (findColour (Palette::panelColourId));
    g.drawRect (getLocalBounds(), 1);
    g.setColour (findColour (Palette::textColourId));
    g.setFont (juce::Font (11.0f, juce::Font::italic));
    g.drawFittedText ("BPM", 3, 0, 25, getHeight(), juce::Justification::centredLeft, 1, 1.0f);
}

void MetronomeWidget::resized()
{
    const auto h = getHeight();
    // The display takes what the fixed widths leave: it starts at x = 95 and stops 3 pixels short
    // of the right edge, so a width of 200 gives it 102.
    tapButton.setBounds (25, 2, 30, h - 4);
    tempoField.setBounds (tapButton.getRight(), 3, 40, h - 6);
    display.setBounds (tempoField.getRight(), 4, getWidth() - tempoField.getRight() - 3, h - 8);
}
