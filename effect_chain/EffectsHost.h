#pragma once

#include "core/LockedValue.h"
#include "core/PublishedSnapshot.h"
#include "dsp/DryWetRamp.h"
#include "effect_chain/PluginReferencer.h"
#include "parameters/ObjectWithParamArray.h"
#include "plugin_base/ProcessorChain.h"
#include "plugin_base/ProcessorServices.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

/** A serial chain of effect slots with a master dry/wet mix and an enable switch: the chain behind
    every deck, every sample player and the main processor.

    On the audio thread it runs every occupied slot in order on the block, gives each slot its own
    copy of the block's input MIDI, merges what the slots put out (time-ordered) and crossfades the
    processed block with a copy of the unprocessed one. On the message thread it adds, swaps and fills
    slots, names itself, forwards its slots' change messages and resolves chain-wide parameter ids
    (2000 + 50 × slot + k, k the index in the slot effect's parameter array).

    Its owner calls, per block, `applyMidiLearn` then `process`; `prepare` on every audio set-up
    change; `setPlayHead` on every play-head change. The state trees ("effectsChain" and the short
    "numOfEffects"/"plugRef" form) are written and read here too.

    Threads: the slot list is published as a whole (one atomic exchange), so the audio thread walks a
    consistent list without locking while the message thread appends or swaps; every published list
    counts a reference to each of its slots. Slots are only ever appended, never removed, during the
    chain's life. Content changes of a slot run on the message thread (see PluginReferencer).
*/
class EffectsHost : public ProcessorChain,
                    public juce::ChangeBroadcaster,
                    public juce::ChangeListener,
                    public ObjectWithParamArray
{
public:
    /** Named "Effect Host " + the number of chains constructed so far in this process, with one slot. */
    EffectsHost();

    /** Makes this class the chain that processors make for themselves (ProcessorChain::make).
        Idempotent; the program's start-up calls it, and linking this class calls it once too. */
    static bool installAsProcessorChain();

    /** Tests only: the next chain constructed is numbered 1 again, as in a fresh process. */
    static void resetNumberingForTesting();
    /** Clears the weak references first, so referencers read null, then releases the slots. Message
        thread, while the owner's audio processing is stopped. */
    ~EffectsHost() override;

    //==============================================================================
    /** Makes the owner the focused item of the rack views; the base has no owner to focus. (What the
        rack shows of an owner, its modules and first rows, the views above install themselves.) */
    virtual void focus() {}

    //==============================================================================
    // Audio.

    /** Prepares every held processor and sizes the dry copy for blocks of up to blockSize samples and
        numChannels channels. The owner's prepare thread, never during `process`. */
    void prepare (double sampleRate, int blockSize, int numChannels = 2) override;

    /** MIDI learn of the chain's two parameters and of every slot's ten proxies. Audio thread. */
    void applyMidiLearn (const juce::MidiBuffer& midi, juce::MidiBuffer& context);

    /** Runs the chain on the block in place; the MIDI buffer becomes the slots' merged MIDI output.
        Audio thread: no allocation, no waiting; a block beyond the prepared size runs in pieces of
        that size. */
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** Hands the play head to the processor of every occupied slot; processors swapped in later get
        it too. Any thread: never waits for a slot. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;
    juce::AudioPlayHead* getPlayHead() const noexcept { return playHead.load(); }

    /** The set-up of the last `prepare`, 0 before. Any thread. */
    double getPreparedSampleRate() const noexcept { return preparedSampleRate.load(); }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize.load(); }

    //==============================================================================
    // Slots.

    /** Appends an empty slot under the message-manager lock taken for the calling thread and sends a
        change message. A thread that is asked to exit does not gain the lock: nothing is added and
        null comes back. */
    PluginReferencer* addSlot();

    /** The slot at the index, first adding slots until it exists. Message thread. */
    PluginReferencer* getSlot (int index);

    /** The slot at the index, or null when there is none. Any thread but the audio thread. */
    PluginReferencer* getExistingSlot (int index) const;

    int getNumSlots() const noexcept;

    /** Puts the description into the first slot that holds no processor, adding a slot when all are
        occupied; the slot loads it without enabling. Returns that slot. Message thread. */
    PluginReferencer* getFirstEmptySlot (const juce::PluginDescription& description);

    /** Exchanges two slots when both indices exist; both slots and the chain send change messages.
        Message thread. */
    void swapSlots (int indexA, int indexB);

    /** The processor held in the slot, or null for an empty or missing slot. Message thread. */
    juce::AudioPluginInstance* getSlotProcessor (int index) const;

    //==============================================================================
    // Names.

    /** Sets the name and the owner name of every present slot. Message thread. */
    void setName (const juce::String& newName);
    juce::String getName() const { return name.toString(); }
    juce::Value& getNameValue() noexcept { return name; }

    /** The owner's label for this chain ("Effects Host", "Sampler 1"...); new slots take it as their
        owner name. */
    void setOwnerName (const juce::String& label) { ownerName.set (label); }
    juce::String getOwnerName() const { return ownerName.get(); }

    /** In-memory layout of the rack rows that show this chain ("width"/"controlName" + row index). */
    juce::ValueTree getUIState() const noexcept { return uiState; }

    //==============================================================================
    // Parameters.

    /** The chain's own parameters: "Master FX Mix" (0..100 %) and "FX Enable". */
    MidiParam& getMixParam() noexcept { return *mixParam; }
    MidiParam& getEnableParam() noexcept { return *enableParam; }

    /** For a chain-wide id (2000 + 50 × slot + k): parameter k of that slot's effect; null for an id
        below 2000, a missing slot or k outside the effect's array. Message thread. */
    MidiParam* getParamAt (int id) const override;

    /** The name of that parameter cut to 10 characters when its slot holds a processor; "hmmm" for a
        missing or empty slot or an index outside the effect's array. Message thread. */
    juce::String getParamName (int id) const override;

    static constexpr int firstChainParamId = 2000;
    static constexpr int paramIdsPerSlot = 50;

    //==============================================================================
    // State.

    /** Writes the full form: the child "effectsChain" (replaced as a whole) with "numOfEffects" and
        one child "effect" + i per slot. Message or host thread. */
    void saveChain (juce::ValueTree parent) const override;

    /** Reads the full form; surplus slots are emptied, never removed. Message or load-save thread:
        stops adding slots and loads nothing further when the calling thread is asked to exit. Returns
        false when it stopped so. */
    bool loadChain (juce::ValueTree parent) override;

    /** The short form: "numOfEffects" and one "plugRef" + i child per slot, each holding
        "plugRefNode" and in it "plugEffectNode". */
    void saveSlotsState (juce::ValueTree tree) const;
    bool loadSlotsState (juce::ValueTree tree);

    /** The count a stored chain of either form asks for: "numOfEffects" (1 when missing or not a
        number), at least 1 and at most 12, or as many as the tree really holds slot children when
        that is more (a chain grown past 12 slots at run time comes back whole), but never more than
        maxRestoredSlots: a damaged or hostile state with thousands of slot children must not build
        thousands of effects. */
    static int storedSlotCount (const juce::ValueTree& tree, const juce::String& slotChildPrefix);

    static constexpr int maxStoredSlots = 12;
    static constexpr int maxRestoredSlots = 64;

    /** A rack row that shows one control of a choice (the controls container) implements this, so
        that the row layout can store and restore the choice. */
    class ControlChoice
    {
    public:
        virtual ~ControlChoice() = default;
        /** Shows the control of that name. */
        virtual void selectControl (const juce::String& controlName) = 0;
    };

    /** Stores each row's width ("width" + i) and, for a control choice, its component name
        ("controlName" + i) in the UI state. Message thread. */
    void saveRowLayout (juce::Array<juce::Component*> rows);

    /** Gives each row, up to the first missing one, its stored width (its current one when none is
        stored) and selects a stored control. Message thread. */
    void restoreRowLayout (juce::Array<juce::Component*> rows);

    //==============================================================================
    // What a processor's frame asks of its chain.

    /** applyMidiLearn, then process. Audio thread. */
    void processInFrame (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi,
                         juce::MidiBuffer& learnOutput) override;
    void setUp (const juce::String& chainName, const juce::String& ownerLabel, int numSlots) override;
    bool addToFirstEmptySlot (const juce::PluginDescription& description) override;
    juce::String getNameOfEffectShowing (const MidiParam& parameter, int numSlots) const override;
    juce::ChangeBroadcaster& getChangeBroadcaster() noexcept override { return *this; }
    EffectsHost& getEffectsHost() noexcept override { return *this; }

    //==============================================================================
    /** Forwards every change message of a slot as the chain's own. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    /** The chain on one piece (at most the prepared size) starting at start within the block, with
        the dry/wet crossfade; mergedMidi holds the slots' output afterwards. Audio thread. */
    void processPiece (juce::AudioBuffer<float>& piece, int start, float target);

    using SlotList = std::vector<PluginReferencer::Ptr>;

    /** Adds slots until there are count (stops when the calling thread is asked to exit); false when
        it stopped early. */
    bool addSlotsUntil (int count);

    std::shared_ptr<ProcessorServices> sharedData;
    juce::Value name;
    juce::ValueTree uiState{"UIState"};
    MidiParam* mixParam = nullptr;    // owned by the parameter array
    MidiParam* enableParam = nullptr; // owned by the parameter array

    DryWetRamp mixRamp;                 // audio thread (prepare resets it while processing is stopped)
    juce::AudioBuffer<float> dryBuffer; // audio thread; sized in prepare
    juce::MidiBuffer inputMidi;         // audio thread; reserved in prepare: the block's events
    juce::MidiBuffer slotMidi;          // audio thread; reserved in prepare
    juce::MidiBuffer mergedMidi;        // audio thread; reserved in prepare

    LockedValue<juce::String> ownerName; // message thread writes; slots made on a loader thread read

    PublishedSnapshot<SlotList>
        slots; // message thread (or a loader holding the message-manager lock) publishes; audio thread reads

    std::atomic<juce::AudioPlayHead*> playHead{nullptr}; // any thread
    std::atomic<double> preparedSampleRate{0.0};         // prepare writes; any thread reads
    std::atomic<int> preparedBlockSize{0};               // prepare writes; any thread reads

    JUCE_DECLARE_WEAK_REFERENCEABLE (EffectsHost)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsHost)
};
