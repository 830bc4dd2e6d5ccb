/*
 * Draws one player's clip as a stored picture with a live play head on top, and turns mouse
 * gestures and drops into seeks, speed changes and loads. A change message ends in resized, which
 * lays out the children and rebuilds the outline path; paint then copies the picture, drawing it
 * again first when something it depends on has changed. A drag only leaves a target in
 * scrubPosition: the timer steers the clip towards it until the release sets it back to -1. The
 * visible window, viewStart and viewLength, is held as fractions of the clip, so samples and
 * pixels can be mapped at whatever length or width applies.
 */
#include "sampler_ui/WaveformViewer.h"

#include "look/IconSet.h"
#include "look/Palette.h"
#include "sampler/SamplePlayer.h"
#include "sampler_ui/ClipDrops.h"
#include "sampler_ui/WaveformViewerMaths.h"
#include "widgets/DraggingHand.h"

#include <cmath>

using namespace juce;

namespace
{
// Hands out a copy, so the caller owns its drawable and the icon set keeps its own. Null when the
// default look and feel is not an IconSet or has no icon for the position.
std::unique_ptr<Drawable> lookIcon (IconPosition position)
{
    if (auto* icons = dynamic_cast<IconSet*> (&LookAndFeel::getDefaultLookAndFeel()))
        if (auto* icon = icons->getIcon (position))
            return icon->createCopy();
    return {};
}

Font italicFont (float height) { return Font (height, Font::italic); }
} // namespace

WaveformViewer::WaveformViewer (SamplePlayer* p)
{
    setName ("WaveformViewer");
    setMouseCursor (draggingHandCursor());

    // The button copies the images it is given, so the icon may go at the end of this statement;
    // without an icon the button still works.
    if (auto icon = lookIcon (IconPosition::folder))
        loadButton.setImages (icon.get());
    loadButton.setTooltip ("Load\nLoad a sample, or manage the library");
    loadButton.setColour (DrawableButton::backgroundColourId, findColour (Palette::backgroundColourId));
    loadButton.setColour (DrawableButton::backgroundOnColourId, findColour (Palette::backgroundColourId));
    loadButton.addListener (this);
    addAndMakeVisible (loadButton);

    startExternalDrag = [] (const File& file)
    { DragAndDropContainer::performExternalDragDropOfFiles ({file.getFullPathName()}, false, nullptr, nullptr); };

    // The player comes first: updateFromPlayer reads the visible window from the navigator that
    // setPlayer makes.
    setPlayer (p);
    updateFromPlayer();
}

// Takes the viewer out of every listener list it joined, since a broadcaster that outlives it
// would otherwise call a deleted object. A player that has already gone gives null here and needs
// no detaching.
WaveformViewer::~WaveformViewer()
{
    stopTimer();
    loadButton.removeListener (this);
    if (navigator != nullptr)
        navigator->removeChangeListener (this);
    if (auto* p = player.get())
        p->removeChangeListener (this);
    // Delayed releases and an open browse menu hold weak references to the viewer; from here on
    // they get null and do nothing.
    masterReference.clear();
}

//==============================================================================
void WaveformViewer::setPlayer (SamplePlayer* newPlayer)
{
    // Both comparisons are needed. After the attached player is deleted, player gives null while
    // attached keeps the old address, so a new player created at that same address would pass for
    // the current one if only attached were compared.
    if (newPlayer == attached && newPlayer == player.get())
        return;

    // The markers were made for the old player, so they go before the new one is attached.
    for (auto* marker : markers)
        removeChildComponent (marker);
    markers.clear();

    if (navigator != nullptr)
    {
        navigator->removeChangeListener (this);
        removeChildComponent (navigator.get());
    }

    if (auto* old = player.get())
        old->removeChangeListener (this);

    player = newPlayer;
    attached = newPlayer;

    if (newPlayer != nullptr)
    {
        newPlayer->addChangeListener (this);
        loadButton.setToggleState (newPlayer->hasClip(), dontSendNotification);

        // One marker per cue slot. They are added hidden; placeMarkers, reached through resized
        // below, decides what happens to them once it knows whether a clip is loaded.
        for (int i = 0; i < SamplePlayer::numCues; ++i)
        {
            auto* marker = markers.add (new PositionIndicator (*this, newPlayer, PositionIndicator::cueKind, i));
            addChildComponent (marker);
            marker->updatePosition (viewStart, viewLength);
        }

        // The assignment also deletes the previous navigator, which was detached as child and
        // broadcaster above.
        navigator = std::make_unique<WaveNavigator> (newPlayer);
        addChildComponent (navigator.get());
        navigator->addChangeListener (this);
    }
    else
    {
        navigator.reset();
    }

    // Called by hand because the size has not changed, yet the new children need bounds and the
    // outline must come from the new player.
    resized();
}

