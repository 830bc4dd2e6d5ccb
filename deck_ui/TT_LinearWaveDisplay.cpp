/*
 * Draws the deck in two cached stages: paintImage fills a fixed 800 by 100 image with half a
 * waveform, and renderPicture stretches that image twice, mirrored, into a picture of the view's
 * pixel size. A timer tick marks the picture stale and asks for a repaint; paint then renders it
 * again or just copies it. The tick, the paint, the mouse and the drop handlers reach the deck
 * through liveDeck, which also detaches the scratcher and closes the panels once the deck is gone.
 * Mouse drags become one signed distance for the scratcher, and internal drags are sorted by
 * dragKindOf before anything is loaded.
 */
#include "deck_ui/TT_LinearWaveDisplay.h"

#include "core/CustomPlayHead.h"
#include "core/DisplayMessage.h"
#include "deck_ui/tt_Cues.h"
#include "look/IconSet.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "plugin_base/ProcessorServices.h"
#include "sampler/SamplePlayer.h"
#include "turntable/Turntable.h"
#include "widgets/DraggingHand.h"

#include <cmath>

using namespace juce;

TT_LinearWaveDisplay::TT_LinearWaveDisplay (Turntable& d, std::unique_ptr<Component> padsPanel,
                                            std::unique_ptr<Component> rackPanel)
    : deck (&d), scratcher (&d)
{
    setMouseCursor (draggingHandCursor());
    setOpaque (true);
    setWantsKeyboardFocus (true);
    addAndMakeVisible (upper);
    addAndMakeVisible (lower);

    // The order of these calls fixes the panel indices: the pads come first and so are index 0,
    // which the deferred call below opens.
    addPanel ("play", IconPosition::play, "Samplers\nView the samplers on this turntable", std::move (padsPanel));
    addPanel ("fx", (IconPosition) 50, "FX Rack\nLaunch the effects rack for this turntable", std::move (rackPanel));
    addPanel ("cues", (IconPosition) 12, "Cues\nSet cue points for samplers and live thruput",
              std::make_unique<tt_Cues> (&d));

    // The sampler pads are open once the message loop runs.
    Component::SafePointer<TT_LinearWaveDisplay> safe (this);
    // The view may be deleted before the message loop gets here, so the lambda holds a SafePointer
    // and not a bare this. The open index is tested as well, so that a panel opened in the
    // meantime is left alone.
    MessageManager::callAsync (
        [safe]
        {
            if (safe != nullptr && safe->lower.getNumViews() > 0 && safe->lower.getOpenIndex() < 0)
                safe->lower.buttonPressed (0);
        });

    setSize (100, 100);
}

TT_LinearWaveDisplay::~TT_LinearWaveDisplay()
{
    stopTimer();
    scratcher.setDeck (nullptr);
}

void TT_LinearWaveDisplay::addPanel (const String& name, IconPosition icon, const String& tooltip,
                                     std::unique_ptr<Component> panel)
{
    if (panel == nullptr)
        panel = std::make_unique<Component>(); // an owner without that panel yet: the button opens nothing

    auto button = std::make_unique<DrawableButton> (name, DrawableButton::ImageOnButtonBackground);
    button->setTooltip (tooltip);
    // With a look-and-feel that is no IconSet, or an icon it does not have, the button is still
    // added, with its tooltip but without a picture.
    if (auto* icons = dynamic_cast<IconSet*> (&getLookAndFeel()))
        if (auto* on = icons->getIcon (icon))
        {
            DrawablePath normal;
            normal.setPath (on->getPath());
            normal.setFill (Colour (0xFF808080));
            normal.setStrokeFill (Colour (0xFF555555));
            normal.setStrokeType (PathStrokeType (1.0f));
            // The grey copy is the off state and the icon itself the toggled-on state.
            // DrawableButton keeps its own copies, so the local drawable may go out of scope.
            button->setImages (&normal, nullptr, nullptr, nullptr, on);
        }
    lower.addView (std::move (button), std::move (panel));
}

// Returns the deck, or null once it is gone. The null case also cleans up, and both steps are
// guarded by the current state, so calling this on each tick and event costs nothing more after
// the first time. Use it instead of deck.get() in new handlers.
Turntable* TT_LinearWaveDisplay::liveDeck()
{
    auto* d = deck.get();
    if (d == nullptr)
    {
        if (scratcher.getDeck() != nullptr)
            scratcher.setDeck (nullptr);
        if (lower.getOpenIndex() >= 0)
            lower.closeAll(); // panels close when their deck goes
    }
    return d;
}

