#pragma once

#include "app/CrashLog.h"
#include "core/PackInstaller.h"
#include "app/UserDataStore.h"
#include "core/CustomPlayHead.h"
#include "core/SharedConstants.h"
#include "effect_chain/KnownPlugins.h"
#include "parameters/ParameterContext.h"
#include "plugin_base/ProcessorServices.h"
#include "sampler/SamplePlayerLoadCommands.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class AudioPlayer;
class LibraryManager;

/** The one object that every processor, editor, parameter, effect chain, deck, sample player and
    window of a process shares: the user data and the settings file, the known plug-ins with the
    plug-in format manager and the two commands of the plug-in menus, the play head, the audio set-up
    and device manager, the lists of MIDI devices and the ring of recently received MIDI messages.

    Nobody constructs it directly: holders ask `getInstance` for a shared pointer and keep it as long as
    they need the object. It lives while at least one holder keeps it; when the last one lets go it is
    destroyed (saving its data) on that holder's thread, and the next request builds a new one, which
    loads the stored data again. In a plug-in host every instance loaded into the process shares it.

    The lower folders never ask for it by name: `installAsSharedSource` makes it the source of the
    processors' services (`ProcessorServices`) and of the parameters' context (`ParameterContext`),
    and it hands its user data and service address to the web clients (`ApiSettings`) when it is made.
    The program's entry points install it before they construct the main processor.

    Threads: `getInstance` from any thread. The play head, the current sample rate and block size and
    the MIDI ring are read and written as atomics (the audio thread moves the play head and stores
    MIDI). Everything else (user data, settings, device manager, plug-in list, commands) belongs to the
    message thread.
*/
class MySharedData : public ProcessorServices,
                     public ParameterContext,
                     public juce::ChangeListener,
                     public juce::ApplicationCommandTarget
{
public:
    /** The one shared object, created when nobody holds one. Any thread; a caller that asks while
        another thread builds the object waits for it and gets the same one. */
    static std::shared_ptr<MySharedData> getInstance();

    /** Makes the shared object (made on demand through getInstance) the source of the processors'
        services and the parameters' context, and its content library the source of their preset and
        pack lists. Idempotent; called by the program's entry points before they construct a
        processor. */
    static void installAsSharedSource();

    ~MySharedData() override;

    //==============================================================================
    /** "Gravik": the product title without its family prefix. Names the settings file, the product's
        user-data child and the product in web requests. */
    static juce::String getProductName();

    /** The program version, 8.29. */
    static float getVersion() noexcept { return SharedConstants::productVersion; }

    /** Makes a StyleSheet the framework's default look-and-feel unless one already is. Message thread. */
    static void ensureStyleSheet();

    //==============================================================================
    // User data (message thread). The tree is shared: views may hold it and listen to it.
    juce::ValueTree getUserData() const { return userData.getTree(); }

    /** "email", else the logged-out address. */
    juce::String getUserEmail() const;
    /** "name", else "user_name", else empty. */
    juce::String getUserName() const { return userData.getUserName(); }
    /** "id"; -1 when nobody is logged in. */
    int getUserId() const { return userData.getUserId(); }
    /** The address that stands for a user who is not logged in. */
    static juce::String getLoggedOutEmail();

    /** Takes in a web answer about the user (log-in, user info); see UserDataStore::merge. */
    void mergeUserData (const juce::ValueTree& answer) { userData.merge (answer); }
    /** Logs out: removes every property and child of the user data. */
    void clearUserData() { userData.clear(); }

    /** Reads the user data file ("Settings/user" in the data folder). The constructor calls it. */
    void loadUserData();
    /** Writes the user data file (through a temporary file). False when the write failed. */
    bool saveUserData();

    /** The product's child of the user data (look settings, version), created when missing. */
    juce::ValueTree getProductUserData() { return userData.getOrCreateChild (getProductName()); }

    /** The editor frame's size memory, per processor name. */
    void saveEditorSize (const juce::String& name, juce::Rectangle<int> bounds)
    {
        userData.saveEditorSize (name, bounds);
    }
    juce::Rectangle<int> loadEditorSize (const juce::String& name) { return userData.loadEditorSize (name); }

    /** The remembered folder (file dialogs start there); the desktop until one is stored. */
    juce::File getDirectory() const { return userData.getDirectory(); }
    void setDirectory (const juce::File& folder) { userData.setDirectory (folder); }

    /** True when the signed-in e-mail is one of the staff list's addresses (whole addresses, any
        letter case). Only changes what the interface offers. */
    bool isStaffUser() const;
    /** Replaces the staff list (a deployment setting, empty by default). */
    void setStaffEmails (const juce::StringArray& emails) { staffEmails = emails; }
    /** The setting "uploader accounts" of the settings file; empty (nobody) by default. */
    juce::String getUploaderAccounts() const override;

    //==============================================================================
    // Files named after processors in "Midi Maps" (per-instance settings).

    /** The file for a processor name in "Midi Maps"; an empty file when the name is empty, holds a path
        separator or "..", or would land outside the folder. */
    static juce::File getMidiMapFile (const juce::String& name);

    /** The tree stored for the name (binary value-tree stream); an invalid tree when the name is
        refused or the file is missing or unreadable. Message thread. */
    juce::ValueTree loadMidiMap (const juce::String& name) const;

    //==============================================================================
    // Settings file.

    /** The settings file (message thread; the file has its own lock). */
    juce::PropertiesFile& getSettings() { return *settings; }

    //==============================================================================
    // Dropped packs.

    /** Unpacks the pack archives lying in the data folder (the constructor does it once). */
    PackInstaller::Report installDroppedPacks();

    /** What the constructor's run did; the editor shows "Install Failed" for each failed archive. */
    const PackInstaller::Report& getPackInstallReport() const { return packInstallReport; }

    //==============================================================================
    // Known plug-ins.

    juce::AudioPluginFormatManager& getFormatManager() override { return formatManager; }
    juce::KnownPluginList& getKnownPluginList() override { return knownPluginList; }

    /** The file of the known plug-ins: "plugins.xml" in the data folder. */
    static juce::File getKnownPluginsFile();

    /** Reads the stored list and adds the built-in effects (the constructor does it). */
    void loadKnownPluginList();

    /** Adds the 20 built-in effect descriptions to a list. */
    static void addBuiltInPluginDescriptions (juce::KnownPluginList& list)
    {
        KnownPlugins::addBuiltInPluginDescriptions (list);
    }

    /** The known descriptions that are not instruments. Any thread. */
    juce::Array<juce::PluginDescription> getKnownEffects() const
    {
        return KnownPlugins::getKnownEffects (knownPluginList);
    }

    //==============================================================================
    // Commands of the plug-in menus: 204 "Manage Plugins" and 208 "Download Plugins".
    enum CommandIds
    {
        managePluginsCommand = 204,
        downloadPluginsCommand = 208
    };

    /** The command manager of the plug-in menus, with this object as its first target; made on the
        first request. Message thread. */
    juce::ApplicationCommandManager& getCommandManager();

    /** Opens a new "Available Plugins" window over the known list (the constructor sets it; every
        window is closed before this object goes). Without it "Manage Plugins" is not performed.
        Message thread. */
    std::function<void()> showPluginList;

    /** Opens a web page; the default browser unless replaced. Message thread. */
    std::function<bool (const juce::URL&)> openWebPage = [] (const juce::URL& page)
    { return page.launchInDefaultBrowser(); };

    /** The maker's products page ("products/" under the web site's address). */
    static juce::URL getProductsPage();

    ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    //==============================================================================
    // Play head and processing set-up.

    CustomPlayHead& getPlayHead() noexcept override { return playHead; }

    /** Samples in one bar at the current rate and tempo (44100 without a rate). Any thread. */
    int getSamplesPerMeasure() const { return playHead.getSamplesPerMeasure (getSampleRate()); }

    /** The rate and block size the top-level processor was prepared with (44100 and 512 until then).
        Written by the prepare of the processor that owns the rate and by device changes; any thread. */
    double getSampleRate() const noexcept override { return getCurrentSampleRate(); }
    int getBlockSize() const noexcept override { return blockSize.load (std::memory_order_relaxed); }
    void setSampleRateAndBlockSize (double newSampleRate, int newBlockSize) noexcept override;

    /** The audio set-up record (device names and channels; rate and block size as above). Message thread. */
    juce::AudioDeviceManager::AudioDeviceSetup getDeviceSetup() const;

    /** The MIDI devices present at the last audio-device change. Message thread. */
    const juce::Array<juce::MidiDeviceInfo>& getMidiInputs() const { return midiInputs; }
    const juce::Array<juce::MidiDeviceInfo>& getMidiOutputs() const { return midiOutputs; }

    /** The shared audio device manager, made on first use (no device opened). Message thread; the first
        request must not come from two threads at once. */
    juce::AudioDeviceManager& getDeviceManager();
    juce::AudioDeviceManager* getMidiDeviceManager() override { return &getDeviceManager(); }

    /** Opens the audio device from the stored set-up ("DEVICESETUP"), else the default device
        (standalone program only). Message thread. */
    void initAudioDevice();

    /** Device changes refresh the set-up and the MIDI lists; changes of the plug-in list rewrite its
        file. Message thread. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    // Recently received MIDI (the MIDI monitor reads it).
    static constexpr int numRecentMidi = 20;

    /** Stores a message at the write position and moves the position on (modulo 20); messages longer
        than three bytes are skipped. Audio thread: no allocation, no lock. */
    void storeRecentMidi (const juce::MidiMessage& message) noexcept override;

    /** The ring as messages, oldest slot first as stored (the newest sits just before the write
        position). Any thread. */
    std::array<juce::MidiMessage, numRecentMidi> getRecentMidi() const;
    int getRecentMidiIndex() const noexcept { return recentMidiIndex.load (std::memory_order_relaxed); }
    RecentMidi readRecentMidi() const override { return {getRecentMidi(), getRecentMidiIndex()}; }

    //==============================================================================
    // Preview player.

    /** The process's one preview player, made on first use and kept until this object goes. Any
        thread but the audio thread. */
    AudioPlayer& getAudioPlayer();

    /** Which top-level processor mixes the preview player, and at which rate it plays. */
    SharedPreview* getSharedPreview() noexcept override { return &sharedPreview; }

    //==============================================================================
    // Content library.
    /** The library, made on first use and kept until this object goes. Message thread. */
    LibraryManager& getLibraryManager();
    /** The library's functions as a sample player's browse menu and state use them. Message thread. */
    SamplePlayerLoadCommands::Library getPlayerLibrary();
    /** The library as the processors' preset and pack lists (the source `installAsSharedSource`
        installs). Any thread: the library is made under the message thread's lock when it does not
        exist yet; null when a worker thread asked to stop could not take that lock. */
    LibraryManager* getPresetLibrary();

    //==============================================================================
    // Crash log ("crashLog" in the data folder; the web client sends it at the next start).

    /** Writes the calling thread's stack backtrace as the crash log. */
    static bool writeCrashLog();

    /** Installs the process's crash handler. Standalone program only: a plug-in must not replace its
        host's handler. Main thread, at start-up. */
    static void installCrashHandler();

    //==============================================================================
    /** Set by the base debug-view hook, read by the editor frame to show debug controls. Any thread. */
    void setDebugMode() noexcept override { debugMode.store (true, std::memory_order_relaxed); }
    bool isDebugMode() const noexcept override { return debugMode.load (std::memory_order_relaxed); }

private:
    MySharedData();
    void connectWebClients();

    static uint32_t packMidi (const juce::MidiMessage& message) noexcept;
    void saveDeviceSetup();

    UserDataStore userData;
    std::atomic<bool> debugMode{false}; // set by any thread, read by the editor frame
    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownPluginList;
    std::array<std::atomic<uint32_t>, numRecentMidi> recentMidi; // audio thread writes, views read
    std::atomic<int> recentMidiIndex{0};                         // audio thread writes, views read
    std::unique_ptr<juce::PropertiesFile> settings;
    CustomPlayHead playHead;
    juce::AudioDeviceManager::AudioDeviceSetup deviceSetup;
    std::atomic<int> blockSize{512}; // prepare or device change writes, any thread reads
    juce::Array<juce::MidiDeviceInfo> midiInputs, midiOutputs;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    juce::StringArray staffEmails;
    PackInstaller::Report packInstallReport;
    std::mutex previewPlayerLock;                   // guards the first creation of the preview player
    std::unique_ptr<AudioPlayer> previewPlayer;     // made once under previewPlayerLock, then any thread reads
    SharedPreview sharedPreview;                    // after the player: goes before it
    juce::CriticalSection libraryLock;              // guards the first creation of the library
    std::unique_ptr<LibraryManager> libraryManager; // message thread, once made

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MySharedData)
};
