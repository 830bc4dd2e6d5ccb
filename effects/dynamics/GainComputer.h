#pragma once

/** The static curve of the compressor: how many decibels a detected level is turned down (positive)
    or up (negative), for four modes, a threshold, a ratio and a soft knee. A pure function of its
    arguments, so the audio thread (once per sample) and the curve view (message thread) share it.

    The ratio is the fraction of the distance from the threshold that is removed (compress) or added
    (expand): in mode 0 a ratio of 0.5 is 2:1 and 1 holds the output at the threshold. The knee is a
    quadratic Bezier through the hard curve's points knee x 24 dB either side of the threshold.

    No mode turns a level up by more than `maximumBoostDb`: the upward modes would otherwise lift
    near-silence (noise, a fading tail) by 90 dB and more.
*/
struct GainComputer
{
    enum Mode
    {
        compressDownward = 0,
        compressUpward = 1,
        expandDownward = 2,
        expandUpward = 3
    };

    struct Settings
    {
        float thresholdDb = -15.0f;
        float ratio = 0.5f; // 0..1
        float knee = 0.5f;  // 0..1, half-width knee x 24 dB
        int mode = compressDownward;
    };

    static constexpr float floorDb = -200.0f;
    static constexpr float maximumBoostDb = 40.0f;
    static constexpr float kneeWidthDb = 24.0f;

    /** The reduction in dB for a linear level (the output level in dB is the input level in dB minus
        it). */
    static float getGainReduction (float level, const Settings& settings) noexcept;

    /** The reduction of the hard curve (no knee, no boost limit) at a level in dB. */
    static float hardReduction (float levelDb, const Settings& settings) noexcept;

    /** 20 log10 (level), at least floorDb. */
    static float toDecibels (float level) noexcept;
};
