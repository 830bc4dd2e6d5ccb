#include "app/GravikProcessor.h"
#include "app/MySharedData.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** The standalone program's window: holds the processor's editor. */
class MainWindow : public juce::DocumentWindow
{
public:
    MainWindow (const juce::String& name, juce::AudioProcessorEditor* editor)
        : juce::DocumentWindow (name, juce::Colours::black, juce::DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (editor, true);
        setResizable (true, false);
        setResizeLimits (500, 200, 10000, 10000);
        centreWithSize (juce::jmax (500, getWidth()), juce::jmax (200, getHeight()));
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};
} // namespace

/** The standalone program: opens the audio and MIDI devices itself and runs the main processor. */
class GravikApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "KW Gravik"; }
    const juce::String getApplicationVersion() override { return "8.29"; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String&) override
    {
        // Only the standalone program owns its process, so only it may catch crashes.
        MySharedData::installCrashHandler();
        MySharedData::installAsSharedSource();
        sharedData = MySharedData::getInstance();
        sharedData->initAudioDevice();

        auto& deviceManager = sharedData->getDeviceManager();
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        deviceManager.getAudioDeviceSetup (setup);
        setup.sampleRate = 44100.0;
        setup.bufferSize = 512;
        deviceManager.setAudioDeviceSetup (setup, true);

        processor = std::make_unique<GravikProcessor>();

        for (const auto& input : juce::MidiInput::getAvailableDevices())
        {
            deviceManager.setMidiInputDeviceEnabled (input.identifier, true);
            deviceManager.addMidiInputDeviceCallback (input.identifier, &player);
        }

        player.setProcessor (processor.get());
        deviceManager.addAudioCallback (&player);

        window = std::make_unique<MainWindow> (getApplicationName(), processor->createEditorIfNeeded());
    }

    void shutdown() override
    {
        auto& deviceManager = sharedData->getDeviceManager();
        for (const auto& input : juce::MidiInput::getAvailableDevices())
            deviceManager.removeMidiInputDeviceCallback (input.identifier, &player);
        deviceManager.removeAudioCallback (&player);
        player.setProcessor (nullptr);
        window.reset();
        processor.reset();
        sharedData.reset();
    }

    void anotherInstanceStarted (const juce::String&) override
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, getApplicationName(),
                                                "Another Instance Running");
    }

private:
    std::shared_ptr<MySharedData> sharedData;
    juce::AudioProcessorPlayer player;
    std::unique_ptr<GravikProcessor> processor;
    std::unique_ptr<MainWindow> window;
};

START_JUCE_APPLICATION (GravikApplication)
