/*
 * Builds the tuning controls for a deck's timecode input, places them and connects them to that
 * input. The sliders work directly on the input's parameters, whereas the two filter buttons copy
 * their state at construction and write it back through click handlers. Those handlers ask input()
 * for the adaptor each time, since the deck may be gone by then. The static layout() computes the
 * bounds from the size alone, and resized() applies them.
 */
#include "deck_ui/VinylSetupLayout.h"

#include "look/Palette.h"
#include "turntable/Turntable.h"
#include "turntable/VinylAdaptor.h"

using namespace juce;

namespace VinylSetupLayoutParts
{
std::unique_ptr<KW_Slider> rotary (MidiParam& parameter)
{
    auto slider = std::make_unique<KW_Slider> (&parameter);
    slider->setForceRotary (true);
    return slider;
}
} // namespace VinylSetupLayoutParts

using VinylSetupLayoutParts::rotary;

VinylSetupLayout::VinylSetupLayout (Turntable& d) : deck (&d)
{
    auto& in = d.getVinylAdaptor();
    setInterceptsMouseClicks (false, true);

    cutoffSlider = rotary (in.getCutoff());
    inputMeter = std::make_unique<VinylInAudioLevel> (d);
    gainSlider = rotary (in.getStrip().getVolumeParam());
    gainSlider->setName ("Gain");
    gainSlider->showNameLabel();
    platter = std::make_unique<TT_DiscUI> (&d);
    speedGraph = std::make_unique<TT_FreqGraph> (&d);
    freqSlider = rotary (in.getFreq());
    bandwidthSlider = rotary (in.getBandwidth());
    sharpnessSlider = rotary (in.getSharpness());

    for (auto* button : {&controlFilterButton, &noiseFilterButton})
    {
        button->setClickingTogglesState (true);
        button->setColour (Palette::controlColourId, Colour (0xFFADD8E6));
    }
    // Set without notification, so that showing the current state does not count as a click.
    controlFilterButton.setToggleState (in.getUseControlFilter(), dontSendNotification);
    noiseFilterButton.setToggleState (in.getUseNoiseFilter(), dontSendNotification);
    noiseFilterButton.onClick = [this]
    {
        if (auto* a = input())
        {
            // The flag is stored before updateFilters() runs, so the decoder is updated with the
            // new setting in place.
            a->setUseNoiseFilter (noiseFilterButton.getToggleState());
            a->getDecoder().updateFilters(); // does nothing until the input is prepared
        }
    };
    controlFilterButton.onClick = [this]
    {
        if (auto* a = input())
            a->setUseControlFilter (controlFilterButton.getToggleState());
    };

    // Later entries lie in front of earlier ones where children overlap.
    Component* children[] = {cutoffSlider.get(), inputMeter.get(),     gainSlider.get(),      platter.get(),
                             speedGraph.get(),   freqSlider.get(),     bandwidthSlider.get(), &controlFilterButton,
                             &noiseFilterButton, sharpnessSlider.get()};
    for (auto* child : children)
        addAndMakeVisible (child);
}

VinylSetupLayout::~VinylSetupLayout() = default;

VinylAdaptor* VinylSetupLayout::input() const noexcept
{
    auto* d = deck.get();
    return d != nullptr ? &d->getVinylAdaptor() : nullptr;
}

// The meter starts at half the width, gain and cutoff stack to its right, and the platter is a
// square as wide as what remains. For 500 x 300 the meter is at x 250, the sliders at 284, and d =
// 500 - 334 - 12 = 154, so the platter starts at 346. At a width of 192 nothing is left for it.
VinylSetupLayout::Geometry VinylSetupLayout::layout (int w, int h)
{
    Geometry g;
    g.inputMeter = {w / 2, 10, 30, h - 70};
    const auto third = g.inputMeter.getHeight() / 3;
    g.gain = {g.inputMeter.getRight() + 4, 0, 50, third};
    g.cutoff = {g.gain.getX(), g.gain.getBottom() + 2, 50, third};

    const auto d = w - g.gain.getRight() - 12;
    g.platter = {w - d, 0, d, d};
    // The platter's size follows the width alone, so in a low layout it can reach into the bottom
    // row; the graph's height then stops at 0.
    g.speedGraph = {g.platter.getX(), g.platter.getBottom(), d, jmax (0, h - 30 - g.platter.getBottom())};

    // The right-hand bottom row is cut into quarters of the platter's width, two for the button
    // and one for each slider: with d = 154, q is 38.
    const auto q = d / 4;
    const auto x = g.platter.getX();
    g.noiseFilter = {16, h - 30, 2 * q, 20};
    g.sharpness = {91, h - 50, (int) (1.5f * (float) q), 50};
    g.controlFilter = {x, h - 30, 2 * q, 20};
    g.freq = {x + 2 * q, h - 50, q, 50};
    g.bandwidth = {x + 3 * q, h - 50, q, 50};
    return g;
}

// The children are used without null checks, so the constructor has to create all of them before
// anything sets a size.
void VinylSetupLayout::resized()
{
    const auto g = layout (getWidth(), getHeight());
    inputMeter->setBounds (g.inputMeter);
    gainSlider->setBounds (g.gain);
    cutoffSlider->setBounds (g.cutoff);
    platter->setBounds (g.platter);
    speedGraph->setBounds (g.speedGraph);
    noiseFilterButton.setBounds (g.noiseFilter);
    sharpnessSlider->setBounds (g.sharpness);
    controlFilterButton.setBounds (g.controlFilter);
    freqSlider->setBounds (g.freq);
    bandwidthSlider->setBounds (g.bandwidth);
}

void VinylSetupLayout::paintOverChildren (Graphics& g)
{
    const auto meter = inputMeter->getBounds();
    // The label's box ends 2 pixels left of the meter.
    g.setColour (findColour (Palette::textColourId).withMultipliedAlpha (0.5f));
    // Beside the meter's top rather than over it, where the gain slider shows its value.
    g.drawText ("IN", Rectangle<int> (meter.getX() - 24, meter.getY(), 22, 15), Justification::centredRight, false);
}
