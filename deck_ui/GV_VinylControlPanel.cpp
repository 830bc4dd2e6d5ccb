/*
 * Lets the user choose a deck's timecode record type and input channel pair, and hosts the vinyl
 * set-up view. The deck's vinyl adaptor holds the real settings: the combo boxes write to it, and
 * refresh copies its values back without sending notifications. Changes in the audio devices also
 * lead to refresh, which rebuilds the pair list in the standalone program. As a plugin the pair
 * box and the settings button stay hidden.
 */
#include "deck_ui/GV_VinylControlPanel.h"

#include "look/IconSet.h"
#include "look/Palette.h"
#include "plugin_base/ProcessorServices.h"
#include "turntable/Turntable.h"
#include "widgets/AudioSettingsLayout.h"
#include "widgets/SettingsWindow.h"

using namespace juce;

GV_VinylControlPanel::GV_VinylControlPanel (Turntable& firstDeck, AudioDeviceManager* deviceManager) : deck (&firstDeck)
{
    // A manager passed in takes precedence; otherwise the one of the shared services is used. It
    // may still be null, so later uses check it.
    if (deviceManager == nullptr)
    {
        auto shared = ProcessorServices::getShared();
        deviceManager = shared->getMidiDeviceManager();
        services = shared;
    }
    devices = deviceManager;
    if (devices != nullptr)
        devices->addChangeListener (this);

    // Item ids start at 1 because a combo box reserves 0 for no selection. The item index, which
    // starts at 0, is what serves as the vinyl type.
    typeBox.addItemList (recordTypeNames(), 1);
    addAndMakeVisible (typeBox);
    fillPairBox();
    addAndMakeVisible (pairBox);
    typeBox.addListener (this);
    pairBox.addListener (this);

    // The gear image is set only when the current look and feel is an IconSet that has it; the
    // button works without it.
    if (auto* icons = dynamic_cast<IconSet*> (&getLookAndFeel()))
        if (auto* icon = icons->getIcon (IconPosition::gear))
            audioSettingsButton.setImages (icon);
    audioSettingsButton.setTooltip ("Audio/Midi Preferences");
    audioSettingsButton.setConnectedEdges (Button::ConnectedOnLeft | Button::ConnectedOnRight);
    audioSettingsButton.addListener (this);
    addAndMakeVisible (audioSettingsButton);

    setupView = std::make_unique<VinylSetupLayout> (firstDeck);
    addAndMakeVisible (*setupView);

    advancedButton.setClickingTogglesState (true);
    advancedButton.setColour (Palette::controlColourId, Colour (0xFF008000));
    advancedButton.addListener (this);
    addAndMakeVisible (advancedButton);

    // This runs resized, which hides the pair controls in a plugin and may correct the height. It
    // has to come before refresh, which looks at whether the pair box is visible.
    setSize (500, 320);
    setAlwaysOnTop (true);
    setVisible (true);
    refresh();
}

GV_VinylControlPanel::~GV_VinylControlPanel()
{
    stopTimer();
    if (devices != nullptr)
        devices->removeChangeListener (this);
    setupView.reset();
}

const StringArray& GV_VinylControlPanel::recordTypeNames()
{
    // The order matters: a name's index is the type number given to the adaptor, so "traktor" is
    // 2. Reordering the names would change what a stored number selects.
    static const StringArray names{"none", "ms pinky", "traktor",  "traktor MKII",
                                   "torq", "serato",   "mixvibes", "mixvibes CDJ"};
    return names;
}

std::vector<GV_VinylControlPanel::PairItem> GV_VinylControlPanel::pairItems (const StringArray& names,
                                                                             const BigInteger& active)
{
    std::vector<PairItem> items;
    for (int first = 0; first < names.size(); first += 2)
    {
        PairItem item;
        item.text = names[first] + " & " + names[first + 1]; // an odd last channel stands alone
        // A pair can be chosen only if both channels are active. With three channels, all active,
        // bits 0 and 1 enable the first pair, while bit 3 is clear and disables the second.
        item.enabled = active[first] && active[first + 1];
        items.push_back (item);
    }
    return items;
}

void GV_VinylControlPanel::fillPairBox()
{
    // Clearing also drops the selection, so refresh has to select the pair again after calling
    // this. Without a device, or in a plugin, the list stays empty.
    pairBox.clear (dontSendNotification);
    auto* device = devices != nullptr ? devices->getCurrentAudioDevice() : nullptr;
    if (device == nullptr || !VinylAdaptor::isStandaloneProgram())
        return;

    const auto items = pairItems (device->getInputChannelNames(), device->getActiveInputChannels());
    // Pair k has id k + 1 and index k, and starts at channel 2k; setItemEnabled below takes the
    // id, not the index.
    for (size_t k = 0; k < items.size(); ++k)
        pairBox.addItem (items[k].text, (int) k + 1);
    for (size_t k = 0; k < items.size(); ++k)
        pairBox.setItemEnabled ((int) k + 1, items[k].enabled);
}

