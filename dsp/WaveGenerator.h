#pragma once

#include "dsp/MinBlepCorrector.h"
#include "dsp/SampleFifo.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <vector>

/** The one oscillator of the program: six wave shapes from a phase that can be warped, offset
    with a smoothed glide and hard-synced to an untransposed master.

    It runs as a band-limited audio-rate oscillator whose edges are smoothed by its corrector part
    and whose output is high-passed (mode bandLimited, the LFO processor), as an oscillator that
    only records its edges for its owner to correct another signal with (mode eventsForOwner, the
    flanger and chorus), or as a plain control oscillator (mode control, the parameter automators,
    the auto filter and the waveform picker). It feeds displayFifo with one value every 20
    samples for the wave views.

    Owners set the settings below from the message thread (or their load-save thread); the render
    calls run on the audio thread and read each setting once per block. Angles are radians in
    0..2pi; an increment is radians per sample.
*/
class WaveGenerator : public MinBlepCorrector
{
public:
    enum WaveType
    {
        sine = 0,
        fallingSaw = 1,
        risingSaw = 2,
        triangle = 3,
        square = 4,
        randomWalk = 5
    };

    enum Mode
    {
        bandLimited = 0,    // edges corrected in its own output, high-pass on
        eventsForOwner = 1, // edges recorded for the owner (takeEvents), own output uncorrected
        control = 2         // plain control oscillator
    };

    static constexpr int displayDecimation = 20;
    static constexpr int defaultMaximumBlockSize = 4096;
    static constexpr int sineTableSize = 100;

    /** Square wave, control mode, sample rate 44100, phase and increments 0, pitch factors 1. */
    WaveGenerator();

    /** Owner's prepare step (no block is being rendered, no view reads the display ring): stores
        the rate, sizes the display ring to a quarter second (at least 512 values) and the render
        buffer to maximumBlockSize, makes the phase glide last 50 ms and jump to its target, and
        resets the high-pass. Longer blocks are rendered in pieces. */
    void prepare (double newSampleRate, int maximumBlockSize = defaultMaximumBlockSize);

    /** Sets the shape (0 sine .. 5 random walk; others render 0) and drops pending edges. */
    void setWaveType (int type) noexcept;
    int getWaveType() const noexcept { return waveType.load(); }

    /** f in radians per sample: baseIncrement = f x masterPitchOffset, increment = f x toneRatio.
        Returns baseIncrement. */
    float setFrequency (float radiansPerSample) noexcept;

    /** Frequency of the sounding oscillator in Hz. */
    float getFrequencyHz() const noexcept;
    float getBaseIncrement() const noexcept { return baseIncrement.load(); }

    /** Tone offset in semitones above the master: toneRatio = masterPitchOffset x 2^(s/12). The
        increments follow at the next setFrequency. Returns toneRatio. */
    float setToneOffset (float semitones) noexcept;
    float getToneOffset() const noexcept;

    /** 12 x log2 of the running frequency over the base frequency (the tone offset); 0 at defaults. */
    float getPitchOffsetSemitones() const noexcept { return getToneOffset(); }

    void setBlepOvertoneDepth (float newDepth) noexcept { blepOvertoneDepth = newDepth; }

    /** The shared 100-point sine table, linearly interpolated. Any thread. */
    static float sineAt (float phase) noexcept;

    /** Triangle: 0 at 0, +1 at pi/2, -1 at 3pi/2. Any thread. */
    static float triangleAt (float phase) noexcept;

    /** The level addToBuffer gives a channel at a pan position (0 left .. 1 right): -3 dB each at the
        centre. Any thread. */
    static float gainForPan (float panPosition, bool rightChannel) noexcept;

    /** (phase + warp x cos phase) wrapped into [0, 2pi). */
    float warpPhase (float phase) const noexcept;

    /** The value of the current shape at an already warped phase, -1..1. The random walk takes a
        step on every call, so call it from the thread that renders. */
    float valueAt (float warpedPhase) noexcept;

    /** Audio thread: computes the next samples into the render buffer (at most the prepared
        maximum block size) and returns how many; see getSamples. Nothing when the increment is 0. */
    int renderSamples (int numSamples) noexcept;

