#pragma once

#include "dsp/GainRamp.h"
#include "effects/dynamics/CompressorDetector.h"
#include "effects/dynamics/GainComputer.h"
#include "effects/dynamics/LookaheadDelay.h"
#include "effects/filter_modulation/AutoFilterProcessor.h"

#include <array>
#include <atomic>

/** The compressor ("Compressor", type id 37) and the dynamics building block that the limiter, the
    multiband compressor, the drive effects and the convolution reverb own by value.

    A stereo compressor and expander in four modes (`setCompressorMode`: compress or expand, downward
    or upward), detecting peak or sliding-window RMS level with attack and release, an optional
    automatic release and detector feedback, a soft knee, up to 10 ms of lookahead (reported as
    latency), a stereo link, a mid/side mode with free routing of the two detector signals, a
    sidechain pair (channels 2 and 3, only while the "Sidechain" bus is on: with it off, or with fewer
    than four channels, the main pair keys the detector), an equaliser in the detector path (an inner
    auto filter), pre-gain, post-gain or automatic makeup, and three output shapers mixed in by amount.

    Per block: pre-gain ramp, detector signal (linked or mid/side), detector equaliser, gains from the
    detector (`CompressorDetector`, `GainComputer`), lookahead delay, gains applied, makeup ramp,
    shapers. Blocks longer than the prepared size are processed in pieces of that size, so any block
    length works without allocation. A block with a non-finite sample on the main or detector pair
    comes out silent and puts the whole processor back at rest, so the next clean block is processed
    normally.

    Embedders drive it through the base's `prepareToPlay`, `processBlock` and `setPlayHead`, its
    parameter indices and `setCompressorMode`.

    Threads: process on the audio thread. Parameter changes update the caches that the views and
    `getGainReduction` read, and the latency (message thread). The mode, the mid/side settings, the
    listen flag, the levels and the envelopes are atomics that views read and the editor writes.
*/
class CompressorProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        preGainParam = 0,
        thresholdParam,
        ratioParam,
        attackParam,
        releaseParam,
        kneeParam,
        lookaheadParam,
        windowParam,
        postGainParam,
        autoMakeupParam,
        sidechainParam,
        midSideModeParam,
        stereoLinkParam,
        autoReleaseParam,
        feedbackModeParam,
        usePeakParam,
        softClipParam,
        saturationParam,
        tanhSaturationParam,
        filterEnabledParam,
        filterFreqParam,
        filterResParam,
        mixParam,
        numParams
    };

    /** Which detector signal drives the mid (or side) signal in mid/side mode. */
    enum Routing
    {
        midDetector = 0,
        sideDetector = 1,
        unchanged = 2
    };

    static constexpr int compressorTypeId = 37;
    static constexpr float maximumLookaheadMs = 10.0f;

    CompressorProcessor();
    ~CompressorProcessor() override;

    const juce::String getName() const override { return "Compressor"; }
    void releaseResources() override {}

    /** Stores the play head and hands it to the detector equaliser. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;

    /** The main pair in and out, with or without the sidechain pair: 2 to 4 channels. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Audio thread; see the class comment. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** A new CompressorUI; the caller owns it. Message thread. */
    juce::Component* createEffectUI() override;

    /** "compressorMode", "midCompBy", "sideCompBy" and "useMidSideMode"; a missing key reads 0. */
    void loadExtraState (juce::ValueTree tree) override;
    void saveExtraState (juce::ValueTree tree) override;

    void parameterValueChanged (int parameterIndex, float newValue) override;

    //==============================================================================
    /** 0 compress downward, 1 compress upward, 2 expand downward, 3 expand upward. Any thread. */
    void setCompressorMode (int mode) noexcept;
    int getCompressorMode() const noexcept { return compressorMode.load(); }

    void setMidSideMode (bool on) noexcept { midSideOn.store (on); }
    bool isMidSideMode() const noexcept { return midSideOn.load(); }
    /** Routing of the mid and the side signal (see Routing); values outside 0..2 count as 2. */
    void setMidRouting (int routing) noexcept { midRouting.store (routing); }
    void setSideRouting (int routing) noexcept { sideRouting.store (routing); }
    int getMidRouting() const noexcept { return midRouting.load(); }
    int getSideRouting() const noexcept { return sideRouting.load(); }

    /** While on, the output is the equalised detector signal (the editor's audition). */
    void setListen (bool on) noexcept { listen.store (on); }
    bool isListening() const noexcept { return listen.load(); }

    /** The static curve's reduction in dB for a linear level, with the cached settings. Any thread. */
    float getGainReduction (float level) const noexcept;
    /** The cached threshold, ratio, knee and mode. Any thread. */
    GainComputer::Settings getCurveSettings() const noexcept;

    /** Rebuilds the transfer-curve path when the curve is dirty: x the input step 0..99 across
        -60..0 dB, y the output level's distance below 0 dB, mirrored. Message thread. */
    void updateCurve();
    const juce::Path& getCurvePath() const noexcept { return curvePath; }
    bool isCurveDirty() const noexcept { return curveDirty.load(); }
    void markCurveDirty() noexcept { curveDirty.store (true); }

    //==============================================================================
    // Levels the views read (linear). Any thread.

    /** Gain reduction of the last block's end, in dB, per detector channel (positive: turned down). */
    float getGainReductionDb (int channel) const noexcept;
    float getEnvelope (int channel) const noexcept { return detector.getEnvelope (channel); }
    float getInputLevel (int channel) const noexcept { return inputLevels[(size_t) (channel & 1)].load(); }
    float getDetectorInputLevel() const noexcept { return detectorInputLevel.load(); }
    float getOutputLevel() const noexcept { return outputLevel.load(); }
    float getShaperLoss() const noexcept { return shaperLoss.load(); }
    /** RMS of the detector-source pair when the last block was finished. */
    float getEndLevel (int channel) const noexcept { return endLevels[(size_t) (channel & 1)].load(); }

    /** The lookahead in samples at the prepared rate: the latency the compressor reports. Any thread. */
    int getLookaheadSamples() const noexcept { return lookaheadSamples (getParam (lookaheadParam).getPlainValue()); }

    CompressorDetector& getDetector() noexcept { return detector; }
    AutoFilterProcessor& getDetectorFilter() noexcept { return detectorFilter; }
    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }

    /** A length in bars as milliseconds at a tempo and beats per bar (0 read as 120 and 4). */
    static float measuresToMs (float measures, double bpm, int beatsPerBar) noexcept;

