/*
 * Adds the setting and removing of cues to the waveform viewer. A click on the waveform marks a
 * pending position and a click on a marker selects its cue; the add and remove buttons act on that
 * state. The pending position is in samples while a stored cue is a fraction of the clip, and -1
 * means none for both and for selectedCue. Changes to this state end in resized, which enables the
 * buttons and places the markers to match.
 */
#include "deck_ui/CueWaveform.h"

#include "look/Palette.h"
#include "sampler/SamplePlayer.h"
#include "sampler_ui/WaveformViewerMaths.h"

#include <cmath>

using namespace juce;

CueWaveform::CueWaveform (SamplePlayer* p) : WaveformViewer (p)
{
    setName ("Cues");

    addButton.setColour (TextButton::buttonColourId, findColour (Palette::accentColourId));
    addButton.setColour (TextButton::buttonOnColourId, findColour (Palette::accentColourId));
    removeButton.setColour (TextButton::buttonColourId, findColour (Palette::textColourId));
    removeButton.setColour (TextButton::buttonOnColourId, findColour (Palette::textColourId));
    addButton.addListener (this);
    removeButton.addListener (this);
    addAndMakeVisible (addButton);
    addAndMakeVisible (removeButton);
    setWantsKeyboardFocus (true);
    resized();
}

CueWaveform::~CueWaveform()
{
    addButton.removeListener (this);
    removeButton.removeListener (this);
}

//==============================================================================
bool CueWaveform::addPendingCue()
{
    auto* p = getPlayer();
    if (p == nullptr || pendingCuePosition < 0.0f)
        return false;

    // Takes the first free cue. When all are in use the pending position is kept and the result is
    // false.
    for (int i = 0; i < SamplePlayer::numCues; ++i)
    {
        if (p->getCuePosition (i) != -1.0f)
            continue;

        const auto length = clipLength();
        // Stored relative to the clip: position 22050 in a clip of 88200 samples becomes 0.25.
        p->setCuePosition (i, length > 0.0 ? (float) (pendingCuePosition / length) : 0.0f);
        selectedCue = i;
        pendingCuePosition = -1.0f;
        // Tells the player's listeners, CueControl among them, so that its buttons show the new
        // state; this component refreshes itself through resized.
        p->sendChangeMessage();
        resized();
        return true;
    }
    return false;
}

bool CueWaveform::removeSelectedCue()
{
    auto* p = getPlayer();
    if (p == nullptr || selectedCue == -1)
        return false;

    p->setCuePosition (selectedCue, -1.0f);
    // Must be cleared before resized, which enables the remove button from it.
    selectedCue = -1;
    p->sendChangeMessage();
    resized();
    return true;
}

void CueWaveform::buttonClicked (Button* button)
{
    if (button == &addButton)
        addPendingCue();
    else if (button == &removeButton)
        removeSelectedCue();
    else
        WaveformViewer::buttonClicked (button);
}

void CueWaveform::mouseDown (const MouseEvent& e)
{
    const auto length = clipLength();
    if (length <= 0.0)
        return;

    // Clicks on markers arrive here too, with the marker as event component. A marker's index is
    // its cue's index; a component of another type casts to null, is not found and is ignored.
    // Pending position and selection exclude each other, so setting one clears the other.
    if (e.eventComponent == this)
    {
        selectedCue = -1;
        pendingCuePosition =
            (float) WaveformViewerMaths::sampleAt (e.position.x, getWidth(), viewStart, viewLength, length);
    }
    else if (const auto k = markers.indexOf (dynamic_cast<PositionIndicator*> (e.eventComponent)); k >= 0)
    {
        selectedCue = k;
        pendingCuePosition = -1.0f;
    }
    else
    {
        return;
    }

    resized();
    repaint();
}

void CueWaveform::timerCallback()
{
    if (!showingTimer.stillShowing())
        return;

    // Only a running or recording player moves anything here; cue changes arrive as messages.
    if (auto* p = playerWithClip(); p != nullptr && (p->isPlaying() || p->isRecording()))
        repaint();
}

