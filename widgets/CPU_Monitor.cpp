#include "widgets/CPU_Monitor.h"

#include "look/Palette.h"

#include <cmath>

CPU_Monitor::CPU_Monitor (InternalPlugin* owner) : processor (owner)
{
    readLoad = [this] { return processor != nullptr ? processor->getCpuLoad() : std::nanf (""); };
    setSize (50, 18);
}

float CPU_Monitor::smooth (float shown, float load)
{
    if (std::isnan (load))
        return shown;

    return load > shown ? load : shown * 0.95f + load * 0.05f;
}

juce::Colour CPU_Monitor::barColour (float shown, float load)
{
    const juce::Colour green (0xff008000), red (0xffff0000);
    auto colour = green;
    if (shown > 0.5f)
        colour = green.interpolatedWith (red, juce::jlimit (0.0f, 1.0f, (load - 0.5f) * 2.0f));

    const auto alpha = shown <= 0.0f ? 0 : shown >= 1.0f ? 255 : juce::roundToInt (shown * 255.0f);
    return colour.withAlpha ((juce::uint8) alpha);
}

juce::Colour CPU_Monitor::textColour (juce::Colour bar, float shown, bool lightTheme)
{
    auto brightness = 1.0f - shown;
    if (lightTheme)
        brightness *= 0.3f;

    return bar.withBrightness (brightness);
}

void CPU_Monitor::timerCallback()
{
    if (showing.stillShowing())
        repaint();
}

void CPU_Monitor::paint (juce::Graphics& g)
{
    g.fillAll (findColour (Palette::deepBackgroundColourId));

    // Without a load (a processor that has gone, or NaN) only the background shows.
    const auto load = readLoad();
    if (std::isnan (load))
        return;

    shownLoad = smooth (shownLoad, load);
    const auto s = juce::jlimit (0.0f, 1.0f, shownLoad);
    const auto bar = barColour (s, load);
    g.setColour (bar);
    g.fillRect (0.0f, 0.0f, (float) getWidth() * s, (float) getHeight());

    const bool light =
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (Palette::tintedSeedColourId).getBrightness() >= 0.5f;
    g.setColour (textColour (bar, s, light));
    g.setFont (juce::Font ((float) juce::jmin (12, getHeight() - 4)));
    g.drawFittedText (juce::String ((int) (s * 100.0f)) + "%", getLocalBounds(), juce::Justification::centred, 1, 1.0f);
    g.setColour (findColour (Palette::controlColourId));
    g.drawRect (getLocalBounds(), 1);
}