//==============================================================================
int TT_LinearWaveDisplay::intervalFor (double bpm, int currentMs) noexcept
{
    // Written as a negated comparison so that NaN lands here too; infinity needs the second test.
    if (!(bpm > 0.0) || !std::isfinite (bpm))
        bpm = 120.0;
    // At 120 bpm a beat is 500 ms, its sixteenth 31.25 ms and the result 62 ms. At 400 bpm the
    // sixteenth is 9.375 ms, below the limit, so the current interval stays. The limits correspond
    // to tempos between 3.75 and 375 bpm, both excluded.
    const auto sixteenth = 60000.0 / bpm * 0.0625;
    if (sixteenth > 10.0 && sixteenth < 1000.0)
        return (int) (2.0 * sixteenth);
    return currentMs;
}

Rectangle<float> TT_LinearWaveDisplay::speedBand (float speed, int w, int h) noexcept
{
    // One unit of speed is 25 image pixels. In the 800 wide image, speed 1 gives a band from x 375
    // to 400 and speed -1 one from 400 to 425. Zero and non-finite speeds give an empty band, and
    // the width is never negative.
    const auto f = std::isfinite (speed) ? 25.0f * speed : 0.0f;
    const auto centre = (float) w / 2.0f;
    return f > 0.0f ? Rectangle<float> (centre - f, 0.0f, f, (float) h)
                    : Rectangle<float> (centre, 0.0f, -f, (float) h);
}

// The two fixed names are compared exactly, then a path is tried, and the looser guess at a web
// address comes last.
TT_LinearWaveDisplay::DragKind TT_LinearWaveDisplay::dragKindOf (const String& description)
{
    if (description == "File Tree")
        return DragKind::fileTree;
    if (description == "track")
        return DragKind::track;
    if (description.isNotEmpty() && File::isAbsolutePath (description))
        return DragKind::filePath;
    if (URL::isProbablyAWebsiteURL (description))
        return DragKind::webAddress;
    return DragKind::none;
}

//==============================================================================
void TT_LinearWaveDisplay::timerCallback()
{
    if (!showingTimer.stillShowing())
        return;
    // Called for its clean-up only. The repaint below follows even without a deck, so that the
    // last waveform gives way to the plain background.
    liveDeck();
    const auto bpm = getBpmOrDefault (ProcessorServices::getShared()->getPlayHead().getPositionInfo());
    const auto next = intervalFor (bpm, getTimerInterval());
    // startTimer begins the countdown anew, so it is called only for a changed interval. A tempo
    // outside the limits returns the current interval and therefore leaves the timer alone.
    if (next != getTimerInterval())
        startTimer (next);
    showDeckMoved();
}

void TT_LinearWaveDisplay::resized()
{
    // At a height of 100 the upper view covers y 4 to 46 and the lower one 54 to 96. The cached
    // picture needs no reset here, since paint compares its size with the view's.
    const auto h = getHeight();
    upper.setBounds (4, 4, 220, h / 2 - 8);
    lower.setBounds (4, h / 2 + 4, 220, h / 2 - 8);
}

