/*
 * Builds the slicer's controls and places them. Each slider and button gets its deck parameter in
 * the constructor, and the code here does not listen for changes itself. Bounds are computed by
 * layoutFor from the size and handed to the children in resized.
 */
#include "deck_ui/tt_Slicer.h"

#include "deck_ui/ParameterLookup.h"
#include "turntable/Turntable.h"

using namespace juce;

tt_Slicer::tt_Slicer (Turntable* deck)
    : stutterSlider (parameterAt (deck, Turntable::sliceLengthIndex)),
      pitchSlider (parameterAt (deck, Turntable::playSpeedIndex)), loopWaveform (deck)
{
    DeckModule::setUp (*this, "Slicer", deck);

    stutterSlider.setName ("Stutter");
    stutterSlider.showNameLabel();
    addAndMakeVisible (stutterSlider);
    pitchSlider.setName ("Pitch");
    pitchSlider.showNameLabel();
    addAndMakeVisible (pitchSlider);
    addAndMakeVisible (loopWaveform);

    for (int i = 0; i < 8; ++i)
    {
        auto& button = sliceButtons[(size_t) i];
        button = std::make_unique<KW_Button> (parameterAt (deck, Turntable::firstSliceIndex + i));
        button->getMidiParam();
        button->setSquare (3);
        addAndMakeVisible (*button);
    }

    // Triggers resized, which dereferences the slice buttons, so it must stay after the loop.
    setSize (350, 200);
}

tt_Slicer::~tt_Slicer() = default;

tt_Slicer::Layout tt_Slicer::layoutFor (int w, int h) noexcept
{
    Layout layout;
    // Integer division leaves the remainder unused at the right: width 350 gives 43 per button,
    // 344 in all.
    for (int i = 0; i < 8; ++i)
        layout.slices[(size_t) i] = {i * (w / 8), 0, w / 8, 22};
    layout.waveform = {0, 22, w, 55};
    // The sliders are squares of the height left below 77, so 123 at height 200; a height of 77 or
    // less leaves them no room.
    const auto a = 77, e = h - a;
    layout.stutter = {0, a, e, e};
    layout.pitch = {e, a, e, e};
    return layout;
}

void tt_Slicer::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());
    for (int i = 0; i < 8; ++i)
        sliceButtons[(size_t) i]->setBounds (layout.slices[(size_t) i]);
    loopWaveform.setBounds (layout.waveform);
    stutterSlider.setBounds (layout.stutter);
    pitchSlider.setBounds (layout.pitch);
}
