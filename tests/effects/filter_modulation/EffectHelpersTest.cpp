/*
 * Checks three helpers with fixed inputs: the fraction of a bar, the search for non-finite samples
 * and the inner shadow's pixels. The guard test plants one value in a fresh block and queries it
 * before silencing, because silencing rewrites the block. The shadow test draws into an off-screen
 * image and reads back single alpha values.
 */
#include "effects/filter_modulation/BarPhase.h"
#include "effects/filter_modulation/EffectPaintHelpers.h"
#include "effects/filter_modulation/NonFiniteGuard.h"

#include <gtest/gtest.h>

#include <limits>

namespace EffectHelpersTests
{

juce::AudioPlayHead::PositionInfo positionAt (double ppq, int numerator)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setPpqPosition (ppq);
    if (numerator > 0)
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature{numerator, 4});
    return info;
}

TEST (BarPhase, FractionOfTheBarFollowsTheClampedNumerator)
{
    struct Case
    {
        double ppq;
        int numerator; // 0: no time signature
        double expected;
    };

    // In 4/4, 6.5 quarters lie 2.5 into the second bar, and 2.5 / 4 = 0.625. A missing signature
    // counts as four and a negative position gives 0. A numerator of 1 acts as 2: 3.0 is then 1
    // into a bar of two, hence 0.5.
    for (const auto& c : {Case{6.5, 4, 0.625}, Case{8.0, 4, 0.0}, Case{-1.0, 4, 0.0}, Case{6.0, 0, 0.5},
                          Case{3.0, 1, 0.5}, Case{30.0, 32, 0.5}, Case{2.25, 3, 0.75}})
    {
        SCOPED_TRACE (juce::String (c.ppq) + " in " + juce::String (c.numerator));
        EXPECT_DOUBLE_EQ (getBarPhase (positionAt (c.ppq, c.numerator)), c.expected);
    }

    EXPECT_EQ (getBarPhase ({}), 0.0);

    // The position alone would give 0.625, so the 0 comes from the tempo.
    auto stopped = positionAt (6.5, 4);
    stopped.setBpm (0.0);
    EXPECT_EQ (getBarPhase (stopped), 0.0);
}

TEST (NonFiniteGuard, OnlyBlocksWithANonFiniteSampleAreSilenced)
{
    struct Case
    {
        float value;
        bool finite;
    };

    // 1.0e30f is finite although its square overflows a float, so a check based on energy would
    // misjudge it.
    for (const auto& c :
         {Case{0.5f, true}, Case{1.0e30f, true}, Case{std::numeric_limits<float>::quiet_NaN(), false},
          Case{std::numeric_limits<float>::infinity(), false}, Case{-std::numeric_limits<float>::infinity(), false}})
    {
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        block.setSample (0, 3, 0.25f);
        // This is the last sample of the last channel, so a scan that stops early misses it; the
        // 0.25 in channel 0 shows whether the whole block is cleared.
        block.setSample (1, 63, c.value);

        EXPECT_EQ (NonFiniteGuard::isFinite (block), c.finite) << c.value;
        EXPECT_TRUE (NonFiniteGuard::isFinite (block, 1)) << "channel 0 alone";
        EXPECT_EQ (NonFiniteGuard::silenceIfNonFinite (block), !c.finite);
        EXPECT_EQ (block.getSample (0, 3), c.finite ? 0.25f : 0.0f);
    }
}

TEST (EffectPaintHelpers, InnerShadowCoversANarrowComponentAndOnlyTheEdgesOfAWideOne)
{
    auto alphaAt = [] (int width, int height, int x, int y)
    {
        juce::Component component;
        component.setSize (width, height);
        component.setColour (10001, juce::Colours::red);

        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        drawInnerShadow (g, component);
        return image.getPixelAt (x, y).getAlpha();
    };

    // Four pixels wide: both side strips span the whole width, so the middle is shaded too.
    EXPECT_GT (alphaAt (4, 40, 2, 20), 100);

    // Forty by forty: edges shaded, the middle left alone.
    EXPECT_GT (alphaAt (40, 40, 0, 20), 200);
    EXPECT_GT (alphaAt (40, 40, 20, 39), 150);
    EXPECT_EQ (alphaAt (40, 40, 20, 20), 0);
}

} // namespace EffectHelpersTests
