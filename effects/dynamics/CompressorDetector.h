#pragma once

#include "dsp/SampleFifo.h"
#include "effects/dynamics/GainComputer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

/** The level detector of the compressor: turns a two-channel detector signal into one linear gain
    per sample and channel. Each channel follows a sliding-window RMS level (or a decaying peak),
    smooths it with attack and release (optionally a release that follows the crest factor, optionally
    fed back: the detector then hears the signal through the last gain, as a feedback compressor
    hears its own output) and feeds the smoothed level through the gain computer.

    While the transport plays it also writes the level and gain histories that the history view
    draws: per channel input level, gain and output level in dB, one point every
    sample rate / history rate samples.

    Owned by `CompressorProcessor`. `prepare` and `reset` run where the processor prepares or
    recovers; `process` on the audio thread, allocation-free for blocks up to the prepared size.
    The envelopes and the history rate cross threads as atomics; the history rings are
    single-writer (audio thread), single-reader (a view).
*/
class CompressorDetector
{
public:
    static constexpr int maximumWindow = 1000;
    static constexpr int historyCapacity = 1000;
    static constexpr int initialHistoryPoints = 500;

    struct Settings
    {
        GainComputer::Settings curve;
        float attackMs = 1.0f;
        float releaseMs = 10.0f;
        float window = 256.0f; // samples, 1..maximumWindow
        bool usePeak = false;
        bool autoRelease = false;
        bool feedback = false;
    };

    CompressorDetector();

    /** Sizes the gain arrays for blocks up to maximumBlockSize; empties the sums and peak followers. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Back to rest after a non-finite block: envelopes, peak followers, windows, sums and gains.
        Audio thread. */
    void reset() noexcept;

    /** Fills the gains of both channels for the first numSamples samples (at most the prepared block
        size) of channels 0 and 1. pushHistory: the transport plays. Audio thread. */
    void process (const juce::AudioBuffer<float>& detector, int numSamples, const Settings& settings,
                  bool pushHistory) noexcept;

    /** The gains of the last block. Audio thread. */
    const float* getGains (int channel) const noexcept { return gains[(size_t) (channel & 1)].data(); }

    /** The smoothed level (linear) at the end of the last block. Any thread. */
    float getEnvelope (int channel) const noexcept { return envelopeShown[(size_t) (channel & 1)].load(); }

    /** History points per second (100..2000; 200 at start). Any thread. */
    void setHistoryRate (float pointsPerSecond) noexcept;
    float getHistoryRate() const noexcept { return historyRate.load(); }

    /** The history rings: input level, gain and output level of each channel, in dB. */
    SampleFifo& getInputHistory (int channel) noexcept { return channels[(size_t) (channel & 1)].inputHistory; }
    SampleFifo& getGainHistory (int channel) noexcept { return channels[(size_t) (channel & 1)].gainHistory; }
    SampleFifo& getOutputHistory (int channel) noexcept { return channels[(size_t) (channel & 1)].outputHistory; }

    /** dB of a level for the histories: -100 for silence, at most 20 log10 (20). */
    static float historyDecibels (float level) noexcept;

private:
    struct Channel
    {
        std::vector<float> window = std::vector<float> ((size_t) maximumWindow, 0.0f);
        int index = 0;
        double sum = 0.0;
        float peak = 0.0f;
        float envelope = 0.0f;
        float lastGain = 1.0f; // what feedback mode's detector hears the signal through
        int historyCounter = 0;
        SampleFifo inputHistory, gainHistory, outputHistory;
    };

    void resizeWindows (int length) noexcept;
    void processChannel (Channel& channel, const float* input, float* gainOut, int numSamples, const Settings& settings,
                         bool pushHistory) noexcept;

    // Audio thread (prepare and reset where the owner calls them).
    std::array<Channel, 2> channels;
    std::array<std::vector<float>, 2> gains;
    int windowLength = 0;
    double sampleRate = 44100.0;
    float releaseCoefficient = 0.0f; // the automatic release carries from sample to sample and channel to channel

    std::array<std::atomic<float>, 2> envelopeShown{}; // audio thread writes; views read
    std::atomic<float> historyRate{200.0f};            // views write; audio thread reads
};
