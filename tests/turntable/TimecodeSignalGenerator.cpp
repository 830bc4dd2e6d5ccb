#include "tests/turntable/TimecodeSignalGenerator.h"

#include <cmath>

namespace gravik::test
{
namespace
{
constexpr double twoPi = 6.283185307179586476925;
} // namespace

double TimecodeSignalGenerator::carrierFor (int recordType)
{
    // The carriers of the records the decks accept, written out here independently of the decoder.
    static const double carriers[] = {0.0, 1200.0, -2000.0, -3000.0, 1200.0, -1000.0, 1200.0, 3000.0};
    return recordType >= 0 && recordType < 8 ? carriers[recordType] : 0.0;
}

TimecodeSignalGenerator::TimecodeSignalGenerator (double rate, double carrier) : sampleRate (rate), carrierHz (carrier)
{
}

void TimecodeSignalGenerator::setSpeed (Profile newSpeedProfile) { speedProfile = std::move (newSpeedProfile); }

void TimecodeSignalGenerator::setLevel (Profile newLevelProfile) { levelProfile = std::move (newLevelProfile); }

void TimecodeSignalGenerator::setNoise (double snrDb, std::uint32_t seed)
{
    noiseScale = std::pow (10.0, -snrDb / 20.0);
    random.seed (seed);
    gaussian.reset();
}

void TimecodeSignalGenerator::addDropout (double startSeconds, double lengthSeconds)
{
    dropouts.emplace_back (startSeconds, startSeconds + lengthSeconds);
}

double TimecodeSignalGenerator::valueAt (const Profile& profile, double seconds)
{
    if (profile.empty())
        return 0.0;

    if (seconds < profile.front().first)
        return profile.front().second;

    for (size_t i = profile.size() - 1; i > 0; --i)
    {
        const auto& [t1, v1] = profile[i];
        const auto& [t0, v0] = profile[i - 1];

        if (seconds >= t1)
            return v1;

        if (seconds >= t0)
            return t1 > t0 ? v0 + (v1 - v0) * (seconds - t0) / (t1 - t0) : v1;
    }

    return profile.front().second;
}

bool TimecodeSignalGenerator::inDropout (double seconds) const
{
    for (const auto& [start, end] : dropouts)
        if (seconds >= start && seconds < end)
            return true;

    return false;
}

void TimecodeSignalGenerator::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                      int leftChannel)
{
    jassert (leftChannel >= 0 && leftChannel + 1 < buffer.getNumChannels());
    jassert (startSample >= 0 && startSample + numSamples <= buffer.getNumSamples());

    auto* left = buffer.getWritePointer (leftChannel, startSample);
    auto* right = buffer.getWritePointer (leftChannel + 1, startSample);
    const auto quarter = (carrierHz < 0.0 ? -1.0 : 1.0) * twoPi / 4.0;

    for (int i = 0; i < numSamples; ++i, ++position)
    {
        const auto seconds = (double) position / sampleRate;

        if (inDropout (seconds))
        {
            left[i] = right[i] = 0.0f;
        }
        else
        {
            const auto level = valueAt (levelProfile, seconds);
            const auto noiseRms = noiseScale * level / std::sqrt (2.0);
            left[i] = (float) (level * std::sin (phase) + dcOffset + noiseRms * gaussian (random));
            right[i] = (float) (level * std::sin (phase - quarter) + dcOffset + noiseRms * gaussian (random));
        }

        // The record keeps turning through a dropout; only the signal is lost.
        phase = std::fmod (phase + twoPi * std::abs (carrierHz) * speedAt (seconds) / sampleRate, twoPi);
    }
}
} // namespace gravik::test
