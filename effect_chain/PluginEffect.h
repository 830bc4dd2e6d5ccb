#pragma once

#include "core/LockedValue.h"
#include "core/PublishedSnapshot.h"
#include "dsp/DryWetRamp.h"
#include "parameters/ObjectWithParamArray.h"
#include "plugin_base/AudioNode.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class EffectsHost;
class InternalPlugin;

/** The processor wrapper inside a chain slot: it holds the processor that actually runs (a built-in
    effect or a hosted VST3 plug-in, both framework plug-in instances), and around it a
    channel strip for the meters, an "enabled" switch, a "Mix" control with a 1000-sample ramp, a
    "Live" mode in which the effect sounds only while one of its controls is held, and a general
    parameter array ("p0" to "p9", then whatever the processor has beyond them) that the chain's
    parameter ids and the slot's proxies bind to.

    A hosted plug-in's parameters are mirrored by that array both ways: entry i stands for the
    plug-in's parameter i (entries are appended past the ten general ones as needed); a change of an
    entry (MIDI learn, automation, a control) is passed to the plug-in on the message thread, and a
    change the plug-in reports (from any of its threads) is stored into the entry without being sent
    back.

    A disabled effect keeps processing, so its tails and state go on, while its output fades to dry.

    Threads: `process` runs on the audio thread under the processing lock, which it only tries: while
    the message thread is exchanging the processor the block passes as it came, so the audio thread
    never waits. The message thread prepares a new processor before the exchange and deletes the old
    one only after it, so the exchange itself is two pointer moves. Savers on other threads read the
    processor under the content lock, which the audio thread never takes.
*/
class PluginEffect : public juce::ReferenceCountedObject,
                     public juce::ChangeBroadcaster,
                     public ObjectWithParamArray,
                     private juce::ChangeListener,
                     private juce::AudioProcessorListener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PluginEffect>;

    explicit PluginEffect (EffectsHost& chain);
    /** Deletes the processor it holds, after suspending and releasing it. */
    ~PluginEffect() override;

    //==============================================================================
    // Audio.

    /** Prepares the held processor and sizes the work buffers. The chain's prepare thread, never
        during `process`. */
    void prepare (double sampleRate, int blockSize);

    /** Runs the processor on a copy of the block and crossfades channels 0 and 1 by "Mix"; the MIDI
        buffer becomes the processor's MIDI output. Audio thread. */
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** Hands the play head to the held processor: at once when no block is running, otherwise at the
        start of the next block. Any thread; never waits. */
    void setPlayHead (juce::AudioPlayHead* playHead);

    //==============================================================================
    // Content. Message thread.

    /** Prepares the built-in at the chain's set-up, hands it the play head and exchanges it for the
        held processor, then binds the parameters. Returns the previous processor, for the caller to
        delete once it has released any lock of that processor it holds. */
    std::unique_ptr<juce::AudioPluginInstance> setBuiltInProcessor (std::unique_ptr<InternalPlugin> builtIn);

    /** What a hosted load did: on success the previous processor, for the caller to delete; on
        failure the framework's error text (possibly empty). */
    struct HostedLoad
    {
        bool loaded = false;
        juce::String error;
        std::unique_ptr<juce::AudioPluginInstance> previous;
    };

    /** Instantiates and prepares the hosted plug-in of the description and, only when that worked,
        exchanges it for the held processor (identifier from the description), listens to it and
        mirrors its parameters. A failure changes nothing: the previous processor keeps running and
        being listened to under its own identifier, and the same plug-in can be asked for again. */
    HostedLoad loadHostedPlugin (const juce::PluginDescription& description);

    /** Takes the processor out ("enabled" off, identifier emptied, the general parameters back to
        "p<i>") and returns it for the caller to delete. */
    std::unique_ptr<juce::AudioPluginInstance> unloadProcessor();

    /** A built-in: binds "enabled" and "Mix" to its own and the general parameters to its array. A
        hosted plug-in: mirrors its parameters (numeric texts give the entry their range and label,
        anything else 0..1) and takes over their current values. */
    void refreshParameters();

    /** Refreshes the parameters, applies the stored slot tree when it belongs to the held processor
        (else reloads the built-in's last preset) and sends a change message. */
    void refreshContent();

    //==============================================================================
    /** Any thread. */
    bool hasProcessor() const noexcept { return holdsProcessor.load(); }
    /** A processor is held and it is a built-in ("Native") one. Any thread. */
    bool isNative() const noexcept { return holdsBuiltIn.load(); }
    /** A processor is held and it is a hosted plug-in. Any thread. */
    bool isHosted() const noexcept { return holdsProcessor.load() && !holdsBuiltIn.load(); }

    /** The held processor's description, or an empty one (unique id 0). Message thread. */
    juce::PluginDescription getDescription() const;
    /** The held processor, or null. Message thread. */
    juce::AudioPluginInstance* getProcessor() const noexcept { return processor.get(); }
    /** The held built-in, or null. Message thread. */
    InternalPlugin* getBuiltIn() const noexcept { return builtIn; }

    /** Closes the windows of a processor that left a slot, stops it (a built-in's load-save run ends
        first) and deletes it: a built-in at once, a hosted plug-in at the event loop's next turn
        (`DeferredPluginDeleter`). Message thread, once the audio thread can no longer reach it. */
    static void deleteProcessor (std::unique_ptr<juce::AudioPluginInstance> old);

    /** Held while the slot is saved; exchanges of the content only try it. */
    juce::CriticalSection& getSaveLock() const noexcept { return saveLock; }

    /** The identifier string of what is loaded (the known list's own identifier for a built-in);
        empty when nothing is. Message thread, or under the content lock. */
    juce::String getIdentifier() const;

    /** The position of this effect's slot in its chain, or -1. Message thread. */
    int getSlotIndex() const;

    /** The chain the slot belongs to; null once it is gone. Message thread. */
    EffectsHost* getChain() const noexcept { return chain.get(); }

    /** Called on the message thread just before a held processor is deleted, after its windows were
        closed, so that views showing it inline let go of it first. Views above this floor install it. */
    static std::function<void (juce::AudioProcessor&)>& processorLeavingHook();

    /** Live on: "enabled" follows the touching of the effect's controls; off: switched back on if the
        last release left it off. Message thread. */
    void setLive (bool on);

    /** The value object of array parameter i while a processor is held; null otherwise. */
    ParameterValueObject* getParamValueObject (int index) const override;

    MidiParam& getEnabledParam() noexcept { return *enabledParam; }
    MidiParam& getMixParam() noexcept { return *mixParam; }
    MidiParam& getLiveParam() noexcept { return *liveParam; }

    /** The strip that meters the processed signal. */
    AudioNode& getStrip() noexcept { return strip; }

    //==============================================================================
    // State.

    /** The slot tree read from a chain or preset, applied when a built-in is refreshed in the slot; no
        tree after a request with enable or an empty-slot request. Any thread but the audio thread. */
    void setStoredState (const juce::ValueTree& tree) { storedState.set (tree); }
    juce::ValueTree getStoredState() const { return storedState.get(); }

    /** Writes "enabled", "Mix", "Live", "pluginName" and "state" (lower-case hex bytes separated by
        single spaces) when a processor is held. Any thread but the audio thread. */
    void saveState (juce::ValueTree slotTree) const;

    /** Reads the three switches and hands the "state" bytes, when there are any, to the processor.
        Message thread. */
    void loadState (const juce::ValueTree& slotTree);

    static constexpr int numGeneralParams = 10;
    static constexpr int mixRampSamples = 1000;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** A hosted plug-in reports a parameter change: stored into the entry without notifying. Any
        thread, the plug-in's audio thread included: no allocation, no lock. */
    void audioProcessorParameterChanged (juce::AudioProcessor* source, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;

    /** Puts the new processor in place of the held one, listens to it and returns the previous one. */
    std::unique_ptr<juce::AudioPluginInstance> exchangeProcessor (std::unique_ptr<juce::AudioPluginInstance> incoming,
                                                                  InternalPlugin* incomingBuiltIn,
                                                                  const juce::String& newIdentifier, double sampleRate,
                                                                  int blockSize);
    void refreshHostedParameters (juce::AudioPluginInstance& hosted);
    /** An entry takes a plug-in parameter's name, range, unit and current value. */
    static void mirrorParameter (MidiParam& entry, juce::AudioProcessorParameter& source);
    /** Passes an entry's change to the hosted plug-in. Message thread. */
    void sendEntryToHosted (const MidiParam& entry);
    /** "enabled" and "Mix" back on their own value objects after a built-in lent them its own. */
    void restoreOwnSwitches();

    /** The general parameters back to fresh "p<i>" values (range 0 to 1, no unit). */
    void resetGeneralParams();
    /** Publishes the array for the audio thread and listens to every entry. */
    void publishParams();
    /** The set-up a new processor is prepared with: the chain's, else the shared one (at least
        44100 Hz). */
    void getSetup (double& sampleRate, int& blockSize) const;
    /** Makes the work buffer fit a processor's channels and a block. Under the processing lock. */
    void sizeWorkBuffer (int numChannels, int blockSize);
    juce::String identifierFor (juce::AudioPluginInstance& instance) const;
    void updateLiveSwitch() noexcept;
    /** Runs the processor on a copy of one piece (at most the work buffer long) and crossfades it in. */
    void processPiece (juce::AudioBuffer<float>& dry, juce::MidiBuffer& pieceEvents, float target) noexcept;

    juce::WeakReference<EffectsHost> chain;
    std::shared_ptr<ProcessorServices> sharedData;
    AudioNode strip;

    DryWetRamp mixRamp;                                                           // audio thread
    LockedValue<juce::ValueTree> storedState{juce::ValueTree ("plugEffectNode")}; // message and load-save threads

    juce::CriticalSection processLock;         // the audio thread only tries it; held briefly elsewhere
    mutable juce::CriticalSection contentLock; // exchanges and savers; never the audio thread
    // Held by a save for its whole length (the effect's own save may wait for the message thread);
    // exchanges on the message thread only try it and retry later.
    mutable juce::CriticalSection saveLock;

    std::unique_ptr<MidiParam> enabledParam, mixParam, liveParam;
    ParameterValueObject::Ptr ownEnabledObject, ownMixObject; // message thread
    bool liveApplied = false; // message thread: the Live state the switches were last set up for

    std::unique_ptr<juce::AudioPluginInstance> processor; // exchanged under both locks

    // A play head that arrived while a block held processLock; the next holder hands it on.
    std::atomic<juce::AudioPlayHead*> pendingPlayHead{nullptr}; // any thread writes; processLock holder reads
    std::atomic<bool> playHeadPending{false};                   // as pendingPlayHead
    InternalPlugin* builtIn = nullptr;                          // as processor
    juce::String identifier;                                    // message thread writes under contentLock
    std::atomic<bool> holdsProcessor{false};                    // message thread writes; any thread reads
    std::atomic<bool> holdsBuiltIn{false};                      // message thread writes; any thread reads
    // The held hosted plug-in, to tell its reports from those of an instance on its way in or out.
    std::atomic<juce::AudioProcessor*> hostedProcessor{nullptr}; // message thread writes; any thread reads

    PublishedSnapshot<std::vector<MidiParam*>> audioParams; // message thread publishes; audio thread reads

    juce::AudioBuffer<float> workBuffer; // audio thread, under processLock; sized under it elsewhere
    juce::MidiBuffer midiCopy;           // audio thread, under processLock
    juce::MidiBuffer pieceMidi;          // audio thread, under processLock: one piece's events
    int pieceSize = fallbackBlockSize;   // the processor's prepared block; set under processLock

    static constexpr int midiReserveBytes = 4096;
    static constexpr int fallbackBlockSize = 512;
    // Normalised values closer than this count as equal, so rounding through an entry's range never
    // starts an exchange of changes with the plug-in.
    static constexpr float mirrorTolerance = 1.0e-5f;

    /** Hands a waiting play head to the processor. Caller holds processLock. */
    void applyPendingPlayHead() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEffect)
};