private:
    /** Everything one block needs, read from the parameters at once. */
    struct BlockSettings
    {
        CompressorDetector::Settings detector;
        float preGain = 1.0f;
        float postGain = 1.0f;
        float lookaheadMs = 0.0f;
        float stereoLink = 0.0f;
        bool autoMakeup = false;
        bool sidechain = false;
        bool filterOn = true;
    };

    BlockSettings readSettings() const noexcept;
    void updateCaches (const BlockSettings& settings) noexcept;
    void updateLatency();
    int lookaheadSamples (float lookaheadMs) const noexcept;

    void processPiece (juce::AudioBuffer<float>& block, const BlockSettings& settings) noexcept;
    void makeDetectorSignal (const juce::AudioBuffer<float>& block, int source, int numSamples,
                             const BlockSettings& settings) noexcept;
    void applyGains (juce::AudioBuffer<float>& block, int numSamples) noexcept;
    void applyMakeup (juce::AudioBuffer<float>& block, int source, const BlockSettings& settings) noexcept;
    void applyShapers (juce::AudioBuffer<float>& block) noexcept;
    /** Silence out, and the whole processor back at rest. Audio thread. */
    void recoverFromNonFinite (juce::AudioBuffer<float>& block) noexcept;

    static float dbToGain (float decibels) noexcept;

    AutoFilterProcessor detectorFilter;
    CompressorDetector detector;
    LookaheadDelay lookahead;

    // Audio thread only.
    juce::AudioBuffer<float> detectorBuffer{2, 512};
    juce::AudioBuffer<float> shaperBuffer{2, 512};
    juce::MidiBuffer detectorMidi; // the inner filter's own (empty) MIDI
    std::array<GainRamp, 2> makeupRamps;
    float lastPreGain = 0.0f;
    int maximumPiece = 512;
    bool sidechainFromHost = true; // the "Sidechain" bus is on, so channels 2 and 3 are the host's

    // Settings shared with the editor: it writes, the audio thread reads.
    std::atomic<int> compressorMode{GainComputer::compressDownward};
    std::atomic<bool> midSideOn{false};
    std::atomic<int> midRouting{midDetector};
    std::atomic<int> sideRouting{unchanged};
    std::atomic<bool> listen{false};

    // Caches of the curve settings: parameter listener and prepare write; views and getGainReduction read.
    std::atomic<float> thresholdCache{-15.0f}, ratioCache{0.5f}, kneeCache{0.5f};

    // Levels: the audio thread writes; views read.
    std::array<std::atomic<float>, 2> inputLevels{}, endLevels{};
    std::atomic<float> detectorInputLevel{0.0f}, outputLevel{0.0f}, shaperLoss{0.0f};

    // The transfer curve: message thread only; the dirty flag is set from any thread.
    juce::Path curvePath;
    std::atomic<bool> curveDirty{true};
};
