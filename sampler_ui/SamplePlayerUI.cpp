/*
 * Draws a sample player's transport panel and turns clicks on it into parameter or play-mode
 * changes. The panel hands one player pointer to its child views and places them from a layout
 * computed for its size. What a button shows is read from the player while painting, not stored in
 * the widget, so a change message from the player needs only a repaint. The player can be deleted
 * first, so each use fetches its pointer again and checks for null. The launch button's paint also
 * starts its blink timer, and the timer callback ends it.
 */
#include "sampler_ui/SamplePlayerUI.h"

#include "core/CustomPlayHead.h"
#include "look/CaptionFit.h"
#include "look/IconSet.h"
#include "look/Palette.h"
#include "sampler/SamplePlayer.h"
#include "sampler_ui/SamplerViewMaths.h"

#include <cmath>

using namespace juce;

namespace
{
/** The player's parameter at the index, or null when it has none there (the button then uses its
    own private parameter). */
MidiParam* parameterOf (SamplePlayer* player, int index)
{
    // Only the upper end of the range is checked, so the index must not be negative; the callers
    // here pass the player's own index constants.
    return player != nullptr && index < player->getNumParams() ? &player->getParameter (index) : nullptr;
}

// Multiplies before it divides, so the integer maths keeps its precision: 200 scaled by 5/7 gives
// 1000 / 7 = 142. Alpha is kept. The numerator must not exceed the denominator, or a bright
// channel would wrap round in the cast to eight bits.
Colour scaledRgb (Colour c, int numerator, int denominator)
{
    return Colour ((uint8) (c.getRed() * numerator / denominator), (uint8) (c.getGreen() * numerator / denominator),
                   (uint8) (c.getBlue() * numerator / denominator), c.getAlpha());
}

// Null when the component's look and feel is not an IconSet; drawIcon then draws nothing and the
// button keeps its plain body.
IconSet* iconSet (Component& c) { return dynamic_cast<IconSet*> (&c.getLookAndFeel()); }

void drawIcon (Graphics& g, Component& c, IconPosition position, Rectangle<float> area, Colour colour)
{
    auto* icons = iconSet (c);
    auto* icon = icons != nullptr ? icons->getIcon (position) : nullptr;
    if (icon == nullptr || icon->getPath().isEmpty())
        return;

    // The path goes into a fresh drawable, so the colours set here leave the icon set's own icon
    // unchanged for its other users.
    DrawablePath shape;
    shape.setPath (icon->getPath());
    shape.setFill (colour);
    shape.setStrokeFill (colour.withMultipliedBrightness (0.6f));
    shape.setStrokeType (PathStrokeType (1.0f));
    shape.drawWithin (g, area, RectanglePlacement::centred, 1.0f);
}

/** The shared body of the four small buttons: dim or lit, brighter under the mouse. */
void drawTransportBackground (Graphics& g, Component& button, bool mouseOver, bool lit)
{
    // The corner radius below is h / 3 - 2, which is 1 at a height of 10 and would reach zero or
    // less on a much lower button.
    const auto w = button.getWidth(), h = button.getHeight();
    if (w < 10 || h < 10)
        return;

    // The caps leave headroom for the steps that follow. A base brightness of 0.8 is cut to 0.5,
    // an enabled button has 0.7 and a hovered one 0.9; unlit, the last becomes 0.9 * 0.75 = 0.675,
    // while lit it would be 1.1 and is held at 1.
    const auto base = button.findColour (TextButton::buttonColourId, false);
    auto brightness = jlimit (0.0f, 0.5f, base.getBrightness());
    auto saturation = jlimit (0.0f, 0.3f, base.getSaturation());
    auto alpha = jlimit (0.0f, 0.6f, base.getFloatAlpha());

    if (mouseOver)
        brightness += 0.2f;
    if (button.isEnabled())
        brightness += 0.2f;

    // The mere presence of "alwaysOn" counts, whatever its value, whereas "square" below is read
    // as a boolean and a missing one means rounded corners.
    if (lit || button.getProperties().contains ("alwaysOn"))
    {
        saturation = jmin (0.7f, saturation + 0.4f);
        brightness = jmin (1.0f, brightness + 0.2f);
    }
    else
    {
        brightness *= 0.75f;
        alpha *= 0.5f;
    }

    // Neighbouring buttons differ slightly in hue by their position in the parent: x + y = 150
    // adds 0.01. Taking off the whole part keeps the hue within 0 to 1, so 1.005 becomes 0.005.
    const auto hue = base.getHue() + (float) (button.getX() + button.getY()) / 15000.0f;
    const auto a = Colour::fromHSV (hue - std::floor (hue), saturation, brightness, alpha);
    const auto b = a.withMultipliedBrightness (0.7f);

    Path shape;
    const auto area = Rectangle<float> (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f);
    if ((bool) button.getProperties()["square"])
        shape.addRectangle (area);
    else
        shape.addRoundedRectangle (area, (float) (h / 3 - 2));

    g.setGradientFill (ColourGradient (a, 0.0f, 0.0f, b, (float) w, (float) h, true));
    g.fillPath (shape);
    g.setGradientFill (ColourGradient (a, 0.0f, 0.0f, a.withMultipliedBrightness (0.3f), (float) w, (float) h, true));
    g.strokePath (shape, PathStrokeType (1.0f));
}

struct RoleInfo
{
    int index;
    const char* tooltip;
    IconPosition offIcon, onIcon;
};

// One table ties a role to its parameter, tooltip and icon pair, so a new role needs a case here
// and in isLit and showsOnIcon. In each of these switches a role without its own case is treated
// as stack.
RoleInfo infoFor (TransportButton::Role role)
{
    switch (role)
    {
        case TransportButton::Role::play:
            return {SamplePlayer::playIndex, "Play", IconPosition::playGrey, IconPosition::play};
        case TransportButton::Role::stop:
            return {SamplePlayer::stopIndex, "Stop", IconPosition::stop, IconPosition::stopLight};
        case TransportButton::Role::record:
            return {SamplePlayer::recordIndex, "Record", IconPosition::recordRim, IconPosition::record};
        case TransportButton::Role::stack:
        default:
            return {SamplePlayer::stackIndex, "Stack - record new audio layer", IconPosition::stack,
                    IconPosition::stackLight};
    }
}
} // namespace

