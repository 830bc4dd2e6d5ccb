#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

class ProcessorServices;

/** The framework's audio device selector in the program's colours: every child and grandchild takes
    the selector's own colours, and slider thumbs are green. */
class KW_AudioDevSelector : public juce::AudioDeviceSelectorComponent
{
public:
    explicit KW_AudioDevSelector (juce::AudioDeviceManager& manager);
    void colourChanged() override;
};

/** The "Audio & Midi" panel (400 × 500): the device selector for the process-wide audio device
    manager. The main menu and the vinyl control panel show it in a settings window. Device changes
    take effect in the manager at once. Message thread only; the manager outlives the panel.
*/
class AudioSettingsLayout : public juce::Component
{
public:
    explicit AudioSettingsLayout (juce::AudioDeviceManager& manager);
    ~AudioSettingsLayout() override;

    void resized() override;
    KW_AudioDevSelector& getSelector() noexcept { return *selector; }

private:
    std::shared_ptr<ProcessorServices> services; // keeps the shared state (and its manager) alive
    juce::AudioDeviceManager& manager;
    std::unique_ptr<KW_AudioDevSelector> selector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsLayout)
};
