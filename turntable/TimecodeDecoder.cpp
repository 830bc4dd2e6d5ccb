#include "turntable/TimecodeDecoder.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace
{
constexpr float carrierTable[TimecodeDecoder::numVinylTypes] = {0.0f,    1200.0f,  -2000.0f, -3000.0f,
                                                                1200.0f, -1000.0f, 1200.0f,  3000.0f};

constexpr double bandQ = 1.4142135623730951;
constexpr double unityTolerance = 0.001;
constexpr float standstill = 1.0e-6f;
constexpr float maximumAverageSeconds = 10.0f;
constexpr float levelWindowSeconds = 0.1f; // the longest level window prepare makes room for
constexpr double maximumSampleRate = 10.0e6;
constexpr float maxInputGainDb = 60.0f;

// A record turning at speed v crosses every quarter / v samples. After twice that without a crossing
// it cannot be turning faster than 2 × quarter / (time since the last one): the speed falls with
// that bound, and below stoppedBelow the record stands.
constexpr double missingCrossings = 2.0;
constexpr double stoppedBelow = 0.002;
// Where the carrier cannot be heard over the noise (a record this slow plays its carrier too low and
// too quiet for it), the record stands once that bound is below this.
constexpr double stoppedWhenQuiet = 0.02;
// Crossings taken for clicks or noise, or a restart of the stream, suspend that inference this long.
constexpr double graceSeconds = 0.015;
constexpr double settleSeconds = 0.01; // after a restart of the stream
constexpr double longestRampSeconds = 0.005;
// A sample far above a channel's amplitude is a click: crossings until this long after it are not timed.
constexpr double clickSeconds = 0.002;
// A crossing counts only where the level is above the gate; so that noise under the gate does not
// cross at all, no hysteresis is smaller than this part of the gate's peak level.
constexpr float hysteresisPerGate = 0.3f * 1.4142135f;
constexpr double gateClosingPower = 0.25; // −6 dB
// How fast a channel's amplitude fades while it does not cross: to a third in 20 ms.
constexpr double amplitudeFadeSeconds = 0.02;

// Noise against the carrier. A crossing counts as the carrier's only where the power of the pair at
// that moment (one channel crossing, the other near its peak) is within noiseMargin of the carrier's
// at nominal speed, as far as the cartridge lets the carrier fall at the speed decoded. The carrier's
// power is learnt while locked; it may fall only slowly, so a record held still leaves it standing.
constexpr double noiseMargin = 0.01;          // −20 dB
constexpr double memoryFollow = 0.05;         // per 64 samples, the share of their loudest, on the carrier's pattern
constexpr double slowestModelledSpeed = 0.05; // the cartridge's fall is counted down to this speed
constexpr double quadratureShare = 0.3;       // the other channel's power against its amplitude's square
constexpr double amplitudeMismatch = 2.5;     // the most one channel's amplitude may exceed the other's

// The band's lower limit follows the speed down in eighths of an octave, retuned between chunks.
constexpr double stepHysteresis = 0.7; // in steps
constexpr double bandHoldSeconds = 0.05;
constexpr double bandOctaveSeconds = 0.02;

float decibelsToGainOrZero (float decibels) noexcept
{
    return decibels > -120.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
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

    setRmsSizeMs (rmsSizeMs);
    setAvgSizeMs (avgSizeMs);
    restartLevelWindow (rmsSize.load());
    resetDecodingState();

    designControlFilter();
    updateFilters();

    // Audio is stopped: take the new designs now, every filter starting from rest.
    takeNewFilters();
    bandFilter.reset();
    speedFilter.reset();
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

    // A slower record plays its carrier lower: the lower limit follows it, keeping the carrier as far
    // above it as at nominal speed, down to the least the band ever passes.
    const auto lowest = (double) (rate / 1000);
    band.highPassSteps[0] = band.highPass;
    band.numHighPassSteps = 1;

    for (int j = 1; j < NoiseBand::maximumSteps; ++j)
    {
        const auto corner = (double) lower * std::pow (2.0, -(double) j / NoiseBand::stepsPerOctave);

        if (corner < lowest * 0.999)
            break;

        band.highPassSteps[(size_t) j] = TimecodeBiquad::highPass (rate, corner, bandQ);
        band.numHighPassSteps = j + 1;
    }

    noiseBand = band;
    noiseBandMailbox.post (band);
}

void TimecodeDecoder::resetDecodingState() noexcept
{
    avgLeft = avgRight = 0.0f;

    for (auto& detector : detectors)
        detector.reset();

    amplitudeOf[0] = amplitudeOf[1] = 0.0f;

    sideOf[0] = sideOf[1] = false;
    clock = 0.0;
    estimator.reset();
    estimatorCarrier = 0.0f; // the estimator is set up again at the next block
    speed = target = rampStep = 0.0;
    rampLeft = 0;
    steadyPlay = false;
    filterEngaged = false;
    lastCrossing = graceOffset = slowFrom = 0.0;
    clickEnd = 0.0;
    afterClick = false;
    decodedLastCall = false;
    carrierMemory = 0.0;
    bandSpeed = 1.0;
    bandHoldLeft = 0;
}

void TimecodeDecoder::takeNewFilters() noexcept
{
    if (noiseBandMailbox.tryTake (bandInUse))
    {
        highPassStep = 0;

        bandFilter.setLowPass (bandInUse.lowPass);
        bandFilter.setHighPass (bandInUse.highPass);
        bandFilter.reset();
    }

    ControlFilterDesign design;

    if (controlFilterMailbox.tryTake (design))
    {
        // Starting from rest would pull the speed to 0 and back each time the filter is retuned.
        speedFilter.setCoefficients (design.coefficients);
        speedFilter.settleAt (speed);
    }
}

void TimecodeDecoder::restartLevelWindow (int newLength) noexcept
{
    ringLength = juce::jlimit (1, (int) powerRing.size(), newLength);
    std::fill (powerRing.begin(), powerRing.begin() + ringLength, 0.0f);
    powerWriteIndex %= ringLength;
    powerSum = 0.0;
}

void TimecodeDecoder::restartStream (float left, float right) noexcept
{
    // Nothing before a gap counts: the crossing detectors start from the first sample, the next
    // crossings must lock again, and the speed holds meanwhile.
    const float first[2] = {left, right};
    const float average[2] = {avgLeft, avgRight};

    for (int ch = 0; ch < 2; ++ch)
    {
        detectors[ch].restartAt (first[ch], average[ch]);
        sideOf[ch] = detectors[ch].isAbove();
    }

    estimator.reset();
    lastCrossing = clock;

    // A moving record's speed holds while the band filters ring after the jump in the signal;
    // crossings are timed again once that has died away. From standstill the next crossings lock
    // as after a needle drop.
    if (speed != 0.0)
    {
        holdThroughDisturbance();
        clickEnd = clock + settleSeconds * sampleRate.load();
    }
}

void TimecodeDecoder::holdThroughDisturbance() noexcept
{
    graceOffset = graceSeconds * sampleRate.load();
    slowFrom = lastCrossing + graceOffset
               + missingCrossings * estimator.getQuarter() / std::max (std::abs (target), stoppedBelow);
}

void TimecodeDecoder::takeEstimate() noexcept
{
    const auto next = estimator.getSpeed();

    // A straight line to the new value, as long as the last crossing interval: the speed then
    // arrives about when the next crossing brings the next value.
    const auto interval = std::min (longestRamp, estimator.getLastInterval());
    const auto whole = (int) interval;
    rampLeft = std::max (1, whole + (whole < interval ? 1 : 0));
    // The ramp's length is known before the speed: its reciprocal keeps a division off the way
    // from the estimate to the speeds.
    const auto perRampSample = 1.0 / rampLeft;
    target = next;
    rampStep = (target - speed) * perRampSample;
    steadyPlay = estimator.isSteady();
    lastCrossing = estimator.getLastCrossingTime();
    graceOffset = 0.0;
    slowFrom = lastCrossing + missingCrossings * estimator.getQuarterTime();
}

void TimecodeDecoder::clickHeard() noexcept
{
    // The speed holds through the click and a little after; the crossings it brings are not timed.
    if (clock >= clickEnd)
        holdThroughDisturbance();

    clickEnd = clock + clickSeconds * sampleRate.load();
}

double TimecodeDecoder::carrierPowerAt (double speedNow) const noexcept
{
    // A moving-magnet cartridge gives a level in proportion to the stylus speed, and the phono stage
    // equalises it (time constants 3180, 318 and 75 µs): at a tenth of the speed a 1 kHz carrier
    // plays 7 dB down, not 20. Relative to nominal speed, as a power.
    const auto equalised = [] (double hz)
    {
        const auto x1 = hz * (2.0 * juce::MathConstants<double>::pi * 3180e-6);
        const auto x2 = hz * (2.0 * juce::MathConstants<double>::pi * 318e-6);
        const auto x3 = hz * (2.0 * juce::MathConstants<double>::pi * 75e-6);
        return (1.0 + x2 * x2) / ((1.0 + x1 * x1) * (1.0 + x3 * x3));
    };

    const auto v = std::max (std::abs (speedNow), slowestModelledSpeed);
    const auto carrier = (double) std::abs (estimatorCarrier);
    return v * v * equalised (v * carrier) / equalised (carrier);
}

int TimecodeDecoder::highPassStepFor (double speedNow) const noexcept
{
    const auto last = bandInUse.numHighPassSteps - 1;
    const auto v = std::abs (speedNow);

    if (last == 0 || v >= 1.0)
        return 0;

    if (v <= 0.0)
        return last;

    const auto wanted = -NoiseBand::stepsPerOctave * std::log2 (v);

    if (std::abs (wanted - highPassStep) <= stepHysteresis)
        return highPassStep;

    return juce::jlimit (0, last, (int) std::lround (wanted));
}

void TimecodeDecoder::crossing (int channel, int flip, float age, bool levelOk, double power,
                                bool inQuadrature) noexcept
{
    // The two sides make a Gray code of the quarter the record is in: one channel crossing moves it
    // one quarter on or back.
    const auto quarterOf = [] (bool leftAbove, bool rightAbove)
    { return leftAbove ? (rightAbove ? 1 : 0) : (rightAbove ? 2 : 3); };

    const auto before = quarterOf (sideOf[0], sideOf[1]);
    sideOf[channel] = flip > 0;

    if (clock < clickEnd)
    {
        afterClick = true;
        return;
    }

    // After a click the chain starts afresh: how many quarters passed under it is not known.
    if (afterClick)
    {
        estimator.resync();
        afterClick = false;
    }

    const auto after = quarterOf (sideOf[0], sideOf[1]);
    const auto direction = ((after - before) & 3) == 1 ? polarity : -polarity;
    const auto time = clock - (double) age;
    const bool trusted = carrierMemory > 0.0 && power >= noiseMargin * carrierMemory;
    const bool wasLocked = estimator.isLocked();

    switch (estimator.addCrossing (time, (int) direction, levelOk, trusted, inQuadrature))
    {
        case TimecodeSpeedEstimator::Result::estimate:
        {
            takeEstimate();

            // What the carrier's power would be at nominal speed: the carrier as heard now when the
            // lock came from the pattern alone, otherwise the loudest the carrier has been lately
            // (the chunk's loudest is taken at its end).
            if (!wasLocked)
            {
                const auto nominal = power / carrierPowerAt (target);
                carrierMemory = estimator.lockedOnPattern() ? nominal : std::max (carrierMemory, nominal);
            }
            else if (power > loudestPower)
            {
                loudestPower = power;
                loudestSpeed = target;
                loudestOnPattern = estimator.onCarrierPattern();
            }

            break;
        }
        case TimecodeSpeedEstimator::Result::disturbed:
            holdThroughDisturbance();
            break;
        case TimecodeSpeedEstimator::Result::lost:
        case TimecodeSpeedEstimator::Result::nothing:
            break;
    }
}

namespace
{
/** A record at nominal speed plays at exactly nominal speed (a beat-matched track does not drift),
    and a speed too small to move anything is 0. Written so, the loop runs four speeds at a time. */
void snapSpeeds (float* speeds, int numSamples) noexcept
{
    for (int k = 0; k < numSamples; ++k)
    {
        const auto v = speeds[k];
        const auto offUnity = std::abs (v - 1.0f), size = std::abs (v);
        speeds[k] = offUnity < (float) unityTolerance ? 1.0f : (size < standstill ? 0.0f : v);
    }
}
} // namespace

forcedinline void TimecodeDecoder::produceSpeeds (float* out, int from, int to, double base) noexcept
{
    // Up to the sample from which missing crossings could bound the speed nothing is checked: the
    // speed runs down its ramp and then holds. From there on each sample is checked.
    const auto unchecked = (int) juce::jlimit ((double) from, (double) to, slowFrom - base);
    auto k = from;

    if (k < unchecked)
    {
        const bool filtering = steadyPlay && useControlFilterNow;

        // Engaging, the filter starts from where the speed is heading, not from a value on the way.
        if (filtering && !filterEngaged)
            speedFilter.settleAt (target);

        filterEngaged = filtering;

        if (const auto ramped = std::min (rampLeft, unchecked - k); ramped > 0)
        {
            // The ramp's last step lands on the target exactly.
            const auto ends = ramped == rampLeft;
            const auto along = ends ? ramped - 1 : ramped;

            if (filtering)
                speedFilter.processRamp (speed + rampStep, rampStep, along, out + k);
            else
                for (int i = 1; i <= along; ++i)
                    out[k + i - 1] = (float) (speed + rampStep * i);

            speed += rampStep * along;
            rampLeft -= along;
            k += along;

            if (ends)
            {
                speed = target;
                rampLeft = 0;
                out[k++] = (float) (filtering ? speedFilter.processSample (speed) : speed);
            }
        }

        if (filtering)
        {
            speedFilter.processConstant (speed, unchecked - k, out + k);
        }
        else
        {
            const auto constant = (float) speed;

            for (; k < unchecked; ++k)
                out[k] = constant;
        }
    }

    if (unchecked < to)
        produceCheckedSpeeds (out, unchecked, to, base);
}

void TimecodeDecoder::produceCheckedSpeeds (float* out, int from, int to, double base) noexcept
{
    const auto quarter = estimator.getQuarter();
    const auto since = lastCrossing + graceOffset;
    const auto filterOn = useControlFilterNow;

    for (int k = from; k < to; ++k)
    {
        if (rampLeft == 0)
        {
            // A held speed stays as it is up to the sample where the missing crossings first bound
            // it: that sample is found once, not by a division on every sample.
            if (const auto held = samplesHeld (k, to, base, since, quarter); held > 0)
            {
                const bool filtering = steadyPlay && filterOn;

                if (filtering && !filterEngaged)
                    speedFilter.settleAt (target);

                filterEngaged = filtering;

                if (filtering)
                    speedFilter.processConstant (speed, held, out + k);
                else
                    std::fill (out + k, out + k + held, (float) speed);

                if ((k += held) == to)
                    break;
            }
        }

        if (rampLeft > 0)
            speed = --rampLeft == 0 ? target : speed + rampStep;

        if (const auto now = base + (double) k + 1.0; now > slowFrom && speed != 0.0)
        {
            if (const auto bound = missingCrossings * quarter / (now - since); std::abs (speed) > bound)
            {
                const bool quiet = powerSum < quietBelow;
                speed = bound < (quiet ? stoppedWhenQuiet : stoppedBelow) ? 0.0 : std::copysign (bound, speed);
                target = speed;
                rampLeft = 0;
                steadyPlay = false;

                if (speed == 0.0)
                    estimator.reset();
            }
        }

        auto value = speed;

        if (steadyPlay && filterOn)
        {
            if (!filterEngaged)
                speedFilter.settleAt (target);

            filterEngaged = true;
            value = speedFilter.processSample (speed);
        }
        else
        {
            filterEngaged = false;
        }

        out[k] = (float) value;
    }
}

int TimecodeDecoder::samplesHeld (int k, int to, double base, double since, double quarter) const noexcept
{
    if (speed == 0.0)
        return to - k;

    // Sample k is checked at now = base + k + 1; the bound missingCrossings * quarter / (now − since)
    // stays above the speed while now − since <= missingCrossings * quarter / |speed|. The last
    // sample so found is left to the check itself, which has the final say on rounding.
    const auto lastHeld = std::max (slowFrom, since + missingCrossings * quarter / std::abs (speed)) - base - 2.0;
    return (int) juce::jlimit (0.0, (double) (to - k), std::floor (lastHeld) - (double) k + 1.0);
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

    if (carrier != estimatorCarrier)
    {
        estimator.prepare (rate, carrier);
        estimatorCarrier = carrier;
        polarity = carrier > 0.0f ? 1.0f : -1.0f;
        const auto fade = (float) std::exp (-1.0 / (amplitudeFadeSeconds * rate));

        for (auto& detector : detectors)
            detector.setFade (fade);

        longestRamp = longestRampSeconds * rate;
        bandHoldChunks = (int) std::ceil (bandHoldSeconds * rate / chunkSamples);
        bandFallPerChunk = std::pow (0.5, (double) chunkSamples / (bandOctaveSeconds * rate));
        memoryFollowPerChunk = 1.0 - std::pow (1.0 - memoryFollow, chunkSamples / 64.0);
        carrierMemory = 0.0;
    }

    auto* left = channels[0];
    auto* right = channels[1];
    const bool noiseFilterOn = useNoiseFilter.load();

    if (noiseFilterOn && !noiseFilterWasOn)
        bandFilter.reset();

    noiseFilterWasOn = noiseFilterOn;

    if (const auto wanted = rmsSize.load(); wanted != ringLength)
        restartLevelWindow (wanted);

    const auto gate = decibelsToGainOrZero (gateDb.load());
    const auto gain = decibelsToGainOrZero (juce::jmin (maxInputGainDb, inputGainDb.load()));
    useControlFilterNow = useControlFilter.load();

    const bool restarting = !decodedLastCall;
    decodedLastCall = true;

    speeds.resize ((size_t) numSamples);

    for (int start = 0; start < numSamples; start += chunkSamples)
    {
        const auto n = std::min (chunkSamples, numSamples - start);

        if (noiseFilterOn)
        {
            // The band's lower limit follows the record's speed.
            // The band follows the fastest the record has turned lately: it comes down only once the
            // record has stayed slow a while, so that a turn through 0 in a scratch keeps it where it is.
            if (std::abs (target) >= bandSpeed)
            {
                bandSpeed = std::abs (target);
                bandHoldLeft = bandHoldChunks;
            }
            else if (bandHoldLeft > 0)
            {
                --bandHoldLeft;
            }
            else
            {
                bandSpeed = std::max (std::abs (target), bandSpeed * bandFallPerChunk);
            }

            if (const auto step = highPassStepFor (bandSpeed); step != highPassStep)
            {
                // The carrier now leads by a different phase: later crossings are dated as if it did
                // not, so that no interval stretches or shrinks across the retuning.
                const auto& before = bandInUse.highPassSteps[(size_t) highPassStep];
                const auto& after = bandInUse.highPassSteps[(size_t) step];
                const auto omega = juce::MathConstants<double>::twoPi * std::abs (target * carrier) / rate;

                if (omega > 0.0)
                    estimator.shiftTimes (
                        (TimecodeBiquad::phaseAt (after, omega) - TimecodeBiquad::phaseAt (before, omega)) / omega);

                highPassStep = step;
                bandFilter.setHighPass (after);
            }
        }

        if (restarting && start == 0)
        {
            // The band gives out two samples late: what comes first is already known.
            float first[2]{left[0], right[0]};

            if (noiseFilterOn)
                bandFilter.nextOutput (first[0], first[1]);

            for (auto& x : first)
                x = std::isfinite (x) ? juce::jlimit (-TimecodeBandFilter::maxInput, TimecodeBandFilter::maxInput, x)
                                      : 0.0f;

            restartStream (gain * first[0], gain * first[1]);
        }

        decodeChunk (left, right, start, n, gain, gate, noiseFilterOn ? &bandFilter : nullptr);

        if (loudestPower > 0.0)
        {
            // While the crossings keep the carrier's pattern (noise does not) the memory follows the
            // carrier both ways, so that it comes down after the input gain does; otherwise it only
            // rises.
            const auto nominal = loudestPower / carrierPowerAt (loudestSpeed);
            carrierMemory = loudestOnPattern ? carrierMemory + memoryFollowPerChunk * (nominal - carrierMemory)
                                             : std::max (carrierMemory, nominal);
            loudestPower = 0.0;
        }
    }

    // A silent input lets the averages decay towards the slow denormal range.
    avgLeft = std::abs (avgLeft) < 1.0e-15f ? 0.0f : avgLeft;
    avgRight = std::abs (avgRight) < 1.0e-15f ? 0.0f : avgRight;

    const auto rms = (float) std::sqrt (powerSum / ringLength);
    levelLeft.store (rms);
    levelRight.store (rms);
}

void TimecodeDecoder::decodeChunk (float* left, float* right, int start, int numSamples, float gain, float gate,
                                   TimecodeBandFilter* band) noexcept
{
    const auto gatePower = (double) gate * gate * ringLength; // powerSum above this: the level is above the gate
    const auto found = detect (left + start, right + start, numSamples, gain, gate, band);
    quietBelow = std::max (gatePower, noiseMargin * carrierMemory * ringLength);

    // The speed runs on from event to event; each event changes it from its own sample on.
    const auto base = clock - start; // the clock stood at base + i before sample i of the block
    auto* out = speeds.data();
    auto from = start;

    for (int e = 0; e < found; ++e)
    {
        const auto& event = events[(size_t) e];
        const auto at = start + event.index;
        produceSpeeds (out, from, at, base);
        clock = base + at + 1.0;
        handle (event, gatePower);
        from = at;
    }

    produceSpeeds (out, from, start + numSamples, base);
    clock = base + start + numSamples;
    snapSpeeds (out + start, numSamples);
}

int TimecodeDecoder::detect (float* left, float* right, int numSamples, float gain, float gate,
                             TimecodeBandFilter* band) noexcept
{
    // The band, and each channel's crossings on their own; then the level window; then the two
    // channels' crossings merged in time.
    const auto t = (float) juce::jmax (1, avgSize.load());
    TimecodeCrossingDetector::Settings settings;
    settings.gain = gain;
    settings.keep = (t - 1.0f) / t; // the running average: ((t − 1) × average + x) / t
    settings.take = 1.0f / t;
    settings.threshold = threshold.load();
    settings.floor = hysteresisPerGate * gate;

    float averages[2]{avgLeft, avgRight};
    int flipsOf[2]{};
    TimecodeCrossingDetector::detectPair (detectors, left, right, numSamples, band, settings, averages,
                                          pairDistances.data(), flips[0].data(), flips[1].data(), flipsOf);
    avgLeft = averages[0];
    avgRight = averages[1];

    // The level window: a running sum in double, so that what adding and later removing the same
    // powers leaves behind is far below any level that matters (and is flushed). Flushing every
    // sum below 0.0001 would keep a signal under −40 dB at 0 for ever: one sample at a time it never
    // gets above it.
    const auto halfGainSquared = 0.5f * gain * gain;
    auto* ring = powerRing.data();
    auto writeIndex = powerWriteIndex;

    for (int done = 0; done < numSamples;)
    {
        // Up to the end of the ring, then from its start: each stretch runs four samples at a time.
        const auto n = std::min (numSamples - done, ringLength - writeIndex);
        auto* __restrict slots = ring + writeIndex;
        auto* __restrict change = changes.data() + done;
        const auto* __restrict l = left + done;
        const auto* __restrict r = right + done;

        for (int k = 0; k < n; ++k)
        {
            const auto power = halfGainSquared * (l[k] * l[k] + r[k] * r[k]);
            change[k] = (double) power - (double) slots[k];
            slots[k] = power;
        }

        done += n;
        writeIndex = writeIndex + n == ringLength ? 0 : writeIndex + n;
    }

    powerWriteIndex = writeIndex;

    // The level window's sum at each sample, in one run over the chunk.
    auto sum = powerSum;

    for (int k = 0; k < numSamples; ++k)
        changes[(size_t) k] = sum += changes[(size_t) k];

    // The two channels' flips merged in time; each list ends in a mark past the chunk.
    flips[0][(size_t) flipsOf[0]].index = flips[1][(size_t) flipsOf[1]].index = numSamples;
    int found = 0, nextLeft = 0, nextRight = 0;

    for (;;)
    {
        const auto& l = flips[0][(size_t) nextLeft];
        const auto& r = flips[1][(size_t) nextRight];
        const auto index = std::min (l.index, r.index);

        if (index >= numSamples)
            break;

        const bool left = l.index == index, right = r.index == index;
        auto& event = events[(size_t) found++];
        event.index = index;
        event.flipLeft = left ? l.direction : 0;
        event.flipRight = right ? r.direction : 0;
        event.ageLeft = l.age;
        event.ageRight = r.age;
        event.spike = (left && l.spike) || (right && r.spike);
        amplitudeOf[0] = left ? l.amplitude : amplitudeOf[0];
        amplitudeOf[1] = right ? r.amplitude : amplitudeOf[1];
        nextLeft += left ? 1 : 0;
        nextRight += right ? 1 : 0;
        event.distanceLeft = pairDistances[(size_t) (2 * index)];
        event.distanceRight = pairDistances[(size_t) (2 * index + 1)];
        event.amplitudeLeft = amplitudeOf[0];
        event.amplitudeRight = amplitudeOf[1];
        event.levelSum = changes[(size_t) index];
    }

    powerSum = sum < 1.0e-12 ? 0.0 : sum;
    return found;
}

void TimecodeDecoder::handle (const Event& event, double gatePower) noexcept
{
    if (event.spike && estimator.isLocked())
        clickHeard();

    if ((event.flipLeft | event.flipRight) == 0)
        return;

    // The gate opens at its level and, once the decoder is locked, closes 6 dB below it: a record
    // dragged slowly near the gate keeps its speed through the dips of the hand.
    const bool levelOk = event.levelSum > (estimator.isLocked() ? gateClosingPower * gatePower : gatePower);

    // The pair's power now: as one channel crosses, the other of a carrier stands at its peak.
    const auto dl = event.distanceLeft, dr = event.distanceRight;
    const auto al = event.amplitudeLeft, ar = event.amplitudeRight;
    const auto pairPower = 0.5 * ((double) dl * dl + (double) dr * dr);
    const bool matched = al < amplitudeMismatch * ar && ar < amplitudeMismatch * al;
    const bool leftInQuadrature = matched && dr * dr >= quadratureShare * ar * ar; // the left crossing
    const bool rightInQuadrature = matched && dl * dl >= quadratureShare * al * al;

    // Both in one sample: the earlier crossing first.
    if (event.flipLeft != 0 && event.flipRight != 0 && event.ageRight > event.ageLeft)
    {
        crossing (1, event.flipRight, event.ageRight, levelOk, pairPower, rightInQuadrature);
        crossing (0, event.flipLeft, event.ageLeft, levelOk, pairPower, leftInQuadrature);
    }
    else
    {
        if (event.flipLeft != 0)
            crossing (0, event.flipLeft, event.ageLeft, levelOk, pairPower, leftInQuadrature);

        if (event.flipRight != 0)
            crossing (1, event.flipRight, event.ageRight, levelOk, pairPower, rightInQuadrature);
    }
}