void TT_LinearWaveDisplay::paintImage (Turntable& d)
{
    const auto services = ProcessorServices::getShared();
    const auto wi = (float) imageWidth, hi = (float) imageHeight;
    const auto bars = barsShown;
    const auto phase = d.getMasterBarPhase();

    Graphics g (image);
    if (services->getSampleRate() != 0.0)
    {
        // The bar grid: each bar starts with a faint light edge that fades across it.
        image.clear (image.getBounds());
        // The image's left end lies phase into a bar, so the edge light there has already faded by
        // that share: with six bars frac is 0, and at phase 0.25 the base has 0.75 of the edge
        // colour's strength. The same colour fits the right end, because a whole number of bars is
        // shown.
        const auto frac = bars / 2.0f - std::trunc (bars / 2.0f);
        const auto base = Colours::transparentBlack.interpolatedWith (Colours::white.withAlpha ((uint8) 13),
                                                                      jlimit (0.0f, 1.0f, 1.0f - (phase - frac)));
        ColourGradient grid (base, 0.0f, 0.0f, base, wi, 0.0f, false);
        for (int edge = -1; edge <= (int) bars + 1; ++edge)
        {
            // Position of a bar edge as a fraction of the width. At phase 0.25 edge 1 lies at 0.75
            // / 6 = 0.125, x 100, and it moves left as the phase grows. The range starts and ends
            // beyond the image, and edges outside it are dropped by the test below.
            const auto p = ((float) edge - phase) / bars;
            if (p > 0.0f && p < 1.0f)
            {
                // A transparent stop just before the edge lets the previous bar fade out
                // completely and the new one start with a hard step.
                if (p - 0.001f > 0.0f)
                    grid.addColour (p - 0.001f, Colours::transparentBlack);
                grid.addColour (p, Colours::white.withAlpha ((uint8) 13));
            }
        }
        g.setGradientFill (grid);
        g.fillAll();
    }

    for (auto* player : d.getPlayers())
        if (player != nullptr && player->getLinkedDeck() == &d)
            player->isPlaying();

    const auto& strip = d.getWaveformStrip (imageWidth, bars);
    const auto n = (int) strip.size();
    // An empty strip leaves the grid alone in the image. The code below divides by n and reads
    // strip.back(), so it relies on this return.
    if (n == 0)
        return;

    Path wave;
    wave.startNewSubPath (0.0f, hi);
    // One step in x per strip value, with y measured up from the bottom: 0.25 gives y 75 and 1
    // gives y 0. Values are clamped to stay inside the image, and the scaling afterwards spreads n
    // values over its width.
    for (int i = 0; i < n; ++i)
        wave.lineTo ((float) i, hi - jlimit (0.0f, 1.0f, strip[(size_t) i]) * hi);
    wave.lineTo (wi, hi);
    wave.applyTransform (AffineTransform::scale (wi / (float) n, 1.0f));
    if (wave.getLength() <= 0.0f)
        return;

    const auto accent = findColour (Palette::accentColourId);
    // JUCE wraps hues above 1, so the hue sums in this method need no clamping.
    const auto c0 = accent.withHue (accent.getHue() + 0.3f);

    ColourGradient fill (c0, 0.0f, hi / 2.0f, c0, wi, hi / 2.0f, false);
    for (int i = 0; i < n; i += 2)
    {
        // Each second value becomes a colour stop, coloured by the level just before it: louder
        // parts are brighter and more saturated, quieter ones shift further in hue.
        const auto level = i == 0 ? 0.0f : jlimit (0.0f, 1.0f, strip[(size_t) (i - 1)]);
        auto c = c0.withSaturation (0.2f * level + 0.3f).withBrightness (0.5f * level + 0.05f);
        c = c.withHue (c.getHue() + 0.1f * (1.0f - level));
        // Darkens the wave with its distance from the play position in the middle. With 800 values
        // the factor is 0 at the left end, 0.5 at value 200 and 1 at value 400, so a level of 0.5
        // at value 200 ends with brightness 0.3 * 0.5 = 0.15.
        const auto fade = jmin (1.0f, 1.0f - 2.0f * std::abs ((float) i - (float) n / 2.0f) / wi);
        c = c.withBrightness (jmax (0.0f, c.getBrightness() * fade));
        fill.addColour ((double) i / n, c);
    }
    g.setGradientFill (fill);
    g.fillPath (wave);

    const auto centreColour = c0.withBrightness (1.0f).withSaturation (0.6f).withAlpha ((uint8) 204);
    const auto rim = centreColour.withHue (centreColour.getHue() + 0.15f);
    // A radial gradient around the image centre with a radius of about 206 pixels, so the outline
    // is bright near the play position and dark further out.
    g.setGradientFill (ColourGradient (centreColour, wi / 2.0f, hi / 2.0f,
                                       rim.withBrightness (rim.getBrightness() * 0.2f), wi / 4.0f, hi, true));
    g.strokePath (wave, PathStrokeType (1.5f, PathStrokeType::curved, PathStrokeType::butt));

    // The speed band grows left of the centre for forward play, right for backward.
    const auto speed = d.getFreqShift().getPlainValue();
    // The same scale as in speedBand, kept signed here: the sign puts the transparent end of the
    // gradients on the side where the band lies. A change to the factor must be made in both
    // places.
    const auto f = std::isfinite (speed) ? 25.0f * speed : 0.0f;
    auto yellow = Colour (0xFF9ACD32);
    yellow = yellow.withHue (yellow.getHue() + f / 200.0f).withAlpha ((uint8) 102);
    yellow = yellow.withHue (yellow.getHue() + 0.1f * phase);
    g.setGradientFill (ColourGradient (Colours::transparentBlack, wi / 2.0f - f, 0.0f, yellow, wi / 2.0f, 0.0f, false));
    g.fillRect (speedBand (speed, imageWidth, imageHeight));

    const auto last = jlimit (0.0f, 1.0f, strip.back());
    auto almond = Colour (0xFFFFEBCD).withAlpha ((uint8) 204);
    almond = almond.withHue (almond.getHue() + 0.5f * last);
    almond = almond.withBrightness (jmin (1.0f, almond.getBrightness() * (0.5f * last + 0.5f)));
    // The glow reaches three times as far as the band: at speed 1 it rises from x 325 to its peak
    // just before 400, then drops to transparent, which keeps the other side of the centre free.
    // The newest end of the strip sets its hue and brightness.
    ColourGradient glow (Colours::transparentBlack, wi / 2.0f - 3.0f * f, 0.0f, Colours::transparentBlack, wi / 2.0f,
                         0.0f, false);
    glow.addColour (0.99, almond);
    // At a standstill both ends of the glow gradient coincide, and here the fill covers the whole
    // wave, not a band that has shrunk to nothing.
    if (f != 0.0f)
    {
        g.setGradientFill (glow);
        g.fillPath (wave);
    }

    // The slicer loop.
    const auto loopLength = d.getLoopLength();
    const auto samplesPerBar = d.getSamplesPerBar();
    if (services->getSampleRate() != 0.0 && loopLength > 0.0 && samplesPerBar > 0.0)
    {
        const auto sliceBars = d.getParameter (Turntable::sliceLengthIndex).getPlainValue();
        // The loop position counts back from the centre. With 96000 samples per bar, a position of
        // 48000 is 48000 / 576000 of the width, so x is about 333; a slice of half a bar is then
        // about 67 wide and ends at the centre.
        const auto x = wi / 2.0f - (float) (d.getLoopPosition() / (samplesPerBar * bars)) * wi;
        g.setColour (accent.withAlpha ((uint8) 0x59));
        g.fillRect (x, 2.0f, sliceBars * wi / bars, hi);
    }
}

