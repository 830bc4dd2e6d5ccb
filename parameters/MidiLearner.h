#pragma once

#include "parameters/MidiLearnBlock.h"
#include "parameters/MidiMapping.h"
#include "parameters/ParameterContext.h"
#include "core/PublishedSnapshot.h"
#include "core/MessageThreadRequests.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The MIDI-learnable side of a parameter (the primary base of MidiParam): the MIDI sources learnt
    for it, the learning itself, the learn menu of its controls, and its part of the MIDI map, a value
    tree of "mapEntry" records that the owner stores and reloads.

    It knows nothing of ranges: a matching message becomes a normalised value handed to
    `valueReceived`, which the parameter turns into a change.

    Threads: `handleMidi` runs on the audio thread once per block. It reads the mappings through a
    published copy and never writes a value tree, allocates or waits: a message learnt there is handed
    to the message thread, which makes the mapping, writes its "mapEntry", publishes the new list and
    tells the user. Everything else runs on the message thread; `readMidiMap` also on a load-save
    thread.
*/
class MidiLearner : public juce::ChangeBroadcaster, private MessageThreadRequests::Client
{
public:
    MidiLearner();
    ~MidiLearner() override;

    //==============================================================================
    /** A mapped value (0..1, or above for the top of a pitch wheel) for the owner. Audio thread. */
    virtual void valueReceived (float normalisedValue, double timeInSamples);

    /** The owner's value as a MIDI value 0..127. */
    virtual int getMidiValue();

    //==============================================================================
    /** Audio thread: learns from or applies the block's note and controller messages. device is the
        source's name (empty: any); currentValue is the parameter's normalised value, or -1 when the
        caller has none (the reference of fine mappings). Output receives nothing; returns false. */
    bool handleMidi (const juce::MidiBuffer& input, juce::MidiBuffer& output, const juce::String& device,
                     float currentValue);

    /** The same for a block whose messages the processor picked out once for all its parameters. */
    bool handleMidi (const MidiLearnBlock& block, const juce::String& device, float currentValue);

    /** Arms learning: the next note or controller message becomes a mapping. */
    void startLearning();

    /** Deletes every mapping and every entry of this parameter's "midiMap" (creating the node path),
        and disarms. A message learnt before and not yet handed to the message thread is dropped
        too. The device list stays. */
    void clearMappings();

    /** Appends a copy, disarms, writes its "mapEntry" as the first child of "midiMap" and sends a
        change message. */
    void addMapping (const MidiMapping& mapping);

    /** Adopts the owner's map tree and loads this parameter's entries. A duplicate entry is skipped;
        the others still load. Only the first 256 entries are read: a longer map is damaged, and
        checking each entry against the others would take quadratic time. Message or load-save
        thread: the entries are read before the tree is shared and taken over under the lock that
        the message thread's edits take. */
    void readMidiMap (juce::ValueTree tree);

    /** True when a mapping (in list order; fine ones only with includeFine; candidates by the device
        rule) matches the message; that mapping's lastValue becomes the message value. Any thread. */
    bool findMatch (const juce::MidiMessage& message, const juce::String& device, bool compareAllBytes,
                    bool includeFine);

    /** Sets the fine flag of every mapping of the message's controller or note number, and in the
        map tree. */
    void setFine (const juce::MidiMessage& message, bool shouldBeFine);

    /** The mouse-press hook of a learnable control: re-arms an armed learner, or opens the learn menu
        on a right-click. Returns true when it took the click. */
    bool handleLearnClick (juce::Component& target);

    /** Adds "Add Midi Trigger" (221), "Clear Shortcuts" (222) and the mappings (3 + index) to a menu
        that the caller shows; the caller passes the result to handleLearnMenuResult. */
    void getLearnMenu (juce::PopupMenu& menu);
    void handleLearnMenuResult (int result);

    //==============================================================================
    bool isArmed() const noexcept { return learnState.load() == armedState; }
    bool isMapped() const noexcept { return !mappings.read().items.empty(); }
    /** Some mapping's last value is exactly 1 (a held note or a controller at the top). Any thread. */
    bool isHeld() const noexcept;

    /** A copy of the mappings, in the order added. */
    std::vector<MidiMapping> getMappings() const { return mappings.read().items; }
    int getNumMappings() const noexcept { return (int) mappings.read().items.size(); }
    juce::StringArray getDeviceNames() const;

    /** The display name, "none" when empty. Any thread but the audio thread. */
    juce::String getName() const;
    /** Replaces the display name; the identifier takes the name reduced to letters, digits and
        underscore while it is still "none" and the reduced name is not empty. */
    virtual void setName (const juce::String& newName);

    const juce::Identifier& getIdentifier() const noexcept { return identifier; }
    juce::ValueTree getMapTree() const;

    void setInverted (bool shouldBeInverted) noexcept { inverted.store (shouldBeInverted); }
    bool isInverted() const noexcept { return inverted.load(); }