void CueWaveform::resized()
{
    const auto w = getWidth(), h = getHeight();
    const bool withPlayer = getPlayer() != nullptr;

    loadButton.setVisible (false);
    if (navigator != nullptr)
    {
        navigator->setBounds (WaveformViewerMaths::navigatorBounds (w, h));
        navigator->setVisible (h >= 30 && w >= 70 && isLongClip());
    }

    // The buttons need room: a waveform too narrow to draw shows none either.
    const bool buttons = withPlayer && h > 30 && w >= 70;
    addButton.setVisible (buttons);
    removeButton.setVisible (buttons);
    // Two buttons of 20 pixels side by side, 4 from the right edge: at width 350 they start at 306
    // and 326.
    addButton.setBounds (w - 44, 4, 20, 20);
    removeButton.setBounds (w - 24, 4, 20, 20);
    addButton.setEnabled (pendingCuePosition != -1.0f);
    removeButton.setEnabled (selectedCue != -1);

    placeMarkers();
    // Stands after placeMarkers so that hiding has the last word.
    if (w < 70)
        for (auto* marker : markers)
            marker->setVisible (false);
}

//==============================================================================
Path CueWaveform::buildOutline (SamplePlayer& p, double start, double end) const
{
    const auto w = getWidth(), h = getHeight();
    const auto half = (float) (h / 2);
    const auto length = (double) p.getClipLengthInSamples();
    Path path;
    // The upper half is traced from the right edge to the left along the middle line; a flipped
    // copy then supplies the lower half.
    path.startNewSubPath ((float) w, half);

    if (length * viewLength > 0.0 && end > start)
    {
        // Samples per pixel, so that each column averages what it covers: half of 441000 samples
        // over 350 pixels gives 630. It stays at least 1 when zoomed in further than one sample
        // per pixel.
        const auto window = jmax (1, (int) (length * viewLength / w));
        for (int x = w - 2; x >= 1; --x)
        {
            const auto at = (int) WaveformViewerMaths::sampleAt (x, w, viewStart, viewLength, length);
            const auto v = WaveformViewerMaths::cueOutlineReach (p.getAveragedLevel (at, window, -1));
            // A point that is not a number or is huge would spoil the path; leaving it out joins
            // its neighbours with a straight line.
            if (std::isnan (v) || v > 100000.0f)
                continue;
            path.lineTo ((float) x, half - half * v);
        }
    }
    path.lineTo (0.0f, half);

    auto mirror = path;
    mirror.applyTransform (AffineTransform::verticalFlip ((float) h));
    path.addPath (mirror);
    // Shrinks both halves together to leave a margin of 4 pixels: at width 350, x runs from 4 to
    // 346.
    path.applyTransform (
        AffineTransform::scale ((float) (w - 8) / (float) w, (float) (h - 8) / (float) h).translated (4.0f, 4.0f));
    return path;
}

void CueWaveform::paint (Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (w < 70)
        return;

    updateShiftedColours();
    if (h < 30)
    {
        paintCompact (g);
        return;
    }

    g.fillAll (findColour (Palette::backgroundColourId));

    auto* p = playerWithClip();
    if (p == nullptr)
    {
        paintDropHighlight (g);
        return;
    }

    const auto length = (double) p->getClipLengthInSamples();
    // viewStart and viewLength are fractions of the clip; start and end are whole samples, cut
    // toward zero.
    const auto start = (double) (juce::int64) (length * viewStart);
    const auto end = (double) (juce::int64) (length * viewLength + start);
    const auto outlinePath = buildOutline (*p, start, end);

    const auto panel = findColour (Palette::panelColourId);
    g.setColour (panel);
    g.fillPath (outlinePath);
    if (w - 8 > 4)
        g.fillRect (4, h / 2, w - 12, 1);
    g.setColour (findColour (Palette::controlColourId));
    g.strokePath (outlinePath, PathStrokeType (1.2f));

    if (p->isPlaying() || p->isRecording())
        paintGlow (g, *p, outlinePath, start, end);

    if (end > start)
    {
        // Without a pending cue the position is -1, which makes k negative, so the range check
        // also covers that case.
        const auto k = ((double) pendingCuePosition - start) / (end - start);
        if (k > 0.0 && k < 1.0 && h - 12 > 0)
        {
            g.setColour (findColour (Palette::accentColourId));
            g.fillRect ((int) (w * k), 6, 1, h - 12);
        }
    }

    if (addButton.isVisible())
    {
        g.setColour (findColour (Palette::backgroundColourId));
        // One backing for both buttons, 42 by 22 pixels. Child components are painted after this
        // method, so the buttons appear on top of it.
        g.fillRect (addButton.getX() - 1, addButton.getY() - 1, 2 * addButton.getWidth() + 2,
                    addButton.getHeight() + 2);
    }

    if (dropMessage.isNotEmpty())
    {
        g.setColour (findColour (Palette::textColourId));
        g.setFont (Font (12.0f, Font::italic));
        g.drawText (dropMessage, Rectangle<int> (5, h - 20, 2 * w / 3, 20), Justification::centredLeft, true);
    }

    paintDropHighlight (g);
}

