#include "app/DroppedFileLoader.h"
#include "app/GravikProcessor.h"
#include "app/MySharedData.h"
#include "app/standalone/CaptureAudioDevice.h"
#include "app/standalone/QuitSignals.h"
#include "app/standalone/SingleInstance.h"
#include "app/standalone/UnattendedReport.h"
#include "core/SharedConstants.h"
#include "library_ui/AP_Editor.h"
#include "sampler/SamplePlayer.h"
#include "turntable/VinylAdaptor.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
constexpr int backgroundColourId = 10000;
constexpr int titleHeight = 15;

/** The standalone program's window: holds the processor's editor and takes its size. */
class MainWindow : public juce::DocumentWindow, public juce::FileDragAndDropTarget
{
public:
    MainWindow (const juce::String& name, GravikProcessor& owner, DroppedFileLoader& dropped)
        : juce::DocumentWindow (name, juce::Colours::black, juce::DocumentWindow::allButtons), processor (owner),
          loader (dropped), sharedData (MySharedData::getInstance())
    {
        // The processor's own editor-making call, so its record of an active editor stays empty.
        auto* editor = processor.createEditor();

        // Only the standalone program's window shows the tempo widget of the editor's top bar.
        if (auto* frame = dynamic_cast<AP_Editor*> (editor))
            frame->getTopBar().showMetronome();

        setTitleBarHeight (titleHeight);
        setResizable (true, false);

        // Placed as if at least 500 x 200, then the window takes the editor's size from that corner.
        centreWithSize (juce::jmax (editor->getWidth(), 500), juce::jmax (editor->getHeight(), 200));
        setBackgroundColour (getLookAndFeel().findColour (backgroundColourId));
        setWantsKeyboardFocus (true);
        setContentOwned (editor, true);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (getLookAndFeel().findColour (backgroundColourId)); }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int, int) override
    {
        for (const auto& file : files)
            loader.add (file);
    }

private:
    GravikProcessor& processor;
    DroppedFileLoader& loader;
    std::shared_ptr<MySharedData> sharedData;
};

/** What the command line asks: the files to load, and for unattended runs a time after which the
    program ends by itself ("--quit-after=<ms>", ending earlier once every file is loaded). */
struct CommandLine
{
    explicit CommandLine (const juce::String& text)
    {
        for (const auto& argument : juce::StringArray::fromTokens (text, true))
        {
            const auto plain = argument.unquoted();
            if (plain.startsWith ("--quit-after="))
                quitAfterMs = plain.fromFirstOccurrenceOf ("=", false, false).getIntValue();
            else if (plain.isNotEmpty() && !plain.startsWith ("-"))
                files.add (plain);
        }
    }

    juce::StringArray files;
    int quitAfterMs = -1;
};
} // namespace

/** The standalone program: opens the audio and MIDI devices itself and runs the main processor.

    One instance runs per user: a second start tells the running one (which shows an alert) and
    ends without opening anything. The quit signals end it through its normal quit, which saves the
    settings and user data. It starts without any audio device as well: the processor is then
    prepared at the shared defaults, so files still load.
*/
class GravikApplication : public juce::JUCEApplication, private juce::Timer, private juce::ChangeListener
{
public:
    const juce::String getApplicationName() override { return "KW Gravik"; }
    const juce::String getApplicationVersion() override { return "8.29"; }

    // Where the program checks for a running instance itself, the framework's check stays off.
    bool moreThanOneInstanceAllowed() override { return SingleInstance::isOwnCheck(); }