//==============================================================================
TransportButton::TransportButton (SamplePlayer* p, Role r)
    : KW_Button (parameterOf (p, infoFor (r).index)), player (p), role (r)
{
    // Without a player parameter the base class was given null, so the button falls back on its
    // own parameter; the returned value is not needed here.
    if (parameterOf (p, infoFor (r).index) == nullptr)
        getMidiParam();

    // Stop acts as a momentary button; play, record and stack do not.
    setMomentary (role == Role::stop);
    setTooltip (infoFor (role).tooltip);

    if (p != nullptr)
        p->addChangeListener (this);
}

TransportButton::~TransportButton()
{
    // The listener is removed only while the player still exists; a deleted player leaves a null
    // reference and nothing to unregister from.
    if (auto* p = player.get())
        p->removeChangeListener (this);
}

void TransportButton::changeListenerCallback (ChangeBroadcaster* source)
{
    // The base class receives change messages through this same callback, so a source other than
    // the player has to be passed on or the button would miss them.
    if (source == player.get())
        repaint();
    else
        KW_Button::changeListenerCallback (source);
}

// Lighting follows what the player is doing, not the value of the bound parameter, so the button
// also reflects playback that was started elsewhere.
bool TransportButton::isLit() const
{
    auto* p = player.get();
    if (p == nullptr)
        return false;

    const auto lights = SamplerViewMaths::transportLights (p->isPlaying(), p->isRecording(), p->getStateCode());
    switch (role)
    {
        case Role::play:
            return lights.play;
        case Role::stop:
            return lights.stop;
        case Role::record:
            return lights.record;
        case Role::stack:
        default:
            return lights.stack;
    }
}

