#include "sampler/StackWriter.h"

#include <gtest/gtest.h>

namespace StackWriterTests
{

juce::AudioBuffer<float> filled (int length, float value)
{
    juce::AudioBuffer<float> audio (2, length);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (audio.getWritePointer (c), value, length);
    return audio;
}

TEST (StackWriter, DecaySumsKeepsAFifthOrReplacesOnceFadedIn)
{
    struct Case
    {
        float decay;
        float expected; // old 1.0 under input 0.5
    };

    for (const auto& c : {Case{100.0f, 1.5f}, Case{20.0f, 0.7f}, Case{0.0f, 0.5f}})
    {
        SCOPED_TRACE (c.decay);
        StackWriter writer;
        auto clip = filled (4000, 1.0f);
        const auto input = filled (512, 0.5f);
        double position = 0.0;

        for (int block = 0; block < 4; ++block)
            position = writer.write (input, 512, clip, position, 1.0f, c.decay, true);

        EXPECT_EQ (position, 2048.0);
        // The first pass fades in over 1000 samples; past that the law holds exactly.
        EXPECT_FLOAT_EQ (clip.getSample (0, 0), 1.0f - 0.001f * (1.0f - c.decay / 100.0f) + 0.0005f);
        EXPECT_FLOAT_EQ (clip.getSample (0, 1500), c.expected);
        EXPECT_FLOAT_EQ (clip.getSample (1, 2047), c.expected);
        EXPECT_FLOAT_EQ (clip.getSample (0, 2048), 1.0f) << "nothing is written ahead of the position";
    }
}

TEST (StackWriter, EndedPassFadesOutOverAThousandSamplesAndWrapsAtTheClipEnd)
{
    StackWriter writer;
    auto clip = filled (3000, 0.0f);
    const auto input = filled (1000, 1.0f);

    auto position = writer.write (input, 1000, clip, 2500.0, 1.0f, 100.0f, true);
    EXPECT_EQ (position, 500.0) << "the write position wraps into the clip";
    EXPECT_NEAR (clip.getSample (0, 2999), 0.5f, 1.0e-4f);
    EXPECT_FLOAT_EQ (clip.getSample (0, 499), 1.0f);
    EXPECT_FLOAT_EQ (writer.getFade(), 1.0f);

    // After stacking ends the old material is kept whole and the input fades out.
    clip.clear();
    position = writer.write (input, 1000, clip, position, 1.0f, 0.0f, false);
    EXPECT_NEAR (clip.getSample (0, 500), 0.999f, 1.0e-5f);
    EXPECT_NEAR (clip.getSample (0, 1498), 0.001f, 1.0e-5f);
    EXPECT_EQ (clip.getSample (0, 1499), 0.0f);
    EXPECT_FALSE (writer.isFading());
}

TEST (StackWriter, TempoStretchesTheBlockOverMoreClipSamples)
{
    StackWriter writer;
    auto clip = filled (4000, 0.0f);
    juce::AudioBuffer<float> ramp (1, 100);
    for (int i = 0; i < 100; ++i)
        ramp.setSample (0, i, (float) i);

    const auto position = writer.write (ramp, 100, clip, 0.0, 2.0f, 0.0f, true);
    EXPECT_EQ (position, 200.0);
    // Clip sample 2k + 1 lies halfway between input samples k and k + 1 (at the fade of 22 steps).
    EXPECT_NEAR (clip.getSample (1, 21), 10.5f * 0.022f, 1.0e-4f);
    EXPECT_NEAR (clip.getSample (1, 20), 10.0f * 0.021f, 1.0e-4f);
    EXPECT_EQ (clip.getSample (0, 200), 0.0f);
}

TEST (StackWriter, PositionsOutsideTheClipWrapIntoItBeforeWriting)
{
    // A short clip playing backwards (or following a deck scratched back) hands the writer positions
    // far before its start; positions past its end come from a clip that shrank meanwhile.
    struct Case
    {
        double position;
        int firstWritten;
    };

    constexpr int length = 1500;
    for (const auto& c : {Case{-1.0, 1499}, Case{-1501.0, 1499}, Case{-3.5 * length, 750}, Case{-1.0e12, 500},
                          Case{5.0 * length + 3.0, 3}, Case{-0.25, 1499}})
    {
        SCOPED_TRACE (c.position);
        StackWriter writer;
        auto clip = filled (length, 0.0f);
        const auto input = filled (100, 1.0f);

        const auto next = writer.write (input, 100, clip, c.position, 1.0f, 100.0f, true);

        EXPECT_GE (next, 0.0);
        EXPECT_LT (next, (double) length);
        EXPECT_NEAR (next, std::fmod ((double) c.firstWritten + 100.0, (double) length), 1.0);
        EXPECT_GT (clip.getSample (0, c.firstWritten), 0.0f) << "the pass starts where the position wraps to";
        EXPECT_EQ (clip.getSample (0, (c.firstWritten + 100) % length), 0.0f) << "and covers one block";
        EXPECT_EQ (clip.getSample (1, (c.firstWritten + length - 1) % length), 0.0f);
    }
}
} // namespace StackWriterTests
