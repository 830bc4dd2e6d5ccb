/*
 * Turns mouse, menu and typed input into changes of one bound parameter, and turns that
 * parameter's change messages back into the slider's caption, glow and enabled state. A press
 * opens a host gesture and notes the start value, drags go through dragShape and dragValue to the
 * parameter, and release or lost focus closes the gesture. The flag gestureOpen ties these steps
 * together: drags without it are ignored, and code that swaps or drops the parameter has to close
 * the gesture first. Menus are shown asynchronously and come back as one id, which
 * handleMenuResult sorts by range. The static geometry functions depend on their arguments alone.
 */
#include "widgets/KW_Slider.h"

#include "look/IconSet.h"
#include "look/Palette.h"
#include "parameters/ObjectWithParamArray.h"
#include "parameters/ParameterAutomator.h"
#include "parameters/ValueQuantiser.h"
#include "widgets/KW_ComboBox.h"

#include <cmath>

using namespace juce;

namespace
{
constexpr float pi = MathConstants<float>::pi;
const Colour learnGreen (0xFF008000);
const Colour learnOrange (0xFFFFA500);

// The first side must be at least 1.5 times the second, so 90 x 60 is a bar and 89 x 60 is not.
// Callers swap the arguments to test for an upright bar.
bool isBar (int w, int h) noexcept { return (float) w >= 1.5f * (float) h; }

// Returns null when the look-and-feel in use is not an IconSet; the submenu then simply has no
// icon.
std::unique_ptr<Drawable> iconCopy (Component& c, DrawablePath IconSet::*icon)
{
    if (auto* set = dynamic_cast<IconSet*> (&c.getLookAndFeel()))
        return (set->*icon).createCopy();
    return {};
}

/** The parameter's value as it was before any mirroring: the modulation base while one is set, else
    the normalised value (the automator's base while automation runs). */
float unmirroredValue (const MidiParam& p)
{
    if (p.isAutomationRunning())
        return p.getEffectiveValue();

    const auto host = p.getValue();
    return p.isInverted() ? 1.0f - host : host;
}
} // namespace

//==============================================================================
KW_Slider::KW_Slider (MidiParam* parameter)
{
    if (parameter == nullptr)
    {
        placeholder = std::make_unique<MidiParam> ("none", NormalisableRange<float> (0.0f, 1.0f));
        parameter = placeholder.get();
    }

    // The name is set before anything can make the label, because showNameLabel takes its text
    // from getName().
    Component::setName (parameter->getName (10));
    glow.setGlowProperties (0.0f, Colour (0xFFADD8E6));
    // Hovering brightens the colours in computeColours, so entering and leaving must trigger a
    // repaint.
    setRepaintsOnMouseActivity (true);
    setOpaque (false);
    setWantsKeyboardFocus (false);
    setFocusContainerType (FocusContainerType::none);
    param.bind (parameter);

    if (parameter->getValueObject() != nullptr)
        updateFromParam();
}

KW_Slider::~KW_Slider()
{
    // The host must see every begun gesture end, so this happens while the parameter is still
    // bound.
    if (gestureOpen)
        if (auto* p = param.get())
            p->endGesture();

    // The component base keeps a plain pointer to the effect and outlives the glow member, so the
    // pointer is cleared here.
    setComponentEffect (nullptr);
    // The placeholder is declared after param and is therefore destroyed before it; unbinding now
    // means param no longer refers to it by then. The label goes next, while the slider it was
    // given a reference to is still whole.
    param.unbind();
    nameLabel.reset();
}

void KW_Slider::setMidiParam (MidiParam* parameter)
{
    if (parameter == param.get() || parameter == nullptr)
        return;

    // The gesture has to end on the parameter that began it. After the rebind, mouseUp would end
    // it on the new one instead.
    if (gestureOpen)
    {
        param->endGesture();
        gestureOpen = false;
    }

    param.bind (parameter);

    // The placeholder is freed only after param has been bound to something else, so param is
    // never left bound to a destroyed object.
    if (placeholder != nullptr && parameter != placeholder.get())
        placeholder.reset();

    if (auto* object = parameter->getValueObject())
    {
        parameter->attachValueObject (object);
        setEnabled (true);
    }
    else
    {
        Component::setName ("none");
        showNameLabel();
    }

    updateFromParam();

    if (nameLabel != nullptr)
        nameLabel->parameterChanged();
}

void KW_Slider::setValueObject (ParameterValueObject* valueObject)
{
    // Null does not detach the current value; it changes the name and the label and nothing else.
    if (valueObject != nullptr)
    {
        if (auto* p = param.get())
            p->attachValueObject (valueObject);
        updateFromParam();
        setEnabled (true);
    }
    else
    {
        Component::setName ("none");
        showNameLabel();
    }
}

