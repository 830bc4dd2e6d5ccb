#include "dsp/MinBlepCorrector.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>

//==============================================================================
struct MinBlepCorrector::Tables
{
    std::vector<float> step;
    std::vector<float> ramp;
};

namespace
{
using Complex = std::complex<double>;

// Direct transforms: the table has 161 points and is built once, so a fast transform buys nothing.
std::vector<Complex> dft (const std::vector<Complex>& in, bool inverse)
{
    const auto n = in.size();
    const double sign = inverse ? 1.0 : -1.0;
    std::vector<Complex> out (n);

    for (size_t k = 0; k < n; ++k)
    {
        Complex sum;

        for (size_t i = 0; i < n; ++i)
            sum += in[i] * std::polar (1.0, sign * juce::MathConstants<double>::twoPi * (double) (k * i) / (double) n);

        out[k] = inverse ? sum / (double) n : sum;
    }

    return out;
}

std::vector<double> realCepstrum (const std::vector<double>& signal)
{
    std::vector<Complex> spectrum = dft ({signal.begin(), signal.end()}, false);

    // A stop-band bin can come out as an exact zero; keep its log finite.
    for (auto& bin : spectrum)
        bin = Complex (std::log (std::max (std::abs (bin), 1.0e-30)), 0.0);

    const auto cepstrum = dft (spectrum, true);
    std::vector<double> result (cepstrum.size());

    for (size_t i = 0; i < cepstrum.size(); ++i)
        result[i] = cepstrum[i].real();

    return result;
}

// Folds the cepstrum onto its causal half and goes back to time: the minimum-phase impulse with
// the same magnitude response.
std::vector<double> minimumPhase (const std::vector<double>& cepstrum)
{
    const auto n = cepstrum.size();
    std::vector<Complex> folded (n, Complex());
    folded[0] = cepstrum[0];

    for (size_t i = 1; i < (n + 1) / 2; ++i)
        folded[i] = 2.0 * cepstrum[i];

    if (n % 2 == 0)
        folded[n / 2] = cepstrum[n / 2];

    auto spectrum = dft (folded, false);

    for (auto& bin : spectrum)
        bin = std::exp (bin);

    const auto impulse = dft (spectrum, true);
    std::vector<double> result (n);

    for (size_t i = 0; i < n; ++i)
        result[i] = impulse[i].real();

    return result;
}

/** The step and ramp residuals, each 2 x zeroCrossings x oversampling + 1 points. */
std::pair<std::vector<float>, std::vector<float>> buildTables()
{
    const int count = (int) (2.0f * (float) MinBlepCorrector::zeroCrossings * MinBlepCorrector::oversampling + 1.0f);
    const double last = (double) (count - 1);

    // Blackman-windowed sinc over +-0.9 x zeroCrossings (the outermost lobes are where the window is
    // nearly zero anyway).
    std::vector<double> sinc ((size_t) count);

    for (int k = 0; k < count; ++k)
    {
        const double x = 18.0 * k / last - 9.0;
        const double px = juce::MathConstants<double>::pi * x;
        const double window = 0.42 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * k / last)
                              + 0.08 * std::cos (2.0 * juce::MathConstants<double>::twoPi * k / last);
        sinc[(size_t) k] = (x == 0.0 ? 1.0 : std::sin (px) / px) * window;
    }

    const auto impulse = minimumPhase (realCepstrum (sinc));

    // Integrate once for the step, twice for the ramp.
    std::vector<double> step ((size_t) count), ramp ((size_t) count);
    double stepSum = 0.0, rampSum = 0.0;

    for (size_t k = 0; k < (size_t) count; ++k)
    {
        stepSum += impulse[k];
        rampSum += stepSum;
        step[k] = stepSum;
        ramp[k] = rampSum;
    }

    const double stepEnd = step.back();
    const double rampMax = *std::max_element (ramp.begin(), ramp.end());

    std::vector<float> stepResidual ((size_t) count), rampResidual ((size_t) count);

    for (size_t k = 0; k < (size_t) count; ++k)
    {
        // Residuals: what must be added to an ideal step (or ramp) to band-limit it.
        stepResidual[k] = (float) (1.0 - step[k] / stepEnd);
        rampResidual[k] = (float) (ramp[k] / rampMax - (double) k / last);
    }

    return {std::move (stepResidual), std::move (rampResidual)};
}

float lookUp (const std::vector<float>& table, float position) noexcept
{
    const auto index = (size_t) position;
    const float frac = position - (float) index;
    const float lower = table[index];
    const float upper = index + 1 < table.size() ? table[index + 1] : lower;
    return lower + frac * (upper - lower);
}
} // namespace

//==============================================================================
const MinBlepCorrector::Tables& MinBlepCorrector::tables()
{
    // Built by the first corrector of the process; the initialisation is thread-safe.
    static const Tables shared = []
    {
        auto [step, ramp] = buildTables();
        return Tables{std::move (step), std::move (ramp)};
    }();
    return shared;
}

const std::vector<float>& MinBlepCorrector::getStepTable() { return tables().step; }
const std::vector<float>& MinBlepCorrector::getRampTable() { return tables().ramp; }

MinBlepCorrector::MinBlepCorrector() : stepTable (tables().step), rampTable (tables().ramp)
{
    events.reserve ((size_t) maxEvents);
}

void MinBlepCorrector::setDepth (float newDepth) noexcept
{
    depth = std::isfinite (newDepth) ? juce::jlimit (0.001f, 1.0f, newDepth) : 1.0f;
}

void MinBlepCorrector::reset() noexcept { resetPending = true; }

