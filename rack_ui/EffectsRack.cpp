#include "rack_ui/EffectsRack.h"

#include "effect_chain/KnownPlugins.h"
#include "effect_chain/PluginWindow.h"
#include "library_ui/LookIcons.h"
#include "library_ui/PresetBrowserLayout.h"
#include "look/CaptionFit.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "plugin_base/InternalPlugin.h"
#include "plugin_base/ProcessorServices.h"
#include "rack_ui/EffectMenu.h"
#include "rack_ui/RackLayout.h"

//==============================================================================
EffectSelector::EffectSelector (PluginReferencer* s) : slot (s)
{
    if (slot != nullptr)
        slot->addChangeListener (this);
}

EffectSelector::~EffectSelector()
{
    if (slot != nullptr)
        slot->removeChangeListener (this);
}

juce::String EffectSelector::getShownText() const
{
    if (slot == nullptr)
        return " - ";

    if (auto* processor = slot->getEffect().getProcessor())
        return processor->getName();

    return "Effect";
}

void EffectSelector::mouseDown (const juce::MouseEvent&)
{
    EffectMenu::build().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                       [safe = juce::Component::SafePointer<EffectSelector> (this)] (int result)
                                       {
                                           if (auto* selector = safe.getComponent())
                                               EffectMenu::handleResult (result, selector->slot.get());
                                       });
}

void EffectSelector::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (findColour (Palette::backgroundColourId));
    g.setColour (findColour (Palette::textColourId));

    const juce::Rectangle<int> area (3, 2, std::max (0, w - h), std::max (0, h - 4));
    const auto text = getShownText();

    if (text == "Effect" || text == " - ")
    {
        // Plain and as large as the selector allows, but whole: a narrow panel's selector showed "Effe".
        const juce::Font font ((float) std::max (1, h - 2));
        const auto box = area.toFloat().expanded (0.0f, 1.0f);
        CaptionFit::fit (font, text, box, font.getHeight()).draw (g, font, box, juce::Justification::centredLeft);
    }
    else
    {
        g.setFont (juce::Font (12.0f, juce::Font::italic));
        g.drawFittedText (text, area, juce::Justification::centredLeft, 1, 0.5f);
    }

    // The drop-down arrow and the control's frame.
    juce::Path arrow;
    const auto ax = (float) (w - h) + (float) h * 0.3f, ay = (float) h * 0.4f, aw = (float) h * 0.4f;
    arrow.addTriangle (ax, ay, ax + aw, ay, ax + aw * 0.5f, ay + aw * 0.5f);
    g.fillPath (arrow);
    g.setColour (findColour (Palette::controlColourId));
    g.drawRect (getLocalBounds(), 1);
}

//==============================================================================
XY_EffectPad::XY_EffectPad (MidiParam* x, MidiParam* y) : xParam (x), yParam (y) {}

juce::Point<float> XY_EffectPad::valuesAt (juce::Point<float> p, juce::Rectangle<int> bounds)
{
    const auto w = (float) std::max (1, bounds.getWidth()), h = (float) std::max (1, bounds.getHeight());
    return {juce::jlimit (0.0f, 1.0f, p.x / w), 1.0f - juce::jlimit (0.0f, 1.0f, p.y / h)};
}

void XY_EffectPad::setFrom (juce::Point<float> position)
{
    const auto values = valuesAt (position, getLocalBounds());
    if (xParam != nullptr)
        xParam->setValueNotifying (values.x, true, 0.0);
    if (yParam != nullptr)
        yParam->setValueNotifying (values.y, true, 0.0);
    repaint();
}

void XY_EffectPad::mouseDown (const juce::MouseEvent& e)
{
    if (xParam != nullptr)
        xParam->beginGesture();
    if (yParam != nullptr)
        yParam->beginGesture();
    setFrom (e.position);
}

void XY_EffectPad::mouseDrag (const juce::MouseEvent& e) { setFrom (e.position); }

void XY_EffectPad::mouseUp (const juce::MouseEvent&)
{
    if (xParam != nullptr)
        xParam->endGesture();
    if (yParam != nullptr)
        yParam->endGesture();
}