void KW_Slider::showNameLabel()
{
    const auto text = param.get() != nullptr ? getName() : String ("Test");

    // The label is made once and reused. Later calls refresh its text, colours and bounds, which
    // makes this method fit for repeated calls such as those from updateFromParam.
    if (nameLabel == nullptr)
    {
        nameLabel = std::make_unique<NameAndValueLabel> (*this, "SliderName-nameLabel", text);
        nameLabel->addListener (this);
        addAndMakeVisible (*nameLabel);
    }

    nameLabel->setJustificationType (Justification::centred);
    nameLabel->setVisible (true);
    nameLabel->setWantsKeyboardFocus (false);
    nameLabel->setName (text);

    // While the label shows the value, the name must not overwrite it.
    if (!nameLabel->isShowingValue())
        nameLabel->setText (text, dontSendNotification);

    copyAllExplicitColoursTo (*nameLabel);
    // A label made just now has no bounds yet; resized() gives it its place.
    resized();
}

void KW_Slider::setCaption (const String& caption)
{
    Component::setName (caption);
    showNameLabel();
}

void KW_Slider::setVisible (bool shouldBeVisible)
{
    Component::setVisible (shouldBeVisible);

    if (shouldBeVisible)
        showNameLabel();
    else if (nameLabel != nullptr)
        nameLabel->setVisible (false);
}

String KW_Slider::getUnitText() const
{
    auto* object = param.getValueObject();
    return object != nullptr ? object->getUnitText() : String();
}

String KW_Slider::getValueFormat() const
{
    auto* p = param.get();
    return p != nullptr && p->getValueObject() != nullptr ? p->getValueFormat() : String();
}

void KW_Slider::setSkew (float skew)
{
    // Edits the record of the mode that is active at the time of the call; the records of other
    // modes keep their skew.
    if (auto* object = param.getValueObject())
        object->editRecord (object->getActiveMode(),
                            [skew] (ParameterValueObject::ModeRecord& r) { r.fullRange.skew = skew; });
}

void KW_Slider::setSliderStyle (int style)
{
    if (style != sliderStyle)
    {
        sliderStyle = style;
        resized();
        repaint();
    }
}

void KW_Slider::setForceRotary (bool shouldForceRotary)
{
    if (shouldForceRotary != forceRotary)
    {
        forceRotary = shouldForceRotary;
        resized();
        repaint();
    }
}

//==============================================================================
void KW_Slider::updateGlow()
{
    auto* p = param.get();

    // Armed for learning shows a glow of radius 3, orange if the parameter already has a mapping
    // and green if not. The effect is attached or removed only when that differs from the present
    // state.
    if (p != nullptr && p->isArmed())
    {
        glow.setGlowProperties (3.0f, p->isMapped() ? learnOrange : learnGreen);
        if (getComponentEffect() != &glow)
            setComponentEffect (&glow);
    }
    else
    {
        // An invisible glow is left out: the framework's glow cannot draw a zero radius.
        glow.setGlowProperties (0.0f, Colour (0xFF0000FF));
        if (getComponentEffect() != nullptr)
            setComponentEffect (nullptr);
    }
}

void KW_Slider::updateFromParam()
{
    auto* p = param.get();
    if (p == nullptr || p->getValueObject() == nullptr)
        return;

    updateGlow();

    if (linkOwner != nullptr)
        setCaption (p->getName (10));

    // mouseDown enables a disabled slider for the length of a press. Each value written during the
    // drag can bring a change message back here, so the enabled state is left alone while this
    // slider is being dragged, and mouseUp settles it.
    bool pressedHere = false;
    for (auto& source : Desktop::getInstance().getMouseSources())
        if (source.isDragging() && source.getComponentUnderMouse() == this)
            pressedHere = true;

    if (!pressedHere)
        setEnabled (p->isFlagSet());

    repaint();
}

void KW_Slider::changeListenerCallback (ChangeBroadcaster*)
{
    updateFromParam();

    if (nameLabel != nullptr)
        nameLabel->parameterChanged();
}

//==============================================================================
KW_Slider::Shape KW_Slider::dragShape (int w, int h, int style, bool rotary) noexcept
{
    // Style 1 is tested before the aspect, so a wide slider of that style still reads drags
    // vertically. Other styles go by aspect here, whereas drawShape gives every style but 7 the
    // classic look.
    if (style == verticalStyle)
        return Shape::classic;
    if (!rotary && isBar (w, h))
        return Shape::horizontalBar;
    if (!rotary && isBar (h, w))
        return Shape::verticalBar;
    return Shape::knob;
}

