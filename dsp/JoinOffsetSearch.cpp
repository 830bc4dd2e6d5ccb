/*
 * Runs one alignment search as a chain of stages that doUnit steps through, one unit at a time.
 * After prepare has sized the buffers and begin has noted the two places, run fills and smooths
 * both stretches, scores the coarse shifts, gathers candidates around the best of them, scores
 * those on the unsmoothed samples and sets the final shift. The stage and the next unit carry the
 * progress from one call to the next. The source is read in the fill stage alone, and later stages
 * work on the copies made there.
 */
#include "dsp/JoinOffsetSearch.h"

#include "dsp/VectorSums.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
// The small constant keeps the divisor above zero on silence. The reference's own energy is left
// out: it is the same for every shift, so it cannot change their ranking.
float normalised (float correlation, double energy) noexcept
{
    return (float) ((double) correlation / std::sqrt (energy + 1.0e-9));
}

/** dest[k] = the mono sum of source channels 0 and 1 at start + direction * k; silence outside. */
void readMono (const juce::AudioBuffer<float>& source, juce::int64 start, int direction, float* dest,
               int count) noexcept
{
    std::fill (dest, dest + count, 0.0f);

    const auto sourceLength = (juce::int64) source.getNumSamples();
    const int channels = std::min (2, source.getNumChannels());

    if (sourceLength <= 0 || channels <= 0 || count <= 0)
        return;

    // The k for which start + direction * k lies inside the source.
    juce::int64 first, last;

    // Reading forwards from -3 in a source of 10 samples gives first 3 and last 12, so dest[3]
    // takes sample 0 and dest[12] takes sample 9.
    if (direction > 0)
        first = -start, last = sourceLength - 1 - start;
    else
        first = start - (sourceLength - 1), last = start;

    first = std::max<juce::int64> (first, 0);
    last = std::min<juce::int64> (last, count - 1);

    if (first > last)
        return;

    for (int c = 0; c < channels; ++c)
    {
        const float* data = source.getReadPointer (c);

        if (direction > 0)
            for (auto k = first; k <= last; ++k)
                dest[k] += data[start + k];
        else
            for (auto k = first; k <= last; ++k)
                dest[k] += data[start - k];
    }
}

} // namespace

void JoinOffsetSearch::prepare (int joinLength, int searchRadius)
{
    // At least eight samples, so that the coarse stretch has two or more.
    length = std::max (2 * decimation, joinLength);
    radius = std::max (1, searchRadius);
    coarseLength = length / decimation;
    coarseRadius = radius / decimation;

    // The region covers the shifts -radius - 1 ... radius + 1 (the outer two for the parabola).
    const int regionLength = length + 2 * (radius + 1);
    referenceRead.assign ((size_t) (history + length), 0.0f);
    regionRead.assign ((size_t) (history + regionLength), 0.0f);
    referenceLow = referenceRead;
    regionLow = regionRead;
    referenceScratch = referenceRead;
    regionScratch = regionRead;
    energy.assign ((size_t) regionLength + 1, 0.0);

    // Shift 0 sits on the coarse grid: the coarse region starts a whole number of decimation steps
    // before the region index of shift 0 (radius + 1).
    coarseBase = (radius + 1) % decimation;
    coarseReference.assign ((size_t) coarseLength, 0.0f);
    // With length 256 and radius 220 the region has 698 samples and this holds 174, just enough
    // for the last coarse shift: start 110 plus 64 samples.
    coarseRegion.assign ((size_t) ((regionLength - coarseBase) / decimation), 0.0f);
    coarseEnergy.assign (coarseRegion.size() + 1, 0.0);
    coarseScores.assign ((size_t) (2 * coarseRadius + 1), 0.0f);
    // Room for the worst case, three full windows of 17 shifts, so the later stages need no
    // allocation.
    candidates.assign ((size_t) (coarsePeaks * (2 * fineHalfWidth + 1)), 0);

    totalWork = 0;
    for (auto of : {Stage::fill, Stage::smooth, Stage::coarse, Stage::pick, Stage::fine, Stage::refine})
        totalWork += unitsOf (of) * unitCost (of);

    stage = Stage::idle;
}

