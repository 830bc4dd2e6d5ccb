#pragma once

#include "dsp/GrainBuffer.h"
#include "dsp/VarispeedResampler.h"
#include "effects/filter_modulation/TempoLimits.h"
#include "effects/time_pitch/BarLevelRing.h"
#include "plugin_base/InternalPlugin.h"

#include <atomic>
#include <vector>

/** The grain stutter ("Stutter", type id 49). It records the input continuously into a one-bar ring
    aligned with the bar (ring index = position within the bar). While engaged (the base's "Enabled",
    re-exposed as parameter 0) it loops a grain, a short stretch of that recorded bar, through a
    variable-speed resampler at a pitch ratio, with fades at the grain's ends. The grain's start
    follows "Grain Position", snapped to a grid of "Grain Window" steps, and "Grain Position" shows every
    start taken (a "Live" press included) without announcing it; "Grain Move" steps the start
    by whole grain lengths each time a grain has been played through. "Gate" replaces the input by the
    grains instead of adding them; "Dynamics" matches the output's level to the input's. An abandoned
    grain fades out through a GrainBuffer instead of stopping dead.

    Every buffer is allocated in prepare for the longest bar at the slowest tempo (TempoLimits): a
    tempo or time-signature change only changes the bar's length within them. The grain is built on
    the audio thread only; parameter listeners (any thread) and the switches hand their requests over
    through atomics, which the next block takes up. A grain reads at most one recorded bar; it is
    never shorter than its two 1 ms fades, and a grain shorter than a block's read simply loops.

    Parameters, in this order: "Enabled" (engage), "Mix" (the base's, not applied by the effect),
    "Grain Length" ("Size"), "Grain Window" ("Window"), "Grain Freq" ("Freq": semitones, or in its
    percent mode speed = value / 100), "Grain Move" ("Move"), "Grain Position" ("Position"),
    "Fade Length" ("Fade"). Nothing but the parameters is stored; "Gate" and "Dynamics" start off.

    Threads: process on the audio thread; listeners on any thread; the readouts for views any thread
    (relaxed, display only).
*/
class StutterProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        engageParam = 0,
        mixParam,
        lengthParam,
        windowParam,
        freqParam,
        moveParam,
        positionParam,
        fadeParam,
        numParams
    };

    static constexpr int stutterTypeId = 49;
    static constexpr float fastestSpeed = 4.0f;
    static constexpr float slowestSpeed = 0.25f;
    static constexpr double glideSeconds = 0.01;
    static constexpr double inputFadeSeconds = 0.01;
    static constexpr double levelFadeSeconds = 0.001;

    StutterProcessor();
    ~StutterProcessor() override;

    const juce::String getName() const override { return "Stutter"; }
    void releaseResources() override {}

    /** Allocates the capture, grain, source and resampled buffers for the longest bar and the block
        size, prepares the resampler and the tails. */
    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Audio thread. Blocks longer than the prepared size are run in pieces. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** A new StutterUI on this processor (message thread). */
    juce::Component* createEffectUI() override;

    void loadExtraState (juce::ValueTree tree) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;

    /** The editor's "Gate": on, the grains replace the input; switching it on brings the input back
        to full level. Any thread. */
    void setGate (bool on) noexcept;
    bool getGate() const noexcept { return gate.load(); }
    /** The editor's "Dynamics": the output's level follows the input's. Any thread. */
    void setDynamics (bool on) noexcept { dynamics = on; }
    bool getDynamics() const noexcept { return dynamics.load(); }

    /** Asks for a grain at a capture index (-1: where the capture is being written); the next block
        snaps it to the window grid and starts it. Any thread. */
    void requestGrainStart (int captureIndex) noexcept { requestedStart = juce::jmax (-1, captureIndex); }

    /** The playback speed a "Grain Freq" value gives in the parameter's active mode. */
    float speedForFreq() const noexcept;

    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }

    // Readouts for views and tests (audio thread writes; display only).
    int getGrainStart() const noexcept { return grainStartReadout.load (std::memory_order_relaxed); }
    float getReadPosition() const noexcept { return readPositionReadout.load (std::memory_order_relaxed); }
    int getCaptureWritePosition() const noexcept { return captureWriteReadout.load (std::memory_order_relaxed); }
    int getCaptureLength() const noexcept { return captureLengthReadout.load (std::memory_order_relaxed); }
    int getGrainLength() const noexcept { return grainLengthReadout.load (std::memory_order_relaxed); }
    float getCurrentSpeed() const noexcept { return speedReadout.load (std::memory_order_relaxed); }
    /** The grain buffer; its first getGrainLength samples are the grain. Audio thread writes it. */
    const juce::AudioBuffer<float>& getGrain() const noexcept { return grain; }
    /** The level of the recorded bar, slice by slice, for views (the audio thread writes it as it
        records; any thread reads it without locks). */
    const BarLevelRing& getCaptureLevels() const noexcept { return captureLevels; }
    /** "Grain Length" or "Grain Window" in samples of the recorded bar, from the readouts (for views). */
    double samplesForDisplay (ParamIndex index) const noexcept;

