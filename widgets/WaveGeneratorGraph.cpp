/*
 * Keeps the trace as a picture in an image and adds just the newest part on each paint. The timer
 * asks for a repaint once more than ten values wait; paint then moves them from the display ring
 * into history, and scrollIn shifts the image left and draws them at its right edge. Both steps
 * use the same writeIndex, so scrollIn advances it last. Mouse positions go the other way, through
 * setPad into the two parameters, whose values markerPosition turns back into a marker.
 */
#include "widgets/WaveGeneratorGraph.h"

#include "look/PaintHelpers.h"
#include "look/Palette.h"

#include <cmath>

using namespace juce;

namespace
{
// The cast holds because setParameters, which fills these references, takes MidiParam pointers
// only. The result is null once the parameter has been deleted, so callers test it on every use.
MidiParam* asParam (const WeakReference<MidiLearner>& ref) { return static_cast<MidiParam*> (ref.get()); }
} // namespace

WaveGeneratorGraph::WaveGeneratorGraph (WaveGenerator* generatorToShow) : generator (generatorToShow)
{
    // Added without being made visible, so the chooser stays hidden until mouseEnter fades it in.
    addChildComponent (waveSelector);
    waveSelector.addChangeListener (this);
    refreshWaveSelector();
}

WaveGeneratorGraph::~WaveGeneratorGraph()
{
    waveSelector.removeChangeListener (this);
    stopTimer();
}

void WaveGeneratorGraph::setWaveGenerator (WaveGenerator* newGenerator, std::function<bool()> stillThere)
{
    // The pointer and its check are replaced together before the calls below, since
    // refreshWaveSelector and updateTimer both go through getWaveGenerator. With null the chooser
    // keeps its last selection and the timer stops.
    generator = newGenerator;
    generatorAlive = std::move (stillThere);
    refreshWaveSelector();
    setParameters (nullptr, nullptr);
    updateTimer();
    repaint();
}

WaveGenerator* WaveGeneratorGraph::getWaveGenerator()
{
    // The callback is asked before the pointer is handed out, because the generator may have gone
    // with its owner. Without a callback the pointer is returned as it is.
    if (generator != nullptr && generatorAlive && !generatorAlive())
    {
        generator = nullptr;
        generatorAlive = nullptr;
    }

    return generator;
}

void WaveGeneratorGraph::refreshWaveSelector()
{
    if (auto* g = getWaveGenerator())
        waveSelector.setSelectedIndex (g->getWaveType());
}

void WaveGeneratorGraph::setParameters (MidiParam* horizontal, MidiParam* vertical)
{
    xParam = horizontal;
    yParam = vertical;
    repaint();
}

void WaveGeneratorGraph::changeListenerCallback (ChangeBroadcaster* source)
{
    // A negative index means that nothing is selected and must not reach the generator as a wave
    // type.
    if (auto* g = getWaveGenerator(); source == &waveSelector && g != nullptr && waveSelector.getSelectedIndex() >= 0)
        g->setWaveType (waveSelector.getSelectedIndex());
}

void WaveGeneratorGraph::updateTimer()
{
    if (getWaveGenerator() != nullptr && isShowing())
        startTimer (50);
    else
        stopTimer();
}

void WaveGeneratorGraph::timerCallback()
{
    auto* g = getWaveGenerator();

    if (g == nullptr || !isShowing())
    {
        stopTimer();
        return;
    }

    if (g->displayFifo.getNumReady() > 10)
        repaint();
}

void WaveGeneratorGraph::resized()
{
    // Below 11 pixels in either direction the old image and the chooser's bounds stay as they
    // were.
    if (getWidth() < 11 || getHeight() < 11)
        return;

    image = Image (Image::RGB, getWidth(), getHeight(), true);
    Graphics (image).fillAll (findColour (Palette::deepBackgroundColourId));
    waveSelector.setBounds (getWidth() - 42, 2, 40, 20);
}

void WaveGeneratorGraph::scrollIn (int numNew)
{
    const auto w = image.getWidth();
    const auto h = (float) image.getHeight();
    const auto deep = findColour (Palette::deepBackgroundColourId);
    // A full history spans the width, so 64 new values in a 400 pixel image take 64 * 400 / 512 =
    // 50 columns. The fraction is dropped, so a small batch in a very narrow view can give 0.
    const auto t = (int) ((float) numNew * (float) w / (float) historySize);

    image.moveImageSection (0, 0, t, 0, w - t, image.getHeight());

    Graphics g (image);
    g.setColour (deep);
    g.fillRect (w - t, 0, t, image.getHeight());

    // Moves the brightness by half the scale, wrapping at 1, so the line stands out on dark and
    // light backgrounds: 0.1 gives 0.6, 0.7 gives 0.2.
    const auto line = deep.withBrightness (std::fmod (deep.getBrightness() + 0.5f, 1.0f));
    // Starts in the last column of the old picture, at the height where the previous batch ended,
    // so that the two pieces join.
    const auto x0 = (float) (w - t - 1);
    auto* vertical = asParam (yParam);

    Path stroke, fill;
    stroke.startNewSubPath (x0, lastY);
    fill.startNewSubPath (x0, h / 2.0f);
    fill.lineTo (x0, lastY);

    float x = x0, y = lastY;

    for (int k = 0; k < numNew; ++k)
    {
        // Halving leaves headroom: a value of 1 becomes 0.5 and lands at a quarter of the height,
        // -1 at three quarters.
        auto v = history[(size_t) ((k + writeIndex) % historySize)] * 0.5f;
        if (vertical != nullptr)
            v *= vertical->getNormalisedValue();

        x = (float) (int) ((float) k / (float) numNew * (float) t + x0);
        y = (1.0f - (v + 1.0f) / 2.0f) * h;
        stroke.lineTo (x, y);
        fill.lineTo (x, y);
    }

    // Leads the outline back to the middle line, so the fill covers the area between the wave and
    // the centre.
    fill.lineTo (x + 1.0f, y);
    fill.lineTo (x + 1.0f, h / 2.0f);
    lastY = y;

    const auto bright = deep.withBrightness (jmin (1.0f, deep.getBrightness() + 0.2f));
    ColourGradient gradient (bright, 0.0f, 0.1f * h, bright, 0.0f, 0.9f * h, false);
    gradient.addColour (0.45, deep);
    gradient.addColour (0.55, deep);
    g.setGradientFill (gradient);
    g.fillPath (fill);
    g.setColour (line);
    g.strokePath (stroke, PathStrokeType (1.3f, PathStrokeType::curved, PathStrokeType::rounded));

    writeIndex = (writeIndex + numNew) % historySize;
}

