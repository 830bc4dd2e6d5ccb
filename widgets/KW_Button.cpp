/*
 * Turns mouse presses into value changes of one bound parameter and paints the state that the
 * parameter holds. The button keeps no on/off flag of its own: mouseDown and mouseUp write to the
 * parameter, its change messages lead to updateFromParam, and paint reads the value object afresh.
 * The one piece of press state is gestureOpen, set by mouseDown and cleared by mouseUp or by a
 * rebind, so that each begun gesture can be matched with its end. Painting and colour updates do
 * nothing without a value object.
 */
#include "widgets/KW_Button.h"

#include "look/CaptionFit.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "parameters/ParameterAutomator.h"

#include <cmath>

using namespace juce;

KW_Button::KW_Button (MidiParam* parameter)
{
    jassert (parameter != nullptr);
    // The parameter is bound before the name, the colours and updateFromParam at the end ask for
    // it.
    param.bind (parameter);

    if (auto* p = param.get())
    {
        Component::setName (p->getName (10));

        if (auto* object = p->getValueObject())
        {
            const auto c = object->colour;
            // The on colour is the parameter's colour at half its opacity: an alpha of 255 becomes
            // 128.
            setColour (TextButton::buttonOnColourId,
                       c.withAlpha ((uint8) jmin (255, (int) std::nearbyint ((float) c.getAlpha() * 0.5f))));
        }
    }

    setRepaintsOnMouseActivity (true);
    updateFromParam();
}

KW_Button::~KW_Button()
{
    // A button deleted while pressed still closes its gesture, which has to happen while the
    // parameter is bound.
    if (gestureOpen)
        if (auto* p = param.get())
            p->endGesture();

    // The component keeps a plain pointer to the glow, and the glow is destroyed before the
    // component base. Unbinding by hand matters too: ownParam is declared after param, so it is
    // destroyed first, and the binding would otherwise outlive the private parameter.
    setComponentEffect (nullptr);
    param.unbind();
}

void KW_Button::setMidiParam (MidiParam* parameter)
{
    if (parameter == nullptr)
        return;

    // The gesture was begun on the old parameter and must end there; after the rebind, mouseUp
    // would address the new one.
    if (gestureOpen)
    {
        if (auto* old = param.get())
            old->endGesture();
        gestureOpen = false;
    }

    param.bind (parameter);
    Component::setName (parameter->getName (10));

    if (parameter->getMidiValueMode() != momentaryMode)
        parameter->setMidiValueMode (toggleMode);

    if (auto* object = parameter->getValueObject())
        setColour (Palette::controlColourId, object->colour);

    repaint();
}

MidiParam* KW_Button::getMidiParam()
{
    // The private parameter is made on first demand and belongs to the button, so the returned
    // pointer must not be kept longer than the button lives.
    if (param.get() == nullptr)
    {
        ownParam = std::make_unique<MidiParam> ("button", NormalisableRange<float> (0.0f, 1.0f));
        param.bind (ownParam.get());
    }

    return param.get();
}

void KW_Button::setSquare (int flags)
{
    if (flags != squareFlags)
    {
        squareFlags = flags;
        repaint();
    }

    // The property is written even when the flags have not changed, so a first call with the
    // default of 12 still sets it.
    getProperties().set ("square", flags != 0);
}

void KW_Button::setMomentary (bool shouldBeMomentary)
{
    // The mode is stored in the parameter, not in the button, so it holds for everything that uses
    // this parameter. Without a parameter the call has no effect.
    if (auto* p = param.get())
        p->setMidiValueMode (shouldBeMomentary ? momentaryMode : toggleMode);
}

bool KW_Button::isMomentary()
{
    auto* p = param.get();
    return p != nullptr && p->getMidiValueMode() == momentaryMode;
}

bool KW_Button::isLightScheme()
{
    return LookAndFeel::getDefaultLookAndFeel().findColour (Palette::tintedSeedColourId).getBrightness() >= 0.5f;
}