SamplePlayer* WaveformViewer::getPlayer() const noexcept { return player.get(); }

// The common guard for code that reads levels or maps pixels to samples: a result that is not null
// promises a finished load and a length above zero.
SamplePlayer* WaveformViewer::playerWithClip() const
{
    auto* p = player.get();
    if (p == nullptr || p->getClip().isLoading() || p->getClipLengthInSamples() <= 0)
        return nullptr;
    return p;
}

double WaveformViewer::clipLength() const
{
    auto* p = playerWithClip();
    return p != nullptr ? (double) p->getClipLengthInSamples() : 0.0;
}

// The limit in samples moves with the sample rate: 3,000,000 samples last 62.5 seconds at 48 kHz,
// but only 31.25 seconds at 96 kHz.
bool WaveformViewer::isLongClip() const
{
    return WaveformViewerMaths::showsNavigator (clipLength(), services->getSampleRate());
}

// Sets the window first and calls resized last, because the layout places the markers and builds
// the outline from viewStart and viewLength.
void WaveformViewer::updateFromPlayer()
{
    auto* p = player.get();
    if (p == nullptr)
    {
        title = {};
        resized();
        repaint();
        return;
    }

    // A start of 0.25 with a width of 0.5 shows the middle half of the clip. Without the zoom
    // strip nothing could move the window, so a shorter clip is shown whole.
    if (isLongClip() && navigator != nullptr)
    {
        viewStart = (float) navigator->getWindowStart();
        viewLength = (float) navigator->getWindowWidth();
    }
    else
    {
        viewStart = 0.0f;
        viewLength = 1.0f;
    }

    loadButton.setToggleState (p->hasClip(), dontSendNotification);
    title = WaveformViewerMaths::clipTitle (p->getCurrentPresetTree().getProperty ("title").toString(),
                                            p->getClipFile().getFileNameWithoutExtension());
    // A refusal stays in view until the next drag or until another clip has loaded.
    if (dropMessage.isNotEmpty() && p->getClipFile() != clipAtRefusal)
        dropMessage = {};

    resized();
    repaint();
}

// The player and the zoom strip both report here. The sender does not matter, because
// updateFromPlayer reads the state of both again.
void WaveformViewer::changeListenerCallback (ChangeBroadcaster*)
{
    rebuildWaveformPath();
    updateFromPlayer();
}

//==============================================================================
void WaveformViewer::resized()
{
    const auto w = getWidth(), h = getHeight();
    const bool compact = h < compactHeight;

    // Must come before rebuildWaveformPath below, which derives the colour of each column from
    // waveColour.
    updateWaveColour();

    auto* p = player.get();
    loadButton.setVisible (!compact && p != nullptr);
    loadButton.setBounds (WaveformViewerMaths::loadButtonBounds (w, h, p != nullptr && p->hasClip()));

    // The strip's visibility has to be settled before the outline is rebuilt, since the outline is
    // made smaller while the strip shows.
    if (navigator != nullptr)
    {
        navigator->setBounds (WaveformViewerMaths::navigatorBounds (w, h));
        navigator->setVisible (!compact && isLongClip());
    }

    placeMarkers();
    rebuildWaveformPath();
}

// Derives a weaker colour from the panel colour: the hue turned by a tenth of the circle, the
// saturation cut to about a third. The gradient has the same colour at both ends and runs from
// right to left, the direction in which rebuildWaveformPath adds its stops.
void WaveformViewer::updateWaveColour()
{
    const auto w = getWidth(), h = getHeight();
    waveColour = findColour (Palette::panelColourId).withRotatedHue (0.1f);
    waveColour = waveColour.withSaturation (waveColour.getSaturation() * 0.33f);
    outlineGradient = ColourGradient (waveColour, (float) w, (float) (h / 2), waveColour, 0.0f, (float) (h / 2), false);
    pictureDirty = true;
}

// Only leaves a note for paint, so several colour changes between two frames cost a single
// rebuild.
void WaveformViewer::colourChanged() { coloursChanged = true; }

