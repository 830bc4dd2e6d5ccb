/*
 * Replaces the signal with a polynomial of it that brings out one chosen harmonic. setOrder
 * derives the factor, interpolation weights and low-pass, and prepare allocates the work buffer;
 * process then cuts a block into pieces that are up-sampled, filtered, shaped and decimated.
 * Filter and history state carries over from piece to piece. setOrder rewrites what processPiece
 * reads, so the two must not overlap.
 */
#include "effects/dynamics/HarmonicShaper.h"

#include "filter_design/CookbookCoefficients.h"

#include <cmath>

namespace
{
// The filter's output is flushed to zero below this, so a silent input decays to exact silence.
constexpr double flushLevel = (double) 1.0e-8f;
} // namespace

void HarmonicShaper::setOrder (int newOrder)
{
    const bool active = newOrder >= minOrder && newOrder <= maxOrder;
    // A polynomial of order n raises the highest frequency at most n times, and 2n times the rate
    // leaves room for that. Order 3 gives factor 6 and a cutoff of 1/12.
    factor = active ? 2 * newOrder : 0;

    if (active)
    {
        // The Nyquist frequency of the incoming rate, as a fraction of the oversampled rate.
        const auto cutoff = juce::jmax (0.001, 1.0 / (4.0 * newOrder));
        lowPass = Dsp::CookbookCoefficients::lowPass (juce::MathConstants<double>::twoPi * cutoff,
                                                      juce::MathConstants<double>::sqrt2 / 2.0);

        // Points at positions 0..4 (oldest first); the output for step m lies at 2 + m / factor.
        for (int m = 0; m < factor; ++m)
        {
            // Step 0 sits on the middle point, with weights 0, 0, 1, 0, 0, so the output lags the
            // newest sample by two.
            const auto position = 2.0 + (double) m / (double) factor;
            for (int i = 0; i < numTaps; ++i)
            {
                double weight = 1.0;
                for (int j = 0; j < numTaps; ++j)
                    if (j != i)
                        weight *= (position - j) / (double) (i - j);
                weights[(size_t) m][(size_t) i] = (float) weight;
            }
        }
    }
    else
    {
        lowPass = {};
    }

    order.store (active ? newOrder : 0, std::memory_order_relaxed);
    reset();
}

void HarmonicShaper::prepare (int maximumBlockSize)
{
    // process advances by pieceLength, so a length of 0 would keep its loop from ending.
    pieceLength = juce::jmax (1, maximumBlockSize);
    // Sized for the highest order, so a later setOrder needs no new allocation.
    oversampled.allocate ((size_t) (2 * maxOrder * pieceLength), true);
    reset();
}

void HarmonicShaper::reset() noexcept
{
    for (auto& channel : state)
        channel = {};
}

int HarmonicShaper::getOversamplingFactor() const noexcept
{
    const auto current = getOrder();
    return current >= minOrder ? 2 * current : 0;
}

// These are Chebyshev polynomials without their constant or linear term. A full-scale cosine at
// order 2 gives 1 + cos 2x, and at order 3 gives 3 cos x + cos 3x.
float HarmonicShaper::shape (int order, float x) noexcept
{
    const auto x2 = x * x;

    switch (order)
    {
        case 2:
            return 2.0f * x2;
        case 3:
            return 4.0f * x2 * x;
        case 4:
            return 8.0f * x2 * x2 - 8.0f * x2;
        case 5:
            return 16.0f * x2 * x2 * x - 20.0f * x2 * x;
        default:
            return 0.0f;
    }
}

void HarmonicShaper::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // With no order set or before prepare, the buffer passes through unchanged.
    if (getOrder() == 0 || oversampled == nullptr)
        return;

    numSamples = juce::jmin (numSamples, buffer.getNumSamples());
    const auto numChannels = juce::jmin (maxChannels, buffer.getNumChannels());
    auto* const* channels = buffer.getArrayOfWritePointers();

    // A block longer than prepared is split: 1000 samples with a pieceLength of 512 run as 512 and
    // 488.
    for (int done = 0; done < numSamples; done += pieceLength)
    {
        float* piece[maxChannels] = {};
        for (int channel = 0; channel < numChannels; ++channel)
            piece[channel] = channels[channel] + done;

        processPiece (piece, numChannels, juce::jmin (pieceLength, numSamples - done));
    }
}

void HarmonicShaper::processPiece (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto currentOrder = getOrder();
    const auto length = factor * numSamples;
    auto* os = oversampled.get();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto& s = state[(size_t) channel];
        auto* samples = channels[channel];

        // Up-sample.
        for (int j = 0; j < numSamples; ++j)
        {
            std::copy (s.history.begin() + 1, s.history.end(), s.history.begin());
            s.history[numTaps - 1] = samples[j];

            for (int m = 0; m < factor; ++m)
            {
                const auto& w = weights[(size_t) m];
                // The five taps are written out by hand, so a change of numTaps must be made here
                // too.
                os[j * factor + m] = w[0] * s.history[0] + w[1] * s.history[1] + w[2] * s.history[2]
                                     + w[3] * s.history[3] + w[4] * s.history[4];
            }
        }

        // Low-pass at the incoming Nyquist frequency, then shape.
        for (int i = 0; i < length; ++i)
        {
            const double x = os[i];
            double y = lowPass.b0 * x + lowPass.b1 * s.x1 + lowPass.b2 * s.x2 - lowPass.a1 * s.y1 - lowPass.a2 * s.y2;
            if (std::abs (y) <= flushLevel)
                y = 0.0;

            s.x2 = s.x1;
            s.x1 = x;
            s.y2 = s.y1;
            // The filter remembers its own output before shaping, including the flushed zero;
            // feeding back the shaped value would change the filter.
            s.y1 = y;
            os[i] = shape (currentOrder, (float) y);
        }

        // Decimate: Lagrange interpolation at whole-sample positions picks the sample itself.
        for (int j = 0; j < numSamples; ++j)
            samples[j] = os[j * factor];
    }
}
