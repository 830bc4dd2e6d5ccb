/*
 * Oscillator that turns a phase advancing by a stored increment into sine, saw, triangle, square
 * or random-walk samples and adds them to an output buffer. The setters only store atomics;
 * addToBuffer reads them, has renderSamples fill the private buffer piece by piece, and in
 * band-limited mode passes each piece through process and a high-pass before the display queue and
 * the gain ramp. While rendering, renderSamples reports jumps and corners through addEvent, so
 * setDepth has to come before it and process after it. Phase, glide, display counter and last
 * gains carry over between calls, which keeps consecutive blocks continuous. renderBlock moves the
 * phase and feeds the display without producing audio.
 */
#include "dsp/WaveGenerator.h"

#include "core/StoredValue.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

float wrapPhase (float phase) noexcept
{
    // Phases are almost always within a turn of the range; a subtraction there is exact and much
    // cheaper than fmod.
    float wrapped = phase;

    if (wrapped >= twoPi)
        wrapped = wrapped < 2.0f * twoPi ? wrapped - twoPi : std::fmod (wrapped, twoPi);
    else if (wrapped < 0.0f)
        wrapped = (wrapped >= -twoPi ? wrapped : std::fmod (wrapped, twoPi)) + twoPi;

    // Catches what the branches above let through: a tiny negative phase such as -1e-9 plus 2pi
    // rounds to 2pi itself, and NaN fails both comparisons. Both become 0, so callers can rely on
    // [0, 2pi).
    return wrapped >= 0.0f && wrapped < twoPi ? wrapped : 0.0f;
}

/** x modulo m for x in [0, 2m): the exact remainder without fmod. */
float belowOnce (float x, float m) noexcept { return x >= m ? x - m : x; }

/** Uniform numbers in [0, 1) from one lock-free source shared by every generator of the process. */
float nextSharedRandom() noexcept
{
    static std::atomic<juce::uint64> state{(juce::uint64) juce::Random().nextInt64()};

    // splitmix64: each call owns the state value it advanced past, so threads never share one.
    juce::uint64 z = state.fetch_add (0x9e3779b97f4a7c15ull, std::memory_order_relaxed) + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    // Keeps the top 24 bits, as many as a float holds exactly, and scales them by 2^-24. The
    // largest result is therefore 1 - 2^-24 and cannot round up to 1.
    return (float) (z >> 40) * (1.0f / 16777216.0f);
}

// The shapes at a phase already inside [0, 2pi); kept here so that the render loop inlines them.
inline float sineFrom (const float* table, float phase) noexcept
{
    constexpr auto size = (float) WaveGenerator::sineTableSize;
    const float x = phase * (size / twoPi);
    // Rounding in the multiplication can bring a phase just below 2pi up to the table size itself,
    // so the index is held at the last entry. The upper neighbour of that entry is entry 0, which
    // closes the cycle.
    const int index = std::min ((int) x, WaveGenerator::sineTableSize - 1);
    const float frac = x - (float) index;
    const float lower = table[index];
    const float upper = table[index + 1 < WaveGenerator::sineTableSize ? index + 1 : 0];
    return lower + frac * (upper - lower);
}

inline float triangleFrom (float phase) noexcept
{
    // The quarter-turn shift makes the wave start at 0 and rise: phase 0 gives u = 0.25, v = 0.5
    // and output 0; pi / 2 gives u = 0.5 and the peak +1; 3 pi / 2 gives u = 0 and the trough -1.
    const float u = belowOnce (phase + pi * 0.5f, twoPi) / twoPi;
    const float v = u < 0.5f ? 2.0f * u : 1.0f - 2.0f * (u - 0.5f);
    return (v - 0.5f) * 2.0f;
}

inline float shapeValue (int type, float phase, const float* sineTable) noexcept
{
    switch (type)
    {
        case WaveGenerator::sine:
            return sineFrom (sineTable, phase);
        // Both saws are 0 at phase 0 and have their jump at pi, half a turn away from the wrap.
        // The rising one climbs to almost +1 and restarts at -1. recordEdge depends on this
        // placement.
        case WaveGenerator::fallingSaw:
            return -(belowOnce (phase + pi, twoPi) / pi - 1.0f);
        case WaveGenerator::risingSaw:
            return belowOnce (phase + pi, twoPi) / pi - 1.0f;
        case WaveGenerator::triangle:
            return triangleFrom (phase);
        case WaveGenerator::square:
            return phase < pi ? 1.0f : -1.0f;
        // The random walk lands here too, since it has no shape over phase; callers must send it
        // to walkFrom first.
        default:
            return 0.0f;
    }
}