void WaveformViewer::placeMarkers()
{
    // The compact view is too low for markers, so they hide there even with a clip loaded.
    const bool show = playerWithClip() != nullptr && getHeight() >= compactHeight;
    for (int i = markers.size(); --i >= 0;)
    {
        if (show)
            markers[i]->updatePosition (viewStart, viewLength);
        else
            markers[i]->setVisible (false);
    }
}

// Walks the clip as one closed shape: from the right edge to the left along the first channel,
// above the centre, then back to the right along the second, below it. The old path is cleared
// before the player is checked, so a view that has lost its clip keeps no stale outline. A view
// that is too small returns earlier still and keeps its last path.
void WaveformViewer::rebuildWaveformPath()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    if (w < 20.0f || h < 10.0f)
        return;

    outline.clear();
    pictureDirty = true;
    auto* p = playerWithClip();
    if (p == nullptr)
        return;

    const auto c = (float) (getHeight() / 2);
    // Made afresh on each rebuild, because addColour below would otherwise pile new stops onto
    // those of the previous outline.
    outlineGradient = ColourGradient (waveColour, w, c, waveColour, 0.0f, c, false);
    outline.startNewSubPath (w, c);

    const auto length = (double) p->getClipLengthInSamples();
    if (length * viewLength < WaveformViewerMaths::minimumOutlineSamples)
        return;

    // The number of samples averaged for one column: 480,000 visible samples on 800 pixels give
    // 600. At deep zoom a pixel can cover less than one sample, hence the minimum of 1.
    const auto window = jmax (1, (int) (length * viewLength / w));
    const bool redTint = p->isRecording() || (p->isStacking() && p->isPlaying());
    auto sampleAt = [&] (int x)
    { return (int) WaveformViewerMaths::sampleAt ((double) x, (double) w, viewStart, viewLength, length); };

    for (int x = (int) w - 2; x >= 1; --x)
    {
        const auto u = p->getAveragedLevel (sampleAt (x), window, 0);
        // Loud columns are brighter and stronger in colour: a level of 1 gives saturation 0.5 and
        // brightness 0.55, a level of 0 gives 0.3 and 0.05. The next line turns the hue of quiet
        // columns by up to 0.1.
        auto colour = waveColour.withSaturation (0.2f * u + 0.3f).withBrightness (0.5f * u + 0.05f);
        colour = colour.withRotatedHue (0.1f * (1.0f - u));
        // Darkens the columns towards both sides: 1 in the middle, near 0 at the edges. With a
        // width of 800, column 600 lies 200 from the centre and gets 1 - 400 / 800 = 0.5.
        const auto edge = 1.0f - 2.0f * std::trunc (std::abs ((float) x - w / 2.0f)) / w;
        colour = colour.withBrightness (jmin (1.0f, colour.getBrightness() * edge));
        if (redTint)
            colour = colour.interpolatedWith (Colour (0xFFFF0000), 0.5f);
        // The gradient starts at the right edge, so the position is mirrored: column 600 of 800
        // sits at 0.25. As x falls the positions rise.
        outlineGradient.addColour (1.0 - (double) x / (double) w, colour);
        outline.lineTo ((float) x, c - c * WaveformViewerMaths::outlineReach (u));
    }

    for (int x = 2; x <= (int) w - 1; ++x)
        outline.lineTo ((float) x,
                        c + c * WaveformViewerMaths::outlineReach (p->getAveragedLevel (sampleAt (x), window, 1)));

    outline.closeSubPath();

    // Shrinking by 8 pixels and moving by 4 leaves a margin at the left and right: on a width of
    // 800, x = 0 lands on 4 and x = 800 on 796.
    AffineTransform fit;
    if (navigator != nullptr && navigator->isVisible())
    {
        const auto n = navigator->getHeight();
        fit = AffineTransform::scale ((w - 8.0f) / w, (h - 8.0f - (float) (n / 2)) / h)
                  .translated (4.0f, 4.0f - (float) (n / 4));
    }
    else
    {
        fit = AffineTransform::scale ((w - 8.0f) / w, (h - 8.0f) / h).translated (4.0f, 4.0f);
    }
    outline.applyTransform (fit);
}