    /** The samples of the last renderSamples call. */
    const float* getSamples() const noexcept { return buffer.data(); }

    /** Audio thread: renders numSamples and adds them to channels 0 and 1 of out with the volume,
        pan and stereo settings (gain changes ramp across the block). Mode bandLimited corrects
        the edges and high-passes first. Nothing above Nyquist or at increment 0. */
    void addToBuffer (juce::AudioBuffer<float>& out, int numSamples) noexcept;

    /** The next addToBuffer starts at the present volume and pan instead of ramping to them from the
        last block's gains (silence at the start): for owners that fade the output in themselves and
        need it not to depend on the length of the first block. Audio thread or the owner's prepare. */
    void settleGains() noexcept;

    /** Audio thread: advances the oscillator by numSamples without audio (no edges, no hard sync),
        feeding the display ring. Owners then read valueAt (warpPhase (phase)). */
    void renderBlock (int numSamples) noexcept;

    /** Message or load-save thread. Keys: "waveType", "masterPitchOffset", "volume", "pan",
        "skew", "blepOvertoneDepth", "phaseAngleTarget", "stereo", "hardSync", "toneOffset". */
    void saveState (juce::ValueTree& tree) const;
    void loadState (const juce::ValueTree& tree);

    //==============================================================================
    // Settings and state that owners read or set directly. Unless said otherwise the owner's
    // message thread (or load-save thread) writes and the audio thread reads, once per block.

    /** Written by the audio thread (one value per 20 samples), read by a wave view's timer. */
    SampleFifo displayFifo;

    std::atomic<float> warp{0.0f};          // phase warp, -1..1 in practice ("skew")
    std::atomic<float> phaseOffset{0.0f};   // target of the phase glide, radians ("phaseAngleTarget")
    std::atomic<float> phase{0.0f};         // sounding oscillator's phase before warping; the audio thread advances it
    std::atomic<float> increment{0.0f};     // sounding (slave) oscillator, radians per sample
    std::atomic<float> baseIncrement{0.0f}; // master (untransposed) oscillator, radians per sample
    std::atomic<float> sampleRate{44100.0f};
    std::atomic<int> mode{control};
    std::atomic<bool> hardSync{true};             // restart the slave at every master cycle ("hardSync")
    std::atomic<bool> stereo{false};              // invert the right channel in addToBuffer ("stereo")
    std::atomic<float> blepOvertoneDepth{128.0f}; // edge sharpness in mode bandLimited ("blepOvertoneDepth")
    std::atomic<float> masterPitchOffset{1.0f};   // ratio applied to both oscillators ("masterPitchOffset")
    std::atomic<float> toneRatio{1.0f};           // masterPitchOffset x 2^(toneOffset/12)
    std::atomic<float> volume{1.0f};              // output gain of addToBuffer ("volume")
    std::atomic<float> pan{0.5f};                 // 0 left .. 1 right, used within 0.01..0.99 ("pan")

private:
    static const std::vector<float>& sineTable();
    static float warpWith (float phase, float warpAmount) noexcept;
    float valueFor (int type, float warped, float phaseIncrement) noexcept;
    void updateGlideTarget() noexcept;
    void recordEdge (int type, int index, float warped, float previousWarped, float phaseIncrement,
                     float warpAmount) noexcept;
    void pushDisplayValues (const float* samples, int numSamples) noexcept;

    std::atomic<int> waveType{square};

    // Audio thread only (and the owner's prepare step).
    float syncPhase = 0.0f; // phase of the master, for hard sync
    float warpedPhase = 0.0f;
    float previousWarpedPhase = 0.0f;
    float lastOutput = 0.0f; // also the state of the random walk
    float lastDifference = 0.0f;
    float lastGainLeft = 0.0f; // start of the next gain ramp
    float lastGainRight = 0.0f;
    /** The gain addToBuffer moves a channel to: the pan law times the volume. */
    float targetGain (bool rightChannel) const noexcept;
    int decimationCounter = 0; // offset of the next display value in the next block
    std::vector<float> buffer; // sized in prepare
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> phaseGlide;
    float glideTarget = 0.0f; // the target phaseGlide is heading for
    juce::IIRFilter dcFilter;
};