int JoinOffsetSearch::unitsOf (Stage of) const noexcept
{
    switch (of)
    {
        case Stage::smooth:
            return smoothingPasses;
        case Stage::coarse:
            return (int) coarseScores.size();
        case Stage::fine:
            return (int) candidates.size();
        case Stage::fill:
        case Stage::pick:
        case Stage::refine:
            return 1;
        case Stage::idle:
        case Stage::finished:
        default:
            return 0;
    }
}

int JoinOffsetSearch::getCallsFor (int maximumWork) const noexcept
{
    // The packing `run` does, unit by unit.
    int calls = 1, done = 0;

    for (auto of : {Stage::fill, Stage::smooth, Stage::coarse, Stage::pick, Stage::fine, Stage::refine})
    {
        const int cost = unitCost (of);

        for (int unit = unitsOf (of); --unit >= 0;)
        {
            // A unit dearer than the budget still gets a call of its own. With a budget of 100,
            // two units of 60 take two calls.
            if (done > 0 && done + cost > maximumWork)
                ++calls, done = 0;

            done += cost;
        }
    }

    return calls;
}

void JoinOffsetSearch::begin (double newFrom, double newTo, int newDirection) noexcept
{
    // Before prepare there are no buffers to fill, and a position that is not finite has no sample
    // index. The search stays idle and run returns 0.
    if (referenceRead.empty() || !std::isfinite (newFrom) || !std::isfinite (newTo))
    {
        stage = Stage::idle;
        return;
    }

    from = newFrom;
    to = newTo;
    direction = newDirection < 0 ? -1 : 1;
    stage = Stage::fill;
    next = 0;
}

int JoinOffsetSearch::unitCost (Stage of) const noexcept
{
    switch (of)
    {
        case Stage::fill:
            // The region counts twice, once for reading it and once for summing its squares.
            return (int) (referenceRead.size() + 2 * regionRead.size());
        case Stage::smooth:
            return (decimation - 1) * (int) (referenceRead.size() + regionRead.size());
        case Stage::coarse:
            return coarseLength;
        case Stage::pick:
            return (int) coarseScores.size();
        case Stage::fine:
            return length;
        case Stage::refine:
            // The two neighbours of the best shift are each scored over the full length.
            return 2 * length;
        case Stage::idle:
        case Stage::finished:
        default:
            return 0;
    }
}

int JoinOffsetSearch::run (const juce::AudioBuffer<float>& source, int maximumWork) noexcept
{
    int done = 0;

    while (isRunning())
    {
        // Asked again for each unit, because the one before may have moved the search to a stage
        // with another cost.
        const int cost = unitCost();

        if (done > 0 && done + cost > maximumWork)
            break;

        doUnit (source);
        done += cost;
    }

    return done;
}

void JoinOffsetSearch::doUnit (const juce::AudioBuffer<float>& source) noexcept
{
    switch (stage)
    {
        case Stage::fill:
            fill (source);
            stage = Stage::smooth;
            next = 0;
            break;

        case Stage::smooth:
            smooth();

            if (++next == smoothingPasses)
            {
                // The coarse grid needs the result of all the passes, so it is taken within the
                // last smoothing unit.
                decimate();
                stage = Stage::coarse;
                next = 0;
            }
            break;

        case Stage::coarse:
            coarseScores[(size_t) next] = coarseScore (next - coarseRadius);

            if (++next == (int) coarseScores.size())
                stage = Stage::pick;
            break;

        case Stage::pick:
            pickPeaks();
            // Scores that are not numbers fail the peak comparisons, so there may be no
            // candidates; refine then falls back on shift 0.
            stage = numCandidates > 0 ? Stage::fine : Stage::refine;
            next = 0;
            break;

        case Stage::fine:
        {
            const int u = candidates[(size_t) next];
            const auto s = fineScore (u);

            // Windows of neighbouring peaks can overlap and bring the same shift twice. That does
            // no harm, as a shift does not beat itself.
            if (beats (s, u))
                best = u, bestScore = s;

            if (++next == numCandidates)
                stage = Stage::refine;
            break;
        }

        case Stage::refine:
            refine();
            stage = Stage::finished;
            break;

        case Stage::idle:
        case Stage::finished:
        default:
            break;
    }
}

