/*
 * Draws a clip's file as a thumbnail with a box for the visible window. The clip's change messages
 * lead through followClip to setSource, which reloads the thumbnail only for another file, while
 * the thumbnail's own messages just repaint. Drags end in setWindow, which keeps the window as
 * fractions of the strip from 0 to 1 and notifies listeners. A dropped file goes to the player,
 * not straight to the thumbnail.
 */
#include "sampler_ui/WaveNavigator.h"

#include "look/Palette.h"
#include "sampler/SamplePlayer.h"
#include "sampler_ui/WaveformViewerMaths.h"

using namespace juce;

WaveNavigator::WaveNavigator (SamplePlayer* p) : player (p)
{
    // The thumbnail opens files through these formats, so they must be registered before
    // followClip sets the first source.
    formats.registerBasicFormats();
    thumbnail.addChangeListener (this);
    if (p != nullptr)
        p->getClip().addChangeListener (this);
    followClip();
}

WaveNavigator::~WaveNavigator()
{
    stopTimer();
    thumbnail.removeChangeListener (this);
    if (auto* p = player.get())
        p->getClip().removeChangeListener (this);
}

void WaveNavigator::followClip()
{
    if (auto* p = player.get(); p != nullptr && p->getClipLengthInSamples() > 0)
        setSource (p->getClip().getFile());
}

void WaveNavigator::setSource (const File& file)
{
    if (!file.existsAsFile() || file == currentFile)
        return;

    currentFile = file;
    // The thumbnail takes ownership of the source.
    thumbnail.setSource (new FileInputSource (file));
    repaint();
}

void WaveNavigator::setWindow (double start, double width)
{
    // The width is limited first because the limit of the start depends on it: start 0.9 with
    // width 0.3 becomes 0.7.
    width = jlimit (0.05, 1.0, width);
    start = jmin (jlimit (0.0, 1.0, start), 1.0 - width);
    // Returning here also ends the exchange when a listener answers the change message by setting
    // the same window.
    if (start == windowStart && width == windowWidth)
        return;

    windowStart = start;
    windowWidth = width;
    repaint();
    sendChangeMessage();
}

void WaveNavigator::changeListenerCallback (ChangeBroadcaster* source)
{
    if (source != &thumbnail)
        followClip();
    repaint();
}

void WaveNavigator::timerCallback()
{
    // Only a thumbnail that is still reading has anything new to show.
    if (showingTimer.stillShowing() && !thumbnail.isFullyLoaded())
        repaint();
}

void WaveNavigator::mouseDown (const MouseEvent&)
{
    startAtPress = windowStart;
    // Each drag event measures its vertical distance from the press, so the zoom must start from
    // this width; starting from the current one would compound it.
    widthAtPress = windowWidth;
}

void WaveNavigator::mouseDrag (const MouseEvent& e)
{
    const auto window = WaveformViewerMaths::draggedWindow (widthAtPress, (double) e.getDistanceFromDragStartY(),
                                                            (double) e.position.x, (double) getWidth());
    setWindow (window.start, window.width);
}

void WaveNavigator::filesDropped (const StringArray& files, int, int)
{
    auto* p = player.get();
    if (p == nullptr || files.isEmpty())
        return;

    // Only a file the player can read replaces its clip; a folder or a stray name leaves it alone.
    if (const File file (files[0]); file.existsAsFile())
        p->loadFile (file);
}

void WaveNavigator::paint (Graphics& g)
{
    updateShiftedColours();
    const auto w = getWidth(), h = getHeight();
    g.fillAll (findColour (Palette::deepBackgroundColourId));

    auto* p = player.get();
    if (p != nullptr && p->getClipLengthInSamples() > 0 && thumbnail.getTotalLength() > 0.0 && w > 4 && h > 4)
    {
        const auto area = Rectangle<int> (2, 2, w - 4, h - 4);
        const auto colour = findColour (Palette::controlColourId).withMultipliedBrightness (1.2f);
        ColourGradient fill (colour, 0.0f, 2.0f, colour, 0.0f, (float) h - 2.0f, false);
        fill.addColour (0.5, colour.withMultipliedBrightness (0.5f));
        g.setGradientFill (fill);
        thumbnail.drawChannels (g, area, 0.0, thumbnail.getTotalLength(), 0.96f);
    }

    // At 400 pixels, start 0.25 and width 0.5 give x 101 and width 198. In a very narrow strip the
    // width can drop to zero or below, and then no box is drawn.
    const auto box = Rectangle<float> ((float) ((int) (w * windowStart) + 1), 3.0f,
                                       (float) ((int) (w * windowWidth) - 2), (float) (h - 6));
    if (box.getWidth() > 0.0f && box.getHeight() > 0.0f)
    {
        const auto text = findColour (Palette::textColourId);
        g.setColour (text.withAlpha ((uint8) 64));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (text);
        g.drawRoundedRectangle (box, 4.0f, 1.0f);
    }

    g.setColour (findColour (Palette::contrastColourId));
    g.drawRect (getLocalBounds(), 1);
}
