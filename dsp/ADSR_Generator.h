#pragma once

#include "dsp/BezierCacher.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>

/** A "meas" value in milliseconds: measures x beats x 60000 / bpm, with 0 bpm taken as 120 and
    0 beats as 4. */
float measuresToMs (float measures, double bpm, int beatsPerMeasure) noexcept;

/** The program's envelope generator: five stages (idle, attack, decay, sustain, release) with a
    curved shape for each moving stage whose bend is a setting of its own.

    Users trigger and release it per voice and either multiply audio by it sample by sample
    (`applyEnvelope`: the sample player's clip engine, the tempo shifter, grain players) or move it
    on a block at a time (`advance`: the gate, the envelope follower). Stage times are held in
    milliseconds; a time given in measures is converted with the tempo of the tempo source, again
    at every `applyEnvelope` block, so tempo changes reach it.

    The settings (times with their units, sustain, slopes, trigger mode) are written by the owner's
    parameter layer from any thread and read by the audio thread; all are relaxed atomics and none
    of the setters locks or allocates. The stage machine (`trigger`, `startRelease`, `advance`,
    `applyEnvelope`, `isActive`) belongs to the audio thread; the level may be read anywhere.
    Change messages for editors are sent only from the message thread.
*/
class ADSR_Generator : public juce::ChangeBroadcaster
{
public:
    enum Stage
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };

    enum class TimeUnit
    {
        milliseconds, // "ms"
        measures,     // "meas"
        other         // any other unit text: the duration stays as it is
    };

    enum class SustainUnit
    {
        decibels, // "dB"
        percent,  // "%"
        other     // the value is a gain already
    };

    struct TempoInfo
    {
        double bpm = 120.0;
        int beatsPerBar = 4;
    };

    /** Asked on the audio thread; must not lock or allocate. */
    using TempoSource = std::function<TempoInfo()>;

    static constexpr float minimumStageMs = 0.1f;
    static constexpr float maximumStageMs = 10000.0f;

    /** Durations 0.1, 0.2 and 50 ms, sustain 1, straight slopes, trigger mode on, 44100 Hz. */
    ADSR_Generator();
    ~ADSR_Generator() override;

    /** Owner's set-up, before audio runs: where measure-based times take their tempo (120 bpm in
        4/4 without one). */
    void setTempoSource (TempoSource source);

    /** Owner's prepare step; a rate of 0 or less is ignored. Re-derives the times and the sustain. */
    void setSampleRate (int newSampleRate);

    //==============================================================================
    // Settings: any thread, lock-free.

    /** The time of the attack, decay or release stage as a value in its unit; applied at once. */
    void setTimeSetting (Stage stage, float value, TimeUnit unit) noexcept;
    /** The sustain setting: dB (at or below -100 dB is silence), percent, or a plain gain. */
    void setSustainSetting (float value, SustainUnit unit) noexcept;
    /** The slope of the attack, decay or release shape, normalised (0 is -100 %, 0.5 straight). */
    void setSlope (Stage stage, float normalisedSlope) noexcept;
    /** Sets the sustain level directly, clamped to 0..1 (until the sustain setting changes). */
    void setSustainLevel (float level) noexcept;
    /** true: the attack is followed by the decay; false: it goes straight to the sustain stage.
        Editors hear of it by a change message (sent when called on the message thread). */
    void setTriggerMode (bool attackThenDecay);
    bool getTriggerMode() const noexcept { return triggerMode.load (std::memory_order_relaxed); }

    /** Applies the duration rule to the three times and the sustain rule. */
    void updateTimes() noexcept;

    //==============================================================================
    // The stage machine: audio thread.

    /** Restarts the attack, from 0 or from the current level. */
    void trigger (bool fromZero) noexcept;
    /** With a tail the release runs from the current level; without, the envelope stops at once. */
    void startRelease (bool withTail) noexcept;
    /** Moves on by a whole block (stages end on time) and returns the new level. */
    float advance (int numSamples) noexcept;
    /** Multiplies channels 0 and 1 sample by sample (stages end on level). */
    void applyEnvelope (juce::AudioBuffer<float>& buffer) noexcept;
    void applyEnvelope (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    /** Idle when the level has died out outside the attack; then whether it still sounds. */
    bool isActive() noexcept;
    /** Stage idle, not active, level 0; editors hear of it from the message thread. */
    void reset();

    //==============================================================================
    // Readings: any thread.
    bool isReleasing() const noexcept { return getStage() == release; }
    float getLevel() const noexcept { return level.load (std::memory_order_relaxed); }
    int getStage() const noexcept { return stage.load (std::memory_order_relaxed); }
    float getPosition() const noexcept { return position.load (std::memory_order_relaxed); }
    float getSustainLevel() const noexcept { return sustainLevel.load (std::memory_order_relaxed); }
    float getAttackMs() const noexcept { return stageMs[0].load (std::memory_order_relaxed); }
    float getDecayMs() const noexcept { return stageMs[1].load (std::memory_order_relaxed); }
    float getReleaseMs() const noexcept { return stageMs[2].load (std::memory_order_relaxed); }
    float getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }

    /** The current stage's value at a position in milliseconds. */
    float curveValueAt (float positionMs) const noexcept;
    /** The position in the current stage at which its curve meets the current level. */
    float findStagePosition() const noexcept;

private:
    struct TimeSetting
    {
        std::atomic<float> value{0.0f};
        std::atomic<int> unit{(int) TimeUnit::milliseconds};
    };

    static int timeIndex (Stage stage) noexcept;
    void applyDurationRule (int index) noexcept;
    void applySustainRule() noexcept;
    void setStageTime (int index, float ms) noexcept;
    TempoInfo currentTempo() const noexcept;
    void sendChangeFromMessageThread();

    std::array<std::atomic<float>, 3> slopes{};  // any thread writes; curves read
    std::array<BezierCacher, 3> curves;          // attack (inverted), decay, release
    std::array<TimeSetting, 3> timeSettings;     // any thread writes; audio thread reads
    std::array<std::atomic<float>, 3> stageMs{}; // written by the setters and updateTimes
    std::atomic<float> sustainValue{0.0f};       // any thread writes; audio thread reads
    std::atomic<int> sustainUnit{(int) SustainUnit::decibels};
    std::atomic<float> sustainLevel{1.0f};   // as stageMs
    std::atomic<bool> triggerMode{true};     // any thread writes; audio thread reads
    std::atomic<float> sampleRate{44100.0f}; // owner's prepare writes; audio thread reads

    // The stage machine: the audio thread writes; other threads may read.
    std::atomic<int> stage{idle};
    std::atomic<float> level{0.0f};
    std::atomic<float> position{0.0f};
    std::atomic<bool> active{false};

    TempoSource tempoSource; // set before audio runs
};
