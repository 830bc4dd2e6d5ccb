/*
 * Draws a level meter and a threshold box for each of three compressor bands, lets the user drag
 * the thresholds, and sets the meters beside three sliders. Painting and dragging share one scale:
 * xForDb places levels and thresholds, and dbForX turns a mouse position back into decibels. No
 * reading from the processor is stored; a timer asks for repaints while the view shows, and each
 * paint fetches thresholds, ratios and levels afresh. The processor may be gone, so its pointer is
 * tested before use, and without it just the background and frame appear.
 */
#include "effects/dynamics/MBandCompressorUI.h"

#include "effects/dynamics/DynamicsMaths.h"
#include "effects/dynamics/MBandCompressorProcessor.h"
#include "look/Palette.h"
#include "parameters/MidiParam.h"

#include <cmath>

using namespace juce;

namespace
{
using C = CompressorProcessor;

using DynamicsMaths::toDb;

/** The processor's parameter index of a band's control (bands numbered low, mid, high). */
int bandParam (int band, int offset) noexcept
{
    return MBandCompressorProcessor::firstBandParam + band * MBandCompressorProcessor::paramsPerBand + offset;
}
} // namespace

BandedAudioLevelIndicators::BandedAudioLevelIndicators (MBandCompressorProcessor& p) : processor (&p) {}

// The timer stops here because timerCallback uses showingTimer, a member that is destroyed before
// the Timer base.
BandedAudioLevelIndicators::~BandedAudioLevelIndicators() { stopTimer(); }

float BandedAudioLevelIndicators::xForDb (float decibels, int width) noexcept
{
    // At a width of 260, -20 dB gives 240 * 20 / 40 + 10 = 130. The result is not limited to the
    // view, so thresholdBox and paint clamp it.
    return (float) (width - 20) * (decibels + 40.0f) / 40.0f + 10.0f;
}

float BandedAudioLevelIndicators::dbForX (float x, int width) noexcept
{
    // A width of 20 or less leaves no scale to divide by and yields 0 dB.
    return width > 20 ? (x - 10.0f) / (float) (width - 20) * 40.0f - 40.0f : 0.0f;
}

int BandedAudioLevelIndicators::bandAtY (float y, int height) noexcept
{
    const auto third = height / 3;
    // Negative y needs its own test, since the cast below would round -0.5 to row 0.
    if (third <= 0 || y < 0.0f)
        return -1;
    // With a height of 120, y = 85 falls in row 2, which is band 0. A height of 121 leaves a strip
    // below the rows: y = 120 gives row 3 and so -1.
    const auto row = (int) y / third;
    return row >= 0 && row < 3 ? BandSplitter::high - row : -1;
}

juce::Rectangle<float> BandedAudioLevelIndicators::thresholdBox (float thresholdDb, int width, float top) noexcept
{
    const auto fw = (float) jmax (0, width);
    const auto left = jlimit (0.0f, fw, xForDb (thresholdDb, width));
    return {left, top + 5.0f, fw - left, 30.0f};
}

void BandedAudioLevelIndicators::timerCallback()
{
    if (showingTimer.stillShowing())
        repaint();
}

void BandedAudioLevelIndicators::mouseDrag (const MouseEvent& e)
{
    auto* p = processor.get();
    const auto band = bandAtY (e.position.y, getHeight());
    if (p == nullptr || band < 0)
        return;

    // The band is looked up at each event, so a drag that crosses into another row goes on with
    // that row's threshold.
    auto& threshold = p->getBand (band).getParam (C::thresholdParam);
    const auto db = dbForX (e.position.x, getWidth());
    // The mouse can leave the scale (x = 310 at width 260 means 10 dB), so the value is held to
    // the parameter's range before it is normalised.
    threshold.setValueNotifying (threshold.getCurrentRange().convertTo0to1 (
                                     jlimit (threshold.getCurrentRangeStart(), threshold.getCurrentRangeEnd(), db)),
                                 true, 0.0);
}

void BandedAudioLevelIndicators::paint (Graphics& g)
{
    updateShiftedColours();
    const auto w = getWidth(), h = getHeight();
    const auto fw = (float) w;
    const auto accent = findColour (Palette::controlColourId);

    g.setGradientFill (ColourGradient (accent, 0.0f, 0.0f, findColour (Palette::backgroundColourId), fw, 0.0f, false));
    g.fillAll();

    auto* p = processor.get();
    if (p != nullptr)
    {
        for (int band = BandSplitter::low; band <= BandSplitter::high; ++band)
        {
            auto& compressor = p->getBand (band);
            const auto top = (float) ((BandSplitter::high - band) * 40);

            // The box starts where the band starts to compress and darkens with its ratio.
            const auto box = thresholdBox (compressor.getParam (C::thresholdParam).getPlainValue(), w, top);
            const auto ratio = jlimit (0.0f, 1.0f, compressor.getParam (C::ratioParam).getNormalisedValue());
            // The x where the gradient reaches black: just past the right edge at ratio 0, one
            // pixel after the box's left edge at ratio 1. A box from 130 to 260 at ratio 0.5 turns
            // black at 261 - 65 = 196.
            const auto black = fw + 1.0f - ratio * box.getWidth();
            g.setGradientFill (ColourGradient (accent, box.getX(), 0.0f, Colours::black,
                                               jmax (black, box.getX() + 1.0f), 0.0f, false));
            g.fillRect (box);
            g.setColour (accent);
            g.drawRect (box.withWidth (box.getWidth() + 1.0f), 1.0f);
        }

        auto colour = Colour (0xFF008000);
        for (int band = BandSplitter::low; band <= BandSplitter::high; ++band)
        {
            const auto level = p->getBand (band).getEndLevel (0);
            // The level is a linear gain here: 0.75 blends half way to red, 1.0 or more all the
            // way.
            if (level > 0.5f)
                colour = colour.interpolatedWith (Colours::red, jmin (1.0f, (level - 0.5f) * 2.0f));

            const auto y = (float) ((BandSplitter::high - band) * 40 + 20);
            const auto end = jlimit (0.0f, fw, xForDb (toDb (level), w));
            if (end > 0.0f)
            {
                g.setColour (colour);
                g.drawLine (0.0f, y, end, y, 15.0f);
            }
        }
    }

    g.setColour (findColour (Palette::textColourId));
    g.drawRect (0, 0, w, h - 1, 1);
}

//==============================================================================
MBandCompressorUI::MBandCompressorUI (MBandCompressorProcessor& p)
    : meters (p), midMix (p.getParamAt (1)), hiMix (p.getParamAt (2)), loRatio (p.getParamAt (bandParam (0, 1)))
{
    addAndMakeVisible (meters);
    for (auto* slider : {&midMix, &hiMix, &loRatio})
        addAndMakeVisible (*slider);
    setSize (initialWidth, initialHeight);
}

void MBandCompressorUI::resized()
{
    midMix.setBounds (10, 20, 35, 35);
    hiMix.setBounds (10, 60, 35, 35);
    loRatio.setBounds (10, 100, 35, 35);
    // The height of 120 makes bandAtY's rows 40 high, the fixed row step in paint; change both
    // together, or drags will hit a different band from the one drawn.
    meters.setBounds (50, 20, getWidth() - 140, 120);
}

void MBandCompressorUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
    g.setColour (findColour (Palette::textColourId));
    g.setFont (Font (12.0f, Font::italic));
    g.drawText ("slope", getWidth() - 100, 10, 70, 17, Justification::centred, false);
    g.drawText ("thres", getWidth() - 70, 10, 70, 17, Justification::centred, false);
}
