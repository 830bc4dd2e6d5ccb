/*
 * Keeps the favourite names in the slot buttons while the row exists: the constructor copies them
 * out of the processor and the destructor copies them back. A click changes only the button's own
 * name or asks the processor to load a preset. Each button also listens to the processor, so that
 * a change there repaints it and the accent colour follows the current preset name.
 */
#include "library_ui/PresetQuickLaunch.h"

#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "plugin_base/InternalPlugin.h"

PresetQuickLaunch::PresetQuickLaunch (InternalPlugin& processorToServe) : processor (processorToServe)
{
    for (int i = 0; i < numSlots; ++i)
        addAndMakeVisible (buttons.add (new PresetButton (processor, processor.getFavorite (i))));
}

PresetQuickLaunch::~PresetQuickLaunch()
{
    // The names live in the buttons, so they have to be written back before the buttons are
    // deleted.
    for (int i = 0; i < numSlots; ++i)
        processor.setFavorite (i, buttons[i]->getPresetName());

    buttons.clear();
}

std::vector<juce::Rectangle<int>> PresetQuickLaunch::slotBounds (int w, int h)
{
    // One slot per 100 pixels, but at least four and at most ten. A width of 650 shows 6 slots of
    // (650 - 8) / 6 = 107 pixels, the second starting at 107 + 4 = 111.
    const auto visible = juce::jlimit (4, numSlots, w / 100);
    const auto slotWidth = (double) (w - 8) / (double) visible;

    std::vector<juce::Rectangle<int>> bounds ((size_t) numSlots);
    for (int j = 0; j < visible; ++j)
        bounds[(size_t) j] = {(int) ((double) j * slotWidth + 4.0), 4, (int) slotWidth, h - 8};

    return bounds;
}

void PresetQuickLaunch::resized()
{
    const auto bounds = slotBounds (getWidth(), getHeight());
    for (int i = 0; i < numSlots; ++i)
    {
        // A slot that does not fit is only hidden. It keeps its name, which the destructor still
        // writes back.
        buttons[i]->setVisible (!bounds[(size_t) i].isEmpty());
        buttons[i]->setBounds (bounds[(size_t) i]);
    }
}

void PresetQuickLaunch::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (findColour (Palette::panelColourId));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (findColour (Palette::controlColourId));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
}

//==============================================================================
PresetQuickLaunch::PresetButton::PresetButton (InternalPlugin& processorToServe, const juce::String& name)
    : processor (processorToServe), presetName (name)
{
    processor.addListener (this);
    setRepaintsOnMouseActivity (true);
}

PresetQuickLaunch::PresetButton::~PresetButton()
{
    processor.removeListener (this);
    // Empties the weak references held by repaints still in the message queue, so they find no
    // button and do nothing.
    masterReference.clear();
}

void PresetQuickLaunch::PresetButton::clickAt (int x)
{
    // An unset slot stores wherever it is clicked, since the clear zone counts only for a set one.
    // In a set slot 120 pixels wide, x = 96 clears and x = 95 loads.
    if (!isSet())
    {
        // Storing needs no load: the slot takes the name of the preset in force.
        presetName = processor.getPresetName();
        if (processor.takeFirstPresetFolderScan())
            processor.scanPresetFolder (true);
    }
    else if (isInClearZone (x, getWidth()))
    {
        presetName.clear();
    }
    else
    {
        processor.loadPreset (presetName);
    }

    repaint();
}

void PresetQuickLaunch::PresetButton::mouseDown (const juce::MouseEvent& e) { clickAt (e.x); }

void PresetQuickLaunch::PresetButton::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    juce::MessageManager::callAsync (
        [self = juce::WeakReference<PresetButton> (this)]
        {
            if (auto* button = self.get())
                button->repaint();
        });
}

void PresetQuickLaunch::PresetButton::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const bool over = isMouseOver (true);

    auto fill = findColour (Palette::controlColourId);
    // Hover and a stored name add up, to 1.5 * 1.2 = 1.8 times the brightness, and each step is
    // capped at 1.
    if (over)
        fill = fill.withBrightness (juce::jmin (1.0f, fill.getBrightness() * 1.5f));
    if (isSet())
        fill = fill.withBrightness (juce::jmin (1.0f, fill.getBrightness() * 1.2f));

    g.setColour (fill);
    g.fillRoundedRectangle (2.0f, 2.0f, (float) (w - 4), (float) (h - 4), (float) (h / 4));

    const bool active = isSet() && presetName == processor.getPresetName();
    g.setColour (findColour (active ? Palette::accentColourId : Palette::textColourId));
    g.setFont (juce::Font (juce::jlimit (10.0f, 15.0f, (float) h * 0.5f)));
    g.drawText (isSet() ? presetName : juce::String (" - set - "), juce::Rectangle<int> (10, 4, w - 39, h - 8),
                juce::Justification::centredLeft, true);

    g.setFont (juce::Font (15.0f));
    auto glyphColour = juce::Colour (211, 211, 211);
    // Uses the same zone test as `clickAt`, so the "x" turns dark red just where a click would
    // empty the slot.
    if (isSet() && over && isInClearZone (getMouseXYRelative().x, w))
        glyphColour = juce::Colour (139, 0, 0);

    g.setColour (glyphColour);
    g.drawText (isSet() ? "x" : "+",
                juce::Rectangle<float> ((float) (w - 23), std::trunc ((float) (h / 2) - 7.5f), 15.0f, 15.0f),
                juce::Justification::centred, false);

    drawMouseHighlight (g, *this);
}