void TT_LinearWaveDisplay::renderPicture (Turntable& d, Colour background, float scale)
{
    const auto w = getWidth(), h = getHeight();
    // The picture is kept in physical pixels so that it stays sharp on scaled displays: a width of
    // 800 at scale 1.5 gives 1200. Its buffer is reused as long as that size holds.
    const auto pw = jmax (1, roundToInt ((float) w * scale)), ph = jmax (1, roundToInt ((float) h * scale));
    if (picture.isNull() || picture.getWidth() != pw || picture.getHeight() != ph)
        picture = Image (Image::ARGB, pw, ph, true);
    else
        picture.clear (picture.getBounds());

    paintImage (d);

    Graphics g (picture);
    // From here on drawing uses the view's logical coordinates.
    g.addTransform (AffineTransform::scale (scale));
    g.fillAll (background);

    if (!isPortrait (w, h))
    {
        const auto half = (float) (h / 2);
        const auto fit = AffineTransform::scale ((float) w / imageWidth, half / imageHeight);
        g.drawImageTransformed (image, fit);
        // The mirrored copy maps y to 2 * half - y, so both copies meet with their base lines at
        // half. At a height of 200, image row 0 lands at 0 and at 200, and row 100 lands at 100 in
        // both.
        g.drawImageTransformed (image, fit.followedBy (AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 2.0f * half)));
    }
    else
    {
        // Time runs from top to bottom: the image turned a quarter, its base line on the centre,
        // once to the right and once mirrored to the left.
        const auto half = (float) (w / 2);
        // Image height is spread over half the view's width and image width over its full height.
        // At 200 by 400 these are 1 and 0.5, and the image's base line at the play position, (400,
        // 100), lands at (100, 200) in both copies.
        const auto across = half / imageHeight, down = (float) h / imageWidth;
        g.drawImageTransformed (image, AffineTransform (0.0f, -across, 2.0f * half, down, 0.0f, 0.0f));
        g.drawImageTransformed (image, AffineTransform (0.0f, across, 0.0f, down, 0.0f, 0.0f));
    }
}