    void initialise (const juce::String& commandLineText) override
    {
        instance = std::make_unique<SingleInstance> (SharedConstants::userDataFolder(), getApplicationName());
        if (!instance->acquire())
        {
            instance->notifyRunningInstance (commandLineText);
            instance.reset();
            quit();
            return;
        }

        quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

        // Only the standalone program owns its process, so only it may catch crashes.
        MySharedData::installCrashHandler();
        MySharedData::installAsSharedSource();
        VinylAdaptor::setStandaloneProgram (true);
        sharedData = MySharedData::getInstance();
        sharedData->setSampleRateAndBlockSize (44100.0, 512);
        const auto captureFile = CaptureAudioDevice::requestedCaptureFile();
        if (captureFile != juce::File())
            sharedData->getDeviceManager().addAudioDeviceType (std::make_unique<CaptureAudioDeviceType> (captureFile));
        sharedData->initAudioDevice();
        if (captureFile != juce::File())
            useCaptureDevice();

        // The processor knows it runs as the standalone program (its editor and top bar differ).
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<GravikProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor->createEffectsHost();
        processor->finishConstruction();
        processor->setPlayHead (&sharedData->getPlayHead());

        // Until a device starts (or when there is none) the processor runs at the shared defaults;
        // the player prepares it again at the device's own rate and block size when one starts.
        processor->prepareToPlay (44100.0, 512);
        player.setProcessor (processor.get());
        openMidiInputs();
        sharedData->getDeviceManager().addAudioCallback (&player);
        sharedData->getDeviceManager().addChangeListener (this);

        loader = std::make_unique<DroppedFileLoader> (*processor, [this] (const juce::String& text, bool isFailure)
                                                      { report (text, isFailure); });
        window = std::make_unique<MainWindow> (getApplicationName(), *processor, *loader);
        instance->listen ([this] (const juce::String& otherCommandLine) { anotherInstanceStarted (otherCommandLine); });
        if (captureFile != juce::File())
            unattendedReport = std::make_unique<UnattendedReport> (
                *window, [this]
                { return dynamic_cast<CaptureAudioDevice*> (sharedData->getDeviceManager().getCurrentAudioDevice()); });

        const CommandLine commandLine (commandLineText);
        quitAfterMs = commandLine.quitAfterMs;
        for (const auto& path : commandLine.files)
            loader->add (path);

        startedAt = juce::Time::getMillisecondCounter();
        if (quitAfterMs >= 0)
            startTimer (100);
    }

    void shutdown() override
    {
        stopTimer();
        unattendedReport.reset();

        // A start that found another instance running made nothing to take down.
        if (sharedData == nullptr)
            return;

        auto& deviceManager = sharedData->getDeviceManager();
        deviceManager.removeChangeListener (this);
        for (const auto& input : juce::MidiInput::getAvailableDevices())
            deviceManager.removeMidiInputDeviceCallback (input.identifier, &player);
        deviceManager.removeAudioCallback (&player);
        player.setProcessor (nullptr);
        window.reset();
        loader.reset();
        processor.reset();
        deviceManager.closeAudioDevice();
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
    /** An unattended run plays into the capture device whatever device was stored. */
    void useCaptureDevice()
    {
        auto& deviceManager = sharedData->getDeviceManager();
        deviceManager.setCurrentAudioDeviceType ("Capture", true);
        auto setup = deviceManager.getAudioDeviceSetup();
        setup.outputDeviceName = setup.inputDeviceName = CaptureAudioDeviceType::deviceName;
        setup.sampleRate = CaptureAudioDevice::rate;
        setup.bufferSize = CaptureAudioDevice::blockSize;
        const auto error = deviceManager.setAudioDeviceSetup (setup, true);
        if (error.isNotEmpty())
            std::cerr << "Capture device: " << error << std::endl;
    }

    /** Registers the player for every MIDI input; only the inputs enabled in the device settings
        deliver anything (this enables none). */
    void openMidiInputs()
    {
        auto& deviceManager = sharedData->getDeviceManager();
        for (const auto& input : juce::MidiInput::getAvailableDevices())
            deviceManager.addMidiInputDeviceCallback (input.identifier, &player);
    }

    /** A device change (the player prepares the processor again itself) may bring MIDI inputs that
        were not there at the start. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override { openMidiInputs(); }

    /** Ends an unattended run once every file is loaded or its time is up. */
    void timerCallback() override
    {
        const auto elapsed = (int) (juce::Time::getMillisecondCounter() - startedAt);
        if (loader->getNumWaiting() == 0 || elapsed >= quitAfterMs)
        {
            loader->giveUp();
            stopTimer();
            systemRequestedQuit();
        }
    }

    void report (const juce::String& text, bool isError)
    {
        (isError ? std::cerr : std::cout) << text << std::endl;
        if (isError && quitAfterMs < 0)
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Cannot Load", text);
    }

    std::unique_ptr<SingleInstance> instance;
    std::unique_ptr<QuitSignals> quitSignals;
    std::shared_ptr<MySharedData> sharedData;
    juce::AudioProcessorPlayer player;
    std::unique_ptr<GravikProcessor> processor;
    std::unique_ptr<DroppedFileLoader> loader;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<UnattendedReport> unattendedReport;
    int quitAfterMs = -1;
    juce::uint32 startedAt = 0;
};

START_JUCE_APPLICATION (GravikApplication)