//==============================================================================
void WaveformViewer::drawCentredText (Graphics& g, const String& text)
{
    g.setColour (findColour (Palette::textColourId).withAlpha ((uint8) 128));
    g.setFont (italicFont (11.0f));
    g.drawText (text, getLocalBounds(), Justification::centred, true);
}

void WaveformViewer::paint (Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (w < 70 || h < 10)
        return;

    updateShiftedColours();
    auto* p = player.get();

    // The compact view needs neither clip nor player; without a player the dot rests at the left.
    // Its travel is the width less its diameter, so it stays inside: at 200 by 20 pixels the dot
    // is 15 wide and half way through starts at 92.5.
    if (h < compactHeight)
    {
        g.setColour (Colour (0xFF808080));
        g.fillRect (5, h / 2 - 2, w - 10, 4);
        const auto diameter = 0.75f * (float) h;
        const auto progress = p != nullptr ? jlimit (0.0f, 1.0f, p->getPlayProgress()) : 0.0f;
        g.setColour (Colours::white);
        g.fillEllipse (((float) w - diameter) * progress, ((float) h - diameter) / 2.0f, diameter, diameter);
        return;
    }

    g.fillAll (findColour (Palette::deepBackgroundColourId));

    // This branch and the next return before the end of paint, so each draws the drop frame
    // itself.
    if (p == nullptr)
    {
        drawCentredText (g, dropMessage.isNotEmpty() ? dropMessage : "drop audio here");
        paintDropHighlight (g);
        return;
    }

    auto* loaded = playerWithClip();
    if (loaded == nullptr)
    {
        if (p->getLoadCommands().isDownloading())
        {
            // The web client tells whether a download runs, not how far it is: the arc turns.
            const auto turn = (float) (Time::getMillisecondCounter() % 1200) / 1200.0f;
            // The angle comes from the clock and not from a frame count, so late frames do not
            // slow it: 300 ms into a period is a quarter turn. The timer repaints while a download
            // runs, which keeps the arc moving.
            Path arc;
            const auto centre = getLocalBounds().getCentre().toFloat();
            arc.addCentredArc (centre.x, centre.y, 20.0f, 20.0f, turn * MathConstants<float>::twoPi, 0.0f,
                               MathConstants<float>::halfPi, true);
            g.setColour (findColour (Palette::textColourId));
            g.strokePath (arc, PathStrokeType (2.0f));
        }
        else
        {
            // A refusal outranks the loading text, and that outranks the invitation to drop.
            drawCentredText (g, dropMessage.isNotEmpty() ? dropMessage
                                : p->isBusy()            ? String ("... loading ...")
                                                         : String ("drop audio here"));
        }
        paintDropHighlight (g);
        return;
    }

    // The colour must be renewed before the path, whose gradient is built from it. The other
    // branch catches an outline that could not be built earlier, for example because the view was
    // too small at the time.
    if (coloursChanged)
    {
        coloursChanged = false;
        updateWaveColour();
        rebuildWaveformPath();
    }
    else if (outline.isEmpty())
    {
        rebuildWaveformPath();
    }

    // The background, stripes and outline change only with the clip, the window, the size or the
    // colours: they are drawn once into a picture that every frame then copies.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto redState = loaded->isRecording() || loaded->isStacking();
    const auto measures = loaded->getParameter (SamplePlayer::syncedLengthIndex).getPlainValue();
    // New paths and colours announce themselves through pictureDirty. The display scale, the
    // measure count and the red state do not, so each frame compares them with the values the
    // picture was last drawn with.
    if (pictureDirty || picture.isNull() || pictureScale != scale || pictureMeasures != measures
        || pictureRed != redState)
    {
        renderPicture (*loaded, scale);
        pictureScale = scale;
        pictureMeasures = measures;
        pictureRed = redState;
    }
    // The picture is in physical pixels and is fitted back into the view: at scale 2 a view of 400
    // by 100 has a picture of 800 by 200, which keeps the outline sharp.
    g.drawImage (picture, getLocalBounds().toFloat());

    const auto caption = dropMessage.isNotEmpty() ? dropMessage : title;
    g.setColour (findColour (Palette::textColourId).withAlpha ((uint8) (dropMessage.isNotEmpty() ? 255 : 128)));
    g.setFont (italicFont (12.0f));
    g.drawText (caption, Rectangle<int> (5, h - 20, 2 * w / 3, 20), Justification::centredLeft, true);

    // The play head moves from frame to frame, so it is drawn over the copy and never into the
    // picture.
    if (loaded->isPlaying() || loaded->isRecording())
        drawPlayHead (g, *loaded);

    paintDropHighlight (g);
}

