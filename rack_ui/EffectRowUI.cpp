/*
 * Shows one slot in one of three forms: a bare load button when empty, the effect's own editor
 * when a built-in provides one, or a grid of plain sliders. Buttons and keys change the slot,
 * refresh brings the row in line with it, and resized lays out the result and also makes the
 * editor. editorProcessor remembers which built-in the editor was tried for, which prevents
 * repeated attempts and lets processorLeaving find the rows that must let go before that processor
 * is deleted. The width of automation doubles as its open or closed state.
 */
#include "rack_ui/EffectRowUI.h"

#include "effect_chain/PluginWindow.h"
#include "library_ui/LookIcons.h"
#include "library_ui/PresetBrowserLayout.h"
#include "library_ui/PresetSavePanel.h"
#include "plugin_base/InternalPlugin.h"
#include "rack_ui/EffectMenu.h"
#include "rack_ui/RackLayout.h"

#include <algorithm>

namespace
{
/** Every effect row, so that a built-in about to be deleted is let go of by the rows showing it.
    Message thread. */
std::vector<EffectRowUI*>& editorRows()
{
    static std::vector<EffectRowUI*> rows;
    return rows;
}

void setImage (juce::DrawableButton& button, const juce::Component& c, IconPosition off, IconPosition on)
{
    auto offImage = copyLookIcon (c, off);
    auto onImage = copyLookIcon (c, on);
    // DrawableButton copies the images, so the local ones may go. A normal image is required, so
    // nothing is set without one; the on image may be null.
    if (offImage != nullptr)
        button.setImages (offImage.get(), nullptr, nullptr, nullptr, onImage.get());
}

constexpr int allEdges = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight | juce::Button::ConnectedOnTop
                         | juce::Button::ConnectedOnBottom;
} // namespace

void EffectRowUI::processorLeaving (juce::AudioProcessor& processor)
{
    for (auto* row : std::vector<EffectRowUI*> (editorRows()))
        if (row->editorProcessor == &processor)
        {
            row->dropInlineEditor();
            row->repaint();
        }
}

EffectRowUI::EffectRowUI (PluginReferencer& s)
    : PluginRow ("Effect", s), meter (&s.getEffect().getStrip(), "name", true), presets (s)
{
    // One hook serves all rows, so setting it again changes nothing. It may stay set after the
    // last row goes, as it then finds an empty list.
    PluginEffect::processorLeavingHook() = &EffectRowUI::processorLeaving;
    editorRows().push_back (this);

    setOpaque (false);
    setVisible (true);
    addKeyListener (this);
    setName ("Effect");
    setComponentID ("Effect" + juce::String (slot->getEffect().getSlotIndex()));

    setImage (loadButton, *this, IconPosition::add, IconPosition::downloadTray);
    loadButton.setButtonText ("load");
    loadButton.setTooltip ("Load\nLoad a sample, or manage the library");
    loadButton.setConnectedEdges (allEdges);
    loadButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    loadButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);

    setImage (viewButton, *this, IconPosition::zoom, IconPosition::zoom);
    viewButton.setButtonText ("viewUI");
    viewButton.setTooltip ("View Plugin\nView the UI");
    viewButton.setConnectedEdges (allEdges);
    viewButton.setAlwaysOnTop (true);

    setImage (automationButton, *this, IconPosition::ramp, IconPosition::rampGold);
    automationButton.setTooltip ("Automation Control");
    automationButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    automationButton.setClickingTogglesState (true);

    setImage (saveButton, *this, IconPosition::savePreset, IconPosition::savePreset);
    saveButton.setTooltip ("save preset");
    saveButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    setImage (browseButton, *this, IconPosition::list, IconPosition::listGold);
    browseButton.setTooltip ("browse presets");
    browseButton.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);

    for (auto* button : {&loadButton, &viewButton, &automationButton, &saveButton, &browseButton})
    {
        // Clicks on the buttons do not take the keyboard focus from the row; keyPressed acts only
        // while the row itself has it.
        button->setWantsKeyboardFocus (false);
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    setRememberedWidth (250);
    meter.setWantsKeyboardFocus (false);
    addAndMakeVisible (meter);
    addAndMakeVisible (presets);

    automation.setName ("automation");
    // Width 0 is the closed state; resized reads this width to divide the row.
    automation.setSize (0, 0);
    addAndMakeVisible (automation);
    if (auto* builtIn = slot->getEffect().getBuiltIn())
        automation.setProcessor (builtIn);

    // This calls resized, which uses the meter, presets and automation view, so they are set up
    // before it.
    setEnableParameter (&slot->getEffect().getEnabledParam());
    resized();
    refresh();
}

EffectRowUI::~EffectRowUI()
{
    // The editor goes while the row is still complete, and the row then leaves the list so that
    // processorLeaving cannot reach a deleted one.
    dropInlineEditor();
    auto& rows = editorRows();
    rows.erase (std::remove (rows.begin(), rows.end(), this), rows.end());
    sliders.clear();
}

