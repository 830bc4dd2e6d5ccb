#pragma once

#include "core/PublishedSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

/** The shared value behind a parameter: the current plain value, the three range modes in which it
    can be edited (plain, beat in measures, pitch in semitones), the unit text, the quantisation
    settings, two shared switches, the widgets' styling, and a queue of timed target values that the
    audio thread turns into per-sample values with short linear ramps.

    Several parameters may hold one value object (a chain or deck parameter that republishes an
    effect's parameter), so a change through either is seen by both and by every listener.

    Threads: processors read `getValue` on the audio thread. `setValue` may be called from any
    thread (the MIDI and automation paths run on the audio thread) and tells the listeners at once
    on that thread. The range records are edited on the message thread or a load-save thread and
    published as a whole, so every thread reads a consistent set without locking. The timed queue
    has its own lock, which the audio thread only try-locks in `fillBlockValues`.
*/
class ParameterValueObject : public juce::ReferenceCountedObject, public juce::AsyncUpdater
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ParameterValueObject>;

    enum Mode
    {
        plainMode = 0,
        beatMode = 1,
        pitchMode = 2
    };

    /** Follows the value. Callbacks arrive on whatever thread changed it, the audio thread included,
        so implementations must not allocate, lock or wait. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The current value changed. */
        virtual void valueObjectChanged (ParameterValueObject& changed) = 0;

        /** The gesture switch or the on flag changed. */
        virtual void valueObjectFlagsChanged (ParameterValueObject&) {}
    };

    /** One range mode. */
    struct ModeRecord
    {
        int inUse = 0;                               // beat and pitch: set once configured
        juce::NormalisableRange<float> fullRange;    // the widest range; the host sees the active one
        juce::NormalisableRange<float> currentRange; // the user's sub-range
        int rootKey = 0;                             // pitch: the base key of the scale snap
        bool baseKeyChoice = false;                  // pitch: the slider offers a base-key menu
        juce::String unitText;                       // "meas", "semis" once configured
        float defaultValue = 0.0f;                   // linear proportion of the full range
    };

    /** A target value and its time, as a sample offset from the start of the next block. */
    struct TimedValue
    {
        float value = 0.0f;
        double time = 0.0;
    };

    static constexpr int reservedBlockValues = 1504;
    static constexpr int reservedTimedValues = 16;

    ParameterValueObject();
    ~ParameterValueObject() override;

    //==============================================================================
    /** The current plain value. Any thread. */
    float getValue() const noexcept { return currentValue.load (std::memory_order_relaxed); }

    /** Stores a plain value (|x| <= 1e-8 becomes 0) and tells the listeners at once, unless it
        equals the current value exactly. Any thread; allocates nothing. */
    void setValue (float newValue);

    /** The framework's millisecond counter at the last change of the value. Any thread. */
    juce::uint32 getLastChangeMs() const noexcept { return lastChangeMs.load (std::memory_order_relaxed); }

    //==============================================================================
    /** Queues a target; the first target for a given time wins, unless the queue keeps every event
        (then targets of one time stay in the order queued). The value becomes the latest queued
        target (listeners are not told). Any thread; allocates only when more than the reserved
        number of targets are waiting. */
    void addTimedValue (float value, double time);

    /** Empties the queue and frees its storage. Not the audio thread. */
    void clearTimedValues();

    /** Number of targets waiting. Any thread. */
    int getNumTimedValues() const;

    /** Audio thread: one value per sample for the next numSamples samples, ramping over half a
        millisecond to each target as its time comes. Allocates only for blocks longer than
        `reservedBlockValues`. If a writer holds the queue at that moment, the block continues the
        running ramp and the queued targets wait for the next block. */
    const float* fillBlockValues (int numSamples, int sampleRate);

    /** Audio thread: moves up to maximum queued targets, in time order, into destination and
        empties the queue (its storage stays). Owners that treat each target as an event (the sample
        player's triggers) read the queue this way instead of as per-sample values. Returns 0 and
        leaves the queue alone when a writer holds it at that moment; the targets then wait for the
        next block. Targets beyond maximum are dropped. */
    int takeTimedValues (TimedValue* destination, int maximum) noexcept;

    /** Owners that read per-sample values switch the timed queue on. Any thread. */
    void setQueueEnabled (bool shouldQueue) noexcept { queueEnabled.store (shouldQueue); }
    bool isQueueEnabled() const noexcept { return queueEnabled.load(); }

    /** Owners that read the queue as events (`takeTimedValues`) keep every target, so that a press and
        a release that fall on one sample (a sequencer's note-off and the next note-on) both arrive,
        in order. Any thread. */
    void setQueueKeepsEveryEvent (bool keepsEvents) noexcept { keepsEveryEvent.store (keepsEvents); }

    //==============================================================================
    /** 0 plain, 1 beat, 2 pitch. Any thread. */
    int getActiveMode() const noexcept { return activeMode.load (std::memory_order_relaxed); }

    /** A mode's record; valid during the calling function only. Any thread. */
    const ModeRecord& getRecord (int mode) const noexcept;
    const ModeRecord& getActiveRecord() const noexcept { return getRecord (getActiveMode()); }

    /** Changes one record in place. Message or load-save thread. */
    void editRecord (int mode, const std::function<void (ModeRecord&)>& edit);

    /** Sets start and end of the active record's full and current range. */
    void setRangeOfMode (float minimum, float maximum);

    /** Configures one mode's ranges (2 pitch: "semis", root key 0, base-key choice = flag; 1 beat:
        "meas"; 0 plain); marks beat and pitch records in use. Neither the active mode nor the
        shown unit changes. */
    void setModeRange (int mode, const juce::NormalisableRange<float>& range, bool flag);

    /** Beat quantisation type; non-zero switches to beat mode, 0 back to plain. Types 6 and 9 only
        switch integer snapping on. */
    void setBeatType (int type);
    int getBeatType() const noexcept { return beatType.load (std::memory_order_relaxed); }

    /** Scale mask; 1 switches back to plain mode, anything else to pitch mode. */
    void setPitchMode (int mask);
    int getPitchMask() const noexcept { return pitchMask.load (std::memory_order_relaxed); }

    bool isIntegerSnap() const noexcept { return integerSnap.load (std::memory_order_relaxed); }

    /** The unit text shown and reported to the host; the plain record remembers the last one set. */
    void setUnitText (const juce::String& text);
    juce::String getUnitText() const;

    //==============================================================================
    /** A listener is added once; null is ignored. Not the audio thread. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Calls every listener, last added first, on the calling thread. Any thread: if another thread
        is changing the list or notifying at that moment, that thread delivers the call when done. */
    void notifyListeners();

    //==============================================================================
    /** True while a user gesture on the value is in progress; shared by every parameter holding the
        object. Any thread; listeners hear of changes through valueObjectFlagsChanged. */
    void setGestureActive (bool isActive);
    bool isGestureActive() const noexcept { return gestureActive.load(); }

    /** The shared on/off switch that toggle buttons drive and show; true at start. Any thread. */
    void setOnFlag (bool isOn);
    bool getOnFlag() const noexcept { return onFlag.load(); }

    //==============================================================================
    // Styling of the parameter's widgets; message thread only. Processors name an icon of the look by
    // its table position (IconPosition) and a palette colour by its id; the views resolve both, so
    // the audio side never touches the look. Paths and a colour set here directly win over the ids.
    std::array<int, 2> iconIds{-1, -1};
    int colourId = 0;
    std::array<juce::Path, 2> iconPaths;
    std::array<juce::FillType, 4> fillStyles{juce::FillType (juce::Colours::grey), juce::FillType (juce::Colours::grey),
                                             juce::FillType (juce::Colours::white),
                                             juce::FillType (juce::Colours::white)};
    juce::Colour colour{0xFFFFFFFF};

    JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterValueObject)