// The transform lets the drawing below use the view's own coordinates whatever the display scale
// is. Clearing pictureDirty is left to the end; paint records the other values the picture depends
// on.
void WaveformViewer::renderPicture (SamplePlayer& p, float scale)
{
    const auto w = getWidth(), h = getHeight();
    picture =
        Image (Image::ARGB, jmax (1, roundToInt ((float) w * scale)), jmax (1, roundToInt ((float) h * scale)), true);
    Graphics g (picture);
    g.addTransform (AffineTransform::scale (scale));
    g.fillAll (findColour (Palette::deepBackgroundColourId));

    const bool redState = p.isRecording() || p.isStacking();
    // Stripes appear only on clips without a zoom strip. Those are shown whole, so k / measures is
    // also the position across the view.
    if (!WaveformViewerMaths::showsNavigator ((double) p.getClipLengthInSamples(), services->getSampleRate()))
    {
        const auto stripe = redState ? Colour (0xFF8B0000) : Colours::white.withAlpha ((uint8) 13);
        ColourGradient stripes (stripe, 0.0f, 0.0f, Colours::transparentBlack, (float) w, 0.0f, false);
        const auto measures = (double) p.getParameter (SamplePlayer::syncedLengthIndex).getPlainValue();
        // With 4 measures, stripes stand at 0, 0.25, 0.5 and 0.75. Each fades out towards the
        // next, and the clear stop 0.01 before that one, at 0.24 for instance, makes its left edge
        // sharp.
        for (int k = 1; (double) k < measures; ++k)
        {
            // With 100 measures or more the first clear stop would fall at or before the start of
            // the gradient, so it is left out.
            if ((double) k / measures - 0.01 > 0.0)
                stripes.addColour ((double) k / measures - 0.01, Colours::transparentBlack);
            stripes.addColour ((double) k / measures, stripe);
        }
        g.setGradientFill (stripes);
        g.fillAll();
    }

    g.setGradientFill (outlineGradient);
    g.fillPath (outline);
    // The stroke darkens outwards from the middle of the view. The radius reaches from the centre
    // to a quarter of the width on the bottom edge, about 224 pixels in a view of 800 by 200.
    const auto rim = waveColour.withRotatedHue (0.1f).withMultipliedBrightness (0.4f);
    g.setGradientFill (
        ColourGradient (waveColour, (float) w / 2.0f, (float) h / 2.0f, rim, (float) w / 4.0f, (float) h, true));
    g.strokePath (outline, PathStrokeType (1.5f));
    pictureDirty = false;
}

