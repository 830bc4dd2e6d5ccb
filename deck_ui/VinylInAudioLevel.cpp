/*
 * Lays a gate line and a shade over the level meter that AudioLevelIndicator paints. The -80..0 dB
 * range set in the constructor and the 80s in gateLineY describe the same scale and have to change
 * together, or the line no longer matches the levels.
 */
#include "deck_ui/VinylInAudioLevel.h"

#include "look/Palette.h"
#include "turntable/Turntable.h"

using namespace juce;

VinylInAudioLevel::VinylInAudioLevel (Turntable& d)
    : AudioLevelIndicator (d.getVinylAdaptor().getLevelSource (0), d.getVinylAdaptor().getLevelSource (1)), deck (&d)
{
    auto& in = d.getVinylAdaptor();
    setName ("In");
    setDbRange ({-80.0f, 0.0f});
    attachSlider (&in.getStrip().getVolumeParam(), false);
}

float VinylInAudioLevel::gateLineY (float cutoffDb, int height) noexcept
{
    // At a height of 200, -20 dB gives 1 - 60 / 80 = 0.25, so y = 50.
    return (float) height * jlimit (0.0f, 1.0f, 1.0f - (cutoffDb + 80.0f) / 80.0f);
}

void VinylInAudioLevel::paint (Graphics& g)
{
    auto* d = deck.get();
    if (d == nullptr)
        return; // the level sources went with the deck

    AudioLevelIndicator::paint (g);

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto y = gateLineY (d->getVinylAdaptor().getCutoff().getPlainValue(), getHeight());
    const auto text = findColour (Palette::textColourId);

    g.setColour (text);
    g.fillRect (0.0f, y - 1.0f, w, 2.0f);

    // The gradient ends 25 pixels below the line, and its last colour fills the rest down to the
    // bottom.
    g.setGradientFill (ColourGradient (text.withAlpha ((uint8) 76), 0.0f, y, Colours::black.withAlpha ((uint8) 51),
                                       0.0f, y + 25.0f, false));
    g.fillRect (0.0f, y, w, h - y);

    g.setColour (findColour (Palette::controlColourId));
    g.drawRect (getLocalBounds(), 1);
}
