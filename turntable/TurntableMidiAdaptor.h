#pragma once

#include "core/LatestValueMailbox.h"
#include "core/MessageThreadRequests.h"
#include "dsp/GainRamp.h"
#include "parameters/MidiParam.h"
#include "turntable/ControllerLights.h"
#include "turntable/TimecodeBiquad.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class Turntable;

/** A deck's MIDI platter input: turns the messages of a DJ controller's jog platter into a speed per
    sample for its deck.

    Once per block it reads the block's MIDI, decodes it in the deck's tracking mode, queues speed
    targets at their sample offsets, and renders one value per sample: the ramped (and optionally
    low-passed) platter speed minus the deck's motor speed. While the deck's MIDI touch is set the
    deck adds it to its own speeds, so the deck then runs at the platter's speed.

    Modes ("midiTouchMode"): 0 "Velocity" (relative jog ticks learnt to the deck's "Tick Forward" and
    "Tick Back"; speed from the time between ticks), 1 "Position" (an absolute 7-bit controller
    learnt to the deck's "Touch"; speed from the time between single steps), 2 "Hercules T7" (that
    controller's coarse jog controller and 14-bit pitch-wheel position). Around them: a guided tick
    learner, a low-pass on the speed ("Freq", "BW"), direct listening to chosen MIDI inputs in the
    plug-in builds, and the controller's toggle lights.

    Threads: `processBlock` on the audio thread, without allocation once prepared (the learner's
    texts reach the user through the message thread); construction, `prepare`, the mode, the state,
    device listening and the filter design on the message thread. The filter's coefficients travel
    to the audio thread through a try-lock mailbox.
*/
class TurntableMidiAdaptor : private juce::ChangeListener, private MessageThreadRequests::Client
{
public:
    enum Mode
    {
        velocityMode = 0,
        positionMode = 1,
        herculesMode = 2
    };

    explicit TurntableMidiAdaptor (Turntable& owner);
    ~TurntableMidiAdaptor() override;

    /** The rate as a whole number; sizes the output and queue, resets the ramp, designs the filter.
        Message thread, audio stopped. */
    void prepare (int sampleRate, int maximumBlockSize);

    /** Decodes the block's MIDI and renders the output. Audio thread. */
    void processBlock (const juce::MidiBuffer& midi, int numSamples) noexcept;

    /** The platter speed minus the motor speed, one value per sample of the last block. */
    const float* getOutput() const noexcept { return speedOutput.data(); }
    int getOutputLength() const noexcept { return outputLength; }

    /** The tracking mode; resets the last controller value. Message thread. */
    void setMode (int mode) noexcept;
    int getMode() const noexcept { return trackingMode.load(); }

    /** Arms the tick learner for the forward or the backward tick (the other is disarmed); it times
        out after 5 s. Message thread. */
    void learnTick (bool forward);
    bool isLearning() const noexcept { return learnForward.load() || learnBackward.load(); }

    void setUseControl (bool on) noexcept { useControl.store (on); }
    bool getUseControl() const noexcept { return useControl.load(); }

    /** The inputs to listen to: "all"/"all inputs" (any case), "no inputs", or one device's name.
        Plug-in builds change the device manager's enabled inputs on the message thread; the
        standalone program listens to every input anyway. */
    void listenToDevice (const juce::String& name);
    juce::String getPreferredDevice() const { return preferredDevice; }

    /** Which inputs a preferred-device name enables, for a list of device names. */
    static bool enablesDevice (const juce::String& preferred, const juce::String& deviceName);

    MidiParam& getFreq() noexcept { return *freq; }
    MidiParam& getBandwidth() noexcept { return *bandwidth; }

    /** The low-pass design of the current "Freq" and "BW" (Q = 0.7071 x (1 - 0.8 x BW)). */
    double getFilterQ() const noexcept;

    /** The "TT_MIDIAdaptor" child of the deck's tree. Message thread. */
    void writeState (juce::ValueTree deckTree);
    void readState (juce::ValueTree deckTree);

    /** The millisecond clock of the learner's time-out (the framework's unless a test sets its own). */
    using Clock = juce::int64 (*)();
    static void setClockForTesting (Clock clock) noexcept;

    /** The controller's toggle lights (sent only when its output is open). */
    ControllerLights& getLights() noexcept { return lights; }
    bool isLightOn() const noexcept { return lightState.load(); }

    static constexpr juce::int64 learnTimeoutMs = 5000;

private:
    struct Entry
    {
        double time = 0.0; // sample offset in the current block
        float value = 0.0f;
    };

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void handleRaisedRequests() override;
    void updateFilter();
    void queue (double time, float value) noexcept;
    void renderOutput (int numSamples) noexcept;
    void learnTicks (const juce::MidiBuffer& midi) noexcept;
    void trackVelocity (const juce::MidiBuffer& midi, int numSamples) noexcept;
    void trackPosition (const juce::MidiBuffer& midi, int numSamples) noexcept;
    void trackHercules (const juce::MidiBuffer& midi, int numSamples) noexcept;
    bool isPress (const juce::MidiMessage& message) const noexcept;
    bool matchesTouch (const juce::MidiMessage& message, bool allBytes) const noexcept;
    void touchOn() noexcept;
    static juce::int64 now() noexcept;

    Turntable& deck;
    std::unique_ptr<MidiParam> freq, bandwidth;

    // Message thread writes; the audio thread reads at the next block.
    std::atomic<int> trackingMode{velocityMode};
    std::atomic<bool> learnForward{false}, learnBackward{false}, useControl{true};
    std::atomic<juce::int64> learnStart{0};
    std::atomic<bool> resetControllerValue{false};
    std::atomic<int> sampleRate{0};
    juce::String preferredDevice{"all"}; // message thread

    // The learner's outcome, raised on the audio thread and shown from the message thread.
    enum LearnOutcome
    {
        noOutcome = 0,
        timedOut = 1,
        learnt = 2
    };
    std::atomic<int> learnOutcome{noOutcome};
    std::atomic<juce::uint32> learntMessage{0}; // the three bytes of the learnt controller

    LatestValueMailbox<TimecodeBiquad::Coefficients> filterMailbox; // message thread posts

    // Audio thread only.
    std::vector<Entry> speedQueue;
    std::vector<float> speedOutput;
    int outputLength = 0;
    float lastControllerValue = 0.0f;
    double samplesSinceStep = 0.0;
    double lastTickTime = -1.0;
    GainRamp speedRamp; // 5 ms to each new speed target
    TimecodeBiquad controlFilter;
    int coarseStep = 1, lastFinePosition = 0, samplesSinceFine = 0, previousInterval = 0, previousCoarseStep = 1;
    bool fineStable = true;

    std::atomic<bool> lightState{false}; // the audio thread toggles; views read
    ControllerLights lights;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TurntableMidiAdaptor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TurntableMidiAdaptor)
};