// The icon is chosen apart from the lighting. Stop shows its on icon whenever the player is not
// playing, and stack needs both the stacking state and running playback.
bool TransportButton::showsOnIcon() const
{
    auto* p = player.get();
    if (p == nullptr)
        return false;

    switch (role)
    {
        case Role::play:
            return p->isPlaying();
        case Role::stop:
            return !p->isPlaying();
        case Role::record:
            return p->isRecording();
        case Role::stack:
        default:
            return p->getStateCode() == SamplePlayer::stackingState && p->isPlaying();
    }
}

void TransportButton::paint (Graphics& g)
{
    updateShiftedColours();
    drawTransportBackground (g, *this, isMouseOver (true), isLit());

    const auto w = getWidth(), h = getHeight();
    // The margin is a fifth of the shorter side, in whole pixels: a 40 x 30 button gets 6, which
    // leaves the icon 28 x 18.
    const auto f = (float) jmin (h / 5, w / 5);
    const auto info = infoFor (role);
    drawIcon (g, *this, showsOnIcon() ? info.onIcon : info.offIcon,
              Rectangle<float> (f, f, (float) w - 2.0f * f, (float) h - 2.0f * f),
              isLit() ? findColour (Palette::textColourId) : findColour (Palette::dimmedTextColourId));
}

//==============================================================================
LaunchButton::LaunchButton (SamplePlayer* p) : KW_Button (parameterOf (p, SamplePlayer::launchIndex)), player (p)
{
    if (parameterOf (p, SamplePlayer::launchIndex) == nullptr)
        getMidiParam();

    setMomentary (true);
    setTooltip ("Launch the current default action on the player");
}

LaunchButton::~LaunchButton() { stopTimer(); }

void LaunchButton::timerCallback()
{
    // The blink runs while the player changes or waits for the bar end, and ends with them.
    auto* p = player.get();
    // A deleted player ends the blink as well. The repaint after stopping matters, because the
    // last frame may have shown either phase and the steady colour has to replace it.
    if (p == nullptr || !SamplerViewMaths::launchBlinks (p->getStateCode()))
    {
        stopTimer();
        repaint();
        return;
    }

    repaint();
}

// Not a plain getter: asking for the face while the state calls for blinking starts the timer.
// Since paint asks, a blink begins with the first repaint after the state changes.
Colour LaunchButton::faceColour()
{
    auto* p = player.get();
    const auto panel = findColour (Palette::panelColourId);
    if (p == nullptr)
        return panel;

    if (!SamplerViewMaths::launchBlinks (p->getStateCode()))
    {
        const SamplePlayer::PadColours look{findColour (Palette::backgroundColourId), panel,
                                            findColour (Palette::controlColourId)};
        return p->getPadColour (look);
    }

    if (!isTimerRunning())
    {
        // The start time is set once for each blink, not on each tick, so the phase measured from
        // it moves on steadily. The timer repaints every 50 ms, about 20 times a second.
        blinkStart = Time::getMillisecondCounter();
        startTimer (50);
    }

    // A play head may be absent, report no position, or report one without a beat count. In each
    // of these cases hasPlayHead stays false and the phase function is told to do without the beat
    // position.
    bool hasPlayHead = false;
    double ppq = 0.0;
    if (auto* head = p->getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto q = position->getPpqPosition())
            {
                hasPlayHead = true;
                ppq = *q;
            }

    if (!SamplerViewMaths::blinkPhaseOn (hasPlayHead, ppq, Time::getMillisecondCounter(), blinkStart))
        return panel;

    // The lit phase is dark red when audio is being recorded or layered during playback, and light
    // green for other pending changes. Both are translucent, and the dark phase is the plain panel
    // colour.
    if (p->isRecording() || (p->isStacking() && p->isPlaying()))
        return Colour (0xFF8B0000).withAlpha ((uint8) 178);
    return Colour (0xFF90EE90).withAlpha ((uint8) 128);
}