/** The random walk's next value: a uniform step limited to 10 increments, kept within -1..1. */
float walkFrom (float last, float phaseIncrement) noexcept
{
    const float r = std::min (nextSharedRandom(), 0.9999999f);
    const float limit = 10.0f * std::abs (phaseIncrement);
    // The draw covers -1..1 before it is limited, so slow oscillators mostly move by the full
    // limit: at an increment of 0.01 the limit is 0.1, and about nine draws in ten become exactly
    // +0.1 or -0.1.
    return juce::jlimit (-1.0f, 1.0f, last + juce::jlimit (-limit, limit, 2.0f * (r - 0.5f)));
}

float finiteOr (const juce::var& value, float fallback) noexcept
{
    return StoredValue::toFiniteFloat (value, fallback);
}
} // namespace

//==============================================================================
const std::vector<float>& WaveGenerator::sineTable()
{
    // The angle is accumulated in single precision, so the entries are those of the summed steps.
    static const std::vector<float> table = []
    {
        std::vector<float> t ((size_t) sineTableSize);
        float angle = 0.0f;

        for (auto& value : t)
        {
            value = std::sin (angle);
            // The step is a hundredth of a turn, whereas sineFrom maps a turn onto sineTableSize
            // entries, so the step and the table size have to change together.
            angle += 0.06283186f;
        }

        return t;
    }();

    return table;
}

WaveGenerator::WaveGenerator()
{
    // Builds the shared table now, so that its allocation does not fall into the first render
    // call.
    sineTable();
    buffer.assign ((size_t) defaultMaximumBlockSize, 0.0f);
    phaseGlide.reset (44100.0, 0.05);
    phaseGlide.setCurrentAndTargetValue (0.0f);
    dcFilter.setCoefficients (juce::IIRCoefficients::makeHighPass (44100.0, 5.0, 2.0));
}

void WaveGenerator::prepare (double newSampleRate, int maximumBlockSize)
{
    // An unusable rate leaves the previous one in force; everything below is computed from the
    // stored rate, not from the argument.
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = (float) newSampleRate;

    const double rate = sampleRate.load();
    displayFifo.setSize (std::max (512, (int) (rate * 0.25)));
    // At least one sample, because renderSamples makes no more than the buffer holds and would
    // return 0 for an empty one, which ends addToBuffer's loop.
    buffer.assign ((size_t) std::max (1, maximumBlockSize), 0.0f);

    // Current value and target are both set to the offset, so playback starts on it instead of
    // gliding there during the first 50 ms.
    glideTarget = phaseOffset.load();
    phaseGlide.reset (rate, 0.05);
    phaseGlide.setCurrentAndTargetValue (glideTarget);

    dcFilter.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 5.0, 2.0));
    dcFilter.reset();
    decimationCounter = 0;
}

void WaveGenerator::setWaveType (int type) noexcept
{
    waveType = type;
    reset();
}

float WaveGenerator::setFrequency (float radiansPerSample) noexcept
{
    // toneRatio already contains the master offset, so the two products are independent. With a
    // master of 1 and a tone offset of 12 semitones, 0.1 gives a base increment of 0.1 and a tone
    // increment of 0.2. setToneOffset changes only the ratio, which reaches the increment at the
    // next call here.
    baseIncrement = radiansPerSample * masterPitchOffset.load();
    increment = radiansPerSample * toneRatio.load();
    return baseIncrement.load();
}

float WaveGenerator::getFrequencyHz() const noexcept { return sampleRate.load() * increment.load() / twoPi; }

float WaveGenerator::setToneOffset (float semitones) noexcept
{
    const float master = masterPitchOffset.load();
    toneRatio = (master > 0.0f ? master : 1.0f) * std::pow (2.0f, semitones / 12.0f);
    return toneRatio.load();
}

float WaveGenerator::getToneOffset() const noexcept
{
    const float ratio = toneRatio.load(), master = masterPitchOffset.load();

    if (!(ratio > 0.0f && master > 0.0f))
        return 0.0f;

    // Undoes setToneOffset by taking the master's share out again: a ratio of 3 over a master of
    // 1.5 gives 12 semitones.
    return 12.0f * std::log2 (ratio) - 12.0f * std::log2 (master);
}

