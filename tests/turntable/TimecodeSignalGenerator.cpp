#include "tests/turntable/TimecodeSignalGenerator.h"

#include <algorithm>
#include <cmath>

namespace gravik::test
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

/** The playback equalisation of a phono stage (time constants 3180, 318 and 75 µs), as a gain. */
double phonoStageGain (double frequency)
{
    const auto w = twoPi * frequency;
    const auto magnitude = [w] (double t) { return std::sqrt (1.0 + w * t * w * t); };
    return magnitude (318e-6) / (magnitude (3180e-6) * magnitude (75e-6));
}

/** A well-mixed 64-bit hash: bit k of a long pseudo-random sequence, for any k. */
std::uint64_t mix (std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

constexpr double bitTransitionCycles = 0.25; // how long a level change takes
} // namespace

double TimecodeSignalGenerator::carrierFor (int recordType)
{
    // The carriers of the records the decks accept, written out here independently of the decoder.
    static const double carriers[] = {0.0, 1200.0, -2000.0, -3000.0, 1200.0, -1000.0, 1200.0, 3000.0};
    return recordType >= 0 && recordType < 8 ? carriers[recordType] : 0.0;
}

int TimecodeSignalGenerator::bitChannelFor (int recordType)
{
    // Records differ in the channel they press their bits into; both kinds are covered.
    static const int channels[] = {0, 1, 0, 0, 1, 0, 0, 1};
    return recordType >= 0 && recordType < 8 ? channels[recordType] : 0;
}

TimecodeSignalGenerator::TimecodeSignalGenerator (double rate, double carrier) : sampleRate (rate), carrierHz (carrier)
{
}

TimecodeSignalGenerator TimecodeSignalGenerator::realistic (int recordType, double snrDb, double rate,
                                                            std::uint32_t seed, NoiseShape noiseShape)
{
    TimecodeSignalGenerator record (rate, carrierFor (recordType));
    record.setBitModulation (0.35, bitChannelFor (recordType), seed);
    record.setWowAndFlutter (0.0005, 0.5556, 0.0002, 8.0);
    record.setCartridgeResponse (true);
    record.setRumble (30.0, seed + 1);
    record.setNoise (snrDb, seed + 2, noiseShape);
    record.setClicks (3.0, 0.5, seed + 3);
    record.setChannelImbalance (-1.0);
    record.setPhaseError (5.0);
    return record;
}

void TimecodeSignalGenerator::setSpeed (Profile newSpeedProfile) { speedProfile = std::move (newSpeedProfile); }

void TimecodeSignalGenerator::setLevel (Profile newLevelProfile) { levelProfile = std::move (newLevelProfile); }

void TimecodeSignalGenerator::setNoise (double snrDb, std::uint32_t seed, NoiseShape shape)
{
    noiseScale = std::pow (10.0, -snrDb / 20.0);
    noiseShape = shape;
    random.seed (seed);
    gaussian.reset();

    for (auto& state : phonoState)
        std::fill (std::begin (state), std::end (state), 0.0);

    if (shape != NoiseShape::phono)
        return;

    // The playback equalisation (1 + s·318 µs) / ((1 + s·3180 µs)(1 + s·75 µs)) by the bilinear
    // transform: a shelf and a pole.
    const auto k = 2.0 * sampleRate;
    const auto shelfA0 = 1.0 + k * 3180e-6;
    phonoCoefficients[0] = (1.0 + k * 318e-6) / shelfA0;
    phonoCoefficients[1] = (1.0 - k * 318e-6) / shelfA0;
    phonoCoefficients[2] = (1.0 - k * 3180e-6) / shelfA0;
    const auto poleA0 = 1.0 + k * 75e-6;
    phonoCoefficients[3] = 1.0 / poleA0;
    phonoCoefficients[4] = (1.0 - k * 75e-6) / poleA0;

    // Scaled to unit RMS over the whole band: the RMS of unit white noise through it is the root of
    // the sum of its impulse response's squares (which has died away long before a second is over).
    double energy = 0.0, state[3]{};

    for (int i = 0; i < (int) sampleRate; ++i)
    {
        const auto y = phonoStep (state, i == 0 ? 1.0 : 0.0);
        energy += y * y;
    }

    phonoScale = 1.0 / std::sqrt (energy);
}