// Maps the position into the visible window and draws nothing outside it. With 480,000 samples, a
// start of 0.25 and a width of 0.5, the window runs from 120,000 to 360,000, so position 180,000
// lands at x = 200 on a width of 800. The test for an empty window also keeps the division below
// from dividing by zero.
void WaveformViewer::drawPlayHead (Graphics& g, SamplePlayer& p)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto length = (double) p.getClipLengthInSamples();
    const bool recording = p.isRecording();
    const bool redState = recording || p.isStacking();
    const auto position = recording ? p.getRecordPosition() : p.getRenderPosition();
    const auto start = length * viewStart;
    const auto end = start + length * viewLength;
    if (end <= start || position < start || position > end)
        return;

    const auto x = (float) ((position - start) / (end - start) * w);

    // The trail shows the speed the clip runs at: its own target, times its deck's play speed.
    auto speed = p.getTargetSpeed();
    // Semitones become a factor: +12 doubles the speed, -12 halves it.
    if (auto* deck = p.getLinkedDeck())
        speed *= std::pow (2.0f, deck->getPlaySpeedSemitones() / 12.0f);
    // The unit of the trail in pixels: at speed 1 it is 10, so the trail is 20 pixels long and the
    // lit part of the outline 50. A negative speed puts both on the other side of the head, which
    // is why the rectangles below use jmin and abs.
    const auto t = 10.0f * speed;

    // Only a clip that plays once fades with its envelope. Loops, tracks and the red states keep
    // the head at full strength.
    const auto e = (p.isLooping() || p.isTrack() || redState)
                       ? 1.0f
                       : jlimit (0.0f, 1.0f, p.getShifter().getEnvelope().getLevel());
    auto head =
        redState ? Colour (0xFFFF0000) : Colour (0xFF9ACD32).withRotatedHue (t / 200.0f).withAlpha ((uint8) 102);
    head = head.withRotatedHue ((1.0f - e) * 0.3f);
    head = head.withAlpha (jlimit (0.0f, 1.0f, head.getFloatAlpha() * e));

    // Below a speed of 0.05 the trail would be shorter than a pixel, so it is left out.
    if (std::abs (t) >= 0.5f)
    {
        // The gradient peaks at the head, in its middle, but only the half behind the head is
        // filled.
        ColourGradient trail (Colours::transparentBlack, x - 2.0f * t, 0.0f, Colours::transparentBlack, x + 2.0f * t,
                              0.0f, false);
        trail.addColour (0.5, head);
        g.setGradientFill (trail);
        g.fillRect (Rectangle<float> (jmin (x - 2.0f * t, x), 0.0f, std::abs (2.0f * t), h));

        // The outline lights up behind the play head only: the last stop, at the head, is clear.
        const auto glow = (redState ? Colour (0xFFFF4500) : Colour (0xFFFFEBCD)).withAlpha (e);
        ColourGradient lit (Colours::transparentBlack, x - 5.0f * t, 0.0f, Colours::transparentBlack, x, 0.0f, false);
        lit.addColour (0.999, glow);
        // Restores the clip region at the end of this block; otherwise the thin line below could
        // be cut off.
        const Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (
            Rectangle<float> (jmin (x - 5.0f * t, x), 0.0f, std::abs (5.0f * t), h).getSmallestIntegerContainer());
        g.setGradientFill (lit);
        g.fillPath (outline);
    }

    // A slow or halted clip has little or no trail, so below a speed of 0.2 a line marks the
    // position. Its opacity is at least 0.4, which keeps it visible when the envelope has faded
    // out.
    if (std::abs (t) < 2.0f)
    {
        g.setColour (head.withAlpha (jmax (head.getFloatAlpha(), 0.4f)));
        g.fillRect (Rectangle<float> (x, 0.0f, 1.0f, h));
    }
}

void WaveformViewer::paintDropHighlight (Graphics& g)
{
    if (!dragHover)
        return;
    g.setColour (Colour (0xFFADFF2F));
    g.drawRect (getLocalBounds(), 2);
}

//==============================================================================
PopupMenu WaveformViewer::presetInfoMenu (const ValueTree& preset)
{
    auto entries = [] (const ValueTree& tree, PopupMenu& menu)
    {
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            menu.addItem (name.toString() + ": " + tree[name].toString(), false, false, nullptr);
        }
    };

    PopupMenu menu;
    // Goes one level deep: a child's own children are not listed. The submenus come first, then
    // the properties of the preset itself.
    for (const auto& child : preset)
    {
        PopupMenu sub;
        entries (child, sub);
        menu.addSubMenu (child.getType().toString(), sub);
    }
    entries (preset, menu);
    return menu;
}

// For staff a right press ends at the menu and starts no scrub; for other users it scrubs like a
// left press.
void WaveformViewer::mouseDown (const MouseEvent& e)
{
    // Staff look at the current preset's record with a right press; the entries only show it.
    if (auto* any = player.get(); any != nullptr && e.mods.isPopupMenu() && services->isStaffUser())
    {
        presetInfoMenu (any->getCurrentPresetTree()).showMenuAsync (PopupMenu::Options().withTargetComponent (this));
        return;
    }

    auto* p = playerWithClip();
    if (p == nullptr)
        return;

    // Each press may start one external drag, so the mark of the previous one is cleared here.
    externalDragStarted = false;
    const auto target = WaveformViewerMaths::sampleAt (e.position.x, getWidth(), viewStart, viewLength, clipLength());
    p->getShifter().requestSeek (target);
    // Speed 0 holds the clip at the target. scrubPosition is not set yet, so the timer leaves this
    // value alone until the first drag.
    p->getParameter (SamplePlayer::freqIndex).setPlainValue (0.0f);
    p->setScrubbing (true);
    setMouseCursor (MouseCursor::PointingHandCursor);
    p->focus();
}