float WaveGenerator::sineAt (float phase) noexcept
{
    return std::isfinite (phase) ? sineFrom (sineTable().data(), wrapPhase (phase)) : 0.0f;
}

float WaveGenerator::triangleAt (float phase) noexcept
{
    return std::isfinite (phase) ? triangleFrom (wrapPhase (phase)) : 0.0f;
}

// Bends the phase by a cosine: with an amount of 0.5, phase 0 moves to 0.5 and pi to pi - 0.5,
// while pi / 2 stays. Within -1..1 the warped phase never runs backwards, which matters to
// recordEdge, where a negative step counts as a wrap.
float WaveGenerator::warpWith (float phase, float warpAmount) noexcept
{
    if (warpAmount != 0.0f)
        phase += warpAmount * std::cos (phase);

    return std::isfinite (phase) ? wrapPhase (phase) : 0.0f;
}

float WaveGenerator::warpPhase (float phase) const noexcept { return warpWith (phase, warp.load()); }

float WaveGenerator::valueFor (int type, float warped, float phaseIncrement) noexcept
{
    // Asking for a random-walk value moves the walk, as lastOutput is both its input and its
    // result. The other types leave no trace.
    if (type == randomWalk)
        return lastOutput = walkFrom (lastOutput, phaseIncrement);

    return shapeValue (type, warped, sineTable().data());
}

float WaveGenerator::valueAt (float warped) noexcept
{
    return valueFor (waveType.load(), std::isfinite (warped) ? wrapPhase (warped) : 0.0f, increment.load());
}

void WaveGenerator::updateGlideTarget() noexcept
{
    const float target = phaseOffset.load();

    // Compared with the last target, not with the glide's current value, so an unchanged offset
    // does not restart a glide under way. A non-finite offset is ignored and the old target stays.
    if (target != glideTarget && std::isfinite (target))
    {
        glideTarget = target;
        phaseGlide.setTargetValue (target);
    }
}

void WaveGenerator::recordEdge (int type, int index, float warped, float previousWarped, float phaseIncrement,
                                float warpAmount) noexcept
{
    float step = warped - previousWarped; // this sample's phase step, across the wrap

    // A fall in phase means the wrap was crossed: from 6.2 to 0.1 is -6.1, or about 0.18 forward.
    if (step < 0.0f)
        step += twoPi;

    // Without forward movement no edge can have been passed, and the divisions by step below need
    // it above zero. The negated test also turns NaN away.
    if (!(step > 0.0f))
        return;

    const auto i = (float) index;

    switch (type)
    {
        case square:
        {
            // Distance past the latest edge, as the square has one every half turn. An edge lies
            // within this sample when the step is longer than that. The event's first value is the
            // fraction of a sample since the edge minus the index, so an edge a quarter sample
            // before index 10 gives -9.75; the third is the level before minus the level after.
            const float sinceEdge = belowOnce (warped, pi);

            if (step > sinceEdge) // -1 to +1 at the wrap, +1 to -1 at pi
                addEvent ({sinceEdge / step - i, 0.0f, step > warped ? -2.0f : 2.0f, 0.0f});

            break;
        }

        case fallingSaw:
        case risingSaw:
        {
            const float sinceEdge = belowOnce (warped, pi);

            if (step < warped && step > sinceEdge) // the jump at pi, not the continuous wrap
                addEvent ({sinceEdge / step - i, 0.0f, type == fallingSaw ? -2.0f : 2.0f, 0.0f});

            break;
        }

        case triangle:
        {
            // Phase travelled since each corner, the lower at 3 pi / 2 and the upper at pi / 2. A
            // warped phase of 1.6 is about 0.03 past the upper corner, so any longer step has just
            // crossed it.
            const float pastLowerCorner = belowOnce (warped + pi * 0.5f, twoPi);
            const float pastUpperCorner = belowOnce (warped + pi * 1.5f, twoPi);
            float corner = 0.0f, sinceCorner = 0.0f;

            if (step > pastUpperCorner)
            {
                corner = pi * 0.5f;
                sinceCorner = pastUpperCorner;
            }
            else if (step > pastLowerCorner)
            {
                corner = pi * 1.5f;
                sinceCorner = pastLowerCorner;
            }
            else
            {
                break;
            }

            // The slope change per sample, measured on the wave itself so that warp is taken into
            // account. The ramp residual spans the table, (size - 1) / oversampling / depth samples.
            const float h = 0.0001f;
            const float before = triangleAt (warpWith (corner - h, warpAmount));
            const float at = triangleAt (warpWith (corner, warpAmount));
            const float after = triangleAt (warpWith (corner + h, warpAmount));
            // Difference of the slopes on either side, per radian, turned into a change per
            // sample. Unwarped, the slope goes from 2 / pi to -2 / pi at the upper corner, so an
            // increment of 0.1 gives about -0.127.
            const float slopeChange = ((after - at) - (at - before)) / h * phaseIncrement;
            const auto residualSamples = (float) (getRampTable().size() - 1) / (oversampling * getDepth());

            addEvent ({sinceCorner / step - i, 0.0f, 0.0f, slopeChange * residualSamples});
            break;
        }

        default:
            break;
    }
}

