#pragma once

#include "core/LatestValueMailbox.h"
#include "turntable/TimecodeBiquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

/** Turns the control signal of a timecode record into a playback speed per sample.

    The record carries a sine carrier on both channels, the right a quarter period away from the
    left. Each time the left channel crosses its running average (with hysteresis) half a carrier
    period has passed; the time since the previous crossing, against the carrier frequency, gives the
    speed, and the side the right channel is on at that moment gives the direction. New speeds are
    reached through a 25 ms linear ramp and an optional low-pass; when the crossings stop, or the
    signal falls below the gate, the speed decays to 0.

    A deck's timecode input owns one, prepares it, sets its options and hands it one block of the
    chosen input pair at a time.

    Threads: prepare runs on the message thread while audio is stopped; processSamples runs on the
    audio thread; the setters may be called from the message thread while audio runs. Settings are
    atomics; filter coefficients travel through a try-lock mailbox, so the audio thread never waits
    for the message thread.
*/
class TimecodeDecoder
{
public:
    TimecodeDecoder();

    /** Record types 0 (off) to 7. */
    static constexpr int numVinylTypes = 8;

    /** The carrier frequency of a record type in Hz; its sign is the record's polarity. 0 for type 0
        and for unknown types. */
    static float carrierFrequencyFor (int vinylType) noexcept;

    /** Derives every window, average and filter from the rate (a rate below 1 Hz or not a number is
        taken as 44100, one above 10 MHz as 10 MHz) and allocates for blocks of up to maximumBlockSize
        samples; a larger block later makes the speed array grow once. Restarts the decoding from
        standstill, so that no interval is measured across a restart of the stream.
        Message thread, audio stopped. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Selects the record type; 0 switches decoding off. Message thread (the timecode input holds
        its own lock around it and the decoding). */
    void setVinylType (int type);
    int getVinylType() const noexcept { return vinylType.load(); }
    float getCarrierHz() const noexcept { return carrierHz.load(); }

    /** Decoding pauses while inactive. Any thread. */
    void setActive (bool shouldBeActive) noexcept { active.store (shouldBeActive); }

    /** The length of the level window and of the running averages, in milliseconds. Kept as
        durations and turned into sample counts of at least 1 at the current rate. Message thread. */
    void setRmsSizeMs (float milliseconds);
    void setAvgSizeMs (float milliseconds);
    int getRmsSize() const noexcept { return rmsSize.load(); }
    int getAvgSize() const noexcept { return avgSize.load(); }

    /** Hysteresis of the crossing detectors, in signal units. Any thread. */
    void setThreshold (float newThreshold) noexcept { threshold.store (newThreshold); }

    /** Narrowness of the noise band around the carrier, 0..1; redesigns the band. Message thread. */
    void setSharpness (float newSharpness);

    /** Low-pass on the speed output: frequency in Hz, bandwidth in per cent (0 % is the most
        resonant). Kept for later prepares; applied at once when prepared. Message thread. */
    void setControlFilter (float frequencyHz, float bandwidthPercent);

    /** Redesigns the noise band from the carrier, the sharpness and the rate. Message thread. */
    void updateFilters();

    /** Decodes one block: channels[0] is the left, channels[1] the right channel. The noise filter
        works in place on the given samples. Afterwards getSpeeds holds one speed per sample; while
        decoding is off (type 0, inactive or not prepared) the speeds stay as they were.
        Audio thread; no allocation for blocks up to the prepared size. */
    void processSamples (float* const* channels, int numSamples) noexcept;

    /** The speeds of the last decoded block. Audio thread. */
    const std::vector<float>& getSpeeds() const noexcept { return speeds; }

    /** The band the noise filter passes, as last designed (both 0 while there is none). */
    struct NoiseBand
    {
        double lowerHz = 0.0, upperHz = 0.0;
        TimecodeBiquad::Coefficients lowPass, highPass;
    };
    NoiseBand getNoiseBand() const { return noiseBand; }

    /** The low-pass on the speed output, as last designed. */
    struct ControlFilterDesign
    {
        double frequencyHz = 10.0;
        double q = 0.70710678118654752;
        TimecodeBiquad::Coefficients coefficients;
    };
    ControlFilterDesign getControlFilterDesign() const { return controlDesign; }

    //==============================================================================
    // Set by the timecode input before each block (audio thread); readable from any thread.
    std::atomic<float> gateDb{-30.0f};        // minimum level (dB) for a crossing to be measured
    std::atomic<float> inputGainDb{0.0f};     // gain on both channels before detection, up to 60 dB
    std::atomic<bool> useNoiseFilter{true};   // band-limit both channels before detection
    std::atomic<bool> useControlFilter{true}; // low-pass the speed output

    // Written by the audio thread at the end of each block: the signal level of the pair (RMS).
    std::atomic<float> levelLeft{0.0f}, levelRight{0.0f};

private:
    void designControlFilter();
    void resetDecodingState() noexcept;
    void takeNewFilters() noexcept;
    void restartLevelWindow (int newLength) noexcept;
    void decaySpeed() noexcept;
    static float crossingFraction (float previous, float current, float average) noexcept;

    // Audio thread only (prepare sizes the arrays while audio is stopped).
    std::vector<float> speeds;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> speedRamp;
    float prevLeft = 0.0f, prevRight = 0.0f;
    std::vector<float> powerRing;
    int ringLength = 1;
    int powerWriteIndex = 0;
    float powerSum = 0.0f;
    bool stateLeft = false, stateRight = false;
    float avgLeft = 0.0f, avgRight = 0.0f;
    float speed = 0.0f;
    float samplesSinceEdge = 0.0f; // since the last accepted left crossing
    bool leftAbove = false;        // the left channel's side of its average, without hysteresis
    float leftCrossingAge = 0.0f;  // samples since the left channel last passed its average
    bool armed = false;
    bool decodedLastCall = false;
    bool noiseFilterWasOn = false;
    bool controlFilterWasOn = false;
    TimecodeBiquad bandLowPass[2], bandHighPass[2];
    TimecodeBiquad controlFilter;

    // Written by the message thread, read by the audio thread.
    std::atomic<int> sampleRate{0}; // 0 until prepared
    std::atomic<int> rmsSize{1024}; // samples, at least 1, at most the prepared ring
    std::atomic<int> avgSize{1024}; // samples, at least 1
    std::atomic<float> threshold{0.01f};
    std::atomic<int> vinylType{0};
    std::atomic<float> carrierHz{0.0f};
    std::atomic<bool> active{true};
    LatestValueMailbox<NoiseBand> noiseBandMailbox;
    LatestValueMailbox<ControlFilterDesign> controlFilterMailbox;

    // Message thread only.
    float rmsSizeMs = 1024.0f * 1000.0f / 44100.0f; // 1024 samples at 44.1 kHz until set
    float avgSizeMs = 1024.0f * 1000.0f / 44100.0f;
    float sharpness = 0.5f;
    float controlFrequencyHz = 10.0f;
    double controlQ = 0.70710678118654752;
    NoiseBand noiseBand;
    ControlFilterDesign controlDesign;
};