void WaveformViewer::mouseDrag (const MouseEvent& e)
{
    auto* p = playerWithClip();
    if (p == nullptr)
        return;

    // Far out of the view the drag takes the clip's file to other programs, once per drag.
    if (!externalDragStarted && !getLocalBounds().contains (e.getPosition())
        && roundToInt (e.getDistanceFromDragStart()) > externalDragDistance)
        if (const auto file = p->getClipFile(); file != File() && startExternalDrag != nullptr)
        {
            // Set before the call, so that a drag event arriving while the external drag runs
            // cannot start a second one.
            externalDragStarted = true;
            startExternalDrag (file);
        }

    // Only the target is stored; the timer does the steering. A stopped clip is started below,
    // since otherwise there would be no movement to steer.
    scrubPosition = WaveformViewerMaths::sampleAt (e.position.x, getWidth(), viewStart, viewLength, clipLength());
    if (!p->isPlaying())
        p->playFrom (scrubPosition, 1.0f);
}

void WaveformViewer::mouseUp (const MouseEvent& e)
{
    setMouseCursor (draggingHandCursor());

    auto* p = playerWithClip();
    // The cursor is reset in any case, but a release that belongs to another component must not
    // touch the playback.
    if (p == nullptr || e.originalComponent != this)
        return;

    p->getParameter (SamplePlayer::freqIndex).setPlainValue (1.0f);
    // Without this the timer would go on writing its own speed over the 1.0 set above.
    scrubPosition = -1.0;
    p->setScrubbing (false);

    // A clip that is already running simply carries on from where the scrub left it.
    if (!p->isPlaying())
    {
        p->playFrom (WaveformViewerMaths::sampleAt (e.position.x, getWidth(), viewStart, viewLength, clipLength()),
                     1.0f);
        // In Drum mode a release sounds one hit.
        if (p->getPlayMode() == SamplePlayer::drumMode || p->getPlayProgress() >= 1.0f)
            releaseWhenSounding (maximumReleaseWaits);
    }
}

// Checks again every 10 ms, up to 50 times, so after about half a second it releases even if no
// envelope was seen. It reads the player anew each time, because that may be deleted or replaced
// between two checks.
void WaveformViewer::releaseWhenSounding (int waitsLeft)
{
    auto* p = player.get();
    if (p == nullptr)
        return;

    // A release before the audio thread has started the hit would cancel it: wait until the
    // envelope sounds (or give up waiting when no audio runs).
    if (p->getShifter().getEnvelope().getLevel() > 0.0f || waitsLeft <= 0)
    {
        p->releaseEnvelope();
        return;
    }

    // The delay can outlive the viewer, so the callback holds a weak reference and stops the chain
    // when the viewer has gone.
    WeakReference<WaveformViewer> self (this);
    Timer::callAfterDelay (releaseWaitMs,
                           [self, waitsLeft]
                           {
                               if (auto* viewer = self.get())
                                   viewer->releaseWhenSounding (waitsLeft - 1);
                           });
}

void WaveformViewer::mouseExit (const MouseEvent& e)
{
    ColorShiftingComponent::mouseExit (e);
    dragHover = false;
    setMouseCursor (MouseCursor::NormalCursor);
}

void WaveformViewer::timerCallback()
{
    if (!showingTimer.stillShowing())
        return;

    auto* p = player.get();
    if (p == nullptr)
    {
        stopTimer(); // the player has gone: nothing here moves any more
        return;
    }

    // While recording, the clip's levels change under the view, so the outline is rebuilt on each
    // tick. That also marks the picture for redrawing.
    const bool recording = p->isRecording() || (p->isStacking() && p->isPlaying());
    if (recording)
        rebuildWaveformPath();
    // An idle player causes no repaint, so a view at rest costs next to nothing.
    if (recording || p->isPlaying() || p->isStacking() || p->getLoadCommands().isDownloading())
        repaint();

    // The value -1 means that no drag is steering. Each tick measures the distance from the render
    // position to the target again, so the speed adapts as the clip approaches; when the step asks
    // for a jump, the clip seeks straight to the target.
    if (scrubPosition != -1.0 && services->getBlockSize() != 0 && playerWithClip() != nullptr)
    {
        const auto step = WaveformViewerMaths::scrubStep (scrubPosition, p->getRenderPosition(), p->getSampleRate());
        p->getParameter (SamplePlayer::freqIndex).setPlainValue (step.freq);
        if (step.jump)
            p->getShifter().requestSeek (scrubPosition);
    }
}