void TimecodeSignalGenerator::addDropout (double startSeconds, double lengthSeconds)
{
    dropouts.emplace_back (startSeconds, startSeconds + lengthSeconds);
}

void TimecodeSignalGenerator::setBitModulation (double depth, int channel, std::uint32_t seed)
{
    bitDepth = depth;
    bitChannel = channel;
    bitSeed = mix (seed);
}

void TimecodeSignalGenerator::setWowAndFlutter (double newWowDepth, double newWowHz, double newFlutterDepth,
                                                double newFlutterHz)
{
    wowDepth = newWowDepth;
    wowHz = newWowHz;
    flutterDepth = newFlutterDepth;
    flutterHz = newFlutterHz;
}

void TimecodeSignalGenerator::setRumble (double dbBelowCarrier, std::uint32_t seed)
{
    // Two one-pole low-passes at 20 Hz on white noise; their output's RMS per unit of input RMS is
    // (1 − a)² √((1 + a²) / (1 − a²)³), which the scale undoes.
    rumblePole = std::exp (-twoPi * 20.0 / sampleRate);
    const auto a = rumblePole;
    const auto gain = (1.0 - a) * (1.0 - a) * std::sqrt ((1.0 + a * a) / std::pow (1.0 - a * a, 3.0));
    rumbleScale = std::pow (10.0, -dbBelowCarrier / 20.0) / gain;
    rumbleRandom.seed (seed);
    rumbleGaussian.reset();
}

void TimecodeSignalGenerator::setClicks (double perSecond, double relativePeak, std::uint32_t seed)
{
    clickChance = perSecond / sampleRate;
    clickPeak = relativePeak;
    clickDecay = std::exp (-1.0 / (0.1e-3 * sampleRate)); // a tenth of a millisecond
    clickRandom.seed (seed);
}

double TimecodeSignalGenerator::valueAt (const Profile& profile, double seconds)
{
    if (profile.empty())
        return 0.0;

    // The first point after the moment; the one before it is the last at or before the moment.
    const auto next = std::upper_bound (profile.begin(), profile.end(), seconds,
                                        [] (double s, const auto& point) { return s < point.first; });

    if (next == profile.begin())
        return profile.front().second;

    const auto& [t0, v0] = *(next - 1);

    if (next == profile.end())
        return v0;

    const auto& [t1, v1] = *next;
    return v0 + (v1 - v0) * (seconds - t0) / (t1 - t0);
}

double TimecodeSignalGenerator::speedAt (double seconds) const
{
    const auto platter = 1.0 + wowDepth * std::sin (twoPi * wowHz * seconds)
                         + flutterDepth * std::sin (twoPi * flutterHz * seconds + 1.0);
    return valueAt (speedProfile, seconds) * platter;
}

bool TimecodeSignalGenerator::inDropout (double seconds) const
{
    for (const auto& [start, end] : dropouts)
        if (seconds >= start && seconds < end)
            return true;

    return false;
}

double TimecodeSignalGenerator::cartridgeGain (double speed) const
{
    // The output follows the stylus speed, and the phono stage's equalisation at the frequency the
    // carrier now plays at, against both at nominal speed.
    const auto nominal = std::abs (carrierHz);
    const auto s = std::abs (speed);
    return s * phonoStageGain (nominal * s) / phonoStageGain (nominal);
}

double TimecodeSignalGenerator::bitLevel (double cyclePosition) const
{
    const auto levelOf = [this] (double k)
    { return (mix ((std::uint64_t) (std::int64_t) k ^ bitSeed) >> 63) != 0 ? 1.0 : 1.0 - bitDepth; };

    // Cycle k runs from one upward zero crossing (k) to the next; the level changes over a short
    // stretch centred on each crossing.
    const auto k = std::floor (cyclePosition);
    const auto u = cyclePosition - k;
    const auto half = 0.5 * bitTransitionCycles;

    if (u < half)
    {
        const auto x = 0.5 + u / bitTransitionCycles;
        return levelOf (k - 1.0) + (levelOf (k) - levelOf (k - 1.0)) * (0.5 - 0.5 * std::cos (pi * x));
    }

    if (u > 1.0 - half)
    {
        const auto x = (u - (1.0 - half)) / bitTransitionCycles;
        return levelOf (k) + (levelOf (k + 1.0) - levelOf (k)) * (0.5 - 0.5 * std::cos (pi * x));
    }

    return levelOf (k);
}

