#pragma once

#include "plugin_base/ProcessorServices.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>

class MidiParam;

/** The program's one envelope generator: idle, attack, decay, sustain and release, with a curved shape
    for each moving stage whose bend is itself a parameter.

    It is a building block: the envelope follower drives it from the input level once per block
    (`advance`), the sample players, the gate and the glitch effect trigger it and multiply audio by it
    sample by sample (`applyEnvelope`). It owns its seven parameters ("Attack", "Decay", "Sustain",
    "Release", "Attack Slope", "Decay Slope", "Release Slope") but no parameter array: each owner
    re-exposes the ones it shows by sharing their values.

    Times are milliseconds; the three time parameters may count measures instead (unit "meas"), read
    at the shared tempo (120 bpm when it reads 0 or less) and time signature. Every stage lasts
    0.1 to 10000 ms whatever its parameter holds. A stage's shape is the quadratic Bezier 2t(1-t)b + t^2
    sampled at whole milliseconds and joined linearly; b is the slope's normalised value (inverted for
    the attack), 0.5 being a straight line.

    Threads: `trigger`, `startRelease`, `advance`, `applyEnvelope`, `isActive`, `reset` and the level
    on the audio thread; the parameter change callback on the message thread. Durations and the
    sustain level are atomics written by both; the shapes are computed, not tabled, so no lock is
    needed.
*/
class ADSR_Generator : public juce::ChangeListener, public juce::ChangeBroadcaster
{
public:
    enum Stage
    {
        idle = 0,
        attack,
        decay,
        sustain,
        release
    };

    enum ParamIndex
    {
        attackParam = 0,
        decayParam,
        sustainParam,
        releaseParam,
        attackSlopeParam,
        decaySlopeParam,
        releaseSlopeParam,
        numParams
    };

    /** Builds the parameters, durations 0.1, 0.2 and 50 ms, sustain level 1. On a thread other than the
        message thread it waits for the message-manager lock, giving up when the thread is asked to
        stop. */
    ADSR_Generator();
    ~ADSR_Generator() override;

    MidiParam& getParam (ParamIndex index) const noexcept { return *params[(size_t) index]; }

    /** Ignored for 0 or less; re-derives the durations and the sustain level. Owners' prepare. */
    void setSampleRate (int sampleRate);

    /** Starts the attack (from level 0 with fromZero), continuing from the level's place on the
        attack shape. Audio thread. */
    void trigger (bool fromZero) noexcept;

    /** With a tail: the release, from the level's place on the release shape; without: silence and
        idle at once. Audio thread. */
    void startRelease (bool withTail) noexcept;

    /** Moves on by a block of samples, ending attack, decay and release on time, and returns the new
        level. Audio thread. */
    float advance (int numSamples) noexcept;

    /** Multiplies channels 0 and 1 sample by sample, ending the stages on level. Audio thread. */
    void applyEnvelope (juce::AudioBuffer<float>& buffer) noexcept;

    /** Drops to idle when the level is 0 outside the attack; then whether the envelope sounds. */
    bool isActive() noexcept;
    bool isReleasing() const noexcept { return stage == release; }
    int getStage() const noexcept { return stage; }
    float getLevel() const noexcept { return level.load (std::memory_order_relaxed); }

    /** Idle and silent at once. Audio thread. */
    void reset() noexcept;

    void setSustainLevel (float newLevel) noexcept;
    float getSustainLevel() const noexcept { return sustainLevel.load (std::memory_order_relaxed); }

    /** "Sustain" becomes a percentage 0..100 (linear) instead of decibels. Message thread. */
    void setSustainInPercent();

    /** On: the attack is followed by the decay; off: straight to the sustain level. Broadcasts a
        change. Message thread. */
    void setTriggerMode (bool on);
    bool getTriggerMode() const noexcept { return triggerMode.load(); }

    float getAttackMs() const noexcept { return attackMs.load (std::memory_order_relaxed); }
    float getDecayMs() const noexcept { return decayMs.load (std::memory_order_relaxed); }
    float getReleaseMs() const noexcept { return releaseMs.load (std::memory_order_relaxed); }

    /** The time and level parameters' state (not the slopes), for owners that store the generator. */
    void saveState (juce::ValueTree tree) const;
    /** Reads them back; the decay and release ranges then end at 6000 ms. */
    void loadState (juce::ValueTree tree);

    /** A parameter changed: re-derives what it drives and broadcasts. Message thread. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Re-derives the three durations and the sustain level from the parameters. Any thread. */
    void updateTimes() noexcept;

    static constexpr float shortestStageMs = 0.1f;
    static constexpr float longestStageMs = 10000.0f;

private:
    float durationFor (const MidiParam& parameter, float fallback) const noexcept;
    float sustainFromParameter() const noexcept;
    /** The stage's shape at a position in ms, 0..1. */
    float shapeAt (float positionMs, float durationMs, float bend) const noexcept;
    float slopeOf (ParamIndex index) const noexcept;
    float stageValue (int stageToRead, float positionMs) const noexcept;
    float findStagePosition() const noexcept;

    std::shared_ptr<ProcessorServices> services = ProcessorServices::getShared();
    std::array<MidiParam*, numParams> params{};
    std::array<std::unique_ptr<MidiParam>, numParams> ownedParams;

    // Written by the message thread (parameter changes) and the audio thread (updateTimes).
    std::atomic<float> attackMs{1000.0f}, decayMs{1000.0f}, releaseMs{1000.0f};
    std::atomic<float> sustainLevel{1.0f};
    std::atomic<float> sampleRate{44100.0f}; // owner's prepare writes; the audio thread reads
    std::atomic<bool> triggerMode{true};     // message thread writes; the audio thread reads

    std::atomic<float> level{0.0f}; // audio thread writes; any thread reads

    // Audio thread only.
    int stage = idle;
    float position = 0.0f; // ms into the current stage
    bool active = false;
};

/** A length in measures as milliseconds: measures x beats x 60000 / bpm, a tempo of 0 or less counting
    as 120 and 0 beats as 4. */
double measuresToMs (double measures, double bpm, double beatsPerMeasure) noexcept;