void JoinOffsetSearch::fill (const juce::AudioBuffer<float>& source) noexcept
{
    const auto fromIndex = (juce::int64) std::floor (from);
    const auto toIndex = (juce::int64) std::floor (to);
    // Negative when reading backwards, so the history then comes from higher source indices: from
    // 1000 the read starts at 1009 and reaches 1000 after nine samples.
    const auto before = (juce::int64) (direction * history);

    readMono (source, fromIndex - before, direction, referenceRead.data(), (int) referenceRead.size());
    readMono (source, toIndex - direction * (juce::int64) (radius + 1) - before, direction, regionRead.data(),
              (int) regionRead.size());

    // Running sums give the energy of any window as a difference of two entries, so scoring a
    // shift needs no second pass over its samples.
    energy[0] = 0.0;
    const float* region = regionRead.data() + history;

    for (size_t m = 0; m + 1 < energy.size(); ++m)
        energy[m + 1] = energy[m] + (double) region[m] * (double) region[m];

    // Minus infinity lets the first finite score win, whatever its sign.
    best = 0;
    bestScore = -std::numeric_limits<float>::infinity();
}

void JoinOffsetSearch::smooth() noexcept
{
    // One moving sum of `decimation` samples; three in a row make a low-pass that keeps what the
    // coarse grid can resolve and holds back what would alias into it. Both stretches go through
    // the same passes, so their delays cancel.
    auto pass = [] (const std::vector<float>& in, std::vector<float>& out)
    {
        for (size_t k = decimation - 1; k < in.size(); ++k)
            out[k] = in[k] + in[k - 1] + in[k - 2] + in[k - 3];
    };

    static_assert (decimation == 4, "the moving sum above adds four samples");

    // The first pass leaves the samples as read untouched, since the fine stage correlates them.
    // Each pass leaves its first three outputs unwritten, so after three passes the values are
    // good from index 9 on, which is exactly where the history ends.
    if (next == 0)
    {
        pass (referenceRead, referenceLow);
        pass (regionRead, regionLow);
    }
    else
    {
        // Written to a second buffer because the sum looks back at earlier inputs, which an
        // in-place pass would already have replaced. The swap exchanges storage without copying
        // samples.
        pass (referenceLow, referenceScratch);
        pass (regionLow, regionScratch);
        std::swap (referenceLow, referenceScratch);
        std::swap (regionLow, regionScratch);
    }
}

void JoinOffsetSearch::decimate() noexcept
{
    // Index 0 of the coarse reference is the place left itself, past the history.
    for (int i = 0; i < coarseLength; ++i)
        coarseReference[(size_t) i] = referenceLow[(size_t) (history + decimation * i)];

    for (size_t n = 0; n < coarseRegion.size(); ++n)
        coarseRegion[n] = regionLow[(size_t) history + (size_t) coarseBase + decimation * n];

    coarseEnergy[0] = 0.0;

    for (size_t n = 0; n < coarseRegion.size(); ++n)
        coarseEnergy[n + 1] = coarseEnergy[n] + (double) coarseRegion[n] * (double) coarseRegion[n];
}

float JoinOffsetSearch::coarseScore (int t) const noexcept
{
    // With radius 220 and base 1, coarse shift 0 starts at index 55, which is region index 1 + 4 ×
    // 55 = 221, the target place.
    const int start = t + (radius + 1 - coarseBase) / decimation;
    const auto correlation = VectorSums::dot (coarseReference.data(), coarseRegion.data() + start, coarseLength);
    return normalised (correlation, coarseEnergy[(size_t) (start + coarseLength)] - coarseEnergy[(size_t) start]);
}

float JoinOffsetSearch::fineScore (int u) const noexcept
{
    // Valid for u from -radius - 1 to radius + 1. At radius 220 and length 256, u = 221 starts at
    // 442 and ends at 698, the last entry of the running sums.
    const int start = u + radius + 1;
    const auto correlation =
        VectorSums::dot (referenceRead.data() + history, regionRead.data() + history + start, length);
    return normalised (correlation, energy[(size_t) (start + length)] - energy[(size_t) start]);
}

