#pragma once

#include "core/LatestValueMailbox.h"
#include "turntable/TimecodeBandFilter.h"
#include "turntable/TimecodeBiquad.h"
#include "turntable/TimecodeCrossingDetector.h"
#include "turntable/TimecodeSpeedEstimator.h"
#include "turntable/TimecodeSpeedFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

/** Turns the control signal of a timecode record into a playback speed per sample.

    The record carries a sine carrier on both channels, the right a quarter period away from the
    left. Every time either channel crosses its running average (with hysteresis) the record has
    turned a quarter of a cycle; which channel crossed which way, against the other's side, gives the
    direction. The speed is the whole cycles between crossings over the time they took (see
    TimecodeSpeedEstimator): bits pressed into one channel, a level or phase mismatch between the
    channels cancel, a change of speed shows within a few crossings, and a turn of direction is taken
    at its second crossing. Between crossings the speed moves in a straight line to each new value;
    when crossings stop coming, the speed falls as fast as their absence proves the record slows, to
    0. In steady play an optional low-pass smooths the speed further; it stands aside while the speed
    changes. A crossing is measured only while the signal level is above the gate (once locked, until
    it falls 6 dB below it).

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

    /** Hysteresis of the crossing detectors, in signal units; each detector keeps it between 30 %
        and half of its channel's amplitude. Any thread. */
    void setThreshold (float newThreshold) noexcept { threshold.store (newThreshold); }

    /** Narrowness of the noise band around the carrier, 0..1; redesigns the band. Message thread. */
    void setSharpness (float newSharpness);

    /** Low-pass on the speed output in steady play: frequency in Hz, bandwidth in per cent (0 % is
        the most resonant). Kept for later prepares; applied at once when prepared. Message thread. */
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

    /** The band the noise filter passes, as last designed (both 0 while there is none). The lower
        limit follows the record down as it slows: highPassSteps[j] puts it j eighths of an octave
        below lowerHz (the limit at nominal speed and above), down to a thousandth of the rate. */
    struct NoiseBand
    {
        static constexpr int stepsPerOctave = 8;
        static constexpr int maximumSteps = 64;

        double lowerHz = 0.0, upperHz = 0.0;
        TimecodeBiquad::Coefficients lowPass, highPass;
        std::array<TimecodeBiquad::Coefficients, maximumSteps> highPassSteps{};
        int numHighPassSteps = 1;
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
    std::atomic<float> gateDb{-30.0f};        // minimum level (dB) for a crossing to be measured (to lock)
    std::atomic<float> inputGainDb{0.0f};     // gain on both channels before detection, up to 60 dB
    std::atomic<bool> useNoiseFilter{true};   // band-limit both channels before detection
    std::atomic<bool> useControlFilter{true}; // low-pass the speed output in steady play

    // Written by the audio thread at the end of each block: the signal level of the pair (RMS).
    std::atomic<float> levelLeft{0.0f}, levelRight{0.0f};

private:
    void designControlFilter();
    void resetDecodingState() noexcept;
    void takeNewFilters() noexcept;
    void restartLevelWindow (int newLength) noexcept;
    void restartStream (float left, float right) noexcept;
    void crossing (int channel, int flip, float age, bool levelOk, double power, bool inQuadrature) noexcept;
    double carrierPowerAt (double speed) const noexcept;
    int highPassStepFor (double speed) const noexcept;
    void decodeChunk (float* left, float* right, int start, int numSamples, float gain, float gate,
                      TimecodeBandFilter* band) noexcept;
    void takeEstimate() noexcept;
    void holdThroughDisturbance() noexcept;
    void clickHeard() noexcept;
    void produceSpeeds (float* out, int from, int to, double base) noexcept;
    void produceCheckedSpeeds (float* out, int from, int to, double base) noexcept;
    /** How many samples from k on (up to to) hold the speed, unchecked and unramped. */
    int samplesHeld (int k, int to, double base, double since, double quarter) const noexcept;

    // The band is retuned between chunks. Each chunk has its own set-up and ends; 128 samples
    // (3 ms at 44.1 kHz) keep that small and the band close to the record's speed.
    static constexpr int chunkSamples = 128;

    /** A sample at which a channel flipped or a click stood out, as the detection found it. */
    struct Event
    {
        int index = 0; // within the chunk
        int flipLeft = 0, flipRight = 0;
        bool spike = false;
        float ageLeft = 0.0f, ageRight = 0.0f;           // how far back the crossings lie, samples
        float distanceLeft = 0.0f, distanceRight = 0.0f; // from the running averages
        float amplitudeLeft = 0.0f, amplitudeRight = 0.0f;
        double levelSum = 0.0; // of the level window
    };

    int detect (float* left, float* right, int numSamples, float gain, float gate, TimecodeBandFilter* band) noexcept;
    void handle (const Event& event, double gatePower) noexcept;

    // Audio thread only (prepare sizes the arrays while audio is stopped).
    std::vector<float> speeds;
    std::vector<float> powerRing;
    int ringLength = 1;
    int powerWriteIndex = 0;
    double powerSum = 0.0;
    float avgLeft = 0.0f, avgRight = 0.0f;
    TimecodeCrossingDetector detectors[2];
    bool sideOf[2]{};   // each channel's side of its average as the crossings so far left it
    double clock = 0.0; // samples decoded since prepare
    TimecodeSpeedEstimator estimator;
    std::array<Event, chunkSamples> events{};
    std::array<float, 2 * chunkSamples> pairDistances{}; // from the running averages: left, right, left ...
    std::array<double, chunkSamples> changes{}; // of the level window's sum at each sample, then the sum itself
    // Each channel's flips, and room for the mark that ends them.
    std::array<std::array<TimecodeCrossingDetector::Flip, chunkSamples + 1>, 2> flips{};
    float amplitudeOf[2]{}; // each channel's amplitude as of its last flip
    float estimatorCarrier = 0.0f;
    float polarity = 1.0f;
    bool decodedLastCall = false;
    bool noiseFilterWasOn = false;
    bool filterEngaged = false; // the speed filter is running (steady play)
    bool useControlFilterNow = true;
    TimecodeBandFilter bandFilter;
    NoiseBand bandInUse;    // as taken from the mailbox
    int highPassStep = 0;   // of bandInUse.highPassSteps, in use
    double bandSpeed = 0.0; // the speed the band is tuned for: the fastest lately
    int bandHoldLeft = 0;   // chunks before it may come down
    int bandHoldChunks = 1;
    double bandFallPerChunk = 1.0;
    double memoryFollowPerChunk = 0.05; // the carrier memory's pace, the same in time whatever the chunk
    TimecodeSpeedFilter speedFilter;

    // The carrier's power at nominal speed (0 while not known), learnt while locked: crossings far
    // below it are noise.
    double carrierMemory = 0.0;
    double loudestPower = 0.0, loudestSpeed = 0.0; // of the chunk's estimates, taken into the memory at its end
    bool loudestOnPattern = false;
    double longestRamp = 1.0; // samples
    double quietBelow = 0.0;  // powerSum below this: no carrier is heard

    // The speed between crossings, audio thread only.
    double speed = 0.0;        // the current value
    double target = 0.0;       // where the straight line goes
    double rampStep = 0.0;     // per sample
    int rampLeft = 0;          // samples
    bool steadyPlay = false;   // the latest estimate came from steady play
    double lastCrossing = 0.0; // the time of the last crossing the estimate used
    double graceOffset = 0.0;  // samples after the last crossing that do not count as missing
    double slowFrom = 0.0;     // from here on the missing crossings bound the speed
    double clickEnd = 0.0;     // crossings before this time came with a click (or a restart)
    bool afterClick = false;   // crossings were passed over for a click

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