void LaunchButton::paint (Graphics& g)
{
    updateShiftedColours();
    auto* p = player.get();
    const auto w = (float) getWidth(), h = (float) getHeight();

    Path shape;
    // A corner radius of half the width turns a square button into a circle.
    shape.addRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, (float) (getWidth() / 2));

    const auto dark = scaledRgb (findColour (Palette::panelColourId), 5, 7);
    auto face = faceColour();
    // Hover brightening is applied here and not in faceColour, so that method reports the player's
    // state alone.
    if (isMouseOver (true))
        face = face.withBrightness (jmin (1.0f, face.getBrightness() * 1.2f));

    g.setGradientFill (ColourGradient (face, 0.0f, 0.0f, dark, w, h, false));
    g.fillPath (shape);
    g.setGradientFill (ColourGradient (scaledRgb (face, 5, 7), 0.0f, 0.0f, scaledRgb (dark, 5, 7), w, h, false));
    g.strokePath (shape, PathStrokeType (1.5f));

    if (p == nullptr)
        return;

    // Indexed by the numeric value of StateFill, so the order must follow that enum. The pad's
    // paint holds the same table, and both must change together.
    static constexpr IconPosition fills[] = {
        IconPosition::redDot,        IconPosition::add,       IconPosition::record,
        IconPosition::redDotBlueRim, IconPosition::playGrey,  IconPosition::forward,
        IconPosition::play,          IconPosition::loopGreen, IconPosition::loop};
    auto fill = p->getStateFill();
    // While the first recording has made no clip yet the button shows the recording icon.
    if (p->getStateCode() != SamplePlayer::noClipState
        && (fill == SamplePlayer::StateFill::noClip || fill == SamplePlayer::StateFill::noClipArmed))
        fill = SamplePlayer::StateFill::recording;

    // The icon fills the middle three fifths and is lifted above the face colour to stand out from
    // it: a face brightness of 0.4 gives 0.4 * 1.5 + 0.3 = 0.9, and the result is held at 1.
    drawIcon (g, *this, fills[(int) fill], Rectangle<float> (w / 5.0f, h / 5.0f, 3.0f * w / 5.0f, 3.0f * h / 5.0f),
              face.withBrightness (jmin (1.0f, face.getBrightness() * 1.5f + 0.3f)));
}

//==============================================================================
PlayModeToggle::PlayModeToggle (SamplePlayer* p) : player (p)
{
    setTooltip ("Play mode\nIndicates the current play mode: Track, Sample, Loop or Drum");
    setMouseCursor (MouseCursor::PointingHandCursor);
    setRepaintsOnMouseActivity (true);
    if (p != nullptr)
        p->addChangeListener (this);
}

PlayModeToggle::~PlayModeToggle()
{
    if (auto* p = player.get())
        p->removeChangeListener (this);
}

void PlayModeToggle::changeListenerCallback (ChangeBroadcaster*)
{
    if (player.get() != nullptr)
        repaint();
}

void PlayModeToggle::mouseDown (const MouseEvent&)
{
    if (auto* p = player.get())
    {
        // The step goes straight to the player rather than through a parameter; the repaint shows
        // the new mode without waiting for a change message.
        p->cyclePlayMode();
        repaint();
    }
}