void XY_EffectPad::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (findColour (Palette::deepBackgroundColourId));

    const auto x = xParam != nullptr ? xParam->getValue() : 0.0f;
    const auto y = yParam != nullptr ? yParam->getValue() : 0.0f;
    const juce::Point<float> p (w * x, h * (1.0f - y));
    const auto e = findColour (Palette::accentColourId).withRotatedHue (x * 0.2f + 0.3f + y * 0.1f);

    g.setGradientFill (juce::ColourGradient (e, p, e.withAlpha ((juce::uint8) 26), {0.0f, 0.0f}, true));
    g.fillAll();
    g.setColour (e.withAlpha ((juce::uint8) 128));
    g.fillEllipse (p.x - 2.0f, p.y - 2.0f, 4.0f, 4.0f);
    g.setColour (e);
    g.drawEllipse (p.x - 2.0f, p.y - 2.0f, 4.0f, 4.0f, 1.0f);
    drawControlOutline (g, *this);
}

//==============================================================================
EffectPanel::EffectPanel (PluginReferencer* s)
    : slot (s), selector (s), enableButton (s != nullptr ? &s->getEffect().getEnabledParam() : nullptr),
      pad (s != nullptr ? s->getProxy (0) : nullptr, s != nullptr ? s->getProxy (1) : nullptr)
{
    if (auto icon = copyLookIcon (*this, IconPosition::zoom))
        viewButton.setImages (icon.get());
    viewButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    viewButton.setTooltip ("View plugin controls and UI");
    viewButton.setColour (Palette::controlColourId, juce::Colour (0x00000000));
    viewButton.setAlwaysOnTop (true);
    viewButton.setWantsKeyboardFocus (false);

    if (auto icon = copyLookIcon (*this, IconPosition::list))
        presetsButton.setImages (icon.get());
    presetsButton.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    presetsButton.setTooltip ("browse presets");
    presetsButton.setColour (Palette::controlColourId, juce::Colour (0x00000000));

    setName ("Effects");
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    setRepaintsOnMouseActivity (true);

    addAndMakeVisible (selector);
    addAndMakeVisible (enableButton);
    addAndMakeVisible (pad);
    addAndMakeVisible (viewButton);
    addAndMakeVisible (presetsButton);
    viewButton.addListener (this);
    presetsButton.addListener (this);

    if (slot != nullptr)
        slot->addChangeListener (this);
    setSize (50, 200);
}

EffectPanel::~EffectPanel()
{
    if (slot != nullptr)
        slot->removeChangeListener (this);
}

void EffectPanel::setSlot (PluginReferencer* newSlot)
{
    if (newSlot == nullptr)
        return;

    if (slot != nullptr)
        slot->removeChangeListener (this);
    slot = newSlot;
    slot->addChangeListener (this);
    refresh();
}

void EffectPanel::setLayoutMode (int mode)
{
    layoutMode = mode;
    resized();
}

void EffectPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == slot.get())
        refresh();
}

void EffectPanel::refresh()
{
    const auto full = slot != nullptr && slot->hasProcessor();

    for (auto& slider : sliders)
    {
        if (!full)
        {
            slider->setName ("-");
            slider->showNameLabel();
        }
    }

    enableButton.setEnabled (full);
    viewButton.setEnabled (full);
    presetsButton.setEnabled (full);
    resized();
    repaint();
}

void EffectPanel::resized()
{
    if (slot == nullptr)
        return;

    const auto layout = RackLayout::effectPanel (getWidth(), getHeight(), layoutMode);
    using Kind = RackLayout::PanelLayout::Kind;

    switch (layout.kind)
    {
        case Kind::none:
            return;

        case Kind::compact:
            selector.setBounds (layout.selector);
            enableButton.setVisible (false);
            presetsButton.setVisible (false);
            viewButton.setVisible (false);
            pad.setVisible (false);
            if (!sliders.empty())
                sliders[0]->setBounds (layout.sliders[0]);
            return;

        case Kind::strip:
        {
            selector.setBounds (layout.selector);
            enableButton.setBounds (layout.enable);
            presetsButton.setBounds (layout.presets);
            viewButton.setBounds (layout.view);
            enableButton.setVisible (true);
            presetsButton.setVisible (true);
            viewButton.setVisible (true);
            pad.setVisible (false);

            for (size_t k = 0; k < layout.sliders.size(); ++k)
            {
                if (k >= sliders.size())
                {
                    sliders.push_back (std::make_unique<KW_Slider> (slot->getProxy ((int) k)));
                    addAndMakeVisible (*sliders.back());
                    refresh(); // lays out again with the new slider
                    return;
                }
                sliders[k]->setBounds (layout.sliders[k]);
                sliders[k]->setVisible (true);
            }

            for (auto k = layout.sliders.size(); k < sliders.size(); ++k)
                sliders[k]->setVisible (false);
            return;
        }

        case Kind::square:
            enableButton.setBounds (layout.enable);
            selector.setBounds (layout.selector);
            viewButton.setBounds (layout.view);
            presetsButton.setBounds (layout.presets);
            enableButton.setVisible (true);
            viewButton.setVisible (true);
            presetsButton.setVisible (true);
            for (auto& slider : sliders)
                slider->setVisible (false);
            pad.setBounds (layout.pad);
            pad.setVisible (true);
            for (size_t k = 0; k < 2 && k < sliders.size(); ++k)
            {
                sliders[k]->setBounds (layout.sliders[k]);
                sliders[k]->setVisible (true);
            }
            return;
    }
}

