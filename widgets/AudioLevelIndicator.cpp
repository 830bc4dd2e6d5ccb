/*
 * Draws two level bars, each with a marker that jumps up with the level and sinks slowly. paint
 * runs the whole chain: readLevel picks the source, proportionFor turns the amplitude into a
 * height, and the held heights are updated on the way, so markers move per repaint and not by
 * elapsed time. resized builds the gradient that paint uses for bars and markers alike. A strip's
 * meters, when set, take precedence over the caller's two levels.
 */
#include "widgets/AudioLevelIndicator.h"

#include "parameters/MidiParam.h"
#include "plugin_base/AudioNode.h"

#include <cmath>

using namespace juce;

AudioLevelIndicator::AudioLevelIndicator (AudioNode* strip, const String& name, bool output)
{
    setName (name);
    setWantsKeyboardFocus (false);
    setSource (strip, output);
}

AudioLevelIndicator::AudioLevelIndicator (const std::atomic<float>* leftLevel, const std::atomic<float>* rightLevel)
{
    setName ("Volume");
    levels = {leftLevel, rightLevel};
}

AudioLevelIndicator::~AudioLevelIndicator() { stopTimer(); }

// The held heights go too, so the markers drop to the bottom at the next paint instead of sinking
// from the last level.
void AudioLevelIndicator::forgetSources() noexcept
{
    node = nullptr;
    meters = nullptr;
    levels = {};
    heldLevel = {};
}

void AudioLevelIndicator::setSource (AudioNode* strip, bool output)
{
    node = strip;
    meters = nullptr;

    if (node != nullptr)
    {
        meters = output ? &node->getOutputMeters() : &node->getInputMeters();
        attachSlider (&node->getVolumeParam(), true);
    }

    heldLevel = {};
}

void AudioLevelIndicator::attachSlider (MidiParam* parameter, bool useParameterRange)
{
    if (slider != nullptr)
        removeChildComponent (slider.get());

    slider = std::make_unique<KW_Slider> (parameter);
    addAndMakeVisible (*slider);
    slider->setName (getName());
    slider->showNameLabel();
    slider->setSliderStyle (KW_Slider::verticalStyle);

    if (parameter != nullptr)
    {
        // Resetting the slider returns a gain to 0 dB.
        parameter->setDefaultValue (0.0f, false);

        if (useParameterRange)
        {
            auto range = dbRange;
            range.setStart (parameter->getRangeStart());
            range.setEnd (parameter->getRangeEnd());
            dbRange = range;
        }
    }

    showSlider = true;
    resized();
}

void AudioLevelIndicator::setSliderVisible (bool shouldShow)
{
    showSlider = shouldShow;
    resized();
}

void AudioLevelIndicator::setDbRange (Range<float> range)
{
    dbRange = range;
    repaint();
}

// A level of 0.1 is -20 dB, which on -80..0 gives (-20 + 80) / 80 = 0.75. An infinite level fills
// the bar. An empty range has no length to divide by, so it yields only 0 or 1.
float AudioLevelIndicator::proportionFor (float level, Range<float> range) noexcept
{
    const float db = level > 0.0f ? jmax (-100.0f, 20.0f * std::log10 (level)) : -100.0f;
    const float length = range.getLength();
    if (length <= 0.0f || !std::isfinite (db))
        return db >= range.getEnd() ? 1.0f : 0.0f;

    return jlimit (0.0f, 1.0f, (db - range.getStart()) / length);
}

float AudioLevelIndicator::readLevel (int channel) const noexcept
{
    if (meters != nullptr)
        return meters->getRms (channel);

    auto* level = levels[(size_t) channel];
    return level != nullptr ? level->load (std::memory_order_relaxed) : 0.0f;
}

void AudioLevelIndicator::resized()
{
    const int w = getWidth(), h = getHeight();

    if (slider != nullptr)
    {
        slider->setBounds (0, 0, w, h);
        slider->setVisible (showSlider && w >= 11 && h >= 31);
    }

    auto shade = [] (uint32 argb) { return Colour (argb).withBrightness (0.9f).withSaturation (0.9f); };

    // Runs from the bottom (position 0) to the top (position 1), so paint can pass a held
    // proportion straight to getColourAtPosition. It is built from the height and has to be
    // rebuilt when that changes.
    barGradient =
        ColourGradient (shade (0xFF006400).withAlpha (0.0f), 0.0f, (float) h, shade (0xFFFF0000), 0.0f, 0.0f, false);
    barGradient.addColour (0.45, shade (0xFF008000));
    barGradient.addColour (0.6, shade (0xFFFFFF00));
    barGradient.addColour (0.8, shade (0xFFFFA500));
}

void AudioLevelIndicator::paint (Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const bool enabled = isEnabled();

    for (int c = 0; c < 2; ++c)
    {
        const float p = enabled ? proportionFor (readLevel (c), dbRange) : 0.0f;

        if (enabled)
        {
            // A rise is taken at once; otherwise a tenth of the gap closes per paint: held 0.8
            // over a level of 0.3 gives 0.72 + 0.03 = 0.75. While disabled, the marker keeps its
            // height.
            auto& held = heldLevel[(size_t) c];
            held = p > held ? (double) p : held * 0.9 + (double) p * 0.1;
        }

        const float x = w * (c == 0 ? 0.25f : 0.75f);
        g.setGradientFill (barGradient);
        g.drawLine (x, h, x, (1.0f - p) * h, w * 0.5f - 1.0f);

        const float held = (float) heldLevel[(size_t) c];
        g.setColour (barGradient.getColourAtPosition (held).withBrightness (jlimit (0.0f, 1.0f, held * 1.5f)));
        const float top = (1.0f - held) * h;
        g.drawLine (x, top, x, top + 2.0f, w * 0.5f);
    }
}
