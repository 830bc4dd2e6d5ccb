#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** Reads a stereo source buffer at a speed that may change from sample to sample, forwards or
    backwards, with linear interpolation between neighbouring source samples and a first-order
    anti-alias low-pass that follows the speed. It also resamples a whole buffer to another length.

    The sample players' clip engine reads their clips through it at the deck speeds, and effects
    that read their own rings at a varying speed hold one each. It owns no audio: the caller passes
    source and destination.

    Reading never leaves the source, at either end, in either direction, at any speed: positions
    outside it read silence. Retuning the filter to a new speed computes its coefficients in place,
    so `process` never allocates; the filter is retuned only when the speed's magnitude moves by
    0.005 or more. Not thread-safe: its owner calls everything from one thread at a time (process
    on the audio thread).
*/
class VarispeedResampler
{
public:
    static constexpr int numChannels = 2;

    VarispeedResampler() = default;

    /** Owner's prepare step: a rate of 0 keeps the previous rate; retunes for speed 1 and resets. */
    void prepare (int newSampleRate);

    /** Retunes the anti-alias filter for a speed magnitude; nothing when it is the current one. */
    void setSpeed (float speedMagnitude) noexcept;

    /** Clears the fraction, the last two samples read and the filter states. */
    void reset() noexcept;

    /** Audio thread. Adds one output sample per speed to destination, from destinationStart on,
        reading source from startPosition; returns startPosition plus the sum of the speeds.
        Non-finite speeds count as 0. Channels beyond the second are left alone. */
    double process (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, int destinationStart,
                    const float* speeds, int numSpeeds, double startPosition) noexcept;

    /** The same, writing from the destination's first sample. */
    double process (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, const float* speeds,
                    int numSpeeds, double startPosition) noexcept
    {
        return process (source, destination, 0, speeds, numSpeeds, startPosition);
    }

    /** Fills channels 0 and 1 of destination with the whole source resampled to the destination's
        length (5-point Lagrange interpolation); when that shortens the audio, the source is
        low-passed in place first, otherwise the destination afterwards. Not the audio thread. */
    void resampleToLength (juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination);

    /** Fills every destination channel with the source stretched by linear interpolation at the
        ratio (source length - 1) / destination length, filtered as resampleToLength. Stops early
        when the application has been asked to quit. Not the audio thread. */
    void resampleEndToEnd (juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination);

    void setAntiAliasOn (bool shouldFilter) noexcept { antiAliasOn = shouldFilter; }
    float getRatio() const noexcept { return ratio; }
    float getSampleRate() const noexcept { return sampleRate; }

    /** The filter's coefficients (normalised: y = b0 x + b1 x1 - a1 y1); b0 1 and the others 0 at
        and above the Nyquist frequency. For tests and views. */
    struct Coefficients
    {
        float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    };
    Coefficients getCoefficients() const noexcept { return coefficients; }

private:
    static constexpr float fastThreshold = 1.0001f;
    static constexpr int maximumOutsideReadsPerStep = 64;

    float filterSample (int channel, float x) noexcept;
    void shiftIn (int channel, float x) noexcept;
    void filterChannelInPlace (float* data, int numSamples, int channel) noexcept;
    /** Reads source indices from..to (inclusive, in the direction of step) through the filter into
        prev/cur; indices outside the source read 0, and long runs of them are shortened. */
    void readRun (const juce::AudioBuffer<float>& source, int channel, int sourceChannel, juce::int64 from,
                  juce::int64 to, int step) noexcept;
    /** The run at speed 1 inside the source, when it is one; returns false (nothing done) otherwise. */
    bool readAtUnitySpeed (const float* const* in, float* const* out, int channels, const float* speeds, int count,
                           double pos, juce::int64 length) noexcept;
    static bool quitRequested() noexcept;

    float ratio = 1.0f;
    float sampleRate = 0.0f;
    bool antiAliasOn = true;
    Coefficients coefficients;
    std::array<float, numChannels> filterState{};
    std::array<float, numChannels> prev{}, cur{};
};
