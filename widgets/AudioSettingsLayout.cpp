/*
 * Builds the device panel and pushes the selector's own colours down into the framework's child
 * components. The path starts in resized: it sets a colour on the selector and sends a look
 * change, which makes the framework call colourChanged, and that walks two levels of children.
 */
#include "widgets/AudioSettingsLayout.h"

#include "plugin_base/ProcessorServices.h"

using namespace juce;

KW_AudioDevSelector::KW_AudioDevSelector (AudioDeviceManager& m)
    : AudioDeviceSelectorComponent (m, 0, 16, 0, 16, true, true, true, false)
{
}

void KW_AudioDevSelector::colourChanged()
{
    // The framework's selector builds its children with its own colours; ours follow the look.
    // Explicitly set colours live in the component's properties as "jcclr_" + the id in hex.
    std::vector<std::pair<int, Colour>> own;
    for (const auto& property : getProperties())
        if (property.name.toString().startsWith ("jcclr_"))
            own.emplace_back (property.name.toString().substring (6).getHexValue32(),
                              Colour ((uint32) (int64) property.value));

    auto restyle = [&own] (Component& c)
    {
        for (const auto& [id, colour] : own)
            c.setColour (id, colour);
        c.setColour (Slider::thumbColourId, Colour (0xFF008000));
    };

    for (auto* child : getChildren())
    {
        restyle (*child);
        for (auto* grandChild : child->getChildren())
            restyle (*grandChild);
    }
}

AudioSettingsLayout::AudioSettingsLayout (AudioDeviceManager& m)
    : services (ProcessorServices::getShared()), manager (m), selector (std::make_unique<KW_AudioDevSelector> (m))
{
    setRepaintsOnMouseActivity (true);
    setOpaque (false);
    addAndMakeVisible (*selector);
    // Runs resized at once, so the selector must exist by now.
    setSize (400, 500);
}

AudioSettingsLayout::~AudioSettingsLayout() = default;

void AudioSettingsLayout::resized()
{
    selector->setColour (Label::backgroundColourId, Colours::transparentBlack);
    // setColour leads to colourChanged only when the colour is new; this call runs it regardless,
    // so children the selector has built since then are coloured too.
    selector->sendLookAndFeelChange();
    selector->setBounds (10, 10, getWidth() - 20, getHeight() - 20);
}