void KW_Button::updateFromParam()
{
    auto* p = param.get();
    auto* object = p != nullptr ? p->getValueObject() : nullptr;
    if (object == nullptr)
        return;

    // Learning takes precedence over automation: orange when the armed parameter is already
    // mapped, green when it is not, and a blend of the contrast colour with blue for an enabled
    // automator. This only prepares the glow; whether it is shown is decided below.
    if (p->isArmed())
        glow.setGlowProperties (3.0f, p->isMapped() ? Colour (0xFFFFA500) : Colour (0xFF008000));
    else if (auto* automator = p->getExistingAutomator(); automator != nullptr && automator->isEnabled())
        glow.setGlowProperties (3.0f,
                                findColour (Palette::contrastColourId).interpolatedWith (Colour (0xFF0000FF), 0.5f));
    else
        glow.setGlowProperties (0.0f, Colour (0xFF0000FF));

    // The framework's glow cannot draw a zero radius, so an invisible glow is left out.
    const bool glowing = p->isArmed() || p->isAutomationRunning();
    if (glowing && getComponentEffect() != &glow)
        setComponentEffect (&glow);
    else if (!glowing && getComponentEffect() != nullptr)
        setComponentEffect (nullptr);

    setColour (TextButton::buttonColourId, object->colour);
    setColour (Palette::controlColourId, object->colour);

    if (linkOwner != nullptr)
        Component::setName (p->getName (10));

    repaint();
}

void KW_Button::mouseDown (const MouseEvent& e)
{
    if (!isEnabled())
        return;

    auto* p = param.get();
    if (p == nullptr)
        return;

    // A right-click never changes the value, even where the learner did not take it.
    if (p->handleLearnClick (*this) || e.mods.isPopupMenu())
        return;

    auto* object = p->getValueObject();

    // A momentary parameter that is already on, perhaps set from elsewhere, skips this branch and
    // is switched off by the toggle code below.
    if (isMomentary() && (object == nullptr || object->getValue() == 0.0f))
    {
        p->beginGesture();
        gestureOpen = true;
        p->setValueNotifying (1.0f, false, 0.0);
        return;
    }

    const auto& range = p->getNormalisableRange();
    // The value is snapped and normalised before the test, so "off" means the lower end of the
    // range, whatever number that is: in a range of -1 to 1, the value -1 switches to 1.0 and any
    // legal value above it switches to 0. A missing value object counts as off.
    const auto current = object != nullptr ? range.convertTo0to1 (range.snapToLegalValue (object->getValue())) : 0.0f;
    p->beginGesture();
    gestureOpen = true;
    p->setValueNotifying (current == 0.0f ? 1.0f : 0.0f, false, 0.0);
    repaint();
}

void KW_Button::mouseUp (const MouseEvent& e)
{
    auto* p = param.get();
    if (p == nullptr)
        return;

    if (p->isArmed() || e.mods.isPopupMenu())
    {
        repaint();
        return;
    }

    // Only a momentary parameter goes back on release, while a toggle keeps what the press set. If
    // the value is 0 by now, no second 0 is sent.
    if (isMomentary())
    {
        auto* object = p->getValueObject();
        if (object != nullptr && object->getValue() != 0.0f)
            p->setValueNotifying (0.0f, true, 0.0);
    }

    // A gesture begun by the press always ends, also when something else already set the value 0.
    if (gestureOpen)
    {
        p->endGesture();
        gestureOpen = false;
    }

    repaint();
}

