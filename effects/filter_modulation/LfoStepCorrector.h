#pragma once

#include "dsp/WaveGenerator.h"

#include <array>
#include <vector>

/** De-clicks a swept delay's wet signal at the LFO's discontinuities (square and saw edges, hard-sync
    restarts): the LFO, running in mode eventsForOwner, records where its edges fall; each wet channel's
    corrector measures the jump the edge made in that channel and spreads it over a band-limited step.
    Both channels receive every event.

    The correction's width follows the LFO rate: depth = clamp (f x 2 / sampleRate x overtoneFactor x
    scale, 0.001, 1), f the LFO's frequency in Hz; lower depths spread a jump over more samples.

    Threads: audio thread only (prepare in the owner's prepare step); no allocation after prepare.
*/
class LfoStepCorrector
{
public:
    /** scale: 1024 for the flanger, 256 for the chorus (a slower, softer smoothing). */
    explicit LfoStepCorrector (float depthScale) noexcept : scale (depthScale) {}

    /** Reserves the event list; forgets pending events. */
    void prepare();

    /** Drops pending events and the previous block's history. */
    void reset() noexcept;

    /** Takes the LFO's pending edges (always, so none pile up) and, when enabled, corrects wet
        channels 0 and 1 over n samples with them. */
    void process (WaveGenerator& lfo, juce::AudioBuffer<float>& wet, int numSamples, double sampleRate,
                  float overtoneFactor, bool enabled) noexcept;

    /** The depth the correctors used at the last block. */
    float getDepth() const noexcept { return correctors[0].getDepth(); }

private:
    float scale;
    std::array<MinBlepCorrector, 2> correctors;
    std::vector<BlepEvent> events; // reserved to MinBlepCorrector::maxEvents in prepare
};