void PlayModeToggle::paint (Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    // The picture takes the lower two thirds. At a height of 60, c is 40, so the icon area starts
    // at 60 - 40 + 4 = 24 and is 32 high; the lower bounds of zero below keep a tiny toggle from
    // getting a negative size.
    const auto c = jmin (h, 2 * h / 3);

    g.setColour (findColour (Palette::controlColourId).withAlpha ((uint8) 128));
    // The frame is drawn before the player is checked, so a toggle without a player still shows as
    // an empty box.
    g.drawRoundedRectangle (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, 4.0f, 1.5f);

    const auto text = findColour (Palette::textColourId);
    auto* p = player.get();
    if (p == nullptr)
        return;

    // The caption keeps to the band above the mode's picture, so a low toggle's caption does not
    // run through it.
    const Font font (12.0f, Font::italic);
    const auto captionBox = SamplerViewMaths::playModeCaptionBox (w, h).toFloat();
    g.setColour (text);
    // An empty box means there is no room above the picture, and the caption is then left out.
    if (!captionBox.isEmpty())
        CaptionFit::fit (font, "mode", captionBox, 12.0f)
            .draw (g, font, captionBox);

    const auto y = (float) (2 * h / 3);
    const auto iconArea =
        Rectangle<float> (4.0f, (float) (h - c + 4), (float) jmax (0, w - 8), (float) jmax (0, c - 8));

    switch (p->getPlayMode())
    {
        case SamplePlayer::loopMode:
            drawIcon (g, *this, IconPosition::loop, iconArea, text);
            break;
        case SamplePlayer::trackMode:
            drawIcon (g, *this, IconPosition::forward, iconArea, text);
            break;
        case SamplePlayer::sampleMode:
        {
            // Sample and drum have no icon: sample is a drawn arrow, and drum, like an unknown
            // mode, is a bar with a tick at both ends. They use the text colour set for the
            // caption.
            Path arrow;
            arrow.addArrow ({5.0f, y, (float) w - 10.0f, y}, 4.0f, 10.0f, 10.0f);
            g.fillPath (arrow);
            break;
        }
        case SamplePlayer::drumMode:
        default:
            g.drawLine (7.0f, y, (float) w - 7.0f, y, 2.5f);
            g.drawLine (7.0f, y - 5.0f, 7.0f, y + 5.0f, 2.5f);
            g.drawLine ((float) w - 7.0f, y - 5.0f, (float) w - 7.0f, y + 5.0f, 2.5f);
            break;
    }
}

//==============================================================================
SamplePlayerUI::SamplePlayerUI (SamplePlayer* p)
    : player (p), waveform (p), toggle (p), launch (p), play (std::make_unique<PlayButton> (p)),
      stop (std::make_unique<StopButton> (p)), record (std::make_unique<RecButton> (p)),
      stack (std::make_unique<StackButton> (p))
{
    // The rack stores this name to open the module again, so it must stay equal to the entry in
    // the module list.
    setName ("Transport");
    setRepaintsOnMouseActivity (true);

    addAndMakeVisible (waveform);
    addAndMakeVisible (launch);
    addAndMakeVisible (*stop);
    addAndMakeVisible (*play);
    addAndMakeVisible (*record);
    addAndMakeVisible (*stack);
    addAndMakeVisible (toggle);

    if (p != nullptr)
        p->addChangeListener (this);

    // Setting the size runs resized, which places the children, so it comes after they have been
    // built and added.
    setSize (300, 180);
}

SamplePlayerUI::~SamplePlayerUI()
{
    if (auto* p = player.get())
        p->removeChangeListener (this);
}

String SamplePlayerUI::getTooltip()
{
    return "Sampler \nthe basic building block of sets, this is a sample player capable of playing one-shots, loops "
           "and tracks";
}

void SamplePlayerUI::resized()
{
    const auto layout = SamplerViewMaths::layOutTransport (getWidth(), getHeight());

    waveform.setVisible (layout.waveformShown);
    // The toggle shares the upper layout with the waveform, so its place is taken from the layout
    // only when the waveform is shown.
    if (layout.waveformShown)
    {
        waveform.setBounds (layout.waveform);
        toggle.setBounds (layout.toggle);
    }

    launch.setBounds (layout.launch);
    play->setBounds (layout.play);
    stop->setBounds (layout.stop);
    record->setBounds (layout.record);
    stack->setBounds (layout.stack);
}

void SamplePlayerUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.setColour (findColour (Palette::textColourId).withAlpha ((uint8) 153));
    g.setFont (Font (12.0f, Font::italic));
    // The caption sits in the 12 pixels above the toggle, outside the toggle's own bounds, so the
    // panel has to draw it: a toggle at y = 100 has it from 88 to 100.
    g.drawText ("mode", Rectangle<int> (toggle.getX(), toggle.getY() - 12, toggle.getWidth(), 12),
                Justification::centred, false);
}
