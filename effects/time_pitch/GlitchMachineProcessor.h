#pragma once

#include "dsp/ADSR_Generator.h"
#include "dsp/ChanceSequence.h"
#include "dsp/GrainBuffer.h"
#include "effects/filter_modulation/AutoFilterProcessor.h"
#include "effects/filter_modulation/SubBlockMidi.h"
#include "parameters/ADSR_Parameters.h"
#include "plugin_base/AudioNode.h"

#include <array>
#include <atomic>

/** The "Glitch Machine" (type id 11): records its input measure by measure into a two-measure ring
    and, at every new sixteenth step, lets a chance sequence decide whether to start a grain: the
    audio recorded at the same step one measure earlier, played and repeated "Repeats" times, each
    repeat "Decay" dB quieter, possibly reversed ("Reverse Chance") or transposed by "Pitch Shift"
    ("Pitch Chance"), gliding back to the recorded speed by "Pitch Ramp". The grains pass an
    envelope (a hit triggers it, a miss releases it), an inner band-pass auto filter and a channel
    strip of their own, and are added to the dry input scaled by "Dry". Jumps of the read position
    leave fading tails through a grain buffer, so restarts do not click. It records and steps only
    while the shared transport plays; a grain in progress plays out from what the ring holds.

    The ring's memory is allocated in prepare for two of the longest bars the effect follows, so a
    change of tempo or time signature only moves its length (and clears it) on the audio thread.
    Blocks longer than the prepared size are processed in pieces.

    Parameters, in this order: "Enabled" (the base's), "Dry", "Wet", "Length", "Repeats", "Decay",
    "Pan" (the wet strip's, stored as "WetPan"), "ADSR Attack", "ADSR Decay", "ADSR Sustain",
    "ADSR Release", "Reverse Chance", "Pitch Chance", "Pitch Shift", "Pitch Ramp", then "Filter "
    and the name of each parameter of the inner filter in its order (the fifth is "Filter LFO F").
    The state adds the inner filter and the sixteen step probabilities ("prob0" .. "prob15").

    Threads: process on the audio thread (allocation-free); prepare under the callback lock; state
    on the message and load-save threads. Views read the positions, levels and the ring without
    locks, for display only.
*/
class GlitchMachineProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        enabledParam = 0,
        dryParam,
        wetParam,
        lengthParam,
        repeatsParam,
        decayParam,
        panParam,
        attackParam,
        envelopeDecayParam,
        sustainParam,
        releaseParam,
        reverseChanceParam,
        pitchChanceParam,
        pitchShiftParam,
        pitchRampParam,
        firstFilterParam,
        numParams = firstFilterParam + AutoFilterProcessor::numParams
    };

    GlitchMachineProcessor();
    ~GlitchMachineProcessor() override;

    static constexpr int glitchMachineTypeId = 11;
    static constexpr int stepsPerMeasure = ChanceSequence::numSteps;
    static constexpr int bandPassType = 4;

    const juce::String getName() const override { return "Glitch Machine"; }
    void releaseResources() override {}

    /** Repeats x the current grain's span in seconds; 0 before the rate is known. */
    double getTailLengthSeconds() const override;

    /** Stores the play head and hands it to the inner filter. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;

    /** Allocates the ring for the longest bar, the work buffers for the block size, and prepares the
        filter, the wet strip, the tail buffer (50 ms grains) and the envelope. */
    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Audio thread. A block with a non-finite sample comes out silent and clears the ring, the
        grain and the filter; the next clean block starts afresh. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** A new GlitchMachineUI on this processor (message thread). */
    juce::Component* createEffectUI() override;

    void loadExtraState (juce::ValueTree tree) override;
    void saveExtraState (juce::ValueTree tree) override;

    //==============================================================================
    /** Samples per measure the effect works with at a rate: the shared play head's measure, limited
        to the longest bar the ring holds and to at least one sample per step. Any thread. */
    int getSamplesPerMeasure (double sampleRate) const noexcept;

    /** Readings for views and tests. Any thread; they may lag one block. */
    int getCaptureWritePosition() const noexcept { return captureWritePosition.load (std::memory_order_relaxed); }
    int getRingLength() const noexcept { return ringLength.load (std::memory_order_relaxed); }
    float getReadPosition() const noexcept { return readPosition.load (std::memory_order_relaxed); }
    int getGrainStart() const noexcept { return grainStart.load (std::memory_order_relaxed); }
    int getGrainEnd() const noexcept { return grainEnd.load (std::memory_order_relaxed); }
    float getInputLevel (int channel) const noexcept;
    /** The input level of a channel (0 or 1) as the atomic a meter reads. */
    const std::atomic<float>* getInputLevelSource (int channel) const noexcept
    {
        return &inputLevels[(size_t) juce::jlimit (0, 1, channel)];
    }
    /** The recorded input; its first getRingLength() samples are in use. Audio thread writes. */
    const juce::AudioBuffer<float>& getCaptureRing() const noexcept { return captureRing; }
    /** Samples the ring can hold at the prepared rate (two of the longest bars). */
    int getRingCapacity() const noexcept { return ringCapacity; }

    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }
    ChanceSequence& getChances() noexcept { return chances; }
    AutoFilterProcessor& getFilter() noexcept { return filter; }
    ADSR_Generator& getEnvelope() noexcept { return envelope; }
    /** The envelope's own parameters, its slopes among them (only the four times are re-exposed). */
    ADSR_Parameters& getEnvelopeParameters() noexcept { return envelopeParams; }
    AudioNode& getWetStrip() noexcept { return wetStrip; }

private:
    void imposeParameterSetUp();
    void processChunk (juce::AudioBuffer<float>& block, int start, int numSamples, juce::MidiBuffer& midi) noexcept;
    void followMeasure (int measure) noexcept;
    void capture (juce::AudioBuffer<float>& block, int start, int numSamples, bool playing) noexcept;
    void stepLogic (int measure) noexcept;
    void startGrain (int step, int measure) noexcept;
    void renderGrain (juce::AudioBuffer<float>& out, int measure) noexcept;
    void meterInput (const juce::AudioBuffer<float>& block, int start, int numSamples) noexcept;
    void clearHistory() noexcept;
    juce::AudioBuffer<float> ringView() noexcept;

    AutoFilterProcessor filter;
    ADSR_Generator envelope;
    ADSR_Parameters envelopeParams{envelope};
    juce::Random random; // audio thread only: reversal and transposition draws
    ChanceSequence chances;
    AudioNode wetStrip;
    GrainBuffer tails;

    // Audio thread; sized in prepare.
    juce::AudioBuffer<float> wet{2, 0};
    juce::AudioBuffer<float> captureRing{2, 0}; // capacity for two of the longest bars
    int ringCapacity = 0;
    int chunkLength = 0;

    // Audio thread writes; views and the host's tail query read.
    std::atomic<int> ringLength{0};
    std::atomic<int> captureWritePosition{0};
    std::atomic<float> readPosition{0.0f};
    std::atomic<int> grainStart{0}, grainEnd{0};
    std::array<std::atomic<float>, 2> inputLevels{};

    // Audio thread only.
    float previousDryGain = 0.0f, previousWetGain = 0.0f;
    int lastStep = 0;
    float speedNow = 1.0f;
    float targetSpeed = 1.0f;
    float repeatGain = 1.0f;
    int repeatCount = 0;
    double position = 0.0;     // the read position at full precision
    SubBlockMidi subBlockMidi; // the inner processors' MIDI; audio thread, reserved in prepare
};
