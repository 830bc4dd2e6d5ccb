#include "effects/dynamics/CompressorDetector.h"

#include <algorithm>
#include <cmath>

CompressorDetector::CompressorDetector()
{
    for (auto& channel : channels)
    {
        for (auto* ring : {&channel.inputHistory, &channel.gainHistory, &channel.outputHistory})
        {
            ring->setSize (historyCapacity);
            const auto start = ring == &channel.gainHistory ? 0.0f : -100.0f;
            for (int i = 0; i < initialHistoryPoints; ++i)
                ring->push (start);
        }
    }

    for (auto& e : envelopeShown)
        e.store (0.0f);
}

void CompressorDetector::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;

    for (auto& g : gains)
        if ((int) g.size() < maximumBlockSize)
            g.resize ((size_t) maximumBlockSize, 0.0f);

    // The windows are rebuilt, zeroed, by the next block: a running sum set to 0 over a window
    // that still holds the old squares would read near silence from then on.
    windowLength = 0;

    for (auto& channel : channels)
    {
        channel.sum = 0.0;
        channel.peak = 0.0f;
    }
}

void CompressorDetector::reset() noexcept
{
    for (auto& channel : channels)
    {
        channel.envelope = 0.0f;
        channel.peak = 0.0f;
        channel.lastGain = 1.0f;
    }

    // The windows are rebuilt, zeroed, by the next block.
    windowLength = 0;

    for (size_t c = 0; c < gains.size(); ++c)
    {
        std::fill (gains[c].begin(), gains[c].end(), 0.0f);
        envelopeShown[c].store (0.0f);
    }
}

void CompressorDetector::setHistoryRate (float pointsPerSecond) noexcept
{
    historyRate.store (juce::jlimit (100.0f, 2000.0f, pointsPerSecond));
}

float CompressorDetector::historyDecibels (float level) noexcept
{
    return level <= 0.0f ? -100.0f : std::max (20.0f * std::log10 (std::min (level, 20.0f)), -100.0f);
}

void CompressorDetector::resizeWindows (int length) noexcept
{
    windowLength = juce::jlimit (1, maximumWindow, length);
    for (auto& channel : channels)
    {
        std::fill (channel.window.begin(), channel.window.end(), 0.0f);
        channel.index = 0;
        channel.sum = 0.0;
    }
}

void CompressorDetector::process (const juce::AudioBuffer<float>& detector, int numSamples, const Settings& settings,
                                  bool pushHistory) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    numSamples = std::min (numSamples, (int) gains[0].size());
    if (detector.getNumChannels() == 0 || numSamples <= 0)
        return;

    if (windowLength != (int) settings.window)
        resizeWindows ((int) settings.window);

    // The automatic release starts from the set release at every block.
    releaseCoefficient = (float) std::exp (-(double) (1000.0f / settings.releaseMs) / sampleRate);

    for (int c = 0; c < 2; ++c)
    {
        const auto* input = detector.getReadPointer (std::min (c, detector.getNumChannels() - 1));
        processChannel (channels[(size_t) c], input, gains[(size_t) c].data(), numSamples, settings, pushHistory);
        envelopeShown[(size_t) c].store (channels[(size_t) c].envelope);
    }
}

void CompressorDetector::processChannel (Channel& channel, const float* input, float* gainOut, int numSamples,
                                         const Settings& settings, bool pushHistory) noexcept
{
    const auto attack = (float) std::exp (-(double) (1000.0f / settings.attackMs) / sampleRate);
    const auto peakDecay = 1.0f - 1.0f / std::max (1.0f, settings.window);
    const auto historyPeriod = std::max (1, (int) (sampleRate / (double) historyRate.load()));
    const auto mode = settings.curve.mode;
    const bool attackOnRise = mode == GainComputer::compressDownward || mode == GainComputer::expandUpward;
    const bool attackOnFall = mode == GainComputer::compressUpward || mode == GainComputer::expandDownward;
    const auto length = (double) windowLength;

    auto* window = channel.window.data();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = std::abs (input[i]);

        // Never below the present sample: a steady level must not read as a flicker down to zero.
        channel.peak = std::max (x, peakDecay * channel.peak);

        // Feedback through the envelope itself (which starts at 0) would hold the detector at
        // silence for good: no compression downward, a boost of some 90 dB upward. The detector
        // hears the signal through the last gain instead.
        const auto v = settings.feedback ? x * channel.lastGain : x;
        const auto q = v * v;
        channel.sum += (double) q - (double) window[channel.index];
        window[channel.index] = q;
        if (++channel.index >= windowLength)
            channel.index = 0;
        channel.sum = std::max (channel.sum, 0.0);

        const auto rms = (float) std::sqrt (channel.sum / length);

        if (settings.autoRelease && rms > 0.0f)
        {
            // Twenty times the crest factor, in ms: transients let go fast, dense material slowly.
            const auto releaseMs = juce::jlimit (0.005f, 5000.0f, channel.peak * 10.0f / rms * 2.0f);
            releaseCoefficient = (float) std::exp (-(double) (1000.0f / releaseMs) / sampleRate);
        }

        const auto d = settings.usePeak ? channel.peak : rms;
        auto& e = channel.envelope;

        float k = 0.0f;
        if (attackOnRise)
            k = d > e ? attack : releaseCoefficient;
        else if (attackOnFall)
            k = d < e ? attack : releaseCoefficient;

        e = d + k * (e - d);

        const auto reduction = GainComputer::getGainReduction (e, settings.curve);
        const auto gain = -reduction > -100.0f ? std::pow (10.0f, -reduction / 20.0f) : 0.0f;
        gainOut[i] = gain;
        channel.lastGain = gain;

        if (++channel.historyCounter >= historyPeriod)
        {
            channel.historyCounter = 0;
            if (pushHistory)
            {
                channel.inputHistory.push (historyDecibels (rms));
                channel.gainHistory.push (historyDecibels (gain));
                channel.outputHistory.push (historyDecibels (gain * rms));
            }
        }
    }
}
