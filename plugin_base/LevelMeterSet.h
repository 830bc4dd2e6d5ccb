#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** RMS and peak levels of a block, per channel, with the falling ballistics of the channel strip's
    meters.

    The storage is a fixed set of atomics, so the audio thread never allocates and the views read any
    entry at any time without a lock (they may see a value of the previous block). The channel count
    only grows; channels beyond `maxChannels` are not metered.
*/
class LevelMeterSet
{
public:
    static constexpr int maxChannels = 32;

    /** How a meter falls when the new level is lower: m = m × keep + x × (1 − keep); levels under
        `floor` become 0. */
    struct Ballistics
    {
        float rmsKeep;
        float rmsTake;
        float rmsFloor;
        float peakKeep;
        float peakTake;
        float peakFloor;
    };

    /** The block meters: both fall by 5 % of the difference per block; below 0.00001 they read 0. */
    static constexpr Ballistics blockBallistics{0.95f, 0.05f, 0.00001f, 0.95f, 0.05f, 0.00001f};
    /** The own-buffer meters: RMS falls by 4 %, peak by 20 %. */
    static constexpr Ballistics ownBufferBallistics{0.96f, 0.04000002f, 0.00000001f, 0.8f, 0.2f, 0.00001f};

    /** Makes room for the channel count ahead of processing (zero entries appear). Any thread. */
    void reserveChannels (int numChannels) noexcept;

    /** Folds numSamples of every channel of a buffer into the meters. A buffer marked as cleared, or
        an empty range, counts as silence; a channel holding a non-finite sample reads as full scale,
        so an overload shows and the meter recovers with the next clean block. Audio thread. */
    void measure (const juce::AudioBuffer<float>& buffer, int numSamples, const Ballistics& ballistics) noexcept;

    /** Levels, 0 to 1. Any thread; a channel beyond the count reads 0. */
    float getRms (int channel) const noexcept;
    float getPeak (int channel) const noexcept;
    int getNumChannels() const noexcept { return numChannels.load (std::memory_order_relaxed); }

    /** Sets one channel's levels (views' tests and the owners' resets). Any thread. */
    void setLevels (int channel, float rms, float peak) noexcept;

private:
    static float fall (float meter, float level, float keep, float take, float floor) noexcept;

    std::array<std::atomic<float>, maxChannels> rms{};  // audio thread writes; views read
    std::array<std::atomic<float>, maxChannels> peak{}; // audio thread writes; views read
    std::atomic<int> numChannels{0};                    // grows only; audio thread writes
};