bool JoinOffsetSearch::beats (float s, int u) const noexcept
{
    if (s != bestScore)
        return s > bestScore;

    // Nearest first; of two as near, the one ahead in the source.
    if (std::abs (u) != std::abs (best))
        return std::abs (u) < std::abs (best);

    // Shifts count in reading order, so the direction turns them into source order: between 5 and
    // -5 with equal scores, 5 wins forwards and -5 backwards.
    return direction * u > direction * best;
}

void JoinOffsetSearch::pickPeaks() noexcept
{
    const int count = (int) coarseScores.size();
    int picked[coarsePeaks];
    int numPicked = 0;

    // Whether coarse shift k ranks above shift j: higher, or as high and nearer (on silence: shift 0
    // and its neighbours).
    auto ranksAbove = [this] (int k, int j)
    {
        const auto s = coarseScores[(size_t) k], c = coarseScores[(size_t) j];
        return s > c || (s == c && std::abs (k - coarseRadius) < std::abs (j - coarseRadius));
    };

    // The highest coarse peaks, in one pass: each peak is sorted into the few kept so far.
    for (int k = 0; k < count; ++k)
    {
        const auto s = coarseScores[(size_t) k];
        // Equal neighbours count as peaks too, so on a flat stretch every shift qualifies and the
        // ranking by distance decides. The outermost shifts are compared with their one neighbour.
        const bool isPeak =
            (k == 0 || s >= coarseScores[(size_t) k - 1]) && (k == count - 1 || s >= coarseScores[(size_t) k + 1]);

        if (!isPeak || (numPicked == coarsePeaks && !ranksAbove (k, picked[numPicked - 1])))
            continue;

        // When the list is full the weakest entry is given up. With 0.9, 0.7 and 0.4 kept, a new
        // 0.8 moves 0.7 to the last place, takes the second, and 0.4 is gone.
        int at = std::min (numPicked, coarsePeaks - 1);
        for (; at > 0 && ranksAbove (k, picked[at - 1]); --at)
            picked[at] = picked[at - 1];

        picked[at] = k;
        numPicked = std::min (numPicked + 1, coarsePeaks);
    }

    // A window of full-resolution shifts around each peak, kept inside the radius: the highs line
    // up somewhere within half their period of where the lows do.
    numCandidates = 0;

    for (int p = 0; p < numPicked; ++p)
    {
        const int centre = decimation * (picked[p] - coarseRadius);
        // The window is moved inwards at the edge rather than cut: at radius 220 a peak at 220
        // gives the shifts 204 to 220. For a radius below 8 the inner maximum keeps the clamp's
        // bounds in order, and the loop ends at the radius.
        const int low = std::clamp (centre - fineHalfWidth, -radius, std::max (-radius, radius - 2 * fineHalfWidth));

        for (int u = low; u <= std::min (radius, low + 2 * fineHalfWidth); ++u)
            if (numCandidates < (int) candidates.size())
                candidates[(size_t) numCandidates++] = u;
    }
}

void JoinOffsetSearch::refine() noexcept
{
    // Still minus infinity if no candidate gave a usable score; the target place is then taken.
    if (!std::isfinite (bestScore))
        best = 0, bestScore = fineScore (0);

    // A parabola through the best shift and its neighbours places the peak between samples, so
    // that the two waveforms line up more finely than one sample.
    const auto below = (double) fineScore (best - 1), above = (double) fineScore (best + 1);
    const auto peak = (double) bestScore;
    const auto curvature = below - 2.0 * peak + above;
    // Only a downward bend has a peak to find; otherwise the whole-sample shift stands. Scores of
    // 0.6, 0.9 and 0.8 give a curvature of -0.4 and a refinement of 0.25, towards the higher
    // neighbour.
    const auto refinement = curvature < 0.0 ? std::clamp (0.5 * (below - above) / curvature, -0.5, 0.5) : 0.0;

    // Floored as in fill, because the scores compare stretches read from whole samples. From 100.5
    // to 300.25 forwards, a best shift of 3 refined by 0.2 gives 203.2; backwards it is 196.8.
    const auto fromIndex = std::floor (from), toIndex = std::floor (to);
    shift = (toIndex - fromIndex) + direction * ((double) best + refinement);
}