    /** Set on controls that must never follow MIDI (a deck's tick buttons). */
    void setMidiIgnored (bool shouldIgnore) noexcept { midiIgnored.store (shouldIgnore); }

    /** Sample position, within its block, of the last message learnt or applied. */
    double getLastEventTime() const noexcept { return lastEventTime.load(); }

    /** The message value: controller value / 127, note-on velocity / 127, program number, pitch
        wheel / 16129; note off and everything else 0. */
    static float normalisedValueOf (const juce::MidiMessage& message) noexcept;
    static float normalisedValueOf (const juce::uint8* data, int numBytes) noexcept;

    /** A byte that messages equal by the matching rule share: notes by channel and number, others by
        status and first data byte. Takes a learnable (three-byte) message. */
    static int blockKey (const juce::uint8* data) noexcept;

    /** The name reduced to a-z, A-Z, 0-9 and underscore. */
    static juce::String reduceToIdentifier (const juce::String& name);

    /** The identifier as a state key: "invalid" when empty. */
    juce::Identifier getStateKey() const;

    static constexpr int addTriggerItem = 221;
    static constexpr int clearShortcutsItem = 222;
    static constexpr int firstMappingItem = 3;

protected:
    /** Request bits that the audio thread (or any other) raises for the message thread. */
    enum RequestBits : juce::uint32
    {
        learntRequest = 1u << 0,
        changeMessageRequest = 1u << 1,
        firstOwnerRequest = 1u << 8 // the owner's own bits start here
    };

    /** Raises request bits; handleRequests receives them on the message thread. Any thread;
        lock-free, no allocation. */
    void raiseRequests (juce::uint32 bits) noexcept;

    /** Sends the change message now on the message thread, or has it sent from there. Any thread. */
    void sendChangeMessageFromAnyThread();

    /** Carries out raised requests. Message thread. Owners add their bits and call this. */
    virtual void handleRequests (juce::uint32 bits);

    /** Stops taking raised requests; owners call it first in their destructor. Message thread. */
    void stopRequests();

    /** Sets the identifier (the state key). */
    void setIdentifier (const juce::Identifier& newIdentifier) { identifier = newIdentifier; }

    std::shared_ptr<ParameterContext> sharedContext = ParameterContext::getShared();

private:
    void fillLearnMenu (juce::PopupMenu& menu, bool colourMappings);
    /** The published mappings, with what the block path asks of them before every message. */
    struct MappingList
    {
        std::vector<MidiMapping> items;
        bool anyFine = false;
        std::array<bool, 256> mayMatch{}; // by blockKey: false means no mapping takes such a message
    };

    template <typename Edit>
    void editMappings (Edit&& edit);
    bool findMatch (const MappingList& list, const juce::uint8* data, int numBytes, const juce::String& device,
                    bool compareAllBytes, bool includeFine) const noexcept;

    void handleRaisedRequests() override;
    void takeLearntMessage();
    void dropLearntMessage();
    void disarm() noexcept;
    void writeMapEntry (const MidiMapping& mapping);
    juce::ValueTree getMidiMapNode();
    bool startBlock (float currentValue) noexcept;
    void handleEvent (const MappingList& list, const juce::uint8* data, int key, int samplePosition,
                      const juce::String& device);
    void applyMessage (const MappingList& list, const juce::uint8* data, int numBytes, const juce::String& device,
                       double position);

    std::atomic<double> lastEventTime{0.0};  // audio thread writes; any thread reads
    PublishedSnapshot<MappingList> mappings; // message/load-save thread publish (under mapLock); audio reads
    juce::StringArray deviceNames;           // message or load-save thread, under mapLock
    std::atomic<float> lastValue{-1.0f};     // audio thread writes; any thread reads
    juce::Identifier identifier{"none"};     // set by the owner at construction; read by any thread but audio
    juce::ValueTree mapTree{"settings"};     // message or load-save thread, under mapLock; never the audio thread
    mutable juce::CriticalSection mapLock;   // serialises the map edits of the message and load-save threads
    juce::String name{"none"};               // guarded by nameLock
    juce::CriticalSection nameLock;          // never taken on the audio thread
    std::atomic<bool> inverted{false};       // any thread
    std::atomic<bool> midiIgnored{false};    // any thread

    // Learning: idle, armed, the audio thread writing the learnt message, and the learnt message
    // waiting for the message thread. Only the audio thread moves armed -> writing -> learnt, only
    // the message thread moves learnt -> idle -> armed, so the two never touch the slot together.
    enum LearnState
    {
        idle,
        armedState,
        writing,
        learnt
    };
    std::atomic<int> learnState{idle};
    juce::MidiMessage learntMessage; // see learnState
    juce::String learntDevice;       // see learnState

    std::atomic<juce::uint32> pendingRequests{0}; // any thread raises; the message thread takes

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiLearner)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearner)
};
