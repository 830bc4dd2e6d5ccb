#pragma once

#include "dsp/WaveGenerator.h"
#include "parameters/ParameterContext.h"
#include "parameters/ParameterValueObject.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

class MidiParam;

/** The tempo-synced LFO of one parameter: while enabled it moves the parameter around a base value
    once per audio block by the output of its own oscillator. The parameter creates it on first use
    and owns it; the processor ticks it on the audio thread; the parameter state stores it in its
    "Automator" child while it is enabled; the automation view edits its four value objects.

    Threads: `processBlock` runs on the audio thread and allocates nothing. The value objects'
    callbacks, `setEnabled` and the state run on the message thread (or a load-save thread). The
    oscillator's rate, warp and phase target are single atomics, so either side may set them; its
    buffers are resized only by `prepare`, from the processor's prepare step.
*/
class ParameterAutomator : public ParameterValueObject::Listener, public juce::ChangeBroadcaster
{
public:
    explicit ParameterAutomator (MidiParam& parameterToAutomate);
    ~ParameterAutomator() override;

    /** Audio thread: one tick for a block of numSamples, with the processor's play head (may be
        null). Called only while enabled. */
    void processBlock (int numSamples, const juce::AudioPlayHead* playHead);

    /** Switches the automator on or off; switching on restarts the tick clock and the rate. */
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept { return enabled.load(); }

    /** The normalised value (0..1) around which the parameter moves. Any thread. */
    void setBaseValue (float normalisedValue) noexcept;
    float getBaseValue() const noexcept { return baseValue.load(); }

    /** The owner's prepare step (no tick runs, no view reads the oscillator's display): re-prepares
        the oscillator when the rate differs from its own, then recomputes the rate. */
    void prepare (double sampleRate);

    /** Recomputes the oscillator's increment from the cycle length (or frequency), the shared tempo
        and time signature, and the shared sample rate; nothing while that rate is 0. Each tick
        recomputes it with the tempo and metre of the processor's own play head when they change. */
    void updateRate();

    void writeState (juce::ValueTree tree) const;
    void readState (const juce::ValueTree& tree);

    /** Hz of a cycle of the given length in measures: tempo / (beats per bar x 60) / measures. A tempo
        of 0 counts as 120, 0 beats per bar as 4; below 1/256 measure the result is 1/256 Hz. */
    static double measuresToHertz (double measures, double bpm, int beatsPerBar);

    /** How many automators exist in the whole program: while there are none, a processor's block
        need not visit every parameter to look for one. Any thread. */
    static int getNumExisting() noexcept { return numExisting.load (std::memory_order_relaxed); }

    MidiParam* getParameter() const noexcept { return parameter; }
    WaveGenerator& getOscillator() noexcept { return oscillator; }
    juce::int64 getLastTickTime() const noexcept { return lastTickTime.load(); }

    /** The settings, shared with the automation view's sliders. */
    ParameterValueObject& getRangeValue() noexcept { return *rangeValue; } // depth, %
    ParameterValueObject& getFreqValue() noexcept { return *freqValue; }   // cycle length (meas) or Hz
    ParameterValueObject& getSkewValue() noexcept { return *skewValue; }   // phase warp, %
    ParameterValueObject& getPhaseValue() noexcept { return *phaseValue; } // phase offset, degrees

    void valueObjectChanged (ParameterValueObject& changed) override;

private:
    void updateRate (double bpm, int beatsPerBar);

    static std::atomic<int> numExisting; // constructor and destructor write (message thread); any thread reads

    std::shared_ptr<ParameterContext> sharedContext = ParameterContext::getShared();
    WaveGenerator oscillator;                 // settings from either thread, rendered on the audio thread
    MidiParam* parameter;                     // the owner; not owned
    std::atomic<float> baseValue{0.0f};       // any thread
    std::atomic<bool> enabled{false};         // message thread writes; audio thread reads
    std::atomic<juce::int64> lastTickTime{0}; // audio thread writes (message thread on enabling)
    std::atomic<double> lastBpm{120.0};       // audio thread: the last tick's tempo
    std::atomic<int> lastBeatsPerBar{4};      // audio thread: the last tick's beats per bar

    ParameterValueObject::Ptr rangeValue{new ParameterValueObject()};
    ParameterValueObject::Ptr freqValue{new ParameterValueObject()};
    ParameterValueObject::Ptr skewValue{new ParameterValueObject()};
    ParameterValueObject::Ptr phaseValue{new ParameterValueObject()};

    JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterAutomator)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterAutomator)
};