KW_Slider::Shape KW_Slider::drawShape (int w, int h, int style, bool rotary) noexcept
{
    if (style != automaticStyle)
        return Shape::classic;
    if (!rotary && isBar (w, h))
        return Shape::horizontalBar;
    // The comparison is strict: 60 x 91 draws an upright bar, 60 x 90 a knob.
    if (!rotary && (float) h > 1.5f * (float) w)
        return Shape::verticalBar;
    return Shape::knob;
}

float KW_Slider::dragValue (Shape shape, int w, int h, Point<int> pointer, Point<float> offset, float dragStart,
                            bool fine) noexcept
{
    float v;

    switch (shape)
    {
        case Shape::horizontalBar:
            // Bars are absolute: the value jumps to the pointer, so x = 30 on a width of 120 gives
            // 0.25. A zero width gives 0 instead of a division by zero.
            v = w > 0 ? (float) pointer.x / (float) w : 0.0f;
            break;
        case Shape::classic:
        case Shape::verticalBar:
            v = h > 0 ? (float) (h - pointer.y) / (float) h : 0.0f;
            break;
        case Shape::knob:
        default:
            // Knobs are relative, and y grows downwards, so moving up adds. From 0.5, going 30
            // pixels right and 30 up gives (30 + 30) / 300 + 0.5 = 0.7.
            v = (std::round (offset.x) - std::round (offset.y)) / (float) knobDragPixels + dragStart;
            break;
    }

    v = jlimit (0.0f, 1.0f, v);

    // Fine mode scales after the clamp: with a start of 0.5, a pointer at 0.9 gives 0.54. Since v
    // and a start within 0..1 bound the result, no second clamp is needed.
    if (fine)
        v = dragStart + (v - dragStart) / 10.0f;

    return v;
}

Rectangle<int> KW_Slider::labelBounds (int w, int h, int style, bool rotary) noexcept
{
    if (style != automaticStyle)
        return {0, 0, w, 12};

    if (rotary || (!isBar (w, h) && !isBar (h, w)))
    {
        // Puts the label's lower edge on the top of the circle that drawKnob computes for a 12
        // pixel label. For 60 x 80: 47 - (min (32, 30) - 2) - 12 = 7, so the label covers 7..19
        // and the circle starts at 19.
        const auto y = (int) ((float) h * 0.5f + 7.5f) - (jmin ((h - 15) / 2, w / 2) - 2) - 12;
        return {0, y, w, 12};
    }

    return {0, 0, w, h};
}

// The sweep is 270 degrees: 0 lies at 1.25 pi (lower left), 0.5 at 2 pi (straight up) and 1 at
// 2.75 pi (lower right).
float KW_Slider::angleOf (float v) noexcept { return 1.25f * pi + v * 1.5f * pi; }

//==============================================================================
void KW_Slider::mouseDown (const MouseEvent& e)
{
    // A press wakes a disabled slider; mouseUp disables it again if the parameter's flag is still
    // unset. The later isEnabled() test can still fail, because a disabled parent disables its
    // children too.
    if (!isEnabled())
        setEnabled (true);

    auto* p = param.get();
    if (p == nullptr || p->getValueObject() == nullptr || !isEnabled())
        return;

    // Tested before the popup menu because on macOS a Ctrl-click also counts as a popup click.
    // Like the two branches below, it returns without opening a gesture, so the following drags do
    // nothing.
    if (e.mods.isCtrlDown() && nameLabel != nullptr && nameLabel->isVisible())
    {
        nameLabel->setText (String (p->getValueObject()->getValue()), dontSendNotification);
        nameLabel->showEditor();
        return;
    }

    if (e.mods.isPopupMenu())
    {
        // The menu outlives this call and the slider may be deleted while it is open, so the
        // callback holds a weak reference.
        WeakReference<KW_Slider> weakThis (this);
        buildMenu().showMenuAsync (PopupMenu::Options().withTargetComponent (this),
                                   [weakThis] (int result)
                                   {
                                       if (auto* slider = weakThis.get())
                                           slider->handleMenuResult (result);
                                   });
        return;
    }

    if (p->isArmed())
    {
        p->startLearning();
        return;
    }

    p->beginGesture();
    gestureOpen = true;
    // Read before dragTo writes the first value. It has to be unmirrored because writing mirrors
    // the value of an inverted parameter; otherwise pressing an inverted knob would make it jump.
    dragStartValue = unmirroredValue (*p);
    dragTo (e);
}

