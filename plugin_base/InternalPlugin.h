#pragma once

#include "core/MessageThreadRequests.h"
#include "core/PublishedSnapshot.h"
#include "dsp/DryWetRamp.h"
#include "online/API_Adaptor.h"
#include "parameters/MidiLearnBlock.h"
#include "parameters/ObjectWithParamArray.h"
#include "plugin_base/AudioNode.h"
#include "plugin_base/MidiActivityLevel.h"
#include "plugin_base/ProcessorChain.h"
#include "plugin_base/ProcessorServices.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class EffectsHost;
class PresetIndex;
class PresetSearchThread;
class StoppableMessageLock;
class TopLevelFrame;

/** The base of every processor of the program: the main processor, every deck and sample player,
    every built-in effect and the processors that effects are built from.

    It is a framework plug-in instance with an ordered parameter array, the channel strip
    (`AudioNode`), the per-block frame around the subclass's own processing, the state block that a
    host stores, per-instance settings, a web client, direct MIDI inputs and a load-save thread that
    applies states off the message and audio threads. Subclasses supply `prepare`, `process` and
    their editor component, and usually finish their constructor with `finishConstruction`.

    A processor may own an effect chain (`EffectsHost`, seen here only through `ProcessorChain`): the
    top-level processor gets the four-slot master chain from `createEffectsHost`, any other gets a
    one-slot chain on demand (`getOrCreateEffectsHost`). Unless the subclass runs the chain itself
    (`runsEffectsHostItself`), the frame prepares it, runs it on the hook's result before the Mix
    stage, and stores it in the state tree as "effectsChain".

    One processor per program is the top-level processor, the one the host or the standalone program
    holds (marked by `createEffectsHost`). Only it takes MIDI from directly opened inputs, moves the
    shared play head, loads the default preset, follows program changes, guards and mixes its output
    and keeps per-instance settings; that work lives in its `TopLevelFrame`. Every other processor is
    an inner one and gets the plain frame.

    Destruction: a subclass whose hooks the load-save run reaches (loadExtraState, applySession,
    loadInstanceSettings...) calls `stopBackgroundWork` first in its destructor, and owners call it
    before they delete a processor, so no run outlives the members it uses.

    Parameter changes reach a subclass twice, each change in order: in `parameterChangedNow`, at once
    when made on the audio thread (a press and its release in one block both act there, at their
    sample) and on the message thread otherwise; and in `parameterValueChanged`, on the message
    thread with the host, where the reactions that write trees or touch files belong.

    Threads: construction, set-up, state hand-over, listeners and the web client run on the message
    thread (the host may hand states over and read them on its own thread: the top-level processor
    then holds the message thread while it touches its trees, as the views and the load-save run do);
    `processBlock` and the functions marked so run on the audio thread and never allocate, lock or
    wait; states are applied on the processor's own "Plug Load-Save Thread", which starts only when
    there is something to apply.
*/
class InternalPlugin : public juce::AudioPluginInstance,
                       public juce::Value::Listener,
                       public juce::ChangeBroadcaster,
                       public ObjectWithParamArray,
                       public juce::ChangeListener,
                       public juce::MidiInputCallback,
                       public juce::ValueTree::Listener,
                       public juce::AudioProcessorParameter::Listener,
                       public MidiParam::Owner,
                       private MessageThreadRequests::Client
{
public:
    class PlugLoadSave;

    /** Stereo in and out, the layout of effects. */
    static BusesProperties stereoBuses();

    explicit InternalPlugin (const BusesProperties& buses = stereoBuses());
    ~InternalPlugin() override;

    //==============================================================================
    // Construction contract (message thread).

    /** Registers with the framework every parameter of the array it does not know yet, and listens to
        it; repeatable. The first call of the process that finds a user logged in asks the web service
        for the user's record (checkUserAccount). */
    void finishConstruction();

    /** Tests only: the next processor that finds a user logged in checks the user's record again, as
        the first one of a fresh process does. */
    static void resetUserCheckForTesting();

    /** Marks this processor as the top-level one, gives it the master chain when it has no chain yet
        ("FXHost", labelled "Effects Host", four slots) and loads its per-instance settings once (on
        the load-save thread). Idempotent. */
    void createEffectsHost();

    /** The processor's own chain, made with the chain's defaults (one slot) on first use; never null
        once the chain subsystem is present. Message thread (the load-save thread while it restores a
        stored chain). */
    EffectsHost& getOrCreateEffectsHost();

    /** The processor's chain, or null while it has none. Any thread; the chain lives as long as the
        processor (or until setEffectsHost replaces it). */
    EffectsHost* getEffectsHost() const noexcept;
    ProcessorChain* getProcessorChain() const noexcept { return activeChain.load (std::memory_order_acquire); }

    /** Installs a chain of the subclass's own kind in place of the present one (which is deleted).
        Message thread; waits for the framework's callback lock, so never during a block. */
    void setEffectsHost (std::unique_ptr<ProcessorChain> chain);

    /** Puts the described plug-in into the first empty slot of the processor's chain (made when
        missing), adding a slot when every slot is occupied; false when no slot could be had. Message
        thread. */
    virtual bool addPluginToChain (std::unique_ptr<juce::PluginDescription> description);

    /** Queues a request for the logged-in user's record when the shared user data has no "userId". */
    void checkUserAccount();

    bool isTopLevelProcessor() const noexcept { return isTopLevel.load (std::memory_order_relaxed); }

    /** Takes over a staff job (the content rescanner, the batch uploader), which works on this
        processor from its own thread, and starts it. One job at a time: refused (false) while an
        earlier one still runs; a finished one is released. stopBackgroundWork asks the job to end
        and joins it, so it never outlives the processor. Message thread. */
    bool startStaffJob (std::unique_ptr<juce::Thread> job);
    /** True while a staff job's thread runs. Message thread. */
    bool isStaffJobRunning() const;

    /** Ends the background work that reaches the subclass: the load-save run is asked to end and
        waited for, no further job starts, and parameter changes no longer reach
        `parameterChangedNow`. Subclasses call it first in their destructors, owners
        before deleting a processor; repeatable. Message thread. */
    void stopBackgroundWork();

    //==============================================================================
    // Framework operations.
    const juce::String getName() const override { return "Plugin"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}

    /** The per-block frame around `process`. Audio thread. */
    void processBlock (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;
    /** The block passes unchanged. */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    double getTailLengthSeconds() const override { return 1.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override { return nullptr; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 1; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    /** The state tree with session, streamed. Host thread; reads without the processor lock. */
    void getStateInformation (juce::MemoryBlock& destination) override;
    /** Takes a host block over (loadState with fromHost). Host thread. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Keeps the given play head and hands it to the chain; a null one is ignored, so a play head
        once set stays. Any thread. */
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;

    /** One or two channels in, the same out. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    /** The array parameter's name, as the host sees it; a parameter that one of the first four chain
        slots shows for its effect is prefixed "(<effect name>) ". Message thread. */
    const juce::String getParameterName (int index) override;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    /** Format "custom", category "Native" (how chains recognise built-in processors), the type id as
        unique id. */
    void fillInPluginDescription (juce::PluginDescription& description) const override;

    //==============================================================================
    // Hooks of the subclasses.

    /** True while the processor is loading; the frame keeps it silent meanwhile. Audio thread too:
        an override must be lock-free. */
    virtual bool isBusyLoading() const;
    /** The second busy test; the base runs no saving job. Audio thread too. */
    virtual bool isBusySaving() const { return false; }

    /** True for a processor that runs `processMidiAndAutomation` itself, earlier in its owner's block
        (a deck, in its input stage, so that its presses act on the block's own speeds and players);
        the frame then leaves it out. Audio thread too. */
    virtual bool runsMidiAndAutomationItself() const { return false; }

    /** True for a processor that prepares, runs and stores its chain at a place of its own (a deck
        runs it on its own buffer, a sample player inside its own state child); the frame and the
        state tree then leave the chain alone. Audio thread too. */
    virtual bool runsEffectsHostItself() const { return false; }

    /** The subclass's preparation. Message thread, under the framework's callback lock. */
    virtual void prepare (double sampleRate, int maximumBlockSize) = 0;
    /** The subclass's processing of one block; MIDI that it leaves in the buffer is the processor's
        MIDI output. Audio thread. */
    virtual void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) = 0;

    /** Called after a preset of this processor was saved, to send what the preset depends on. */
    virtual void uploadAssets() {}
    /** The processor's own view, owned by the caller (the editor frame). */
    virtual juce::Component* createEffectUI() = 0;
    /** Sets the shared debug flag; returns a view to show, or none. */
    virtual juce::Component* createDebugComponent();
    /** Opens a file the user dropped or chose. */
    virtual void loadFile (const juce::String&) {}

    virtual void applyInstanceSettings (juce::ValueTree) {}
    virtual void loadInstanceSettings();
    virtual void saveInstanceSettings();
    /** The subclass's own children of the state tree (decks, players, chains, inner processors).
        Load-save thread (load) and host thread (save). */
    virtual void loadExtraState (juce::ValueTree) {}
    virtual void saveExtraState (juce::ValueTree) {}
    virtual void applySession (juce::ValueTree) {}
    virtual void writeSession (juce::ValueTree) {}

    //==============================================================================
    // Presets: ".fx" files in "Presets" / processor / pack, the index the content library keeps for
    // the processor's name, loading and stepping, metadata and the preset's web record. The work is
    // done by PresetSaver, PresetIndex, PresetSearchThread, PresetNavigator, PresetMetadata and
    // PluginWebReplies. Message thread unless said otherwise.

    /** Loads the preset of that name (the newest file of it); a missing one is asked of the web
        service and loaded when it arrives. */
    virtual void loadPreset (const juce::String& name);
    virtual void nextPreset();
    virtual void previousPreset();
    /** Loads the entry of the preset name list at the index; an index outside the list does nothing. */
    void loadPresetByIndex (int index);

    /** Top-level only: asks the web service for the current preset's record ("now": on this thread). */
    virtual void requestPresetByName (bool now);
    /** Merges a preset record (a file's, a state's or a web record) into the index record of its name;
        skipped when the processor lock is held elsewhere. Any thread. */
    virtual void readPresetMetadata (juce::ValueTree tree);
    /** Copies a web record of the current preset's asset into its "asset" record. */
    virtual void applyPresetInfo (juce::ValueTree asset);
    /** The pass over the web client's answers, made at each of its change messages. */
    virtual void processWebResults();

    /** Writes the current preset ("name", else "preset_name", of the metadata) through a temporary
        file. False, with a message for the user, when nothing was written; the old file then stays. */
    bool savePreset();

    /** Rescans the preset folder on the "Preset Searching" thread (noSearch: lists the names only);
        the index, the name list and a change message follow on the message thread. */
    void scanPresetFolder (bool noSearch);
    /** True from scanPresetFolder until its result has been taken over. */
    bool isScanningPresets() const;
    /** True for the first call only: the first preset box or quick-launch slot that needs the preset
        folder has it scanned, later ones use what that scan found. Message thread. */
    bool takeFirstPresetFolderScan() noexcept { return !std::exchange (presetFolderScanned, true); }

    /** Reads one preset file into the index (a loose file moves into its pack folder first). */
    bool indexPresetFile (const juce::File& file);
    /** Indexes the newest file of the name, then sends a change message. */
    void loadPresetFile (const juce::String& name);

    /** The newest file of a preset name (names compared ignoring case, never as patterns); an empty
        file when none exists. */
    juce::File getPresetFile (const juce::String& name);
    /** A preset file's tree; an invalid tree when it cannot be used (the file is then moved aside). */
    juce::ValueTree readPresetTree (const juce::File& file);

    /** The preset names of the folder, sorted ignoring case: the order of previous and next. */
    const juce::StringArray& getPresetNames() const;
    /** The index: the library's preset list for the processor's name. */
    juce::ValueTree getPresetIndex();
    /** The library's pack list for the processor, filled from the pack folders. */
    juce::ValueTree getPresetList();
    /** The library's pack list for the processor as it is. */
    juce::ValueTree getPresetPackTree();
    juce::StringArray listPresetFiles (const juce::String& pack) const;
    juce::StringArray listPacks();

    /** Leaves the current preset: the metadata becomes one without properties (its children copied;
        the preset's index record stays as it is), the state is marked dirty and the host told. */
    void clearPreset();
    /** Asks for the download of a preset, once in a row per preset for the whole process. */
    void requestPresetDownload (const juce::String& name);
    void refreshAssetInfo (bool now);
    /** Loads the current preset's sample bank (its asset's clip) through loadFile, asking the web
        service for the asset record first when it names no clip (now: on the calling thread). A bank
        that is not on disk yet is downloaded and loaded when it arrives. */
    void loadSampleBank (bool now);
    int getPresetId();
    juce::URL getPresetLinks();
    juce::String getDownloadLink();
    /** The current preset's "pack"; "User" without one. */
    juce::String getPackName() const;
    /** Puts the current preset into a pack: its "pack" becomes the name. Message thread. */
    void setPackName (const juce::String& name);

    /** The name the last load asked for, until it was loaded from a download. */
    const juce::String& getPendingPresetName() const noexcept { return pendingPresetName; }
    void clearPendingPresetName() { pendingPresetName.clear(); }
    /** The sample bank file that loadSampleBank waits for, until its download has ended. */
    const juce::String& getPendingSampleBank() const noexcept { return pendingSampleBank; }
    void setPendingSampleBank (const juce::String& path) { pendingSampleBank = path; }
    /** Lets the next record request go out at once (its answer, or a failure, has arrived). */
    void forgetRecordRequest() { lastRecordRequest.clear(); }

    /** Stores a favourite; an index at or past the end appends, a negative one is ignored. */
    void setFavorite (int index, const juce::String& name);
    /** The favourite at the index; empty outside the list; an empty entry gives the program name. */
    juce::String getFavorite (int index);

    /** Web answers of this processor's client (a copy each), after the base has handled them. */
    virtual void onWebResult (const ApiResult& result) { juce::ignoreUnused (result); }
    /** Every finished download of this processor's client, after the base has handled it. */
    virtual void onDownloadFinished (const ApiResult& result) { juce::ignoreUnused (result); }

    //==============================================================================
    // State (see the class comment for threads).

    /** The processor's name reduced to letters, digits and "_": the type of its state tree. */
    juce::Identifier getStateId() const;

    /** Parses a block (binary or legacy XML) and takes its tree over; a block that holds neither
        changes nothing but the received mark and the load time. */
    void loadState (const void* data, int sizeInBytes, bool fromHost);

    /** The whole state as a new tree: metadata, "session" (withSession), "Enabled", the array's
        parameters by save class, the channel strip and the subclass's children. */
    juce::ValueTree createStateTree (bool withSession);

    /** Takes a tree over at once (metadata; the tree becomes the state tree, without "session"
        unless it comes from the host) and has the load-save thread apply it. A run in progress is
        asked to end first, so the newer tree always wins. */
    void applyStateTree (juce::ValueTree tree, bool fromHost);
    void applyStateXml (const juce::XmlElement& xml, bool fromHost);

    /** Stores an inner processor's state (without session) as the first child of the parent. While
        the inner processor has not yet applied a state given to it (it does so on its own thread,
        after its owner's run), that given state is stored, not its settings of before. */
    static void copyStateTo (InternalPlugin& processor, juce::ValueTree parent);
    /** Finds this processor's tree among the parent's children and applies it. */
    void restoreStateFrom (juce::ValueTree parent);

    /** Top-level only, once: marks the settings as loading and has the load-save thread load them. */
    void markLoaded();

    /** True once the last state given to the processor has been applied by its load-save run. Any
        thread. */
    bool isGivenStateApplied() const;
    /** False while processors inside this one still apply their parts of a state given to it; until
        then a host asking for the state gets the given one. Host thread. */
    virtual bool areInnerStatesApplied() const { return true; }

    /** isBusyLoading or isBusySaving. Audio thread too. */
    bool isBusy() const { return isBusyLoading() || isBusySaving(); }

    /** True when the state differs from the loaded preset (the "dirty" of the metadata; true when it
        has none). */
    bool isDirty() const;
    void setDirty (bool dirty);

    /** Runs a step that needs the message thread's lock from the message thread or any other thread
        (a load-save run included, which lets go of the processor lock while it waits for it).
        False when the calling thread is asked to stop before it gains the lock; the step is then
        skipped. */
    bool withMessageThreadLocked (const std::function<void()>& step);

    /** Fresh empty metadata and state trees. */
    void resetPresetTrees();
    /** The "asset" child of the metadata, created when missing. */
    juce::ValueTree getAsset();
    /** The preset index record of a name, appended when missing. */
    juce::ValueTree findPresetByName (const juce::String& name);
    juce::ValueTree getPresetAsset (const juce::String& name);
    /** The current preset's name: "name", else "preset_name", else "presetName" of the metadata. */
    juce::String getPresetName() const;

    juce::ValueTree getCurrentPresetTree() const;
    juce::ValueTree getStateTree() const;
    juce::ValueTree getSettingsTree() const;
    /** True once the per-instance settings were loaded to the end: only those are saved back, so an
        instance destroyed while they still load never writes its defaults over them. */
    bool areInstanceSettingsLoaded() const noexcept { return instanceSettingsLoaded.load(); }

    //==============================================================================
    // Frame pieces that other processors call for their inner ones.

    /** MIDI learn and automation of the registered parameters (the block's learnable messages are
        picked out once for all of them); for the top-level processor also program changes and the
        shared record of recent MIDI. The buffer is only read. Audio thread. */
    void processMidiAndAutomation (int numSamples, const juce::MidiBuffer& midi);

    /** The Mix stage: crossfades the block with the dry copy by "Mix" (to dry when "Enabled" is off
        or the processor is busy, within one block), then applies the channel strip. Audio thread. */
    void applyMix (juce::AudioBuffer<float>& block);

    //==============================================================================
    // Direct MIDI inputs and the Live switch.

    /** Queues a message of a directly opened input. MIDI input threads. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    /** Follows the shared device manager's enabled MIDI inputs (plug-ins only; the standalone program
        opens them in its shell). Message thread. */
    void openMidiInputs();
    /** Live on: "Enabled" becomes a light-blue momentary switch; off: a gold toggle, switched on if it
        was off. Message thread (or the load-save thread while loading settings). */
    void setLive (bool live);

    //==============================================================================
    // Listeners (whichever thread changes the tree or parameter; see the .cpp).
    void valueChanged (juce::Value&) override {}
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { sendChangeMessage(); }
    void valueTreeParentChanged (juce::ValueTree&) override { sendChangeMessage(); }
    void valueTreeRedirected (juce::ValueTree&) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    /** The reaction to a change of a registered parameter, once per new value and in order (see
        `MidiParam::Owner`): at once on the audio thread when the change was made there (MIDI learn,
        automation, the processor's own writes in a block), with the change's sample; else on the
        message thread. Subclasses that react here neither allocate nor lock nor wait on the audio
        thread (`AudioThreadMark` tells them where they are) and leave what must run on the message
        thread (tree and file work) to `parameterValueChanged`, which hears every change later, in
        order, there. The base does nothing. */
    void parameterChangedNow (int parameterIndex, float newValue, double timeInSamples) override;

    /** Sends the change message now on the message thread, or has it sent from there. Any thread;
        lock-free and without allocation off the message thread. */
    void sendChangeMessageFromAnyThread() noexcept;

    //==============================================================================
    // Readouts and members the subclasses and views use.
    AudioNode& getAudioNode() noexcept { return audioNode; }
    MidiParam& getEnabledParam() noexcept { return *enabledParam; }
    MidiParam& getMixParam() noexcept { return *mixParam; }
    MidiParam& getLiveParam() noexcept { return *liveParam; }
    API_Adaptor& getWebClient() noexcept { return webClient; }
    ProcessorServices& getProcessorServices() noexcept { return *sharedData; }
    juce::CriticalSection& getPluginLock() noexcept { return pluginLock; }
    PlugLoadSave& getLoadSaveThread() noexcept { return *loadSaveThread; }

    /** Time the last block took as a fraction of its real-time length. Any thread. */
    float getCpuLoad() const noexcept { return cpuLoad.load (std::memory_order_relaxed); }
    float getMidiInLevel() const noexcept { return midiInLevel.get(); }
    float getMidiOutLevel() const noexcept { return midiOutLevel.get(); }
    int getTypeId() const noexcept { return typeId; }
    bool hasReceivedState() const noexcept { return stateReceived.load(); }
    juce::int64 getLastStateLoadTime() const noexcept { return lastStateLoadTime.load(); }
    bool showsAudioContentInBrowser() const noexcept { return showsAudioContent; }
    int getLastProgramNumber() const noexcept;

    bool isArmedToRecord() const noexcept { return armToRec.load(); }
    void setArmToRecord (bool shouldArm) noexcept { armToRec.store (shouldArm); }
    /** The ten favourite preset names (message thread). */
    juce::StringArray& getFavorites() noexcept { return favorites; }

    static constexpr int numFavorites = 10;

protected:
    /** Set by subclasses in their constructors. */
    int typeId = -1;
    bool autoLoadDefaultPreset = true;
    juce::String defaultPresetName{"Default"};
    bool showsAudioContent = false;

    std::shared_ptr<ProcessorServices> sharedData;

private:
    friend class PlugLoadSave;
    friend class PresetNavigator;
    friend class PresetSaver;

    void handleRaisedRequests() override;
    void updateLiveEnabled();
    void updatePresetNameKnown();
    void setCurrentPresetTree (juce::ValueTree tree);
    void setStateTree (juce::ValueTree tree);
    /** Held by a host call to the top-level processor made off the message thread, while it reads or
        changes the trees: the views and the load-save run edit them with the message thread held, and
        a VST3 host on Linux calls from its own thread while the framework's messages run on another.
        Empty elsewhere (inner processors are reached through their owner, which already orders them). */
    std::unique_ptr<StoppableMessageLock> holdMessageThreadForHostCall() const;
    /** Takes a file the processor wrote into its index, on the message thread. */
    void presetFileWritten (const juce::File& file);
    void copyToDryBuffer (const juce::AudioBuffer<float>& block) noexcept;
    /** Top-level only: asks the message thread once for the default preset. Audio thread. */
    void requestDefaultPresetOnFirstBlock() noexcept;
    /** A top-level block longer than prepared, run as pieces of the prepared size through the whole
        frame, as if the host had sent them one by one. Audio thread. */
    void processInPieces (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi);
    /** Reads the stored parameters ("Enabled" for an inner processor, the array by save class and,
        when asked, the meta-parameters' stored values); false when the calling thread was asked to
        stop. */
    bool readStoredParameters (const juce::ValueTree& tree, bool withMetaParameters);
    /** True when the state of that number had its parameters taken when it was given. */
    bool areParametersTakenFor (int generation) const;
    void rememberAppliedValues();
    bool isEchoOfAppliedValue (int parameterIndex, float newValue) const;
    /** The "dirty" mark of the metadata and state trees, without forgetting the applied values. */
    void setDirtyMark (bool dirty);
    void forgetAppliedValues();
    /** Publishes a new chain, prepared and with the play head, and listens to it. */
    void installChain (std::unique_ptr<ProcessorChain> chain);
    /** Restores a stored "effectsChain" (making the chain when the tree has one and the processor
        none); false when the calling thread was asked to stop. Load-save thread. */
    bool loadEffectsChain (juce::ValueTree tree);
    /** Runs the chain on the hook's result. Audio thread. */
    void processEffectsHost (juce::AudioBuffer<float>& block, const juce::MidiBuffer& midi) noexcept;
    bool frameRunsChain() const noexcept;
    /** The top-level part of the frame, or null for an inner processor. Any thread. */
    TopLevelFrame* getTopLevelFrame() const noexcept { return topLevelFrame.load (std::memory_order_acquire); }

    AudioNode audioNode;
    std::atomic<juce::int64> lastStateLoadTime{0}; // host or message thread writes; any reads
    MidiActivityLevel midiInLevel, midiOutLevel;   // audio thread writes; views read
    juce::String pendingPresetName;                // message thread (preset handling)
    juce::String pendingSampleBank;                // message thread: bank file loaded when its download ends
    juce::String lastRecordRequest;                // message thread: preset whose record was asked for
    juce::uint32 lastRecordRequestTime = 0;        // message thread: when (millisecond counter)
    juce::ChangeBroadcaster applyTrigger;          // its message starts an apply run
    std::atomic<float> cpuLoad{0.0f};              // audio thread writes; views read
    std::atomic<bool> isTopLevel{false};           // message thread writes; any reads
    std::atomic<bool> armToRec{false};             // message or load-save thread writes; any reads
    juce::CriticalSection pluginLock;              // held by the load-save thread for a whole run

    // The trees. Their handles are swapped under treeLock (message, host and load-save threads); the
    // audio thread never touches them.
    mutable juce::CriticalSection treeLock;
    juce::ValueTree metaTree{"meta"};
    juce::ValueTree stateTree{"state"};
    // A state given to the processor is applied later, on the load-save thread. Until the state of
    // the newest number is applied, a host asking for the state gets that state itself, not the
    // values still in force (a host that saves right after a load would otherwise lose it).
    int stateGeneration = 0;                    // under treeLock
    std::atomic<int> appliedStateGeneration{0}; // the load-save thread writes; host threads read
    int parametersTakenGeneration = 0;          // under treeLock: the host state whose parameters were taken at once
    juce::ValueTree settingsTree{"settings"};
    std::atomic<bool> instanceSettingsLoaded{false}; // the load-save thread sets; saves (any thread) read

    juce::StringArray favorites;              // message thread
    bool presetFolderScanned = false;         // message thread
    std::atomic<bool> stateReceived{false};   // host, message and audio threads
    std::atomic<bool> presetNameKnown{false}; // mirrors getPresetName() for the audio thread

    API_Adaptor webClient;
    std::unique_ptr<juce::Thread> staffJob; // message thread only; the job's own thread never touches the pointer

    // The presets on disk and in the library's index, and the thread that rescans them. Made after
    // the web client and gone before it: the scan asks the client which files are downloading.
    std::unique_ptr<PresetIndex> presetIndex;           // message thread
    std::unique_ptr<PresetSearchThread> presetSearcher; // started and stopped on the message thread

    // The chain: owned here, published for the audio thread. Replaced only under the callback lock.
    std::unique_ptr<ProcessorChain> effectsHost; // message thread
    std::atomic<ProcessorChain*> activeChain{nullptr};
    juce::MidiBuffer chainMidi; // audio thread; reserved in prepare

    // The top-level part of the frame: made once by createEffectsHost, kept for life.
    std::unique_ptr<TopLevelFrame> ownTopLevelFrame;    // message thread
    std::atomic<TopLevelFrame*> topLevelFrame{nullptr}; // message thread publishes; audio thread reads

    std::unique_ptr<MidiParam> enabledParam, mixParam, liveParam;
    bool liveModeOn = false;            // message thread: the mode setLive last applied
    juce::AudioBuffer<float> dryBuffer; // sized in prepare; audio thread copies into it
    DryWetRamp mixRamp;                 // audio thread
    juce::MidiBuffer localMidi;         // audio thread; reserved in prepare
    juce::MidiBuffer learnOutput;       // audio thread; receives nothing
    MidiLearnBlock learnBlock;          // audio thread: the block's learnable messages, picked out once

    // A host block longer than prepared (audio thread): its events, each piece's events (both
    // reserved in prepare), and where the piece being run starts in the host's block.
    juce::MidiBuffer hostMidi, pieceMidi;
    int pieceOffset = 0;

    // The registered parameters, published for the audio thread when finishConstruction adds some.
    PublishedSnapshot<std::vector<MidiParam*>> hostParams;

    // The registered parameters' host values at the end of the last apply run: the host hears of the
    // run's changes only later, and those echoes must not mark the new state dirty. They are echoes
    // only for a short while after the run (appliedValuesUntil) and never after the state has been
    // marked clean by anyone else. The load-save thread publishes; any thread reads.
    PublishedSnapshot<std::vector<float>> appliedValues;
    std::atomic<juce::uint32> appliedValuesUntil{0};

    // Change gestures in progress, counted per registered parameter: any thread writes.
    std::unique_ptr<std::atomic<int>[]> gestureCounts;
    int numGestureCounts = 0; // message thread sets it in finishConstruction
    std::atomic<int> gesturesInProgress{0};

    // Requests raised on the audio (or host) thread for the message thread.
    std::atomic<bool> defaultPresetRequested{false};
    std::atomic<int> pendingPresetSteps{0}; // + next, - previous
    std::atomic<bool> dirtyRequested{false};
    std::atomic<bool> liveCheckRequested{false};
    std::atomic<bool> changeMessageRequested{false};

    std::unique_ptr<PlugLoadSave> loadSaveThread;

    JUCE_DECLARE_WEAK_REFERENCEABLE (InternalPlugin)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalPlugin)
};
