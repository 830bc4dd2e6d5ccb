#include "app/MySharedData.h"
#include "online/ApiSettings.h"

#include "app/DeploymentSettings.h"
#include "app/GravikProcessor.h"
#include "app/SettingsFile.h"
#include "core/SafeValueTreeReader.h"
#include "core/SafeXmlReader.h"
#include "core/SharedConstants.h"
#include "core/StoppableMessageLock.h"
#include "effect_chain/PluginListWindow.h"
#include "effects/time_pitch/CavernixUI.h"
#include "library/AudioPlayer.h"
#include "library/LibraryManager.h"
#include "library_ui/AP_Editor.h"
#include "library_ui/AccountServices.h"
#include "library_ui/AccountUI.h"
#include "library_ui/AutoUpdaterUI.h"
#include "library_ui/LibraryServices.h"
#include "library_ui/MainMenu.h"
#include "library_ui/SearchLayout.h"
#include "look/Palette.h"
#include "look/StyleSheet.h"
#include "plugin_base/EditorFrameMaker.h"
#include "plugin_base/InstanceSettingsFile.h"
#include "turntable/ControllerLights.h"
#include "widgets/AudioSettingsLayout.h"
#include "widgets/ColorShifter.h"
#include "widgets/SettingsWindow.h"

namespace
{
/** The process-wide holder: a weak pointer to the live object, guarded by a spin lock that a second
    caller spins on (and then yields) while the first one builds the object. */
struct Holder
{
    juce::SpinLock lock;
    std::weak_ptr<MySharedData> current;
};

Holder& holder()
{
    static Holder instance;
    return instance;
}

juce::File userDataFile() { return SharedConstants::settingsFolder().getChildFile ("user"); }
} // namespace

std::shared_ptr<MySharedData> MySharedData::getInstance()
{
    auto& h = holder();
    const juce::SpinLock::ScopedLockType lock (h.lock);

    if (auto alive = h.current.lock())
        return alive;

    std::shared_ptr<MySharedData> made (new MySharedData());
    h.current = made;
    return made;
}

void MySharedData::installAsSharedSource()
{
    ProcessorServices::setSharedSource ([] { return std::shared_ptr<ProcessorServices> (getInstance()); });
    ParameterContext::setSharedSource ([] { return std::shared_ptr<ParameterContext> (getInstance()); });

    // The processors' preset and pack lists are the library's, so the service's pack list reaches
    // them and the library's "Presets" and "Packs" files keep them. The pointer keeps the shared
    // object, which owns the library, alive.
    PresetLibrary::setSharedSource (
        []() -> std::shared_ptr<PresetLibrary>
        {
            auto shared = getInstance();
            auto* library = shared->getPresetLibrary();
            return library != nullptr ? std::shared_ptr<PresetLibrary> (shared, library) : nullptr;
        });

    LibraryServices::setSharedSource (
        []
        {
            auto shared = getInstance();
            auto& library = shared->getLibraryManager();
            auto& player = shared->getAudioPlayer();
            auto* state = shared.get();
            return std::make_shared<LibraryServices> (std::move (shared), library, player,
                                                      [state] { return state->isStaffUser(); });
        });
    // The account views log in and out, edit and save the user through the shared state.
    AccountServices::install ({[] (const juce::ValueTree& answer) { getInstance()->mergeUserData (answer); },
                               [] { getInstance()->clearUserData(); }, [] { return getInstance()->saveUserData(); },
                               DeploymentSettings::webSiteAddress});
    ControllerLights::setOutputSetting (DeploymentSettings::controllerLightOutput);

    // Every processor's editor is the full frame, and the frames keep the look and their sizes in
    // the user data.
    EditorFrameMaker::install ([] (InternalPlugin& processor, juce::Component* view)
                               { return new AP_Editor (view, &processor); });
    // The main menu reaches the account, audio set-up and update panels and the colour pop-up; each
    // window closes with its processor.
    auto& menu = MainMenu::getHooks();
    menu.openAccount = [] (AP_Layout& bar)
    {
        if (auto window = AccountUI::showAccountWindow (bar.getProcessor()))
            window->setOwner (bar.getProcessor());
    };
    menu.openAudioSettings = [] (AP_Layout& bar)
    {
        // The panel holds the shared state, and so the device manager, for as long as it is open.
        if (auto window =
                openSettingsWindow (new AudioSettingsLayout (getInstance()->getDeviceManager()), "Audio & Midi"))
            window->setOwner (bar.getProcessor());
    };
    menu.openColourPanel = [] (AP_Layout& bar)
    {
        // A pop-up on the top bar, not a window: it deletes itself once the keyboard focus leaves it.
        auto* panel =
            new ColorShifter (juce::LookAndFeel::getDefaultLookAndFeel().findColour (Palette::tintedSeedColourId));
        panel->setBounds (bar.getWidth() / 2 - 75, 0, 150, 150);
        bar.addAndMakeVisible (panel);
        panel->grabKeyboardFocus();
    };
    menu.openUpdater = [] (AP_Layout& bar)
    {
        if (auto window = AutoUpdaterUI::showUpdaterWindow())
            window->setOwner (bar.getProcessor());
    };
    // The convolution reverb's editor browses impulse presets with the library's search panel, its
    // table showing each item's name, maker and pack.
    CavernixUI::setBrowserMaker (
        [] (InternalPlugin& processor) -> std::unique_ptr<juce::Component>
        {
            auto search = std::make_unique<SearchLayout> (&processor);
            search->getTable().setColumns ({"name", "user_name", "pack_name"});
            return search;
        });
    AP_Editor::getStore() = {[] { return getInstance()->getProductUserData(); },
                             [] (const juce::String& name) { return getInstance()->loadEditorSize (name); },
                             [] (const juce::String& name, juce::Rectangle<int> bounds)
                             { getInstance()->saveEditorSize (name, bounds); }};
}

