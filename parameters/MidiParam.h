#pragma once

#include "core/MultiWriterQueue.h"
#include "parameters/MidiLearner.h"
#include "parameters/ParameterValueObject.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <limits>
#include <memory>

class ParameterAutomator;

/** Every automatable parameter of the program: host-visible (the host speaks normalised values 0..1),
    MIDI-learnable (its learner base), a listener of its shared value object, and the owner of an
    optional tempo-synced automator.

    Writes arrive as normalised values (host, MIDI mappings, widgets); the parameter inverts, limits,
    quantises and stores a plain value in its value object. Processors read plain values from the
    value object.

    Every change of a parameter that belongs to a processor reaches its `Owner` (the processor) once
    per new value, in order: made on an audio thread (MIDI learn, automation, the processor's own
    writes), at once on that thread with the sample offset of a timed write, so that a press and its
    release in one block both act there; made on any other thread, on the message thread. The host
    and the framework's parameter listeners hear every change too, in order, on the message thread.
    Changes wait for the message thread in a fixed ring; one that finds the ring full is counted in
    `getNumLostChanges`, and the latest value still reaches the owner and the host.

    Threads: the host may read and write it from its own threads, MIDI values and automation ticks
    arrive on the audio thread, widgets and state work on the message thread (state also on a
    load-save thread). The audio-thread paths (`valueReceived`, `setValueNotifying`,
    `applyAutomation`, `setModulationOffset`, `getValue`) neither allocate nor wait nor write a value
    tree: host notifications, change messages and the mirror of the value in `paramState` are
    handed to the message thread.
*/
class MidiParam : public MidiLearner,
                  public juce::RangedAudioParameter,
                  public ParameterValueObject::Listener,
                  private juce::Timer
{
public:
    /** A parameter with its own value object, whose plain range is the given range. */
    MidiParam (const juce::String& name, const juce::NormalisableRange<float>& range);
    /** A 0..1 parameter without steps (switches, levels, mixes). */
    static std::unique_ptr<MidiParam> makeUnit (const juce::String& name);

    /** A mirror of another parameter: same identifier, shares its value object, value format and
        display name. */
    explicit MidiParam (MidiParam& other);

    /** A mirror under another name (the state key follows the name; the display name is the other's).
        An empty name keeps the other's identifier. */
    MidiParam (const juce::String& name, MidiParam& other);

    ~MidiParam() override;

    //==============================================================================
    /** The processor a registered parameter belongs to, told of each change at once. */
    class Owner
    {
    public:
        virtual ~Owner() = default;

        /** The parameter at index changed to value (normalised, mirrored when inverted, as the
            parameter holds it: the automated or modulated value too). Called once per new value, in
            order, never for a write inside a ScopedHostSilence: on the audio thread that made the
            change (inside an AudioThreadMark), with time the sample offset of a timed write within
            that block (a MIDI message's), else 0; for a change made on any other thread, later on the
            message thread with time 0. Implementations neither allocate nor lock nor wait on the
            audio thread. */
        virtual void parameterChangedNow (int index, float value, double timeInSamples) = 0;
    };

    /** Sets (or clears, with null) the owner told of changes. The processor sets itself when it
        registers the parameter and clears itself before it goes. Message thread. */
    void setOwner (Owner* newOwner) noexcept { owner.store (newOwner); }

    /** Changes the host and the listeners (and, for changes made off an audio thread, the owner)
        missed because their queue was full; the latest value still reached them. Any thread. */
    juce::uint32 getNumLostChanges() const noexcept { return lostChanges.load(); }
    /** The same, summed over every parameter of the process. Any thread. */
    static juce::uint32 getTotalLostChanges() noexcept;

    /** How many changes the queue holds until the message thread takes them: a realistic burst
        between two of its passes (a pad drummed while the message thread is held up for a second). */
    static constexpr int hostQueueSize = 64;

    //==============================================================================
    /** The identifier becomes the name reduced to letters, digits and underscore (unchanged when that
        is empty); a parameter without a display name takes the name as display name too. */
    void updateIdentifier (const juce::String& name);

    using MidiLearner::getName;
    juce::String getName (int maximumStringLength) const override;

    //==============================================================================
    // Ranges and units: these change the active mode's record. Message or load-save thread.
    void setRange (float minimum, float maximum);
    void setSkew (float skew);
    void setSkewFromCentre (float centre);
    void setQuantisation (int mode, juce::NormalisableRange<float> range, bool baseKeyChoice);
    void setPitchMode (int mask);
    void setUnits (const juce::String& text);
    void setValueFormat (const juce::String& format) { valueFormat = format; }
    juce::String getValueFormat() const { return valueFormat; }
    void setDefaultValue (float value, bool isNormalised);

    float getRangeStart() const noexcept;
    float getRangeEnd() const noexcept;
    float getCurrentRangeStart() const noexcept;
    float getCurrentRangeEnd() const noexcept;
    juce::NormalisableRange<float> getCurrentRange() const;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    //==============================================================================
    // Values. Any thread unless said otherwise.

    /** The host value: the automator's base while automation runs, else the modulation base when one
        is set, else the normalised value; mirrored when inverted. */
    float getValue() const override;
    void setValue (float newValue) override;

    /** The central write: inverts, limits, quantises and stores (see the class comment); notify also
        tells the host and the widgets. time is the sample offset of a timed target. */
    void setValueNotifying (float normalisedValue, bool notify, double timeInSamples);

    void setPlainValue (float plainValue);
    float getPlainValue() const noexcept;
    /** The plain value normalised through the active full range; no inversion, no automation. */
    float getNormalisedValue() const noexcept;
    float getEffectiveValue() const noexcept;
    /** A linear proportion of the full range (0..1) as a normalised value (skew applied). */
    float toNormalised (float proportion) const noexcept;

    /** The default as a host value: the default's plain value normalised through the full range. */
    float getDefaultValue() const override;
    /** The default as a plain value of the active full range. */
    float getDefaultPlainValue() const noexcept;
    juce::String getLabel() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    juce::String getCurrentValueAsText() const override;
    bool isBoolean() const override;
    bool isDiscrete() const override { return false; }
    bool isOrientationInverted() const override { return isInverted(); }
    bool isAutomatable() const override { return true; }
    bool isMetaParameter() const override { return isMeta; }

    //==============================================================================
    // Gestures, flags and notifications.

    /** Begins a change gesture (at most once until it ends). Any thread; off the message thread the
        host hears of it later from the message thread (the framework's gesture calls lock). */
    void beginGesture();
    void endGesture();

    /** The process-wide switch between reporting message-thread gestures to the host as they happen
        (on, the default) and reporting every gesture from the message thread with the end held back
        until 100 ms after the last write (off). Gestures from other threads always take the held-back
        path. */
    static void setDirectGestureReporting (bool direct) noexcept;
    static bool isDirectGestureReporting() noexcept;

    /** Sets the shared on flag and sends a change message. */
    void setFlagAsync (bool on);
    /** The shared on flag or gesture switch. */
    bool isFlagSet() const noexcept;

    /** Has the host and the processor's listeners told the current value (every queued change, in
        order), from the message thread. Any thread. Does nothing on a thread inside a
        ScopedHostSilence. */
    void notifyHost();

    /** While one lives, writes made on this thread are not announced to the host nor to the owner. Used while a state
        the host gave is taken over: the host reads the values back itself when its call returns, and
        an announcement made later would reach the host as an edit and come back to the processor
        after a newer state. Nests. */
    class ScopedHostSilence
    {
    public:
        ScopedHostSilence() noexcept;
        ~ScopedHostSilence();
        ScopedHostSilence (const ScopedHostSilence&) = delete;
        ScopedHostSilence& operator= (const ScopedHostSilence&) = delete;
    };

    //==============================================================================
    // Sharing. Message thread.
    ParameterValueObject* getValueObject() const noexcept { return valueObjectHolder.read().get(); }
    void attachValueObject (ParameterValueObject* newValueObject);
    /** Shares the other's value object and value format (and display name with takeName); without
        another, a fresh value object and the display name "none". */
    void shareValueObject (MidiParam* other, bool takeName);

    //==============================================================================
    // Automation.

    /** The automator, created on first call. Message thread. */
    ParameterAutomator& getAutomator();
    /** The automator if one was created. Any thread. */
    ParameterAutomator* getExistingAutomator() const noexcept { return automatorPointer.load(); }
    /** An automator exists and is enabled. Any thread. */
    bool isAutomationRunning() const noexcept;
    /** Audio thread: sets the value to a proportion (0..1) of the active current range, quantised;
        nothing when that is the value already. */
    void applyAutomation (float proportion);

    //==============================================================================
    // Modulation offset, added per block by an effect's envelope.

    /** Audio thread: moves the value to the modulation base plus the amount x depth. */
    void setModulationOffset (float amount);
    /** Returns the value to the modulation base; keepBase leaves the base in place for later writes. */
    void endModulation (bool keepBase);
    void setModulationDepth (float depth) noexcept { modulationDepth.store (depth); }
    float getModulationDepth() const noexcept { return modulationDepth.load(); }

    //==============================================================================
    // Stored state (the child named by the identifier in the given parent tree).
    void writeState (juce::ValueTree parent);
    void readState (juce::ValueTree parent);
    void writeSmallState (juce::ValueTree parent);
    void readSmallState (juce::ValueTree parent);
    /** A mirror of the stored state; its "value" follows every write. Message or load-save thread. */
    juce::ValueTree getParamState() const
    {
        const juce::ScopedLock sl (paramStateLock);
        return paramState;
    }

    //==============================================================================
    // Settings of the owner.
    void setSaveClass (int newClass) noexcept { saveClass = newClass; }
    int getSaveClass() const noexcept { return saveClass; }
    void setMeta (bool meta) noexcept { isMeta = meta; }
    void setTwoStateSwitch (bool twoStates) noexcept { twoStateSwitch = twoStates; }
    bool isTwoStateSwitch() const noexcept { return twoStateSwitch; }
    /** 0 plain, 1 toggle (each non-zero value flips), 2 ignore zero while a mapping is held. */
    void setMidiValueMode (int mode) noexcept { midiValueMode.store (mode); }
    int getMidiValueMode() const noexcept { return midiValueMode.load(); }
    /** The framework's millisecond counter at the last write through setValueNotifying; -1 before. */
    juce::int64 getLastChangeMs() const noexcept { return lastChangeMs.load(); }

    //==============================================================================
    void valueReceived (float normalisedValue, double timeInSamples) override;
    int getMidiValue() override;
    void valueObjectChanged (ParameterValueObject& changed) override;
    void valueObjectFlagsChanged (ParameterValueObject& changed) override;

    static constexpr int versionHint = 829;

private:
    friend class ParameterState;

    enum OwnerRequests : juce::uint32
    {
        hostNotifyRequest = firstOwnerRequest << 0,
        flagsRequest = firstOwnerRequest << 1,
        stateValueRequest = firstOwnerRequest << 2
    };

    void handleRequests (juce::uint32 bits) override;
    void timerCallback() override;
    /** The value as the owner hears it: the held value normalised, mirrored when inverted. */
    float heldValue() const noexcept;
    /** Queues a new host value for the message thread and tells the owner of a new held value. */
    void announceChange();
    /** Tells the host and the listeners every queued value, in order. Message thread. */
    void deliverHostValues();
    void announceToHost (float hostValue);
    bool isEchoOfAnnouncement (float hostValue) const;
    void handleFlagChange();
    bool belongsToProcessor() const noexcept { return getParameterIndex() != -1; }

    /** The record whose default is stored and reported: beat, plain or pitch, by the quantisation. */
    int defaultRecordMode (const ParameterValueObject& object) const noexcept;
    /** A plain value through the active full range back to a normalised value. */
    static float normalise (const juce::NormalisableRange<float>& range, float plain) noexcept;
    /** A normalised value (clamped to 0..1) as a legal plain value of the full range. */
    static float denormalise (const juce::NormalisableRange<float>& range, float normalised) noexcept;
    /** The beat quantiser or the scale snap of the value object, if either is on. */
    static float quantise (const ParameterValueObject& object, float plain) noexcept;
    /** Stores a plain value, and queues it as a timed target when the queue is on. */
    static void storePlain (ParameterValueObject& object, float plain, double timeInSamples);
    void mirrorValueIntoState();

    // The value object: replaced on the message thread, read by any thread through the published
    // holder, which keeps a replaced object alive for the calls still using it.
    PublishedSnapshot<ParameterValueObject::Ptr> valueObjectHolder;

    juce::ValueTree paramState{"paramState"};                   // message or load-save thread, under paramStateLock
    juce::CriticalSection paramStateLock;                       // never taken on the audio thread
    std::atomic<float> modulationBase{-1.0f};                   // any thread
    bool isMeta = false;                                        // set by the owner at construction
    std::atomic<float> modulationDepth{0.5f};                   // owner's audio thread or message thread
    std::atomic<float> appliedOffset{0.0f};                     // any thread
    std::atomic<float> nextOffset{0.0f};                        // any thread
    int saveClass = 0;                                          // set by the owner at construction
    std::unique_ptr<ParameterAutomator> automator;              // message thread creates, once
    std::atomic<ParameterAutomator*> automatorPointer{nullptr}; // any thread reads
    juce::String valueFormat;                                   // message thread
    std::atomic<juce::int64> lastChangeMs{-1};                  // any thread
    bool twoStateSwitch = false;                                // message thread
    std::atomic<int> midiValueMode{0};                          // message thread writes; audio reads
    std::atomic<unsigned> gestureStarts{0};                     // any thread counts gesture starts
    /** A change on its way to the message thread. */
    struct QueuedChange
    {
        float hostValue = 0.0f; // what the host and the listeners are told
        float heldValue = 0.0f; // what the owner is told
        bool forOwner = false;  // the owner has not heard it yet (it was made off an audio thread)
    };

    std::atomic<Owner*> owner{nullptr};                                        // message thread sets; any thread reads
    std::atomic<float> lastHeldPlain{std::numeric_limits<float>::quiet_NaN()}; // any thread: plain value announced last
    std::atomic<float> lastQueuedHostValue{-1.0f};                             // any thread: the host value queued last
    MultiWriterQueue<QueuedChange, hostQueueSize> changes; // any thread pushes; the message thread takes
    std::atomic<juce::uint32> lostChanges{0};              // any thread counts refused pushes
    std::atomic<bool> ownerMissedChange{false};            // any thread sets; the message thread clears
    juce::uint32 lostChangesSeen = 0;                      // message thread
    float announcedHostValue = -1.0f;   // message thread: the value being told to the listeners, -1 between
    unsigned reportedGestureStarts = 0; // message thread
    bool hostGestureOpen = false;       // message thread: deferred gesture open
    bool directGestureOpen = false;     // message thread: gesture begun directly

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiParam)
};