// A slot being cleared counts as empty even while hasProcessor is still true, so a refresh during
// the clearing drops the editor.
bool EffectRowUI::showsProcessor() const { return slot->hasProcessor() && !slot->isClearing(); }

void EffectRowUI::dropInlineEditor()
{
    if (inlineEditor != nullptr)
        removeChildComponent (inlineEditor.get());
    inlineEditor.reset();
    // Forgetting the processor also permits one new attempt at an editor, even for the same
    // effect.
    editorProcessor = nullptr;
    automation.setProcessor (nullptr);
}

void EffectRowUI::refresh()
{
    auto& strip = slot->getEffect().getStrip();
    meter.setSource (&strip, true);
    meter.attachSlider (&strip.getVolumeParam(), false);

    const auto full = showsProcessor();
    if (!full)
    {
        dropInlineEditor();
        automation.setSize (0, 0);
        automationButton.setToggleState (false, juce::dontSendNotification);
        setName ("Effect");
    }
    else if (slot->getEffect().getProcessor() != editorProcessor)
    {
        dropInlineEditor(); // another effect came into the slot
    }

    presets.setVisible (full);
    saveButton.setVisible (full);
    browseButton.setVisible (full);
    loadButton.setToggleState (slot->hasProcessor(), juce::dontSendNotification);
    // With editorProcessor cleared above, this call makes the editor of a newly loaded built-in.
    resized();
}

void EffectRowUI::layOutBuiltInEditor (int a)
{
    auto& effect = slot->getEffect();
    auto* builtIn = effect.getBuiltIn();

    // Without the last test an effect that offers no editor would be asked again on every resize.
    if (inlineEditor == nullptr && builtIn != nullptr && editorProcessor != builtIn)
    {
        editorProcessor = builtIn; // tried once per loaded effect, even when it has no editor yet
        inlineEditor.reset (builtIn->createEffectUI());

        if (inlineEditor != nullptr)
        {
            automation.setProcessor (builtIn);
            inlineEditor->setFocusContainerType (FocusContainerType::focusContainer);
            inlineEditor->setWantsKeyboardFocus (true);
            for (const auto id : ColorShiftingComponent::getShiftedColourIds())
                if (isColourSpecified (id))
                    inlineEditor->setColour (id, findColour (id));

            const auto size = RackLayout::editorRow (inlineEditor->getWidth(), inlineEditor->getHeight(), a);
            getConstrainer().setSizeLimits (size.minWidth, size.minHeight, size.maxWidth, size.maxHeight);
            setRememberedWidth (size.size.getWidth());
            addAndMakeVisible (*inlineEditor);
            inlineEditor->setTopLeftPosition (20, 22);
            // When the size changes this runs resized again, and with inlineEditor now set the
            // nested call goes on to the sizing part below instead of making a second editor.
            setBounds (getX(), getY(), size.size.getWidth(), size.size.getHeight());
            return; // the new size laid the row out again
        }
    }

    if (inlineEditor == nullptr)
        return;

    inlineEditor->setVisible (true);
    inlineEditor->setTopLeftPosition (20, 22);
    // 20 pixels stay free on the left and on the right: with the automation view closed a row of
    // 400 by 200 gives an editor of 360 by 170. In the collapsed strip the editor keeps its last
    // size.
    if (getWidth() > 20)
        inlineEditor->setSize (std::max (0, getWidth() - a - 40), std::max (0, getHeight() - 30));

    for (auto& slider : sliders)
        slider->setVisible (false);
}

void EffectRowUI::layOutGenericSliders()
{
    automation.setSize (0, 0);
    auto& effect = slot->getEffect();
    auto* processor = effect.getProcessor();
    // A built-in reports its own parameter count, a hosted plug-in that of its processor, and an
    // empty slot gives 0.
    const auto n = effect.getBuiltIn() != nullptr
                       ? effect.getBuiltIn()->getNumParams()
                       : (processor != nullptr ? (int) processor->getParameters().size() : 0);
    const auto grid = RackLayout::genericSliderGrid (n, getWidth(), getHeight());

    // Sliders form a pool that grows when the grid needs more and is reused between effects, hence
    // the new binding and name on each pass. Going from 12 cells to 8 hides the last 4 without
    // deleting them.
    for (size_t i = 0; i < grid.size(); ++i)
    {
        if (i >= sliders.size())
        {
            sliders.push_back (std::make_unique<KW_Slider> (effect.getParam ((int) i)));
            addChildComponent (*sliders.back());
        }

        auto& slider = *sliders[i];
        slider.setMidiParam (effect.getParam ((int) i));
        slider.setName (effect.getParamName ((int) i).substring (0, 10));
        slider.showNameLabel();
        slider.setBounds (grid[i]);
        slider.setVisible (true);
    }

    for (auto i = grid.size(); i < sliders.size(); ++i)
        sliders[i]->setVisible (false);
}

void EffectRowUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto a = automation.getWidth();
    auto& effect = slot->getEffect();

    if (!showsProcessor())
    {
        viewButton.setVisible (false);
        automationButton.setVisible (false);
        for (auto& slider : sliders)
            slider->setVisible (false);
        automation.setVisible (false);

        if (w > 50)
        {
            loadButton.setVisible (true);
            loadButton.setBounds (w / 2 - 15, h / 2 - 17, 30, 30);
        }
        else
        {
            loadButton.setVisible (false);
        }
    }
    else
    {
        auto* processor = effect.getProcessor();
        setComponentID ("Effect" + juce::String (effect.getSlotIndex()));
        setName (processor->getName());

        if (w <= 50)
        {
            automation.setVisible (false);
        }
        else
        {
            if (w > 140)
            {
                presets.setBounds (w / 2 - 50, 3, 100, 17);
                saveButton.setBounds (presets.getRight(), 3, 17, 17);
                browseButton.setBounds (saveButton.getRight(), 3, 17, 17);
            }
            // The view ends 17 pixels from the right edge, which leaves room for the meter at w -
            // 15.
            automation.setBounds (w - a - 17, 20, a, std::max (0, h - 30));
            automation.setVisible (a > 0);
        }

        if (effect.isNative())
            layOutBuiltInEditor (a);

        // This must follow the attempt above: a native effect without an editor falls through to
        // the sliders, as a hosted plug-in does.
        if (inlineEditor == nullptr && w > 50)
            layOutGenericSliders();

        if (w <= 50)
        {
            viewButton.setVisible (false);
            loadButton.setVisible (false);
        }
        else
        {
            loadButton.setVisible (true);
            loadButton.setToggleState (true, juce::dontSendNotification);
            loadButton.setBounds (w - 17, 2, 15, 15);
            viewButton.setVisible (true);
            viewButton.setBounds (loadButton.getX() - 15, 2, 15, 15);
            automationButton.setVisible (effect.isNative() && inlineEditor != nullptr);
            automationButton.setBounds (viewButton.getX() - 15, 2, 15, 15);
        }
    }

    DynamicControl::resized();
    // In a 20 pixel strip this puts the meter at x 5 to 15, so it stays in view when the row is
    // collapsed.
    meter.setBounds (w - 15, h - 50, 10, 40);
}

void EffectRowUI::emptySlot()
{
    if (slot->hasProcessor())
        slot->emptySlot();

    loadButton.setToggleState (false, juce::dontSendNotification);
    refresh();
}

void EffectRowUI::showEffectMenu()
{
    // showMenuAsync returns at once and the result arrives later, when the row may be gone; the
    // result is then dropped, a sort choice included.
    EffectMenu::build().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&loadButton),
                                       [safe = juce::Component::SafePointer<EffectRowUI> (this)] (int result)
                                       {
                                           if (auto* row = safe.getComponent())
                                               EffectMenu::handleResult (result, &row->getSlot());
                                       });
}

void EffectRowUI::buttonClicked (juce::Button* button)
{
    auto* processor = slot->getEffect().getProcessor();

    if (button == &loadButton)
    {
        if (slot->hasProcessor())
            emptySlot();
        else
            showEffectMenu();
    }
    else if (button == &viewButton)
    {
        if (processor != nullptr)
            PluginWindow::getWindowFor (*processor);
    }
    else if (button == &automationButton)
    {
        // The click has already flipped the toggle, so this is the new state. The row grows or
        // shrinks by the same amount as the view, which keeps the editor's width: a 400 row gives
        // 360, and (400 + automationWidth) - automationWidth - 40 is 360 again. The view is sized
        // first because resized reads its width.
        const auto on = automationButton.getToggleState();
        automation.setSize (on ? automationWidth : 0, automation.getHeight());
        setBounds (getX(), getY(), std::max (0, getWidth() + (on ? automationWidth : -automationWidth)), getHeight());
        resized();
    }
    else if (button == &saveButton)
    {
        if (auto* builtIn = slot->getEffect().getBuiltIn())
            PresetSavePanel::open (*builtIn);
        resized();
    }
    else if (button == &browseButton)
    {
        if (auto* builtIn = slot->getEffect().getBuiltIn())
            PresetBrowserLayout::open (*builtIn);
    }
}

bool EffectRowUI::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    // A key that a focused child leaves unused also arrives here with the row as
    // originatingComponent; the focus test keeps Backspace in a child from emptying the slot.
    if (originatingComponent != this || !hasKeyboardFocus (false) || !isRemoveKey (key))
        return false;

    emptySlot();
    return true;
}

juce::String EffectRowUI::getTooltip()
{
    if (auto* client = dynamic_cast<juce::TooltipClient*> (inlineEditor.get()))
        return client->getTooltip();

    return "Effect Control\nAdd an effect here";
}