void WaveGeneratorGraph::paint (Graphics& g)
{
    updateShiftedColours();
    auto* shown = getWaveGenerator();

    if (shown == nullptr)
    {
        g.fillAll (findColour (Palette::deepBackgroundColourId));
        return;
    }

    // Painting is what empties the ring, whatever caused the repaint. While the image has another
    // width than the view, the values are left waiting.
    if (shown->displayFifo.getNumReady() > 10 && image.getWidth() == getWidth())
    {
        const auto numNew = shown->displayFifo.readInto (history.data(), historySize, writeIndex);
        if (numNew > 0)
            scrollIn (numNew);
    }

    g.drawImage (image, getLocalBounds().toFloat());

    // Each axis is drawn from its own parameter; an unbound one keeps the marker in the middle.
    if (const auto marker = markerPosition (asParam (xParam), asParam (yParam), getWidth(), getHeight()))
    {
        const auto accent = findColour (Palette::accentColourId);
        const Rectangle<float> circle (marker->x - 5.0f, marker->y - 5.0f, 10.0f, 10.0f);
        g.setColour (accent.withAlpha ((uint8) 0x99));
        g.fillEllipse (circle);
        g.setColour (accent);
        g.drawEllipse (circle, 1.3f);
    }

    drawScreenGlare (g, *this);
    drawInnerShadow (g, *this);
}

void WaveGeneratorGraph::mouseEnter (const MouseEvent& e)
{
    ColorShiftingComponent::mouseEnter (e);
    Desktop::getInstance().getAnimator().fadeIn (&waveSelector, 250);
}

void WaveGeneratorGraph::mouseExit (const MouseEvent& e)
{
    ColorShiftingComponent::mouseExit (e);
    // Moving onto the chooser also leaves this component, so the children are included in the
    // test; otherwise it would fade out under the pointer.
    if (!isMouseOver (true))
        Desktop::getInstance().getAnimator().fadeOut (&waveSelector, 1000);
}

std::optional<Point<float>> WaveGeneratorGraph::markerPosition (MidiParam* horizontal, MidiParam* vertical, int width,
                                                                int height)
{
    if (horizontal == nullptr && vertical == nullptr)
        return std::nullopt;

    const auto x = horizontal != nullptr ? horizontal->getValue() : 0.5f;
    const auto y = vertical != nullptr ? vertical->getValue() : 0.5f;
    // Screen y grows downwards, so the vertical value is flipped: 0.25 and 0.75 in a 200 by 100
    // view give (50, 25).
    return Point<float> (x * (float) width, (float) height - y * (float) height);
}

void WaveGeneratorGraph::setPad (Point<float> position)
{
    // Protects the divisions below. The results are clamped because a drag continues outside the
    // view.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // A pad bound on one axis only moves that axis.
    if (auto* horizontal = asParam (xParam))
        horizontal->setValueNotifying (jlimit (0.0f, 1.0f, position.x / (float) getWidth()), true, 0.0);
    if (auto* vertical = asParam (yParam))
        vertical->setValueNotifying (jlimit (0.0f, 1.0f, 1.0f - position.y / (float) getHeight()), true, 0.0);
    repaint();
}

void WaveGeneratorGraph::mouseDown (const MouseEvent& e)
{
    auto* horizontal = asParam (xParam);
    auto* vertical = asParam (yParam);
    // Gestures open before setPad so that the first value change already falls inside them;
    // mouseUp closes them.
    if (horizontal != nullptr)
        horizontal->beginGesture();
    if (vertical != nullptr)
        vertical->beginGesture();
    if (horizontal != nullptr || vertical != nullptr)
        setPad (e.position);

    if (showSelector)
        Desktop::getInstance().getAnimator().fadeOut (&waveSelector, 500);
}

void WaveGeneratorGraph::mouseDrag (const MouseEvent& e) { setPad (e.position); }

void WaveGeneratorGraph::mouseUp (const MouseEvent&)
{
    if (showSelector)
        Desktop::getInstance().getAnimator().fadeIn (&waveSelector, 500);

    if (auto* horizontal = asParam (xParam))
        horizontal->endGesture();
    if (auto* vertical = asParam (yParam))
        vertical->endGesture();
}