// One button with two uses: with a clip loaded a click calls stopAll, without one it opens the
// browse menu.
void WaveformViewer::buttonClicked (Button* button)
{
    auto* p = player.get();
    if (button != &loadButton || p == nullptr)
        return;

    if (p->hasClip())
    {
        p->stopAll();
        loadButton.setToggleState (false, dontSendNotification);
        return;
    }

    // The menu returns at once and its answer comes later, when the viewer or the player may be
    // gone. The callback therefore checks both, and the choice goes to whichever player is
    // attached by then.
    WeakReference<WaveformViewer> self (this);
    p->getLoadCommands().createBrowseMenu().showMenuAsync (
        PopupMenu::Options().withTargetComponent (&loadButton),
        [self] (int result)
        {
            auto* viewer = self.get();
            auto* chosen = viewer != nullptr ? viewer->getPlayer() : nullptr;
            if (chosen == nullptr)
                return;
            chosen->getLoadCommands().handleBrowserMenuResult (result);
            viewer->loadButton.setToggleState (chosen->hasClip(), dontSendNotification);
        });
}

//==============================================================================
bool WaveformViewer::isInterestedInDragSource (const SourceDetails& details)
{
    const auto text = details.description.toString();
    return text == "File Tree" || text == "Sample" || text == "drum" || File::isAbsolutePath (text)
           || URL::isProbablyAWebsiteURL (text);
}

void WaveformViewer::itemDragEnter (const SourceDetails&)
{
    dragHover = true;
    dropMessage = {};
    repaint();
}

void WaveformViewer::itemDragExit (const SourceDetails&)
{
    dragHover = false;
    repaint();
}

void WaveformViewer::endDrag()
{
    dragHover = false;
    setMouseCursor (MouseCursor::NormalCursor);
    repaint();
}

// Remembers the clip that was loaded at the refusal. updateFromPlayer compares the files, so a
// change message about the same clip does not wipe the text before it can be read.
void WaveformViewer::refuseDrop (const String& reason)
{
    dropMessage = reason;
    auto* p = player.get();
    clipAtRefusal = p != nullptr ? p->getClipFile() : File();
    repaint();
}

bool WaveformViewer::loadLocalFile (const File& file)
{
    auto* p = player.get();
    if (p == nullptr)
        return false;

    // A file tree's selection or a dropped path can be a folder, so this is ruled out before the
    // loader is asked.
    if (file.isDirectory())
    {
        refuseDrop ("A folder cannot be loaded here");
        return false;
    }

    return takeDrop (ClipDrops::loadFile (*p, file));
}

bool WaveformViewer::loadLink (const String& link)
{
    auto* p = player.get();
    return p != nullptr && takeDrop (ClipDrops::loadLink (*p, link));
}

// The text carries the result: empty means the drop was taken, anything else is the reason to
// show. The return value passes this on as true or false.
bool WaveformViewer::takeDrop (const String& refusal)
{
    if (refusal.isNotEmpty())
    {
        refuseDrop (refusal);
        return false;
    }

    dropMessage = {};
    return true;
}

// The fixed name is tested first, then a path, then a link, so text that is an absolute path is
// never treated as a link. Whichever branch runs, endDrag at the end removes the hover frame.
void WaveformViewer::itemDropped (const SourceDetails& details)
{
    const auto text = details.description.toString();

    if (player.get() == nullptr)
        refuseDrop ("No sampler to load into");
    else if (text == "File Tree")
    {
        // The source component may have gone during the drag or be of another type; the cast then
        // gives null and nothing is loaded.
        if (auto* tree = dynamic_cast<FileTreeComponent*> (details.sourceComponent.get()))
            loadLocalFile (tree->getSelectedFile());
    }
    else if (File::isAbsolutePath (text))
        loadLocalFile (File (text));
    else if (URL::isProbablyAWebsiteURL (text))
        loadLink (text);
    else
        refuseDrop ("Drop audio files or links here");

    endDrag();
}

void WaveformViewer::fileDragEnter (const StringArray&, int, int)
{
    dragHover = true;
    dropMessage = {};
    repaint();
}

void WaveformViewer::fileDragExit (const StringArray&)
{
    dragHover = false;
    repaint();
}

void WaveformViewer::filesDropped (const StringArray& files, int, int)
{
    // A player holds one clip, so of several dropped files only the first is loaded.
    if (player.get() != nullptr && !files.isEmpty())
        loadLocalFile (File (files[0]));

    dragHover = false;
    repaint();
}
