#include "dsp/RingRoutines.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace RingRoutinesTests
{

juce::AudioBuffer<float> numbered (int numSamples, float offset)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, offset + (float) (i + 1) * (channel == 0 ? 1.0f : -0.5f));
    return buffer;
}

float gainAt (int k, int n, float g0, float g1) { return g0 + (float) k * (g1 - g0) / (float) n; }

struct RingCase
{
    int ringLength;
    int index;
    int blockLength;
    float g0, g1;
};

// Blocks shorter than, equal to and (several times) longer than the ring, starting anywhere in it.
const RingCase ringCases[] = {
    {16, 0, 5, 1.0f, 1.0f},  {16, 13, 5, 1.0f, 1.0f}, {16, 15, 16, 0.0f, 1.0f}, {16, 3, 40, 0.5f, 2.0f},
    {7, 6, 50, 1.0f, 0.25f}, {1, 0, 9, 1.0f, 0.0f},   {16, 16, 4, 1.0f, 1.0f},  {16, -1, 4, 1.0f, 1.0f},
};

TEST (RingRoutines, BlockRoutinesWrapAsOftenAsNeededWithOneUnbrokenGainRamp)
{
    for (const auto& c : ringCases)
    {
        SCOPED_TRACE (juce::String (c.ringLength) + " / " + juce::String (c.index) + " / "
                      + juce::String (c.blockLength));
        const bool inside = juce::isPositiveAndBelow (c.index, c.ringLength);
        const auto ringAt = [&] (int k) { return (c.index + k) % c.ringLength; };

        // Into the ring: sample k lands at (index + k) mod R; later samples overwrite earlier ones.
        for (const bool adding : {false, true})
        {
            auto ring = numbered (c.ringLength, 100.0f);
            auto expected = ring;
            const auto block = numbered (c.blockLength, 0.0f);

            if (adding)
                RingRoutines::addIntoRing (ring, c.index, block, c.blockLength, c.g0, c.g1);
            else
                RingRoutines::copyIntoRing (ring, c.index, block, c.blockLength, c.g0, c.g1);

            if (inside)
                for (int channel = 0; channel < 2; ++channel)
                    for (int k = 0; k < c.blockLength; ++k)
                    {
                        auto* slot = expected.getWritePointer (channel, ringAt (k));
                        const auto value = block.getSample (channel, k) * gainAt (k, c.blockLength, c.g0, c.g1);
                        *slot = adding ? *slot + value : value;
                    }

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < c.ringLength; ++i)
                    ASSERT_NEAR (ring.getSample (channel, i), expected.getSample (channel, i), 1.0e-3f)
                        << (adding ? "add" : "copy") << " channel " << channel << " at " << i;
        }

        // Out of the ring: sample k reads (index + k) mod R.
        for (const bool adding : {false, true})
        {
            const auto ring = numbered (c.ringLength, 100.0f);
            auto block = numbered (c.blockLength, 0.0f);
            auto expected = block;

            if (adding)
                RingRoutines::addFromRing (block, c.blockLength, ring, c.index, c.g0, c.g1);
            else
                RingRoutines::copyFromRing (block, c.blockLength, ring, c.index, c.g0, c.g1);

            if (inside)
                for (int channel = 0; channel < 2; ++channel)
                    for (int k = 0; k < c.blockLength; ++k)
                    {
                        const auto value = ring.getSample (channel, ringAt (k)) * gainAt (k, c.blockLength, c.g0, c.g1);
                        auto* slot = expected.getWritePointer (channel, k);
                        *slot = adding ? *slot + value : value;
                    }

            for (int channel = 0; channel < 2; ++channel)
                for (int k = 0; k < c.blockLength; ++k)
                    ASSERT_NEAR (block.getSample (channel, k), expected.getSample (channel, k), 1.0e-3f)
                        << (adding ? "add" : "copy") << " channel " << channel << " at " << k;
        }
    }
}

TEST (RingRoutines, ModulatedReadInterpolatesTowardTheDirectionOfTravel)
{
    constexpr int length = 8;
    juce::AudioBuffer<float> line (1, length);
    for (int i = 0; i < length; ++i)
        line.setSample (0, i, (float) ((i * 7) % 5) + 0.5f * (float) i); // no two neighbours alike

    const auto x = [&] (int i) { return line.getSample (0, (i + length) % length); };

    struct ReadCase
    {
        double start;
        double increment;
        std::vector<float> expected;
    };

    const ReadCase cases[] = {
        // Whole-number start, unit steps: a plain copy, wrapping at the end.
        {5.0, 1.0, {x (5), x (6), x (7), x (0), x (1)}},
        {2.25, 1.0, {0.75f * x (2) + 0.25f * x (3), 0.75f * x (3) + 0.25f * x (4)}},
        {2.25, -1.0, {0.25f * x (2) + 0.75f * x (1), 0.25f * x (1) + 0.75f * x (0)}},
        // Between 0 and 1 going backwards the read stays on sample 0.
        {0.5, -1.0, {x (0)}},
        // Crossing the end going forwards blends the last sample with the first.
        {7.5, 1.0, {0.5f * x (7) + 0.5f * x (0), 0.5f * x (0) + 0.5f * x (1)}},
        // Going backwards past the start wraps to the end, with the fraction of the wrapped position.
        {0.25, -0.5, {x (0), 0.75f * x (7) + 0.25f * x (6)}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + " by " + juce::String (c.increment));
        const auto n = (int) c.expected.size();
        std::vector<double> increments ((size_t) n, c.increment);
        const double* incrementChannels[1] = {increments.data()};
        juce::AudioBuffer<float> out (1, n);
        out.clear();

        RingRoutines::readModulatedDelay (line, out, incrementChannels, &c.start, n);

        for (int k = 0; k < n; ++k)
            EXPECT_NEAR (out.getSample (0, k), c.expected[(size_t) k], 1.0e-5f) << k;
    }

    // A step longer than the line, or a position that is not a number, ends the read safely.
    for (const auto start : {100.0, std::numeric_limits<double>::quiet_NaN()})
    {
        std::vector<double> increments (4, 1.0);
        const double* incrementChannels[1] = {increments.data()};
        juce::AudioBuffer<float> out (1, 4);
        out.clear();
        RingRoutines::readModulatedDelay (line, out, incrementChannels, &start, 4);
        EXPECT_EQ (out.getMagnitude (0, 4), 0.0f);
    }
}

} // namespace RingRoutinesTests