MySharedData::MySharedData()
    : sharedPreview ([this]() -> PreviewSource& { return getAudioPlayer(); })
{
    // The parameters' tempo-synced automation and their gesture timing read these.
    setCurrentSampleRate (44100.0);
    setSharedPlayHead (&playHead);

    // The look is the message thread's; a first request from another thread installs it from there.
    if (juce::MessageManager::existsAndIsCurrentThread())
        ensureStyleSheet();
    else if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync ([] { ensureStyleSheet(); });

    for (auto& slot : recentMidi)
        slot.store (packMidi (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 127)), std::memory_order_relaxed);

    formatManager.addFormat (new juce::VST3PluginFormat());

    settings = SettingsFile::open (getProductName());

    knownPluginList.addChangeListener (this);
    loadKnownPluginList();
    showPluginList = [this] { PluginListWindow::open (formatManager, knownPluginList); };

    loadUserData();
    connectWebClients();
    packInstallReport = installDroppedPacks();

    for (const auto& archive : packInstallReport.failed)
        juce::Logger::writeToLog (juce::String (PackInstaller::failureMessage) + ": " + archive);
}

void MySharedData::connectWebClients()
{
    // The web clients read the user and the service address from here; the address may be set in
    // the settings file ("apiBaseAddress"), and a refused value keeps the built-in one.
    ApiSettings::setUserData (getUserData());
    ApiSettings::setLoggedOutEmail (getLoggedOutEmail());

    const auto address = settings->getValue ("apiBaseAddress");
    if (address.isNotEmpty() && !ApiSettings::setBaseAddress (address))
        juce::Logger::writeToLog ("Ignoring the web service address in the settings: it is not https");
}

MySharedData::~MySharedData()
{
    // The list windows show this object's list: none may outlive it (nor, in a host, the module).
    PluginListWindow::closeAll();
    knownPluginList.removeChangeListener (this);
    saveUserData();

    if (deviceManager != nullptr)
    {
        deviceManager->removeChangeListener (this);
        saveDeviceSetup();
    }

    settings->saveIfNeeded();

    commandManager.reset();
    deviceManager.reset();
}

//==============================================================================
juce::String MySharedData::getProductName()
{
    return GravikProcessor::getProcessorName().fromFirstOccurrenceOf ("KW ", false, false);
}

void MySharedData::ensureStyleSheet()
{
    if (dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()) == nullptr)
        juce::LookAndFeel::setDefaultLookAndFeel (new StyleSheet()); // deleted at shutdown
}

//==============================================================================
juce::String MySharedData::getUserEmail() const { return userData.getUserEmail (getLoggedOutEmail()); }

juce::String MySharedData::getLoggedOutEmail() { return DeploymentSettings::loggedOutEmail; }

