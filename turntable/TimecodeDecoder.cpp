#include "turntable/TimecodeDecoder.h"

#include <cmath>

namespace
{
constexpr float carrierTable[TimecodeDecoder::numVinylTypes] = {0.0f,    1200.0f,  -2000.0f, -3000.0f,
                                                                1200.0f, -1000.0f, 1200.0f,  3000.0f};

constexpr double rampSeconds = 0.025;
constexpr double bandQ = 1.4142135623730951;
constexpr float maxRightChangeAtEdge = 0.01f;
constexpr float rightChangePerRms = 0.1f * 1.4142135f; // a tenth of the amplitude of a sine of this RMS
constexpr float unityTolerance = 0.001f;
constexpr float decayFactor = 0.975f;
constexpr float stoppedBelow = 0.001f;
constexpr float standstill = 1.0e-6f;
constexpr float maximumAverageSeconds = 10.0f;
constexpr float levelWindowSeconds = 0.1f; // the longest level window prepare makes room for
constexpr double maximumSampleRate = 10.0e6;
constexpr float maxInput = 1000.0f;
constexpr float maxInputGainDb = 60.0f;

float decibelsToGainOrZero (float decibels) noexcept
{
    return decibels > -120.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

/** Hysteresis comparator: true when x leaves the band around the average on the other side. */
bool crossesAverage (float x, float average, float hysteresis, bool& above) noexcept
{
    if (x > average + hysteresis)
    {
        const bool edge = !above;
        above = true;
        return edge;
    }

    if (x < average - hysteresis)
    {
        const bool edge = above;
        above = false;
        return edge;
    }

    return false;
}

/** Input beyond ±1000 (60 dB over full scale) is not audio: clip it there, and silence what is not
    a number at all, so that no sum or filter of the decoder can overflow. */
void sanitise (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = std::isfinite (samples[i]) ? juce::jlimit (-maxInput, maxInput, samples[i]) : 0.0f;
}
} // namespace

TimecodeDecoder::TimecodeDecoder() : powerRing (1024, 0.0f) { ringLength = (int) powerRing.size(); }

float TimecodeDecoder::carrierFrequencyFor (int type) noexcept
{
    return type >= 0 && type < numVinylTypes ? carrierTable[type] : 0.0f;
}

void TimecodeDecoder::prepare (double newSampleRate, int maximumBlockSize)
{
    if (!(std::isfinite (newSampleRate) && newSampleRate >= 1.0))
        newSampleRate = 44100.0;

    newSampleRate = juce::jmin (newSampleRate, maximumSampleRate);

    const auto rate = (int) newSampleRate;
    sampleRate.store (rate);

    speeds.reserve ((size_t) juce::jmax (1, maximumBlockSize));
    powerRing.assign ((size_t) juce::jmax (1, (int) ((float) rate * levelWindowSeconds)), 0.0f);

    speedRamp.reset ((int) std::floor (rampSeconds * rate));
    speedRamp.setCurrentAndTargetValue (0.0f);

    setRmsSizeMs (rmsSizeMs);
    setAvgSizeMs (avgSizeMs);
    restartLevelWindow (rmsSize.load());
    resetDecodingState();

    designControlFilter();
    updateFilters();

    // Audio is stopped: take the new designs now, every filter starting from rest.
    takeNewFilters();
    for (auto* filter : {&bandLowPass[0], &bandLowPass[1], &bandHighPass[0], &bandHighPass[1], &controlFilter})
        filter->reset();
}

void TimecodeDecoder::setVinylType (int type)
{
    vinylType.store (type);
    carrierHz.store (carrierFrequencyFor (type));
    active.store (type != 0);
    updateFilters();
}

void TimecodeDecoder::setRmsSizeMs (float milliseconds)
{
    rmsSizeMs = std::isfinite (milliseconds) ? juce::jmax (0.0f, milliseconds) : 0.0f;

    if (const auto rate = sampleRate.load(); rate > 0)
    {
        const auto samples = (float) rate / 1000.0f * rmsSizeMs;
        rmsSize.store ((int) juce::jlimit (1.0f, (float) powerRing.size(), samples));
    }
}

void TimecodeDecoder::setAvgSizeMs (float milliseconds)
{
    avgSizeMs = std::isfinite (milliseconds) ? juce::jmax (0.0f, milliseconds) : 0.0f;

    if (const auto rate = sampleRate.load(); rate > 0)
    {
        const auto samples = (float) rate / 1000.0f * avgSizeMs;
        avgSize.store ((int) juce::jlimit (1.0f, (float) rate * maximumAverageSeconds, samples));
    }
}

void TimecodeDecoder::setSharpness (float newSharpness)
{
    sharpness = std::isfinite (newSharpness) ? juce::jlimit (0.0f, 1.0f, newSharpness) : 0.5f;
    updateFilters();
}

void TimecodeDecoder::setControlFilter (float frequencyHz, float bandwidthPercent)
{
    if (std::isfinite (frequencyHz))
        controlFrequencyHz = frequencyHz;

    if (std::isfinite (bandwidthPercent))
        controlQ = 0.70710677 * (2.0 - 1.5 * juce::jlimit (0.0f, 100.0f, bandwidthPercent) / 100.0);

    designControlFilter();
}

void TimecodeDecoder::designControlFilter()
{
    const auto rate = sampleRate.load();

    if (rate == 0)
        return;

    // Below 1 Hz the low-pass would lag by seconds and lose its unit gain even in double precision.
    const auto frequency = juce::jmax (1.0, juce::jmin ((double) controlFrequencyHz, (double) (rate / 2)));

    controlDesign.frequencyHz = frequency;
    controlDesign.q = controlQ;
    controlDesign.coefficients = TimecodeBiquad::lowPass (rate, frequency, controlQ);
    controlFilterMailbox.post (controlDesign);
}

void TimecodeDecoder::updateFilters()
{
    const auto rate = sampleRate.load();
    const auto carrier = std::abs (carrierHz.load());

    if (rate == 0 || carrier == 0.0f)
        return;

    const auto k = 8.0f - 7.0f * sharpness;
    const auto upper = juce::jmin (carrier * k, (float) (rate / 4));
    const auto lower = juce::jmax (carrier / k, (float) (rate / 1000));

    // Each limit that does not fit below Nyquist (very low rates) passes the signal unchanged.
    NoiseBand band;
    band.lowerHz = lower;
    band.upperHz = upper;
    band.lowPass = TimecodeBiquad::lowPass (rate, upper, bandQ);
    band.highPass = TimecodeBiquad::highPass (rate, lower, bandQ);

    noiseBand = band;
    noiseBandMailbox.post (band);
}

void TimecodeDecoder::resetDecodingState() noexcept
{
    prevLeft = prevRight = 0.0f;
    stateLeft = stateRight = false;
    avgLeft = avgRight = 0.0f;
    speed = 0.0f;
    samplesSinceEdge = 0.0f;
    leftAbove = false;
    leftCrossingAge = 0.0f;
    armed = false;
    decodedLastCall = false;
}

void TimecodeDecoder::takeNewFilters() noexcept
{
    NoiseBand band;

    if (noiseBandMailbox.tryTake (band))
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            bandLowPass[ch].setCoefficients (band.lowPass);
            bandHighPass[ch].setCoefficients (band.highPass);
            bandLowPass[ch].reset();
            bandHighPass[ch].reset();
        }
    }

    ControlFilterDesign design;

    if (controlFilterMailbox.tryTake (design))
    {
        // Starting from rest would pull the speed to 0 and back each time the filter is retuned.
        controlFilter.setCoefficients (design.coefficients);
        controlFilter.settleAt (speedRamp.getCurrentValue());
    }
}

