/*
 * Draws an activity level as a column of dots. The watcher starts and stops the timer with the
 * view's visibility, and each tick asks for a repaint only when the level reaches the threshold.
 * paint() reads the level again, so the dots show the level at paint time.
 */
#include "widgets/MidiLevelIndicator.h"

#include "plugin_base/InternalPlugin.h"

using namespace juce;

MidiLevelIndicator::MidiLevelIndicator (InternalPlugin* p) : processor (p) {}

MidiLevelIndicator::~MidiLevelIndicator() { stopTimer(); }

float MidiLevelIndicator::getLevel() const noexcept
{
    auto* p = processor.get();
    if (p == nullptr)
        return 0.0f;

    return showOutput ? p->getMidiOutLevel() : p->getMidiInLevel();
}

int MidiLevelIndicator::numDots (int width, int height) noexcept
{
    return jlimit (4, 12, width > 0 ? height / width : 12);
}

void MidiLevelIndicator::timerCallback()
{
    if (showingTimer.stillShowing() && getLevel() >= repaintThreshold)
        repaint();
}

void MidiLevelIndicator::paint (Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float level = getLevel();
    const int n = numDots (w, h);
    const float pitch = (float) h / (float) n;
    const float left = (float) (w / 2) - pitch / 2.0f + 0.5f;

    for (int i = 0; i < n; ++i)
    {
        // With 12 dots and a level of 0.54 the product is 6.48: dots 0 to 5 are full, dot 6 glows
        // at 0.48, and the rest are black.
        const float glow = jlimit (0.0f, 1.0f, level * (float) n - (float) i);
        g.setColour (Colour (0xFFFFFF00).withMultipliedBrightness (glow));
        g.fillEllipse (left, (float) h - (float) (i + 1) * pitch + 0.5f, pitch - 1.0f, pitch - 1.0f);
    }
}