float WaveGenerator::gainForPan (float panPosition, bool rightChannel) noexcept
{
    // -3 dB for each channel at the centre.
    const float dB = rightChannel ? 3.0f - 3.0f / panPosition : 3.0f - 3.0f / (1.0f - panPosition);
    // The curve is steep towards the far side: at pan 0.01 the left channel sits at about -0.03 dB
    // and the right at -297 dB, which is cut to true silence here. The pan must stay inside 0..1
    // exclusive to avoid dividing by zero; targetGain limits it.
    return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;
}

int WaveGenerator::renderSamples (int numSamples) noexcept
{
    // May make fewer samples than asked for; the returned count tells the caller how far it got.
    const int n = std::min (numSamples, (int) buffer.size());
    const float inc = increment.load();

    if (n <= 0 || inc == 0.0f || !std::isfinite (inc))
        return 0;

    const float base = baseIncrement.load();
    const float warpAmount = warp.load();
    const int type = waveType.load();
    const int currentMode = mode.load();
    // With equal increments there is no separate tone to restart, so sync is left out.
    const bool sync = hardSync.load() && base != inc && base > 0.0f && std::isfinite (base);
    float ph = phase.load();

    if (!std::isfinite (ph))
        ph = 0.0f;

    updateGlideTarget();

    // The loop keeps its state in locals and writes it back once.
    const float* sineData = sineTable().data();
    const bool recordEdges = currentMode != control;
    const bool shapeHasEdges = recordEdges && type != sine && type != randomWalk;
    float previousWarped = previousWarpedPhase;
    float last = lastOutput;
    float difference = lastDifference;

    for (int i = 0; i < n; ++i)
    {
        const float previousOffset = phaseGlide.getCurrentValue();
        // Only the change of the offset is added to the phase, so the phase already contains the
        // offset reached so far and nothing has to be added when reading the shape.
        const float delta = phaseGlide.getNextValue() - previousOffset;
        bool restarted = false;

        if (sync)
        {
            syncPhase = wrapPhase (base + syncPhase + delta + twoPi);

            // Without a wrap the new phase is at least one increment. From 6.1 with a base of 0.3
            // it becomes about 0.117, which is less than 0.3, so the wrap happened q = 0.39 of a
            // sample ago.
            if (base > syncPhase) // the master wrapped during this sample
            {
                const float q = syncPhase / base;
                const float atWrap = wrapPhase (inc * (1.0f - q) + ph);
                // valueFor reads and moves the member for a random walk, so the local copy is
                // handed over before the two calls and taken back after them.
                lastOutput = last;
                const float valueBefore = valueFor (type, warpWith (atWrap, warpAmount), inc);
                const float valueAfter = valueFor (type, warpWith (0.0f, warpAmount), inc);
                last = lastOutput;

                // Nobody takes the events of a control oscillator, so it records none.
                if (recordEdges)
                    addEvent ({q - (float) i, 0.0f, valueBefore - valueAfter, 0.0f});

                // Set back so that the ordinary add below lands on inc * q, the distance covered
                // since the restart: with inc = 0.5 and q = 0.39 that is about 0.195.
                ph = twoPi - inc * (1.0f - q);
                restarted = true;
            }
        }

        ph = wrapPhase (ph + (inc + delta)); // one add on the phase's own chain
        const float warped = warpAmount != 0.0f ? warpWith (ph, warpAmount) : ph;

        // A restarted sample already has its sync event, and its step from the previous phase is
        // no real movement. Triangle corners are left out during a glide, since their slope change
        // is scaled by the increment alone.
        if (shapeHasEdges && !restarted && (type != triangle || delta == 0.0f))
            recordEdge (type, i, warped, previousWarped, inc, warpAmount);

        const float value = type == randomWalk ? walkFrom (last, inc) : shapeValue (type, warped, sineData);
        buffer[(size_t) i] = value;
        previousWarped = warped;
        difference = value - last;
        last = value;
    }

    warpedPhase = previousWarped;
    previousWarpedPhase = previousWarped;
    lastOutput = last;
    lastDifference = difference;
    // The unwarped phase is what carries over, so a new warp amount bends the next block without
    // shifting the oscillator's position.
    phase = ph;
    return n;
}