void KW_Button::paint (Graphics& g)
{
    auto* p = param.get();
    auto* object = p != nullptr ? p->getValueObject() : nullptr;
    if (object == nullptr)
        return;

    updateShiftedColours();

    const bool on = object->getValue() > 0.0f;

    DrawablePath icon;
    // Slot 0 holds the off icon with fill style 0 and stroke style 1; slot 1 holds the on icon
    // with styles 2 and 3. Without an on icon the off icon serves both states.
    icon.setPath (object->iconPaths[0]);
    icon.setFill (object->fillStyles[0]);
    icon.setStrokeFill (object->fillStyles[1]);

    if (on && !object->iconPaths[1].isEmpty())
    {
        icon.setPath (object->iconPaths[1]);
        icon.setFill (object->fillStyles[2]);
        icon.setStrokeFill (object->fillStyles[3]);
    }

    bool mouseDownHere = false;
    // Every pointer is asked, so a finger on a touch screen presses the button just as the mouse
    // does.
    for (auto& source : Desktop::getInstance().getMouseSources())
        if (source.isDragging() && source.getComponentUnderMouse() == this)
            mouseDownHere = true;

    drawButtonShape (g, *this, isMouseOver (true), mouseDownHere, on);

    // The iterator finds a first segment only when the path has something to draw, so an empty
    // path falls back to the name.
    const bool hasIcon = PathFlatteningIterator (icon.getPath(), {}, 0.6f).next();
    const auto iconStroke = icon.getStrokeFill().colour;
    // A fully transparent parameter colour means there is none; the icon's stroke colour or the
    // text colour takes its place.
    auto c =
        object->colour.getAlpha() != 0 ? object->colour : (hasIcon ? iconStroke : findColour (Palette::textColourId));

    // Brightness is pushed away from the background: 0.5 becomes 0.25 in a light scheme and 0.75
    // in a dark one.
    c = isLightScheme() ? c.withBrightness (jlimit (0.0f, 0.25f, c.getBrightness()))
                        : c.withBrightness (jlimit (0.75f, 1.0f, c.getBrightness()));

    if (!hasIcon)
        c = c.withSaturation (jmin (0.25f, c.getSaturation()));

    // On doubles the saturation and off halves it, so a name capped at 0.25 above shows 0.5 when
    // on and at most 0.125 when off.
    c = on ? c.withSaturation (jmin (1.0f, c.getSaturation() * 2.0f)) : c.withSaturation (c.getSaturation() * 0.5f);

    // This follows the scheme limits on purpose of order: the fixed brightness of 0.8 replaces
    // theirs for a two-state switch that is off.
    if (p->isTwoStateSwitch() && !on)
        c = c.withRotatedHue (0.1f).withBrightness (0.8f);

    const auto w = getWidth();
    const auto h = getHeight();
    // The margin is a fifth of the shorter side: 4 pixels in a 60 x 20 button, which leaves 52 x
    // 12 for the icon.
    const auto m = jmin (w / 5, h / 5);

    if (hasIcon)
    {
        icon.setStrokeFill (FillType (c.interpolatedWith (iconStroke, 0.5f)));
        icon.setFill (FillType (c.interpolatedWith (icon.getFill().colour, 0.5f).withAlpha ((uint8) 76)));
        icon.setStrokeType (PathStrokeType (1.0f, PathStrokeType::curved, PathStrokeType::butt));
        icon.drawWithin (g, Rectangle<float> ((float) m, (float) m, (float) (w - 2 * m), (float) (h - 2 * m)),
                         RectanglePlacement (36), 1.0f);
    }
    else if (w >= 10 && h >= 10)
    {
        // The name takes hue, saturation and opacity from the colour worked out above, but its
        // brightness from the button's own text colour, so the brightness steps above show only in
        // icons.
        const auto own = getOwnColour (*this, Palette::textColourId);
        g.setColour (Colour (c.getHue(), c.getSaturation(), own.getBrightness(), c.getFloatAlpha()));
        // Small fixed boxes (a 20-pixel toggle, a mute button in a narrow strip) shrink or wrap the
        // name rather than cut it to an ellipsis that nobody can read.
        const Font font (10.0f);
        const auto box = Rectangle<int> (m / 2, m / 2, w - m, h - m).toFloat();
        CaptionFit::fit (font, p->getName (10), box, 10.0f).draw (g, font, box);
    }
}