void KW_Slider::dragTo (const MouseEvent& e)
{
    auto* p = param.get();
    if (p == nullptr)
        return;

    const auto shape = dragShape (getWidth(), getHeight(), sliderStyle, forceRotary);
    const auto fine = e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isAltDown();
    const auto offset = (e.position - e.mouseDownPosition);
    const auto v = dragValue (shape, getWidth(), getHeight(), e.getPosition(), offset, dragStartValue, fine);

    p->setValueNotifying (v, true, 0.0);
    repaint();
}

void KW_Slider::mouseDrag (const MouseEvent& e)
{
    if (!e.mods.isPopupMenu() && gestureOpen && param.getValueObject() != nullptr && isEnabled())
        dragTo (e);
}

void KW_Slider::mouseUp (const MouseEvent&)
{
    auto* p = param.get();
    if (p == nullptr)
        return;

    // Takes back the temporary enabling done by mouseDown.
    if (!p->isFlagSet())
        setEnabled (false);

    if (gestureOpen)
    {
        p->endGesture();
        gestureOpen = false;
    }
}

void KW_Slider::focusLost (FocusChangeType)
{
    if (gestureOpen)
        if (auto* p = param.get())
            p->endGesture();

    // With the flag cleared, the rest of the drag is ignored and mouseUp does not end the gesture
    // a second time.
    gestureOpen = false;
}

void KW_Slider::mouseDoubleClick (const MouseEvent&)
{
    auto* p = param.get();
    if (p == nullptr || p->getValueObject() == nullptr || !isEnabled())
        return;

    // The plain default becomes a linear proportion of the full range, which toNormalised then
    // converts. An empty range gives 0. The framework calls this after the second mouseUp, when
    // the press has closed its gesture, so a new one is opened for the write.
    const auto& full = p->getNormalisableRange();
    const auto span = full.end - full.start;
    const auto proportion = span != 0.0f ? (p->getDefaultPlainValue() - full.start) / span : 0.0f;
    const auto normalised = p->toNormalised (proportion);

    // The value written is mirrored for an inverted parameter, so the mirror is undone here and the
    // stored value is the default itself.
    p->beginGesture();
    p->setValueNotifying (p->isInverted() ? 1.0f - normalised : normalised, true, 0.0);
    p->endGesture();
    repaint();
}

void KW_Slider::lookAndFeelChanged()
{
    if (nameLabel != nullptr)
        copyAllExplicitColoursTo (*nameLabel);
    repaint();
}

void KW_Slider::resized()
{
    if (sliderStyle == automaticStyle && (getWidth() < 10 || getHeight() < 10))
    {
        // setSize calls resized() again with the corrected size, and that inner call places the
        // label. A 6 x 40 slider becomes 10 x 40.
        setSize (jmax (10, getWidth()), jmax (10, getHeight()));
        return;
    }

    if (nameLabel != nullptr)
        nameLabel->setBounds (labelBounds (getWidth(), getHeight(), sliderStyle, forceRotary));
}

//==============================================================================
PopupMenu KW_Slider::buildMenu()
{
    PopupMenu menu;
    auto* p = param.get();
    if (p == nullptr)
        return menu;

    if (linkOwner != nullptr)
    {
        PopupMenu params;
        linkOwner->makeParamMenu (params, p);

        // A list made up of separators alone, or empty, would open a submenu with nothing to
        // choose, so it is left out.
        bool anyItem = false;
        for (PopupMenu::MenuItemIterator it (params); it.next();)
            anyItem = anyItem || !it.getItem().isSeparator;

        if (anyItem)
            menu.addSubMenu ("Parameter", params, true, iconCopy (*this, &IconSet::listIcon));
    }

    PopupMenu learn;
    p->getLearnMenu (learn);
    menu.addSubMenu ("Midi Learn", learn, true, iconCopy (*this, &IconSet::targetIcon));

    if (auto* object = p->getValueObject())
    {
        const bool beatInUse = object->getRecord (ParameterValueObject::beatMode).inUse != 0;
        const auto& pitch = object->getRecord (ParameterValueObject::pitchMode);
        const bool pitchInUse = pitch.inUse != 0;

        // The longer titles appear when both quantisations are in use and have to be told apart; a
        // single one is called "Quantization".
        if (beatInUse)
            menu.addSubMenu (pitchInUse ? "Beat Quantization" : "Quantization",
                             ValueQuantiser::makeQuantizationMenu (object->getBeatType(), false), true,
                             iconCopy (*this, &IconSet::gridIcon));

        if (pitchInUse)
            menu.addSubMenu (beatInUse ? "Pitch Quantization" : "Quantization",
                             ValueQuantiser::makeQuantizationMenu (object->getPitchMask(), true), true,
                             iconCopy (*this, &IconSet::levelBarsIcon));

        if (pitchInUse && pitch.baseKeyChoice)
        {
            PopupMenu keys;
            const auto& names = ValueQuantiser::keyNames();

            for (int i = 0; i < 12; ++i)
            {
                PopupMenu::Item item (names[(size_t) i]);
                // Each key's id is keyBase plus its index 0..11, which handleMenuResult turns back
                // into a key with keyOf.
                item.itemID = ValueQuantiser::MenuIds::keyBase + i;
                item.colour = Colour (0xFFADD8E6).withRotatedHue (0.02f * (float) i);
                item.isTicked = pitch.rootKey == i;
                keys.addItem (item);
            }

            menu.addSubMenu ("Base Key", keys);
        }
    }

    // Goes by the component's current name, so a new caption can change which of the two items
    // appears. Both carry the same id.
    if (getName() != "Crossfade")
    {
        PopupMenu::Item item ("Invert");
        item.itemID = invertItem;
        item.isTicked = p->isInverted();
        DrawablePath noIcon;
        auto* icons = dynamic_cast<IconSet*> (&getLookAndFeel());
        item.customComponent =
            new CustomMenuItem (icons != nullptr ? icons->swapIcon : noIcon, "Invert", p->isInverted());
        menu.addItem (item);
    }
    else
    {
        menu.addItem (invertItem, "Hamster Style (inverted)", true, p->isInverted());
    }

    return menu;
}