void WaveGenerator::pushDisplayValues (const float* samples, int numSamples) noexcept
{
    int k = decimationCounter;

    for (; k < numSamples; k += displayDecimation)
        if (std::abs (samples[k]) < 10.0f)
            displayFifo.push (samples[k]);

    // Carries the remainder over so that the spacing ignores block borders: if the decimation were
    // 32, a block of 100 would take 0, 32, 64 and 96, and the next block would start at 28.
    decimationCounter = k - numSamples;
}

float WaveGenerator::targetGain (bool rightChannel) const noexcept
{
    const float panPosition = juce::jlimit (0.01f, 0.99f, std::isfinite (pan.load()) ? pan.load() : 0.5f);
    const float gainScale = volume.load();
    const float volumeGain = std::isfinite (gainScale) ? gainScale : 0.0f;
    return gainForPan (panPosition, rightChannel) * volumeGain;
}

void WaveGenerator::settleGains() noexcept
{
    // With the last gains already at their targets, the next addToBuffer starts at full level
    // instead of ramping.
    lastGainLeft = targetGain (false);
    lastGainRight = targetGain (true);
}

void WaveGenerator::addToBuffer (juce::AudioBuffer<float>& out, int numSamples) noexcept
{
    const int n = std::min (numSamples, out.getNumSamples());
    const float inc = increment.load();
    const float gainScale = volume.load();

    if (n <= 0 || out.getNumChannels() == 0 || !std::isfinite (inc) || inc > pi || inc == 0.0f)
        return;

    // Silence is skipped only once the last gains have reached zero too; after the volume drops to
    // 0, one more block is rendered to ramp down. The phase stands still while blocks are skipped.
    if (gainScale == 0.0f && lastGainLeft == 0.0f && lastGainRight == 0.0f)
        return;

    const int currentMode = mode.load();
    const double rate = sampleRate.load();
    bool runFilter = false;

    if (currentMode == bandLimited)
    {
        // Must precede renderSamples, because recordEdge reads the depth to scale triangle
        // corners. inc / pi is the tone's frequency as a fraction of Nyquist.
        setDepth (inc / pi * blepOvertoneDepth.load());

        // The high-pass follows the master: half its frequency, from 20 Hz up.
        const double masterHz = baseIncrement.load() / twoPi * rate;

        if (masterHz >= 20.0 && masterHz * 0.5 < rate * 0.5)
        {
            dcFilter.setCoefficients (
                juce::IIRCoefficients::makeHighPass (rate, masterHz * 0.5, 1.0 / std::sqrt (2.0)));
            runFilter = true;
        }
    }

    const float sign = stereo.load() ? -1.0f : 1.0f;
    const float targetLeft = targetGain (false);
    const float targetRight = targetGain (true);
    const float startLeft = lastGainLeft;
    const float startRight = lastGainRight;

    // Blocks longer than the render buffer are made in pieces; the gain ramp spans the whole block.
    for (int done = 0; done < n;)
    {
        const int length = renderSamples (n - done);

        // The increment is atomic and renderSamples loads it afresh, so it can turn 0 after the
        // check above; without this exit the loop would never advance.
        if (length <= 0)
            break;

        float* samples = buffer.data();

        if (currentMode == bandLimited)
        {
            process (samples, length);

            if (runFilter)
                dcFilter.processSamples (samples, length);
        }

        pushDisplayValues (samples, length);

        auto addChannel = [&] (int channel, float start, float target)
        {
            if (channel >= out.getNumChannels())
                return;

            if (juce::approximatelyEqual (start, target))
            {
                out.addFrom (channel, done, samples, length, start);
            }
            else
            {
                // Measured over the whole block, so pieces join up: from 0 to 1 over 1000 samples
                // with a buffer of 512, the first piece ends at 0.512 and the second starts there.
                const float step = (target - start) / (float) n;
                out.addFromWithRamp (channel, done, samples, length, start + step * (float) done,
                                     start + step * (float) (done + length));
            }
        };

        addChannel (1, startRight * sign, targetRight * sign);
        addChannel (0, startLeft, targetLeft);
        done += length;
    }

    lastGainLeft = targetLeft;
    lastGainRight = targetRight;
}