private:
    static constexpr int noRequest = -2;

    void processChunk (juce::AudioBuffer<float>& io, int numSamples, int capturePosition);
    void takeRequests();
    /** Grain length and window in samples, by the unit of the parameter's active mode. */
    double samplesOf (const MidiParam& parameter) const noexcept;
    /** The grain's source span in samples: L x speed, at least two fade lengths, at most one bar. */
    int grainSpan() const noexcept;
    /** Snaps the index to the window grid and starts a grain there, unless the current grain already
        covers it; "Grain Position" then shows the new start. */
    void setGrainStart (int captureIndex) noexcept;
    void showStartAsPosition() noexcept;
    void rebuildGrain (bool withTail) noexcept;
    /** Steps the start by Move grain lengths (Move in measures) and rebuilds the grain there. */
    void moveGrain() noexcept;
    void setCaptureLength (int samples) noexcept;
    void clearAll() noexcept;
    bool isEngaged() const noexcept { return getParam (engageParam).getPlainValue() != 0.0f; }

    juce::AudioBuffer<float> grainView() noexcept;
    juce::AudioBuffer<float> captureView() noexcept;

    // Audio thread only (prepare allocates them).
    VarispeedResampler resampler;
    std::vector<float> speeds;
    juce::LinearSmoothedValue<float> speedSmoother{1.0f};
    juce::LinearSmoothedValue<float> inputGain{1.0f};
    juce::LinearSmoothedValue<float> levelGain{1.0f};
    juce::AudioBuffer<float> capture{2, 0}, grain{2, 0}, source{2, 0}, resampled{2, 0};
    GrainBuffer tails;
    int captureLength = 0; // C: samples per bar, within the capture's storage
    int captureWritePosition = 0;
    int grainLength = 0; // K: the grain's samples, within the grain's storage
    int grainStart = 0;
    double readPosition = 0.0;
    float lastSpeed = 1.0f;
    int maximumBlock = 1;

    // Requests of listeners and switches (any thread writes; the audio thread takes them).
    std::atomic<int> requestedStart{noRequest};
    std::atomic<bool> engageReleased{false};
    std::atomic<bool> fadeChanged{false};
    std::atomic<bool> restoreInput{false};
    std::atomic<bool> gate{false};
    std::atomic<bool> dynamics{false};

    // The recorded bar's level for views (audio thread writes; any thread reads).
    BarLevelRing captureLevels;

    // Readouts (audio thread writes; any thread reads).
    std::atomic<int> grainStartReadout{0}, captureWriteReadout{0}, captureLengthReadout{0}, grainLengthReadout{0};
    std::atomic<float> readPositionReadout{0.0f}, speedReadout{1.0f};
};
