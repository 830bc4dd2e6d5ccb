#include "dsp/VarispeedResampler.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>

namespace
{
// Positions beyond this are far outside any buffer; keeping them finite keeps the index arithmetic
// defined.
constexpr double positionLimit = 1.0e15;

float sanitiseSpeed (float speed) noexcept { return std::isfinite (speed) ? speed : 0.0f; }

// Floor and ceiling of a position kept within positionLimit, without a library call per sample.
juce::int64 floorOf (double x) noexcept
{
    const auto t = (juce::int64) x;
    return (double) t > x ? t - 1 : t;
}

juce::int64 ceilOf (double x) noexcept
{
    const auto t = (juce::int64) x;
    return (double) t < x ? t + 1 : t;
}

float interpolate (float a, float b, float fraction) noexcept
{
    const auto y = a + fraction * (b - a);
    return (y < -100.0f || y > 100.0f) ? 0.0f : y;
}
} // namespace

void VarispeedResampler::prepare (int newSampleRate)
{
    if (newSampleRate != 0 && (float) newSampleRate != sampleRate)
    {
        sampleRate = (float) newSampleRate;
        ratio = -1.0f; // forces the design below for the new rate
    }

    setSpeed (1.0f);
    reset();
}

void VarispeedResampler::setSpeed (float x) noexcept
{
    if (x == ratio)
        return;

    ratio = x;

    // Reading faster lowers the cutoff to the output's Nyquist frequency, reading slower to x times
    // the source's. At (and numerically near) the Nyquist frequency the bilinear design degenerates
    // (tan(pi / 2)); there the filter passes the signal unchanged.
    const auto normalisedCutoff = x > 1.0f ? 0.5f / x : 0.5f * x;

    if (!(sampleRate > 0.0f) || !(normalisedCutoff < 0.4999f) || !(normalisedCutoff > 0.0f))
    {
        coefficients = {};
        return;
    }

    const auto n = std::tan (juce::MathConstants<float>::pi * normalisedCutoff);
    const auto a0 = n + 1.0f;
    coefficients.b0 = n / a0;
    coefficients.b1 = n / a0;
    coefficients.a1 = (n - 1.0f) / a0;
}

void VarispeedResampler::reset() noexcept
{
    filterState.fill (0.0f);
    prev.fill (0.0f);
    cur.fill (0.0f);
}

float VarispeedResampler::filterSample (int channel, float x) noexcept
{
    if (!antiAliasOn)
        return x;

    // Callers run with denormals flushed (ScopedNoDenormals).
    auto& state = filterState[(size_t) channel];
    const auto y = coefficients.b0 * x + state;
    state = coefficients.b1 * x - coefficients.a1 * y;
    return y;
}

void VarispeedResampler::shiftIn (int channel, float x) noexcept
{
    prev[(size_t) channel] = cur[(size_t) channel];
    cur[(size_t) channel] = filterSample (channel, x);
}

void VarispeedResampler::readRun (const juce::AudioBuffer<float>& source, int channel, int sourceChannel,
                                  juce::int64 from, juce::int64 to, int step) noexcept
{
    const auto length = (juce::int64) source.getNumSamples();
    const float* data = source.getReadPointer (sourceChannel);

    // Outside the source is silence. A long run of it (a position far past an end) is fed as a
    // bounded number of zeros: enough to settle prev/cur and most of the filter, at bounded cost.
    auto feedZeros = [&] (juce::int64 count)
    {
        for (auto k = std::min<juce::int64> (count, maximumOutsideReadsPerStep); k > 0; --k)
            shiftIn (channel, 0.0f);
    };

    if (step > 0)
    {
        if (from < 0)
            feedZeros (std::min<juce::int64> (to, -1) - from + 1);

        for (auto j = std::max<juce::int64> (from, 0), last = std::min (to, length - 1); j <= last; ++j)
            shiftIn (channel, data[j]);

        if (to >= length)
            feedZeros (to - std::max (from, length) + 1);
    }
    else
    {
        if (from >= length)
            feedZeros (from - std::max (to, length) + 1);

        for (auto j = std::min (from, length - 1), last = std::max<juce::int64> (to, 0); j >= last; --j)
            shiftIn (channel, data[j]);

        if (to < 0)
            feedZeros (std::min<juce::int64> (from, -1) - to + 1);
    }
}

