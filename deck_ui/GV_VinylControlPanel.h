#pragma once

#include "deck_ui/VinylSetupLayout.h"
#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <vector>

class Turntable;

/** The "Vinyl Control" panel: the user picks the timecode record type of the first deck, in the
    standalone program also the input pair and the audio device, and tunes the deck's timecode input
    in the embedded set-up view ("Advanced" makes the panel tall enough to show its filters).

    It keeps no state of its own: every refresh rebuilds its selections from the deck's timecode
    input and the audio device manager's current device, and it refreshes whenever the device
    manager changes. When the deck goes the panel hides (its settings window then closes) and stays
    inert.

    Message thread only. The device manager (the shared one, or a test's) must outlive the panel.
*/
class GV_VinylControlPanel : public ColorShiftingComponent,
                             public juce::DeletedAtShutdown,
                             public juce::Button::Listener,
                             public juce::ComboBox::Listener,
                             public juce::ChangeListener,
                             private juce::Timer
{
public:
    /** Serves the deck's timecode input; null devices take the shared services' device manager. */
    explicit GV_VinylControlPanel (Turntable& firstDeck, juce::AudioDeviceManager* devices = nullptr);
    ~GV_VinylControlPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Rebuilds the selections from the deck's timecode input and the current device. */
    void refresh();

    /** The record types in the order of the type box; the index is the record type. */
    static const juce::StringArray& recordTypeNames();

    /** One entry of the pair box: the names of two neighbouring input channels and whether both are
        active on the device. Entry k stands for input channel 2k. */
    struct PairItem
    {
        juce::String text;
        bool enabled = false;
    };
    static std::vector<PairItem> pairItems (const juce::StringArray& inputNames, const juce::BigInteger& active);

    /** The panel's height for the state of "Advanced". */
    static int heightFor (bool advanced) noexcept { return advanced ? 270 : 220; }

    juce::ComboBox& getTypeBox() noexcept { return typeBox; }
    juce::ComboBox& getPairBox() noexcept { return pairBox; }
    juce::DrawableButton& getAudioSettingsButton() noexcept { return audioSettingsButton; }
    juce::TextButton& getAdvancedButton() noexcept { return advancedButton; }
    VinylSetupLayout* getSetupView() noexcept { return setupView.get(); }

    static constexpr int deckCheckMs = 250;

private:
    void timerCallback() override;
    void fillPairBox();

    ProcessorReference<Turntable> deck;
    juce::AudioDeviceManager* devices = nullptr;
    std::shared_ptr<void> services; // keeps the shared device manager alive

    juce::ComboBox typeBox, pairBox;
    std::unique_ptr<VinylSetupLayout> setupView;
    juce::DrawableButton audioSettingsButton{"Audio Settings", juce::DrawableButton::ImageOnButtonBackground};
    juce::TextButton advancedButton{"Advanced"};
    ShowingTimer deckWatch{*this, *this, deckCheckMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GV_VinylControlPanel)
};