void MySharedData::loadUserData() { userData.load (userDataFile(), getProductName(), (double) getVersion()); }

bool MySharedData::saveUserData() { return userData.save (userDataFile()); }

juce::String MySharedData::getUploaderAccounts() const
{
    return settings != nullptr ? settings->getValue ("uploader accounts") : juce::String();
}

bool MySharedData::isStaffUser() const
{
    const auto email = getUserEmail().trim();

    if (email.isEmpty() || email.equalsIgnoreCase (getLoggedOutEmail()))
        return false;

    for (const auto& entry : staffEmails)
        if (entry.trim().isNotEmpty() && email.equalsIgnoreCase (entry.trim()))
            return true;

    return false;
}

//==============================================================================
juce::File MySharedData::getMidiMapFile (const juce::String& name) { return InstanceSettingsFile::fileFor (name); }

juce::ValueTree MySharedData::loadMidiMap (const juce::String& name) const { return InstanceSettingsFile::load (name); }

//==============================================================================
PackInstaller::Report MySharedData::installDroppedPacks()
{
    return PackInstaller::installDroppedPacks (SharedConstants::userDataFolder());
}

//==============================================================================
juce::File MySharedData::getKnownPluginsFile()
{
    return SharedConstants::userDataFolder().getChildFile ("plugins.xml");
}

void MySharedData::loadKnownPluginList()
{
    KnownPlugins::load (knownPluginList, getKnownPluginsFile());

    // Written now as well as on the list's change message, which would be lost if this object went
    // away before the message arrived.
    KnownPlugins::save (knownPluginList, getKnownPluginsFile());
}

//==============================================================================
juce::URL MySharedData::getProductsPage()
{
    return juce::URL (DeploymentSettings::webSiteAddress).getChildURL ("products/");
}

juce::ApplicationCommandManager& MySharedData::getCommandManager()
{
    // Made on the first request (message thread): the manager registers with the desktop.
    if (commandManager == nullptr)
    {
        commandManager = std::make_unique<juce::ApplicationCommandManager>();
        commandManager->registerAllCommandsForTarget (this);
        commandManager->setFirstCommandTarget (this);
    }

    return *commandManager;
}

void MySharedData::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (managePluginsCommand, downloadPluginsCommand);
}

void MySharedData::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (commandID == managePluginsCommand)
        result.setInfo ("Manage Plugins", "Manage the plugin list", "General", 0);
    else if (commandID == downloadPluginsCommand)
        result.setInfo ("Download Plugins", {}, "General", 0);
}

bool MySharedData::perform (const InvocationInfo& info)
{
    if (info.commandID == managePluginsCommand)
    {
        if (showPluginList == nullptr)
            return false;

        showPluginList();
        return true;
    }

    if (info.commandID == downloadPluginsCommand)
        return openWebPage != nullptr && openWebPage (getProductsPage());

    return false;
}

//==============================================================================
bool MySharedData::writeCrashLog()
{
    return CrashLog::write (CrashLog::getFile(), juce::SystemStats::getStackBacktrace());
}

void MySharedData::installCrashHandler() { CrashLog::installHandler(); }

//==============================================================================
void MySharedData::setSampleRateAndBlockSize (double newSampleRate, int newBlockSize) noexcept
{
    setCurrentSampleRate (newSampleRate);
    blockSize.store (newBlockSize, std::memory_order_relaxed);
}

juce::AudioDeviceManager::AudioDeviceSetup MySharedData::getDeviceSetup() const
{
    auto setup = deviceSetup;
    setup.sampleRate = getSampleRate();
    setup.bufferSize = getBlockSize();
    return setup;
}

juce::AudioDeviceManager& MySharedData::getDeviceManager()
{
    if (deviceManager == nullptr)
    {
        deviceManager = std::make_unique<juce::AudioDeviceManager>();
        deviceManager->addChangeListener (this);
    }

    return *deviceManager;
}

void MySharedData::initAudioDevice()
{
    auto& manager = getDeviceManager();

    if (const auto stored = SafeXmlReader::parse (settings->getValue (SettingsFile::deviceSetupKey)))
        manager.initialise (2, 2, stored.get(), true, {}, nullptr);

    if (manager.getCurrentAudioDevice() == nullptr)
        manager.initialiseWithDefaultDevices (2, 2);

    const auto setup = manager.getAudioDeviceSetup();
    deviceSetup = setup;

    // Without an open device the rate is 0; the previous figures stay the shared answer.
    if (setup.sampleRate > 0.0)
        setSampleRateAndBlockSize (setup.sampleRate, setup.bufferSize);
}