void MinBlepCorrector::applyPendingReset() noexcept
{
    if (resetPending.load (std::memory_order_relaxed) && resetPending.exchange (false))
    {
        events.clear();
        lastValue = valueBeforeLast = lastSlope = 0.0f;
    }
}

void MinBlepCorrector::addEvent (BlepEvent event) noexcept
{
    applyPendingReset();

    if (!(std::isfinite (event.position) && std::isfinite (event.stepAmount) && std::isfinite (event.rampAmount)))
        return;

    event.rate = depth * oversampling;

    if ((int) events.size() < maxEvents)
        events.push_back (event);
}

void MinBlepCorrector::addEvents (const std::vector<BlepEvent>& newEvents) noexcept
{
    applyPendingReset();

    for (auto event : newEvents)
    {
        if (!(std::isfinite (event.position) && std::isfinite (event.stepAmount) && std::isfinite (event.rampAmount)))
            continue;

        if (!(event.rate > 0.0f && std::isfinite (event.rate)))
            event.rate = depth * oversampling;

        if ((int) events.size() < maxEvents)
            events.push_back (event);
    }
}

void MinBlepCorrector::takeEvents (std::vector<BlepEvent>& dest) noexcept
{
    applyPendingReset();
    dest.clear();
    const size_t count = std::min (events.size(), dest.capacity());
    dest.insert (dest.end(), events.begin(), events.begin() + (std::ptrdiff_t) count);
    events.clear();
}

int MinBlepCorrector::getNumEvents() const noexcept { return resetPending.load() ? 0 : (int) events.size(); }

void MinBlepCorrector::placeEventsFromSignal (const float* signal, int n, float offset) noexcept
{
    applyPendingReset();

    if (signal == nullptr || n <= 0)
        return;

    for (size_t i = events.size(); i-- > 0;)
    {
        auto& event = events[i];
        const float f = offset - event.position; // the step lies between samples f - 1 and f

        // Before the signal: its jump can no longer be seen here. At or after the end: measured by
        // a later block, when the sample after the step exists.
        if (!(f >= 0.0f && f < (float) n))
            continue;

        const int whole = (int) f;
        const float frac = f - (float) whole;

        const float valueBefore = whole >= 1 ? signal[whole - 1] : lastValue;
        const float slopeBefore = whole >= 2   ? signal[whole - 1] - signal[whole - 2]
                                  : whole == 1 ? signal[0] - lastValue
                                               : lastSlope;
        // On the block's last sample the slope after the step is not known yet: assume it goes on
        // as before, so the measurement does not depend on where the block ends.
        const float slopeAfter = whole + 1 < n ? signal[whole + 1] - signal[whole] : slopeBefore;
        const float amount = (valueBefore + slopeBefore * frac) - (signal[whole] - (1.0f - frac) * slopeAfter);

        if (std::abs (amount) < 0.0001f || !std::isfinite (amount))
        {
            events.erase (events.begin() + (std::ptrdiff_t) i);
            continue;
        }

        // Keep the event where it was measured: its correction starts at sample 'whole', the first
        // one after the step, and it is never measured again (it lies before the next block).
        event = {1.0f - f, depth * oversampling, amount, 0.0f};
    }
}

void MinBlepCorrector::process (float* block, int n) noexcept
{
    applyPendingReset();

    if (block == nullptr || n <= 0)
        return;

    // Samples before the block come from the previous one, so blocks of one or two samples work.
    auto sampleAt = [&] (int k) { return k >= 0 ? block[k] : (k == -1 ? lastValue : valueBeforeLast); };

    // A step that lands on the last sample would spoil the slope there; measure one sample earlier.
    bool stepOnLastSample = false;

    for (const auto& event : events)
    {
        const float t = -event.position;
        stepOnLastSample = stepOnLastSample || (t > (float) (n - 2) && t <= (float) (n - 1));
    }

    lastSlope = stepOnLastSample ? sampleAt (n - 2) - sampleAt (n - 3) : sampleAt (n - 1) - sampleAt (n - 2);
    const float before = sampleAt (n - 2);
    lastValue = block[n - 1];
    valueBeforeLast = before;

    mixEvents (block, n);
}

void MinBlepCorrector::mixEvents (float* block, int n) noexcept
{
    applyPendingReset();

    if (block == nullptr || n <= 0)
        return;

    const auto length = (float) stepTable.size();
    const float rampRate = depth * oversampling; // the ramp part always follows the current depth

    for (size_t i = events.size(); i-- > 0;)
    {
        auto& event = events[i];

        // Samples before the step get nothing; start at the first one after it.
        const float firstAfter = std::ceil (-event.position);
        const int jStart = firstAfter > 0.0f ? (int) std::min (firstAfter, (float) n) : 0;

        for (int j = jStart; j < n; ++j)
        {
            const float x = ((float) j + event.position) * event.rate;
            const float y = event.rampAmount != 0.0f ? ((float) j + event.position) * rampRate : 0.0f;
            const bool stepDone = event.stepAmount == 0.0f || x >= length;
            const bool rampDone = event.rampAmount == 0.0f || y >= length;

            if (stepDone && rampDone)
                break;

            if (x < 0.0f || y < 0.0f) // the step lies after sample j
                continue;

            if (!stepDone)
                block[j] += event.stepAmount * lookUp (stepTable, x);

            if (!rampDone)
                block[j] += event.rampAmount * lookUp (rampTable, y);
        }

        // An event whose jump is still to be measured has no amounts yet; it stays until it is
        // past the table like any other.
        event.position += (float) n;
        const bool stepLive = event.position * event.rate <= length;
        const bool rampLive = event.rampAmount != 0.0f && event.position * rampRate <= length;

        if (!(stepLive || rampLive))
            events.erase (events.begin() + (std::ptrdiff_t) i);
    }
}