double VarispeedResampler::process (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination,
                                    int destinationStart, const float* speeds, int numSpeeds,
                                    double startPosition) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    if (speeds == nullptr || numSpeeds <= 0 || destinationStart < 0)
        return startPosition;

    double pos = std::isfinite (startPosition) ? std::clamp (startPosition, -positionLimit, positionLimit) : 0.0;
    const int count = std::min (numSpeeds, destination.getNumSamples() - destinationStart);
    const int channels = std::min (numChannels, destination.getNumChannels());
    const int sourceChannels = source.getNumChannels();
    const auto length = (juce::int64) source.getNumSamples();

    if (count <= 0 || channels <= 0 || sourceChannels <= 0)
    {
        for (int i = 0; i < numSpeeds; ++i)
            pos += sanitiseSpeed (speeds[i]);

        return pos;
    }

    auto sourceChannel = [sourceChannels] (int c) { return std::min (c, sourceChannels - 1); };
    const float* in[numChannels] = {source.getReadPointer (sourceChannel (0)),
                                    source.getReadPointer (sourceChannel (1))};
    float* out[numChannels] = {destination.getWritePointer (0) + destinationStart,
                               destination.getWritePointer (std::min (1, channels - 1)) + destinationStart};
    auto sample = [&] (int c, juce::int64 index) { return index >= 0 && index < length ? in[c][index] : 0.0f; };

    if (readAtUnitySpeed (in, out, channels, speeds, count, pos, length))
    {
        pos += (double) count; // whole steps of 1 add up exactly

        for (int i = count; i < numSpeeds; ++i)
            pos += sanitiseSpeed (speeds[i]);

        return pos;
    }

    const bool firstForward = sanitiseSpeed (speeds[0]) >= 0.0f;
    auto r = firstForward ? ceilOf (pos) : floorOf (pos);
    float lastSpeed = 0.0f;

    // The per-sample state lives in locals for the loop (the output could alias the members, which
    // would force every step through memory); the rare edge path works on the members.
    float state[numChannels] = {filterState[0], filterState[1]};
    float previous[numChannels] = {prev[0], prev[1]};
    float current[numChannels] = {cur[0], cur[1]};
    auto k = coefficients;
    const bool filtering = antiAliasOn;

    auto filter = [&] (int c, float x)
    {
        if (!filtering)
            return x;

        // Denormals are flushed by the processor's own mode (set below), not by a branch here.
        const auto y = k.b0 * x + state[c];
        state[c] = k.b1 * x - k.a1 * y;
        return y;
    };
    auto storeState = [&]
    {
        for (int c = 0; c < numChannels; ++c)
            filterState[(size_t) c] = state[c], prev[(size_t) c] = previous[c], cur[(size_t) c] = current[c];
    };
    auto loadState = [&]
    {
        for (int c = 0; c < numChannels; ++c)
            state[c] = filterState[(size_t) c], previous[c] = prev[(size_t) c], current[c] = cur[(size_t) c];
    };

    for (int i = 0; i < count; ++i)
    {
        const auto s = sanitiseSpeed (speeds[i]);
        const bool forward = s >= 0.0f;
        const auto magnitude = std::abs (s);
        lastSpeed = s;

        if (std::abs (ratio - magnitude) >= 0.005f && magnitude >= 0.01f)
        {
            setSpeed (magnitude);
            k = coefficients;
        }

        const auto floorIndex = floorOf (pos);
        const auto floorPos = (double) floorIndex;
        auto fraction = (float) (pos - floorPos);

        if (!forward)
            fraction = 1.0f - fraction;

        if (ratio > fastThreshold)
        {
            const int step = forward ? 1 : -1;
            const auto target = forward ? ceilOf (pos) : floorIndex;
            const bool anyToRead = forward ? r <= target : r >= target;

            // Inside the source (the common case) the run is read directly; near and past the
            // ends readRun supplies the silence.
            const bool inside = anyToRead && std::min (r, target) >= 0 && std::max (r, target) < length;

            for (int c = 0; c < channels; ++c)
            {
                if (inside)
                {
                    for (auto j = r;; j += step)
                    {
                        previous[c] = current[c];
                        current[c] = filter (c, in[c][j]);

                        if (j == target)
                            break;
                    }
                }
                else if (anyToRead)
                {
                    storeState();
                    readRun (source, c, sourceChannel (c), r, target, step);
                    loadState();
                }

                out[c][i] += interpolate (previous[c], current[c], fraction);
            }

            if (anyToRead)
                r = target + step;
        }
        else
        {
            const auto low = floorIndex;
            const auto high = ceilOf (pos);
            const auto a = forward ? low : high;
            const auto b = forward ? high : low;

            for (int c = 0; c < channels; ++c)
            {
                previous[c] = sample (c, a);
                current[c] = sample (c, b);
                auto y = interpolate (previous[c], current[c], fraction);

                if (filtering)
                {
                    y = filter (c, y);
                    previous[c] = current[c];
                    current[c] = y;
                }

                out[c][i] += y;
            }
        }

        pos = std::clamp (pos + (double) s, -positionLimit, positionLimit);
    }

    storeState();

    for (int i = count; i < numSpeeds; ++i)
        pos += sanitiseSpeed (speeds[i]);

    // The filter state follows the source up to the final position, so the next call continues it.
    if (ratio > fastThreshold && lastSpeed != 0.0f)
    {
        const bool forward = lastSpeed > 0.0f;
        const bool whole = pos == std::floor (pos);
        const auto target =
            (juce::int64) (forward ? (whole ? pos - 1.0 : std::floor (pos)) : (whole ? pos + 1.0 : std::ceil (pos)));
        const int step = forward ? 1 : -1;

        if (forward ? r <= target : r >= target)
            for (int c = 0; c < channels; ++c)
                readRun (source, c, sourceChannel (c), r, target, step);
    }

    return pos;
}