void MySharedData::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (deviceManager != nullptr && source == deviceManager.get())
    {
        const auto setup = deviceManager->getAudioDeviceSetup();

        // A closing or failing device reports rate 0: keep what was known.
        if (setup.sampleRate <= 0.0)
            return;

        deviceSetup = setup;
        setSampleRateAndBlockSize (setup.sampleRate, setup.bufferSize);

        // At the rate of the processor that mixes it, which a host may run apart from the device.
        sharedPreview.prepareAgain();
        midiInputs = juce::MidiInput::getAvailableDevices();
        midiOutputs = juce::MidiOutput::getAvailableDevices();
    }
    else if (source == &knownPluginList)
    {
        KnownPlugins::save (knownPluginList, getKnownPluginsFile());
    }
}

void MySharedData::saveDeviceSetup()
{
    const auto state = deviceManager->createStateXml();
    settings->setValue (SettingsFile::deviceSetupKey,
                        state != nullptr ? state->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                         : juce::String());
}

//==============================================================================
uint32_t MySharedData::packMidi (const juce::MidiMessage& message) noexcept
{
    const auto size = message.getRawDataSize();

    if (size < 1 || size > 3)
        return 0;

    const auto* data = message.getRawData();
    uint32_t packed = (uint32_t) size << 24;

    for (int i = 0; i < size; ++i)
        packed |= (uint32_t) data[i] << (16 - 8 * i);

    return packed;
}

void MySharedData::storeRecentMidi (const juce::MidiMessage& message) noexcept
{
    const auto packed = packMidi (message);

    if (packed == 0)
        return;

    auto index = recentMidiIndex.load (std::memory_order_relaxed);

    if (index < 0 || index >= numRecentMidi)
        index = 0;

    recentMidi[(size_t) index].store (packed, std::memory_order_relaxed);
    recentMidiIndex.store ((index + 1) % numRecentMidi, std::memory_order_relaxed);
}

std::array<juce::MidiMessage, MySharedData::numRecentMidi> MySharedData::getRecentMidi() const
{
    std::array<juce::MidiMessage, numRecentMidi> messages;

    for (size_t i = 0; i < messages.size(); ++i)
    {
        const auto packed = recentMidi[i].load (std::memory_order_relaxed);
        const auto size = (int) (packed >> 24);
        const juce::uint8 bytes[]{(juce::uint8) (packed >> 16), (juce::uint8) (packed >> 8), (juce::uint8) packed};

        if (size >= 1 && size <= 3)
            messages[i] = juce::MidiMessage (bytes, size);
    }

    return messages;
}

//==============================================================================
AudioPlayer& MySharedData::getAudioPlayer()
{
    const std::lock_guard<std::mutex> sl (previewPlayerLock);
    if (previewPlayer == nullptr)
        previewPlayer = std::make_unique<AudioPlayer>();
    return *previewPlayer;
}

LibraryManager& MySharedData::getLibraryManager()
{
    const juce::ScopedLock sl (libraryLock);
    if (libraryManager == nullptr)
        libraryManager = std::make_unique<LibraryManager>();
    return *libraryManager;
}

LibraryManager* MySharedData::getPresetLibrary()
{
    {
        const juce::ScopedLock sl (libraryLock);
        if (libraryManager != nullptr)
            return libraryManager.get();
    }

    // The library is a message-thread object: a worker makes it holding that thread's lock.
    const StoppableMessageLock lock;
    return lock.lockWasGained() ? &getLibraryManager() : nullptr;
}

SamplePlayerLoadCommands::Library MySharedData::getPlayerLibrary()
{
    // The functions reach the library through this object, which outlives every processor.
    auto& library = getLibraryManager();
    SamplePlayerLoadCommands::Library functions;
    functions.findClip = [&library] (int id) { return library.findClip (id); };
    functions.sampleArtistsMenu = [&library] { return library.createSampleArtistsMenu(); };
    functions.trackArtistsMenu = [&library] { return library.createTrackArtistsMenu(); };
    functions.findRecordOfFile = [&library] (const juce::File& file)
    { return library.findRecordByPath (file.getFullPathName()); };
    return functions;
}