void TimecodeDecoder::restartLevelWindow (int newLength) noexcept
{
    ringLength = juce::jlimit (1, (int) powerRing.size(), newLength);
    std::fill (powerRing.begin(), powerRing.begin() + ringLength, 0.0f);
    powerWriteIndex %= ringLength;
    powerSum = 0.0f;
}

void TimecodeDecoder::decaySpeed() noexcept
{
    speed = (float) ((double) speed * decayFactor);

    // Both directions stop the same way, by magnitude.
    if (std::abs (speed) < stoppedBelow)
        speed = 0.0f;
}

float TimecodeDecoder::crossingFraction (float previous, float current, float average) noexcept
{
    // Where the line between the two samples meets the average, from 0 at the previous sample to 1
    // at the current one.
    const auto step = current - previous;

    if (std::abs (step) < 1.0e-20f)
        return 1.0f;

    return juce::jlimit (0.0f, 1.0f, (average - previous) / step);
}

void TimecodeDecoder::processSamples (float* const* channels, int numSamples) noexcept
{
    const auto rate = sampleRate.load();
    const auto carrier = carrierHz.load();

    if (rate == 0 || carrier == 0.0f || !active.load() || vinylType.load() == 0 || channels == nullptr
        || numSamples <= 0)
    {
        decodedLastCall = false;
        return;
    }

    takeNewFilters();

    auto* left = channels[0];
    auto* right = channels[1];
    sanitise (left, numSamples);
    sanitise (right, numSamples);

    const bool noiseFilterOn = useNoiseFilter.load();

    if (noiseFilterOn)
    {
        if (!noiseFilterWasOn)
            for (auto* filter : {&bandLowPass[0], &bandLowPass[1], &bandHighPass[0], &bandHighPass[1]})
                filter->reset();

        bandLowPass[0].process (left, numSamples);
        bandHighPass[0].process (left, numSamples);
        bandLowPass[1].process (right, numSamples);
        bandHighPass[1].process (right, numSamples);
    }

    noiseFilterWasOn = noiseFilterOn;

    if (const auto wanted = rmsSize.load(); wanted != ringLength)
        restartLevelWindow (wanted);

    const auto gate = decibelsToGainOrZero (gateDb.load());
    const auto gain = decibelsToGainOrZero (juce::jmin (maxInputGainDb, inputGainDb.load()));

    if (!decodedLastCall)
    {
        // The stream had a gap (or just began): nothing before it counts, and the next crossing may
        // only arm.
        armed = false;
        samplesSinceEdge = 0.0f;
        prevLeft = gain * left[0];
        prevRight = gain * right[0];
        leftAbove = stateLeft = prevLeft > avgLeft;
        stateRight = prevRight > avgRight;
        leftCrossingAge = 0.0f;
        decodedLastCall = true;
    }

    const auto hysteresis = threshold.load();
    const auto t = (float) juce::jmax (1, avgSize.load());
    const auto decayAfter = 1.25f * (float) numSamples;
    const auto ringSize = (float) ringLength;
    const auto carrierSign = carrier > 0.0f ? 1.0f : -1.0f;

    // Crossings closer than this are taken as glitches. Five samples, but never so long that it
    // hides a fast carrier below four times its nominal speed.
    const auto minInterval = juce::jmax (1.0e-3f, juce::jmin (5.0f, (float) rate / (8.0f * std::abs (carrier))));

    speeds.resize ((size_t) numSamples);
    float rms = levelLeft.load();

    for (int i = 0; i < numSamples; ++i)
    {
        samplesSinceEdge += 1.0f;

        const auto l = gain * left[i];
        const auto r = gain * right[i];

        const auto power = 0.5f * r * r + 0.5f * l * l;
        powerSum -= powerRing[(size_t) powerWriteIndex];
        powerRing[(size_t) powerWriteIndex] = power;
        powerSum = ((power + powerSum) + 0.1f) - 0.1f; // flushes what float cannot resolve

        if (powerSum < 0.0001f)
            powerSum = 0.0f;

        rms = std::sqrt (powerSum / ringSize);

        if (++powerWriteIndex >= ringLength)
            powerWriteIndex = 0;

        avgLeft = ((t - 1.0f) * avgLeft + l) / t + 0.1f - 0.1f;
        avgRight = ((t - 1.0f) * avgRight + r) / t + 0.1f - 0.1f;

        // The last time the left channel passed its average, as a distance back from this sample.
        // The hysteresis below confirms a crossing only once the signal is clear of the average,
        // which at low levels or slow speeds can be samples later.
        leftCrossingAge += 1.0f;

        if (const bool above = l > avgLeft; above != leftAbove)
        {
            leftAbove = above;
            leftCrossingAge = 1.0f - crossingFraction (prevLeft, l, avgLeft);
        }

        const bool leftEdge = crossesAverage (l, avgLeft, hysteresis, stateLeft);
        const bool rightEdge = crossesAverage (r, avgRight, hysteresis, stateRight);
        const auto deltaRight = r - prevRight;
        prevLeft = l;
        prevRight = r;

        if (leftEdge && !rightEdge)
        {
            // Between the two samples around a left crossing the right channel, at its peak, moves
            // by at most a tenth of its amplitude (up to 3.1 kHz at 44.1 kHz); more means the left
            // crossing was noise. Never stricter than 0.01, which suits quiet signals.
            if (std::abs (deltaRight) > juce::jmax (maxRightChangeAtEdge, rightChangePerRms * rms))
            {
                armed = false;
            }
            else if (!armed)
            {
                armed = true;
                samplesSinceEdge = leftCrossingAge;
            }
            else if (rms > gate)
            {
                const auto interval = samplesSinceEdge - leftCrossingAge;
                auto v = interval < minInterval ? (double) std::abs (speed) * carrierSign
                                                : (double) rate / (2.0 * interval) / carrier;
                const bool forward = stateLeft ? !stateRight : stateRight;

                if (!forward)
                    v = -v;

                if (std::abs (v - 1.0) < unityTolerance)
                    v = 1.0;

                speed = (float) v;
                samplesSinceEdge = leftCrossingAge;
                speedRamp.setTargetValue (speed);
            }
            else
            {
                decaySpeed();
                speedRamp.setTargetValue (speed);
                samplesSinceEdge = 0.0f;
                armed = false;
            }
        }
        else if (samplesSinceEdge >= decayAfter && speed != 0.0f)
        {
            decaySpeed();
            samplesSinceEdge = 0.0f;
            armed = false;
            speedRamp.setTargetValue (speed);
        }

        speeds[(size_t) i] = speedRamp.getNextValue();
    }

    levelLeft.store (rms);
    levelRight.store (rms);

    const bool controlFilterOn = useControlFilter.load();

    if (controlFilterOn && !controlFilterWasOn)
        controlFilter.settleAt (speeds.front());

    controlFilterWasOn = controlFilterOn;

    if (controlFilterOn)
    {
        controlFilter.process (speeds.data(), numSamples);

        // The filter only approaches a standstill; what is left of it moves nothing.
        for (auto& s : speeds)
            if (std::abs (s) < standstill)
                s = 0.0f;
    }
}