void WaveGenerator::renderBlock (int numSamples) noexcept
{
    const float inc = increment.load();

    if (numSamples <= 0 || inc == 0.0f || !std::isfinite (inc))
        return;

    const float warpAmount = warp.load();
    const int type = waveType.load();
    float ph = phase.load();

    if (!std::isfinite (ph))
        ph = 0.0f;

    int k = decimationCounter;

    // Computes just the displayed samples, each straight from its distance to the block start. A
    // random walk therefore moves once per displayed value here, not once per sample.
    for (; k < numSamples; k += displayDecimation)
        displayFifo.push (valueFor (type, warpWith (wrapPhase (inc * (float) k + ph), warpAmount), inc));

    decimationCounter = k - numSamples;

    updateGlideTarget();
    const float previousOffset = phaseGlide.getCurrentValue();
    // skip moves the glide over the whole block at once, and the difference is the total offset
    // change that renderSamples would have added sample by sample.
    const float delta = phaseGlide.skip (numSamples) - previousOffset;
    phase = wrapPhase ((float) numSamples * inc + ph + delta);
}

void WaveGenerator::saveState (juce::ValueTree& tree) const
{
    tree.setProperty ("waveType", waveType.load(), nullptr);
    tree.setProperty ("masterPitchOffset", masterPitchOffset.load(), nullptr);
    tree.setProperty ("volume", volume.load(), nullptr);
    tree.setProperty ("pan", pan.load(), nullptr);
    tree.setProperty ("skew", warp.load(), nullptr);
    tree.setProperty ("blepOvertoneDepth", blepOvertoneDepth.load(), nullptr);
    tree.setProperty ("phaseAngleTarget", phaseOffset.load(), nullptr);
    tree.setProperty ("stereo", stereo.load(), nullptr);
    tree.setProperty ("hardSync", hardSync.load(), nullptr);
    // Stored in semitones relative to the master, not as the ratio, so loadState has to combine it
    // with the master again.
    tree.setProperty ("toneOffset", getToneOffset(), nullptr);
}

void WaveGenerator::loadState (const juce::ValueTree& tree)
{
    setWaveType (StoredValue::toIntClamped (tree.getProperty ("waveType", 0), sine));

    // The master is restored before the tone ratio, which is built on it. A missing volume, pan,
    // skew or phase angle keeps its current value, while the other properties fall back to fixed
    // defaults.
    const float master = finiteOr (tree.getProperty ("masterPitchOffset", 1.0), 1.0f);
    masterPitchOffset = master > 0.0f ? master : 1.0f;
    volume = finiteOr (tree.getProperty ("volume", volume.load()), volume.load());
    pan = finiteOr (tree.getProperty ("pan", pan.load()), pan.load());
    warp = finiteOr (tree.getProperty ("skew", warp.load()), warp.load());
    blepOvertoneDepth = finiteOr (tree.getProperty ("blepOvertoneDepth", 64.0), 64.0f);
    phaseOffset = finiteOr (tree.getProperty ("phaseAngleTarget", phaseOffset.load()), phaseOffset.load());
    stereo = StoredValue::toBool (tree.getProperty ("stereo", false), false);
    hardSync = StoredValue::toBool (tree.getProperty ("hardSync", true), true);

    // An offset so large that the ratio overflows is no offset.
    const float toneOffset = finiteOr (tree.getProperty ("toneOffset", 0.0), 0.0f);
    const float ratio = masterPitchOffset.load() * std::pow (2.0f, toneOffset / 12.0f);
    // An offset of 12 over a master of 1 gives 2; an offset of 2000 would need 2^166, beyond a
    // float, so the ratio becomes the master alone.
    toneRatio = std::isfinite (ratio) && ratio > 0.0f ? ratio : masterPitchOffset.load();
}