double TimecodeSignalGenerator::phonoStep (double (&state)[3], double x) const
{
    const auto* c = phonoCoefficients;
    const auto shelf = c[0] * x + c[1] * state[0] - c[2] * state[1];
    const auto pole = c[3] * (shelf + state[1]) - c[4] * state[2];
    state[0] = x;
    state[1] = shelf;
    state[2] = pole;
    return pole;
}

double TimecodeSignalGenerator::noiseSample (int channel)
{
    const auto x = gaussian (random);
    return noiseShape == NoiseShape::phono ? phonoScale * phonoStep (phonoState[channel], x) : x;
}

double TimecodeSignalGenerator::clickSample (double& state, double decay, double size, std::mt19937& source)
{
    state *= decay;

    if (size != 0.0)
    {
        std::uniform_real_distribution<double> magnitude (0.3, 1.0);
        state += (source() & 1u ? size : -size) * magnitude (source);
    }

    return state;
}

void TimecodeSignalGenerator::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                      int leftChannel)
{
    jassert (leftChannel >= 0 && leftChannel + 1 < buffer.getNumChannels());
    jassert (startSample >= 0 && startSample + numSamples <= buffer.getNumSamples());

    auto* left = buffer.getWritePointer (leftChannel, startSample);
    auto* right = buffer.getWritePointer (leftChannel + 1, startSample);
    const auto polarity = carrierHz < 0.0 ? -1.0 : 1.0;
    const auto rightOffset = polarity * (twoPi / 4.0 + phaseError);
    std::uniform_real_distribution<double> chance (0.0, 1.0);

    for (int i = 0; i < numSamples; ++i, ++position)
    {
        const auto seconds = (double) position / sampleRate;
        const auto speed = speedAt (seconds);

        // Rumble and clicks run on through a dropout, unheard, so that a dropout changes nothing after it.
        double rumble[2]{};

        if (rumbleScale > 0.0)
        {
            for (int n = 0; n < 2; ++n)
            {
                const auto in = rumbleGaussian (rumbleRandom);
                rumbleState[n][0] = rumblePole * rumbleState[n][0] + (1.0 - rumblePole) * in;
                rumbleState[n][1] = rumblePole * rumbleState[n][1] + (1.0 - rumblePole) * rumbleState[n][0];
            }

            rumble[0] = rumbleState[0][1];
            rumble[1] = -0.6 * rumbleState[0][1] + 0.8 * rumbleState[1][1];
        }

        double clicks[2]{};

        if (clickChance > 0.0)
        {
            const auto size = chance (clickRandom) < clickChance ? clickPeak : 0.0;
            clicks[0] = clickSample (clickState[0], clickDecay, size, clickRandom);
            clicks[1] = clickSample (clickState[1], clickDecay, size, clickRandom);
        }

        if (inDropout (seconds))
        {
            left[i] = right[i] = 0.0f;
        }
        else
        {
            const auto level = valueAt (levelProfile, seconds);
            const auto carrierLevel = cartridge ? level * cartridgeGain (speed) : level;
            const auto noiseRms = noiseScale * level / std::sqrt (2.0);
            const auto leftCycle = (double) cycle + phase / twoPi;
            const auto rightCycle = leftCycle - rightOffset / twoPi;
            auto l = carrierLevel * std::sin (phase);
            auto r = carrierLevel * rightGain * std::sin (phase - rightOffset);

            if (bitDepth > 0.0)
                (bitChannel == 0 ? l : r) *= bitLevel (bitChannel == 0 ? leftCycle : rightCycle);

            const auto rumbleRms = rumbleScale * level / std::sqrt (2.0);
            l += dcOffset + noiseRms * noiseSample (0) + rumbleRms * rumble[0] + level * clicks[0];
            r += dcOffset + noiseRms * noiseSample (1) + rumbleRms * rumble[1] + level * clicks[1];
            left[i] = (float) l;
            right[i] = (float) r;
        }

        // The record keeps turning through a dropout; only the signal is lost.
        phase += twoPi * std::abs (carrierHz) * speed / sampleRate;

        while (phase >= twoPi)
        {
            phase -= twoPi;
            ++cycle;
        }

        while (phase < 0.0)
        {
            phase += twoPi;
            --cycle;
        }
    }
}
} // namespace gravik::test