bool VarispeedResampler::readAtUnitySpeed (const float* const* in, float* const* out, int channels, const float* speeds,
                                           int count, double pos, juce::int64 length) noexcept
{
    // A clip played at its own speed, the common case: every speed exactly 1 and every read inside
    // the source. The fraction is the same for the whole run, so each channel is one interpolation
    // loop the compiler vectorises; with the filter tuned to speed 1 this gives what the general
    // loop gives, sample for sample.
    int ones = 0;
    for (int i = 0; i < count; ++i)
        ones += speeds[i] == 1.0f ? 1 : 0;

    if (ones != count || !(pos >= 0.0) || pos + (double) count + 1.0 >= (double) length)
        return false;

    // A settled speed of exactly 1 reads the source as it is: the filter is retuned to the identity
    // even from just beside it (where the general loop would keep it, to spare retuning a speed
    // that wobbles); what is left in its state passes out with the first sample.
    setSpeed (1.0f);

    const auto first = floorOf (pos);
    const auto fraction = (float) (pos - (double) first);
    const auto last = first + count - 1; // the last output's lower source index

    for (int c = 0; c < channels; ++c)
    {
        const float* x = in[c] + first;
        float* y = out[c];

        if (fraction == 0.0f)
            for (int i = 0; i < count; ++i)
                y[i] += interpolate (x[i], x[i], 0.0f);
        else
            for (int i = 0; i < count; ++i)
                y[i] += interpolate (x[i], x[i + 1], fraction);

        // The identity filter adds its state to the first sample and keeps none.
        const auto lower = in[c][last], upper = fraction == 0.0f ? lower : in[c][last + 1];

        if (antiAliasOn)
        {
            const auto carried = filterState[(size_t) c];
            filterState[(size_t) c] = 0.0f;
            if (carried != 0.0f)
                y[0] += carried;
            prev[(size_t) c] = upper;
            cur[(size_t) c] = interpolate (lower, upper, fraction) + (count == 1 ? carried : 0.0f);
        }
        else
        {
            prev[(size_t) c] = lower, cur[(size_t) c] = upper;
        }
    }

    return true;
}