void GV_VinylControlPanel::refresh()
{
    auto* d = deck.get();
    if (d == nullptr)
        return;

    auto& input = d->getVinylAdaptor();
    // Sending no notification matters here: comboBoxChanged calls refresh for this box, so a
    // notification would write the value back and start another round.
    typeBox.setSelectedItemIndex (input.getVinylType(), dontSendNotification);

    if (VinylAdaptor::isStandaloneProgram())
    {
        const auto choosing = typeBox.getSelectedItemIndex() >= 1;
        pairBox.setVisible (choosing);
        audioSettingsButton.setVisible (choosing);
        fillPairBox();
    }

    // Channel 4 selects pair 2, and comboBoxChanged turns pair 2 back into channel 4. A negative
    // channel selects nothing.
    if (pairBox.isVisible() && input.getChannel() >= 0)
        pairBox.setSelectedItemIndex (input.getChannel() / 2, dontSendNotification);
}

void GV_VinylControlPanel::timerCallback()
{
    if (!deckWatch.stillShowing())
        return;
    // The set-up view was built on the deck, so it goes as soon as the deck is found deleted.
    // Stopping the timer first makes this happen once.
    if (deck.wasDeleted())
    {
        stopTimer();
        setupView.reset();
        setVisible (false); // a settings window closes with its panel
    }
}

void GV_VinylControlPanel::paint (Graphics& g)
{
    updateShiftedColours();
    // Its own background, so its captions read the same wherever the panel is shown.
    g.fillAll (findColour (Palette::backgroundColourId));
    g.setColour (findColour (Palette::textColourId));
    g.setFont (Font (14.0f));
    g.drawText ("Vinyl Type", typeBox.getX(), typeBox.getY() - 25, typeBox.getWidth(), 25, Justification::centred,
                false);

    const auto help = VinylAdaptor::isStandaloneProgram()
                          ? String ("To scratch with timecoded vinyl,\nSimply select the type of timecode signal and "
                                    "input channels below")
                          : String ("This plugin uses incoming audio channels 1 & 2 for vinyl control\n\nSimply "
                                    "select the type of timecoded vinyl below");
    g.drawMultiLineText (help, 20, 30, getWidth() / 2 - 50, Justification::left);
}

void GV_VinylControlPanel::resized()
{
    typeBox.setBounds (20, 120, 120, 20);
    pairBox.setBounds (20, typeBox.getBottom() + 2, 120, 20);
    audioSettingsButton.setBounds (pairBox.getRight(), pairBox.getY(), 20, 20);

    if (!VinylAdaptor::isStandaloneProgram())
    {
        pairBox.setVisible (false);
        audioSettingsButton.setVisible (false);
    }

    // "Advanced" makes the panel tall enough for the set-up view's filter row; the button stays put.
    const auto advanced = advancedButton.getToggleState();
    const auto height = heightFor (advanced);
    // The panel keeps its own size, whatever its owner sets. The nested resized call finds the
    // size already right and places the rest, so this pass can stop.
    if (getWidth() != 500 || getHeight() != height)
    {
        setSize (500, height); // lays the panel out again at its new size
        return;
    }
    advancedButton.setBounds (20, height - (advanced ? 74 : 24), 70, 20);

    // The constructor sets the size after making this view, but timerCallback can remove it later,
    // hence the check.
    if (setupView != nullptr)
        setupView->setBounds (4, 30, getWidth() - 8, 245);
}

void GV_VinylControlPanel::comboBoxChanged (ComboBox* box)
{
    auto* d = deck.get();
    if (d == nullptr)
        return;
    auto& input = d->getVinylAdaptor();

    if (box == &typeBox)
    {
        const auto t = typeBox.getSelectedItemIndex();
        // No selection gives index -1, which is stored as type 0 and disabled, just like "none".
        // Index 3 stores type 3 and enables the input.
        input.setVinylType (jmax (0, t));
        input.setEnabled (t > 0);
        refresh();
    }
    else if (box == &pairBox)
    {
        const auto k = pairBox.getSelectedItemIndex();
        // An empty selection gives -1 and leaves the channel alone. In the standalone program pair
        // 1 means channel 2; a plugin uses channel 0 whatever the pair.
        if (k >= 0)
            input.setChannel (VinylAdaptor::isStandaloneProgram() ? 2 * k : 0);
    }
}

void GV_VinylControlPanel::buttonClicked (Button* button)
{
    if (button == &audioSettingsButton)
    {
        if (VinylAdaptor::isStandaloneProgram() && devices != nullptr)
            openSettingsWindow (new AudioSettingsLayout (*devices), "Audio & Midi");
    }
    else if (button == &advancedButton)
    {
        // The button has already toggled itself by the time this is called, so resized reads the
        // new state and picks the matching height.
        resized();
    }
}

// A device change can alter the channel names and which of them are active, so the list of pairs
// is rebuilt and the deck's pair selected again.
void GV_VinylControlPanel::changeListenerCallback (ChangeBroadcaster*) { refresh(); }