void EffectPanel::paint (juce::Graphics& g)
{
    updateShiftedColours();
    const auto w = getWidth(), h = getHeight();

    if (RackLayout::isStripShape (w, h, layoutMode) && h > 100)
    {
        auto colour = findColour (Palette::panelColourId);
        if (slot != nullptr && !slot->hasProcessor())
            colour = colour.withMultipliedBrightness (0.5f);
        else if (slot != nullptr && slot->getEffect().getEnabledParam().getValue() < 0.5f)
            colour = colour.withMultipliedBrightness (0.75f);
        drawPanel (g, getLocalBounds().toFloat(), colour);
    }

    if ((bool) getProperties()["dragActive"])
    {
        g.setColour (findColour (Palette::accentColourId));
        g.drawRoundedRectangle (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, 6.0f, 2.0f);
    }
}

void EffectPanel::buttonClicked (juce::Button* button)
{
    auto* processor = slot != nullptr ? slot->getEffect().getProcessor() : nullptr;
    if (processor == nullptr)
        return;

    if (button == &viewButton)
        PluginWindow::getWindowFor (*processor);
    else if (button == &presetsButton)
        if (auto* builtIn = slot->getEffect().getBuiltIn())
            PresetBrowserLayout::open (*builtIn);
}

std::optional<juce::PluginDescription> EffectPanel::findKnown (const juce::String& identifier)
{
    if (identifier.isEmpty())
        return std::nullopt;

    for (const auto& description : ProcessorServices::getShared()->getKnownPluginList().getTypes())
        if (description.createIdentifierString() == identifier)
            return description;

    return std::nullopt;
}

bool EffectPanel::isInterestedInDragSource (const SourceDetails& details)
{
    return findKnown (details.description.toString()).has_value();
}

void EffectPanel::itemDragEnter (const SourceDetails&)
{
    getProperties().set ("dragActive", true);
    repaint();
}

void EffectPanel::itemDragExit (const SourceDetails&)
{
    getProperties().set ("dragActive", false);
    repaint();
}

void EffectPanel::itemDropped (const SourceDetails& details)
{
    if (auto description = findKnown (details.description.toString()); description.has_value() && slot != nullptr)
        slot->setDescription (*description, false);

    getProperties().set ("dragActive", false);
}

//==============================================================================
EffectsRack::EffectsRack (EffectsHost& chain) : referencer (new EffectsReferencer())
{
    referencer->setHost (&chain);
    setName ("Effects Rack");
    setComponentID ("Control" + juce::String (5));
    setInterceptsMouseClicks (false, true);
    setFocusContainerType (FocusContainerType::focusContainer);

    for (int i = 0; i < numPanels; ++i)
    {
        panels[(size_t) i] = std::make_unique<EffectPanel> (chain.getSlot (i));
        addAndMakeVisible (*panels[(size_t) i]);
    }

    referencer->addChangeListener (this);
    bindPanels();
    setSize (400, 200);
}

EffectsRack::~EffectsRack() { referencer->removeChangeListener (this); }

void EffectsRack::bindPanels()
{
    auto* chain = referencer->getHost();
    if (chain == nullptr)
        return;

    for (int i = numPanels; --i >= 0;)
        panels[(size_t) i]->setSlot (chain->getSlot (i));
}

void EffectsRack::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == referencer.get())
        bindPanels();
}

void EffectsRack::resized()
{
    const auto w = (double) getWidth();
    for (int i = 0; i < numPanels; ++i)
        panels[(size_t) i]->setBounds ((int) (i * w / numPanels), 0, (int) (w / numPanels), getHeight());
}

void EffectsRack::paint (juce::Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
}
