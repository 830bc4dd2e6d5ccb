/*
 * Puts the preset search and a details box into a settings window that belongs to one processor.
 * Each timer tick checks that the browser is showing, then that the processor still exists, and
 * only then hands a changed first result to the details box. That order matters, since the
 * processor can go while the window is open.
 */
#include "library_ui/PresetBrowserLayout.h"

#include "look/Palette.h"
#include "plugin_base/InternalPlugin.h"

PresetBrowserLayout::PresetBrowserLayout (InternalPlugin& ownerPlugin) : owner (&ownerPlugin)
{
    searchPanel = std::make_unique<SearchLayout> (&ownerPlugin);
    detailsBox = std::make_unique<PropertiesBox> (shownItem);

    // The mode button is offered only for processors that handle audio content.
    searchPanel->setAudioMode (searchPanel->isInAudioMode() || ownerPlugin.showsAudioContentInBrowser());

    addAndMakeVisible (*searchPanel);
    addChildComponent (*detailsBox);
    setVisible (true);
    setSize (initialWidth, initialHeight);

    setAlwaysOnTop (true);
    setRepaintsOnMouseActivity (true);
    toFront (true);
}

PresetBrowserLayout::~PresetBrowserLayout()
{
    // Stopped first, because a tick reads both panels that are released next.
    stopTimer();
    detailsBox.reset();
    searchPanel.reset();
}

juce::String PresetBrowserLayout::titleFor (const InternalPlugin& ownerPlugin)
{
    return ownerPlugin.getName() + " Presets";
}

juce::Component::SafePointer<SettingsWindow> PresetBrowserLayout::open (InternalPlugin& ownerPlugin)
{
    auto window = openSettingsWindow (new PresetBrowserLayout (ownerPlugin), titleFor (ownerPlugin));
    if (auto* w = window.getComponent())
        w->setOwner (&ownerPlugin);
    return window;
}

void PresetBrowserLayout::paint (juce::Graphics& g) { g.fillAll (findColour (Palette::backgroundColourId)); }

void PresetBrowserLayout::resized()
{
    searchPanel->setBounds (4, 30, getWidth() - 8, getHeight() - 30 - 4);
    // Any change of size hides the details box again.
    detailsBox->setVisible (false);
}

void PresetBrowserLayout::mouseDown (const juce::MouseEvent&)
{
    setAlwaysOnTop (true);
    toFront (true);
}

void PresetBrowserLayout::timerCallback()
{
    if (!showingTimer.stillShowing())
        return;

    // Nothing of a processor that has gone may be touched: the browser closes, and its window with it.
    if (owner == nullptr)
    {
        setVisible (false);
        return;
    }

    const auto focused = searchPanel->getFirstResult();
    // The box is filled only when the result differs, so it is not set again at every tick.
    if (focused != shownItem)
    {
        shownItem = focused;
        detailsBox->setItem (shownItem);
    }
}
