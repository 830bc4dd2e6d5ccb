#include "sampler/StackWriter.h"

#include <algorithm>
#include <cmath>

double StackWriter::write (const juce::AudioBuffer<float>& input, int numSamples, juce::AudioBuffer<float>& clip,
                           double writePosition, float tempo, float decayPercent, bool stacking) noexcept
{
    const auto length = clip.getNumSamples();
    numSamples = std::min (numSamples, input.getNumSamples());

    if (length <= 0 || numSamples <= 0 || input.getNumChannels() == 0 || clip.getNumChannels() < 2
        || !std::isfinite (writePosition))
        return writePosition;

    const auto covered = (double) numSamples * (std::isfinite (tempo) && tempo > 0.0f ? (double) tempo : 1.0);
    const auto decay = stacking ? juce::jlimit (0.0f, 1.0f, decayPercent / 100.0f) : 1.0f;
    const auto target = stacking ? fadeSamples : 0;
    const auto last = input.getNumChannels() - 1;
    const float* in[2] = {input.getReadPointer (0), input.getReadPointer (std::min (1, last))};
    float* out[2] = {clip.getWritePointer (0), clip.getWritePointer (1)};
    // The play position moves backwards when the clip plays in reverse or follows a deck scratched
    // back, so the write position may lie any distance before the clip (or after it): it is wrapped
    // into the clip with a floor modulo before it becomes an index.
    const auto start = (juce::int64) floorModulo (std::floor (writePosition), length);

    for (int k = 0; (double) k < covered; ++k)
    {
        const auto destination = (int) ((start + k) % length);
        const auto source = (double) k / covered * (double) numSamples;
        const auto i0 = juce::jlimit (0, numSamples - 1, (int) source);
        const auto i1 = juce::jlimit (0, numSamples - 1, (int) (source + 1.0));
        const auto f = (float) (source - std::floor (source));

        fadeStep += target > fadeStep ? 1 : (target < fadeStep ? -1 : 0);
        const auto fade = getFade();
        const auto keep = 1.0f - fade * (1.0f - decay);

        for (int c = 0; c < 2; ++c)
        {
            const auto x = in[c][i0] + (in[c][i1] - in[c][i0]) * f;
            out[c][destination] = x * fade + keep * out[c][destination];
        }
    }

    return floorModulo (writePosition + covered, length);
}

double StackWriter::floorModulo (double position, int length) noexcept
{
    auto wrapped = std::fmod (position, (double) length);
    if (wrapped < 0.0)
        wrapped += (double) length;

    // A tiny negative remainder can round up to the length itself.
    return wrapped < (double) length ? wrapped : 0.0;
}