void KW_Slider::handleMenuResult (int id)
{
    auto* p = param.get();
    // The framework reports 0 when the menu is dismissed without a choice.
    if (id <= 0 || p == nullptr)
        return;

    auto* object = p->getValueObject();

    if (id == MidiLearner::addTriggerItem)
    {
        p->startLearning();
    }
    else if (id == MidiLearner::clearShortcutsItem)
    {
        p->clearMappings();
    }
    else if (id >= ObjectWithParamArray::paramMenuBase && id < ObjectWithParamArray::paramMenuBase + 10000)
    {
        // The id minus the base is the index of the parameter to link to. The second argument is
        // false when this parameter's name, as returned by getName (10), contains "Mod".
        if (linkOwner != nullptr)
            if (auto* other = linkOwner->getParam (id - ObjectWithParamArray::paramMenuBase))
                p->shareValueObject (other, !p->getName (10).contains ("Mod"));
        updateFromParam();
    }
    else if (id >= ValueQuantiser::MenuIds::scaleBase && id < ValueQuantiser::MenuIds::beatBase)
    {
        // The ranges are tested as scaleBase up to beatBase, then beatBase up to keyBase, so the
        // bases must stay in rising order; the offset within the range is the chosen entry.
        p->setPitchMode (id - ValueQuantiser::MenuIds::scaleBase);
        updateFromParam();
    }
    else if (id >= ValueQuantiser::MenuIds::beatBase && id < ValueQuantiser::MenuIds::keyBase)
    {
        if (object != nullptr)
            object->setBeatType (id - ValueQuantiser::MenuIds::beatBase);
        updateFromParam();
    }
    else if (id >= ValueQuantiser::MenuIds::keyBase && id < ValueQuantiser::MenuIds::keyBase + 10000)
    {
        if (object != nullptr)
            object->editRecord (ParameterValueObject::pitchMode,
                                [key = ValueQuantiser::MenuIds::keyOf (id)] (ParameterValueObject::ModeRecord& r)
                                { r.rootKey = key; });
    }
    else if (id == invertItem)
    {
        p->setInverted (!p->isInverted());
        repaint();
    }
}

//==============================================================================
void KW_Slider::editorHidden (Label*, TextEditor& editor) { applyTypedText (editor.getText()); }

void KW_Slider::applyTypedText (const String& text)
{
    auto* p = param.get();
    const auto trimmed = text.trim();

    // Text with a unit or any other character is ignored as a whole, so "12 dB" changes nothing.
    if (p == nullptr || trimmed.isEmpty() || !trimmed.containsOnly ("0123456789.-"))
        return;

    const auto x = trimmed.getFloatValue();

    if (p->getValueFormat() == ":1")
    {
        if (x == 0.0f)
            return; // no ratio has a zero
        // A ratio x:1 is stored as 1 - 1/x: typing 4 stores 0.75 and typing 1 stores 0.
        p->setPlainValue (1.0f - 1.0f / x);
    }
    else
    {
        p->setPlainValue (x);
    }
}