private:
    struct Settings
    {
        std::array<ModeRecord, 3> records; // indexed by Mode
        juce::String unitText;
    };

    void handleAsyncUpdate() override;
    void changeListenerList (const std::function<void()>& change);
    void deliverPendingNotifications();
    void notifyFlagListeners();
    void clampIntoActiveCurrentRange();
    void setUnitTextIn (Settings& settings, const juce::String& text);

    // Removes the first queued target without shrinking the storage (the audio thread does this).
    void popFirstTimedValue() noexcept { timedValues.erase (timedValues.begin()); }
    void sortTimedValues() noexcept;

    // Records and unit text: edited on the message or load-save thread, read by any thread.
    PublishedSnapshot<Settings> settings;

    std::atomic<int> beatType{0};           // written on the message/load-save thread, read anywhere
    std::atomic<int> pitchMask{1};          // as beatType
    std::atomic<bool> integerSnap{false};   // as beatType
    std::atomic<int> activeMode{plainMode}; // as beatType

    std::atomic<float> currentValue{0.0f};     // any thread writes and reads
    std::atomic<juce::uint32> lastChangeMs{0}; // any thread writes and reads
    std::atomic<bool> queueEnabled{false};     // the owner sets it; the audio thread reads
    std::atomic<bool> keepsEveryEvent{false};  // the owner sets it; writers read
    std::atomic<bool> gestureActive{false};    // any thread
    std::atomic<bool> onFlag{true};            // any thread

    juce::CriticalSection listenerLock;         // add/remove wait for it; notifiers only try it
    juce::ListenerList<Listener> listeners;     // guarded by listenerLock
    std::atomic<bool> notifyPending{false};     // a notification waits for the lock holder
    std::atomic<bool> flagNotifyPending{false}; // as notifyPending, for the switches

    juce::CriticalSection queueLock;             // writers wait for it; the audio thread only tries it
    std::vector<TimedValue> timedValues;         // guarded by queueLock, kept sorted by time
    std::atomic<bool> timedValuesWaiting{false}; // set under queueLock by writers; takeTimedValues clears it

    // Audio thread only.
    std::vector<float> blockValues;
    float rampCurrent = 0.0f;
    float rampTarget = 0.0f;
    int rampRemaining = 0;
    float rampStep = 0.0f;
    int rampLength = 0;
    double lastSampleRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterValueObject)
};