//==============================================================================
bool VarispeedResampler::quitRequested() noexcept
{
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        return mm->hasStopMessageBeenSent();

    return false;
}

void VarispeedResampler::filterChannelInPlace (float* data, int numSamples, int channel) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    filterState[(size_t) channel] = 0.0f;

    for (int i = 0; i < numSamples; ++i)
        data[i] = filterSample (channel, data[i]);

    filterState[(size_t) channel] = 0.0f;
}

void VarispeedResampler::resampleToLength (juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination)
{
    const int m = source.getNumSamples();
    const int n = destination.getNumSamples();

    if (m <= 0 || n <= 0 || source.getNumChannels() <= 0)
    {
        destination.clear();
        return;
    }

    const auto r = (float) m / (float) n;
    setSpeed (r);
    reset();

    if (r > fastThreshold && antiAliasOn)
        for (int c = source.getNumChannels(); --c >= 0;)
            filterChannelInPlace (source.getWritePointer (c), m, std::min (c, numChannels - 1));

    for (int c = 0; c < std::min (numChannels, destination.getNumChannels()); ++c)
    {
        const float* in = source.getReadPointer (std::min (c, source.getNumChannels() - 1));
        juce::LagrangeInterpolator interpolator;
        interpolator.reset();

        // The interpolator's output lags its input by two samples: push the first two through
        // first, so that output j lands on source position j x r and the clip does not start late.
        const int lead = std::min (m, (int) juce::LagrangeInterpolator::getBaseLatency());
        float discarded[2] = {};
        interpolator.process (1.0, in, discarded, lead, m, 0);

        // With the count of available input given, the interpolator pads with silence instead of
        // reading past the source when r x n rounds up.
        interpolator.process ((double) r, in + lead, destination.getWritePointer (c), n, m - lead, 0);
    }

    if (r <= fastThreshold && antiAliasOn)
        for (int c = std::min (numChannels, destination.getNumChannels()); --c >= 0;)
            filterChannelInPlace (destination.getWritePointer (c), n, c);
}

void VarispeedResampler::resampleEndToEnd (juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination)
{
    const int m = source.getNumSamples();
    const int n = destination.getNumSamples();

    if (m <= 0 || n <= 0 || source.getNumChannels() <= 0)
        return;

    const auto r = (float) (m - 1) / (float) n;
    setSpeed (r);
    reset();

    if (antiAliasOn && r > fastThreshold)
        for (int c = source.getNumChannels(); --c >= 0;)
        {
            if (quitRequested())
                return;

            filterChannelInPlace (source.getWritePointer (c), m, std::min (c, numChannels - 1));
        }

    for (int c = destination.getNumChannels(); --c >= 0;)
    {
        const float* in = source.getReadPointer (std::min (c, source.getNumChannels() - 1));
        float* out = destination.getWritePointer (c);

        for (int j = 0; j < n; ++j)
        {
            if ((j & 4095) == 0 && quitRequested())
                return;

            const auto x = (double) j * (double) r;
            const auto low = (int) std::floor (x);
            const auto high = (int) std::ceil (x);

            if (high >= m)
                break;

            out[j] = in[low] + (float) (x - low) * (in[high] - in[low]);
        }
    }

    if (antiAliasOn && r <= fastThreshold)
        for (int c = destination.getNumChannels(); --c >= 0;)
        {
            if (quitRequested())
                return;

            filterChannelInPlace (destination.getWritePointer (c), n, std::min (c, numChannels - 1));
        }
}
