#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Finds where a clip's waveform best continues another stretch of it, for the tempo shifter's
    joins: the shift, within a search radius around a target place, at which the normalised
    correlation of the clip's mono sum over one join length with the stretch at the place left
    peaks, to a fraction of a sample.

    The search runs coarse to fine. Both stretches are low-passed (three moving sums of
    `decimation` samples) and taken at every `decimation`-th sample, and the coarse correlation at
    every `decimation`-th shift finds where the low frequencies line up; the full-resolution
    correlation in a window around the best coarse peaks then lines up the highs, and a parabola
    through the best shift and its neighbours places it between samples. Its work comes in small
    units (about a multiply-add each), and `run` stops at a budget, so that the owner can spread one
    search over several blocks; the result does not depend on how the work was cut. Offsets are
    preferred nearest first, so on silence or ties the shift lands on the target place itself.

    `prepare` allocates; everything else is the owner's audio thread, without allocation or lock.
*/
class JoinOffsetSearch
{
public:
    static constexpr int decimation = 4;
    /** Coarse peaks refined at full resolution, and the shifts either side of each. */
    static constexpr int coarsePeaks = 3;
    static constexpr int fineHalfWidth = 8;

    /** Owner's prepare step (allocates): the stretch compared and how far either side of the target
        place the shift may go. Cancels a running search. */
    void prepare (int joinLength, int searchRadius);

    /** Starts a search: which shift of `to` best continues the stretch read from `from` onwards in
        the reading direction (1 forwards, -1 backwards). Nothing is read yet. */
    void begin (double from, double to, int direction) noexcept;

    /** Does units of work up to `maximumWork` (always at least one unit), reading the source
        straight from its channels 0 and 1 (outside it is silence). Returns the work done. */
    int run (const juce::AudioBuffer<float>& source, int maximumWork) noexcept;

    /** Forgets the search (a jump, a new source). */
    void cancel() noexcept { stage = Stage::idle; }

    bool isRunning() const noexcept { return stage != Stage::idle && stage != Stage::finished; }
    bool isFinished() const noexcept { return stage == Stage::finished; }
    int getDirection() const noexcept { return direction; }
    /** Once finished: the place that best continues `from`, less `from`. A reader started there
        while the old one reads from `from` stays in line with it. */
    double getShift() const noexcept { return shift; }

    /** The most work a whole search takes. */
    int getTotalWork() const noexcept { return totalWork; }

    /** How many calls of `run` with this budget a whole search takes at most, for the owner's
        planning. */
    int getCallsFor (int maximumWork) const noexcept;

private:
    enum class Stage
    {
        idle,
        fill,
        smooth,
        coarse,
        pick,
        fine,
        refine,
        finished
    };

    static constexpr int smoothingPasses = 3;
    // Source samples read before each stretch, so that the low-pass has real history.
    static constexpr int history = smoothingPasses * (decimation - 1);

    int unitCost() const noexcept { return unitCost (stage); }
    int unitCost (Stage) const noexcept;
    /** The units of a whole search, stage by stage (fine: as many as there can be candidates). */
    int unitsOf (Stage) const noexcept;
    void doUnit (const juce::AudioBuffer<float>& source) noexcept;
    void fill (const juce::AudioBuffer<float>& source) noexcept;
    void smooth() noexcept;
    void decimate() noexcept;
    void pickPeaks() noexcept;
    void refine() noexcept;
    /** Normalised correlation at full resolution for shift u (in reading order). */
    float fineScore (int u) const noexcept;
    float coarseScore (int t) const noexcept;
    /** Whether shift u with score s beats the best so far: higher, or as high and nearer. */
    bool beats (float s, int u) const noexcept;

    int length = 256; // the join length
    int radius = 220; // the search radius
    int coarseLength = 64;
    int coarseRadius = 55;
    int coarseBase = 1; // region index of the coarse region's first sample
    int totalWork = 0;

    // All the search's own, on its owner's thread.
    Stage stage = Stage::idle;
    double from = 0.0, to = 0.0;
    int direction = 1;
    int next = 0; // the next unit of the current stage

    // In reading order, each after `history` samples before it: reference[j] is the place left j
    // samples on; region[m] is the target place shifted by m - radius - 1.
    std::vector<float> referenceRead, regionRead, referenceLow, regionLow, referenceScratch, regionScratch;
    std::vector<float> coarseReference, coarseRegion, coarseScores;
    std::vector<double> energy, coarseEnergy; // running sums of squares of the regions
    std::vector<int> candidates;
    int numCandidates = 0;

    int best = 0;
    float bestScore = 0.0f;
    double shift = 0.0;
};