void CueWaveform::paintGlow (Graphics& g, SamplePlayer& p, const Path& outlinePath, double start, double end)
{
    const bool recording = p.isRecording();
    const auto position = (double) (juce::int64) (recording ? p.getRecordPosition() : p.getRenderPosition());
    // An empty view would divide by zero below, and a position outside the view has nothing to
    // show.
    if (end <= start || position < start || position > end)
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto x = (float) ((position - start) / (end - start) * w);
    // Keeps the sign of the speed: at speed 1 the trail starts 20 pixels left of x, at a negative
    // speed it lies to the right.
    const auto m = 10.0f * p.getTargetSpeed();
    const bool red = recording || (p.isStacking() && p.isPlaying());
    // Recording, stacking and looping glow at full strength; otherwise the glow follows the
    // envelope's level.
    const auto e = (recording || p.isStacking() || p.isLooping())
                       ? 1.0f
                       : jlimit (0.0f, 1.0f, p.getShifter().getEnvelope().getLevel());

    const auto a = red ? Colour (0xFFFF0000) : Colour (0xFF9ACD32).withRotatedHue (m / 200.0f).withAlpha ((uint8) 102);
    // At e = 1 the colour stays as it is; as e falls the hue turns and the alpha drops, down to
    // invisible at 0.
    const auto b = a.withRotatedHue (0.3f * (1.0f - e)).withAlpha (jmin (1.0f, a.getFloatAlpha() * e));
    if (std::abs (m) < 0.01f)
        return;

    // A trail 20 pixels per unit of speed behind the play position; nothing of it from x onwards.
    ColourGradient trail (Colours::transparentBlack, x - 2.0f * m, 0.0f, Colours::transparentBlack, x, 0.0f, false);
    // Full colour sits just before the transparent end, so the trail brightens toward the position
    // and stops sharply there.
    trail.addColour (0.999, b);
    g.setGradientFill (trail);
    g.fillRect (Rectangle<float> (jmin (x - 2.0f * m, x), 0.0f, std::abs (2.0f * m), h));

    const auto lit = (red ? Colour (0xFFFF4500) : Colour (0xFFFFEBCD)).withAlpha (e);
    ColourGradient glow (Colours::transparentBlack, x - 5.0f * m, 0.0f, Colours::transparentBlack, x, 0.0f, false);
    glow.addColour (0.999, lit);
    g.setGradientFill (glow);
    // Beyond its ends the gradient stays transparent, so only the stretch of outline within 5 * m
    // of the position lights up.
    g.fillPath (outlinePath);
}

void CueWaveform::paintCompact (Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (findColour (Palette::controlColourId));
    g.drawLine (0.0f, h / 2.0f, w, h / 2.0f);
    g.drawLine (0.0f, 0.0f, 0.0f, h);
    g.drawLine (w, 0.0f, w, h);

    auto* p = getPlayer();
    // A fraction of the width: 0.25 at width 200 puts the line at 50. Without a player it rests at
    // the left edge.
    const auto progress = p != nullptr ? p->getPlayProgress() : 0.0f;
    g.setColour (findColour (Palette::accentColourId));
    g.drawLine (w * progress, 0.0f, w * progress, h);
}
