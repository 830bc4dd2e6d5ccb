#include "app/GravikProcessor.h"
#include "app/MySharedData.h"
#include "app/standalone/QuitSignals.h"
#include "app/standalone/SingleInstance.h"
#include "core/SharedConstants.h"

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

/** The standalone program: opens the audio and MIDI devices itself and runs the main processor.

    One instance runs per user: a second start tells the running one (which shows an alert) and
    ends without opening anything. The quit signals end it through its normal quit, which saves the
    settings and user data.
*/
class GravikApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "KW Gravik"; }
    const juce::String getApplicationVersion() override { return "8.29"; }

    // Where the program checks for a running instance itself, the framework's check stays off.
    bool moreThanOneInstanceAllowed() override { return SingleInstance::isOwnCheck(); }

    void initialise (const juce::String& commandLine) override
    {
        instance = std::make_unique<SingleInstance> (SharedConstants::userDataFolder(), getApplicationName());
        if (!instance->acquire())
        {
            instance->notifyRunningInstance (commandLine);
            instance.reset();
            quit();
            return;
        }

        quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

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

        instance->listen ([this] (const juce::String& otherCommandLine) { anotherInstanceStarted (otherCommandLine); });
    }

    void shutdown() override
    {
        // A start that found another instance running made nothing to take down.
        if (sharedData == nullptr)
            return;

        auto& deviceManager = sharedData->getDeviceManager();
        for (const auto& input : juce::MidiInput::getAvailableDevices())
            deviceManager.removeMidiInputDeviceCallback (input.identifier, &player);
        deviceManager.removeAudioCallback (&player);
        player.setProcessor (nullptr);
        window.reset();
        processor.reset();
        sharedData.reset(); // the last holder saves the settings and user data

        // A quit signal arriving while the files were written asked for what was happening anyway.
        quitSignals.reset();
        instance.reset();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->setVisible (false);

        quit();
    }

    void anotherInstanceStarted (const juce::String&) override
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Another Instance Running",
                                                "There is another instance of " + MySharedData::getProductName()
                                                    + " running currently.");
    }

private:
    std::unique_ptr<SingleInstance> instance;
    std::unique_ptr<QuitSignals> quitSignals;
    std::shared_ptr<MySharedData> sharedData;
    juce::AudioProcessorPlayer player;
    std::unique_ptr<GravikProcessor> processor;
    std::unique_ptr<MainWindow> window;
};

START_JUCE_APPLICATION (GravikApplication)