void TT_LinearWaveDisplay::paint (Graphics& g)
{
    updateShiftedColours();
    const auto background = findColour (Palette::deepBackgroundColourId);

    const auto w = getWidth(), h = getHeight();
    auto* d = liveDeck();
    if (d == nullptr || w == 0 || !d->hasPlayHead())
    {
        g.fillAll (background);
        if (d != nullptr && !d->hasPlayHead())
        {
            g.setColour (Colour (0xFFFF4500));
            g.drawText ("Play-head not set by host. Please restart plugin", getLocalBounds(), Justification::centred,
                        true);
        }
        return;
    }

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto accent = findColour (Palette::accentColourId);
    // Must round exactly as renderPicture does, or the size test below would fail and render the
    // picture on each paint. The scale is compared on its own too, since two close scales can
    // round to the same size.
    const auto pw = jmax (1, roundToInt ((float) w * scale)), ph = jmax (1, roundToInt ((float) h * scale));
    // Off the screen no timer ticks, and a paint is a one-off render that shows the deck as it is.
    if (pictureStale || !isShowing() || picture.isNull() || picture.getWidth() != pw || picture.getHeight() != ph
        || pictureScale != scale || pictureBackground != background || pictureAccent != accent)
    {
        renderPicture (*d, background, scale);
        pictureStale = false;
        pictureScale = scale;
        pictureBackground = background;
        pictureAccent = accent;
    }
    g.setOpacity (1.0f); // an image takes the current colour's alpha as its opacity
    g.drawImage (picture, getLocalBounds().toFloat());

    // Drawn over the copied picture and not into it, so a drag that enters or leaves does not make
    // the waveform render again.
    if (dragOver)
    {
        g.setColour (Colour (0xFFDAA520));
        g.drawRect (getLocalBounds(), 2);
    }

    drawControlOutline (g, *this);
}

//==============================================================================
int TT_LinearWaveDisplay::dragDistance (const MouseEvent& e) const
{
    const auto offset = e.getOffsetFromDragStart();
    // Right and up both count as positive, as y grows downwards: 30 right and 10 up give 40, while
    // 30 right and 30 down cancel out to 0.
    return offset.x - offset.y;
}

void TT_LinearWaveDisplay::mouseDown (const MouseEvent& e)
{
    if (e.originalComponent != this)
        return;
    if (auto* d = liveDeck())
    {
        // The offset is still zero at the press, so the distances passed to moveTo later are
        // relative to this point.
        scratcher.startScratch (dragDistance (e));
        d->focusEffects();
    }
}

void TT_LinearWaveDisplay::mouseDrag (const MouseEvent& e)
{
    if (e.originalComponent == this && liveDeck() != nullptr)
        scratcher.moveTo (dragDistance (e));
}

void TT_LinearWaveDisplay::mouseUp (const MouseEvent& e)
{
    // If the deck went away during the drag, liveDeck has already detached the scratcher, so there
    // is nothing left to stop.
    if (e.originalComponent == this && liveDeck() != nullptr)
        scratcher.stopScratch();
}

//==============================================================================
bool TT_LinearWaveDisplay::isInterestedInDragSource (const SourceDetails& source)
{
    return dragKindOf (source.description.toString()) != DragKind::none;
}

void TT_LinearWaveDisplay::itemDragEnter (const SourceDetails& source)
{
    dragOver = isInterestedInDragSource (source);
    repaint();
}

void TT_LinearWaveDisplay::itemDragExit (const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void TT_LinearWaveDisplay::itemDropped (const SourceDetails& source)
{
    // JUCE calls itemDropped in place of itemDragExit, so the highlight has to be cleared here,
    // and before the return for a missing deck.
    dragOver = false;
    auto* d = liveDeck();
    if (d == nullptr)
        return;

    const auto description = source.description.toString();
    switch (dragKindOf (description))
    {
        case DragKind::fileTree:
            // The source component is held weakly and may be gone by now; the cast then yields
            // null and nothing loads. With several files selected, the first one is taken.
            if (auto* tree = dynamic_cast<FileTreeComponent*> (source.sourceComponent.get()))
                d->loadTrack (tree->getSelectedFile().getFullPathName());
            break;
        case DragKind::filePath:
            d->loadTrack (description);
            break;
        case DragKind::webAddress:
            d->downloadTrack (URL (description)); // only https on the service; refused with a message else
            break;
        case DragKind::track:
        case DragKind::none:
            break;
    }
}

void TT_LinearWaveDisplay::filesDropped (const StringArray& files, int, int)
{
    auto* d = liveDeck();
    if (d == nullptr)
        return;

    // An empty list is refused in the same way.
    if (files.size() != 1)
    {
        DisplayMessage::post ("Drop one track at a time");
        return;
    }

    // The disk decides what counts as a folder, so a path that does not exist goes to loadTrack.
    const File dropped (files[0]);
    if (dropped.isDirectory())
        d->addLibraryFolder (dropped.getFullPathName());
    else
        d->loadTrack (dropped.getFullPathName());
}
