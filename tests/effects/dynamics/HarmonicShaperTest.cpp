/*
 * Checks a waveshaper that turns a sine into a chosen harmonic, order 2 to 5, by means of
 * oversampling, a polynomial and a low-pass. Each test builds a prepared shaper and streams a
 * signal through it in blocks. The filter's state carries over from one call to the next, so one
 * shaper must see a stream in order. Bypass, filter design, settled values, spectrum and
 * independence from block lengths are covered in turn.
 */
#include "effects/dynamics/HarmonicShaper.h"
#include "tests/effects/dynamics/DriveTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace HarmonicShaperTests
{

using namespace gravik::test;

std::unique_ptr<HarmonicShaper> makeShaper (int order, int maximumBlockSize = 512)
{
    auto shaper = std::make_unique<HarmonicShaper>();
    shaper->setOrder (order);
    shaper->prepare (maximumBlockSize);
    return shaper;
}

/** The input through the shaper in blocks of the sizes given (cycled). */
juce::AudioBuffer<float> shapeInBlocks (std::unique_ptr<HarmonicShaper>& shaper, juce::AudioBuffer<float> signal,
                                        std::vector<int> sizes = {512})
{
    // Counts blocks, not samples; the sizes repeat from the start once used up. The list must not
    // be empty and its sizes must be positive, or the loop could not advance.
    size_t next = 0;
    for (int position = 0; position < signal.getNumSamples();)
    {
        const auto n = juce::jmin (sizes[next++ % sizes.size()], signal.getNumSamples() - position);
        // This buffer refers to the signal's own memory, so the shaped samples land straight in
        // signal. Two channels are assumed.
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, position, n);
        shaper->process (block, n);
        position += n;
    }
    return signal;
}

TEST (HarmonicShaper, OrdersOutsideTwoToFiveLeaveTheSignalAlone)
{
    for (const auto order : {0, 1, 6, -3})
    {
        auto shaper = makeShaper (order);
        // An order outside the range reads back as 0, and the exact comparison below shows that
        // such a shaper adds neither delay nor rounding.
        EXPECT_EQ (shaper->getOrder(), 0);
        const auto input = signals::noise (1024, 2, 0.8f, 3);
        const auto output = shapeInBlocks (shaper, input);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 1024; ++i)
                ASSERT_EQ (output.getSample (channel, i), input.getSample (channel, i)) << order;
    }
}

TEST (HarmonicShaper, OversampledLengthsAndLowPassAtTheIncomingNyquist)
{
    // The length grows by twice the order: 512 x 4 = 2048 for order 2, 512 x 10 = 5120 for order
    // 5.
    const int expected[] = {2048, 3072, 4096, 5120};
    for (int order = 2; order <= 5; ++order)
    {
        auto shaper = makeShaper (order);
        EXPECT_EQ (shaper->getOversampledLength (512), expected[order - 2]);

        // Normalised to the oversampled rate, the incoming Nyquist lies at 1 / (4 order).
        const auto& design = shaper->getLowPassDesign();
        // For order 2 that is 1/8, where the filter is 3 dB down; at 2/8 the response must be
        // below a quarter, about 12 dB down.
        EXPECT_NEAR (std::abs (design.response (1.0 / (4.0 * order))), std::sqrt (0.5), 1.0e-6) << order;
        EXPECT_NEAR (std::abs (design.response (0.0)), 1.0, 1.0e-9);
        EXPECT_LT (std::abs (design.response (2.0 / (4.0 * order))), 0.25);
    }
}

TEST (HarmonicShaper, SilenceStaysExactlySilentAndConstantsSettleOnThePolynomial)
{
    struct Case
    {
        int order;
        float in, out;
    };

    // The expected values follow the Chebyshev polynomials without their constant or linear term:
    // 2x^2, 4x^3, 8x^4 - 8x^2 and 16x^5 - 20x^3. At 0.5 the last gives 0.5 - 2.5 = -2. Without the
    // constant, silence stays silent at even orders too.
    for (const auto& c : {Case{2, 0.5f, 0.5f}, Case{3, -0.5f, -0.5f}, Case{4, 0.5f, -1.5f}, Case{5, 0.5f, -2.0f},
                          Case{2, 0.0f, 0.0f}, Case{5, 0.0f, 0.0f}})
    {
        SCOPED_TRACE (c.order);
        auto shaper = makeShaper (c.order);

        // After a loud burst the filter has history; silence must still decay to exact zero.
        shapeInBlocks (shaper, signals::noise (2048, 2, 0.9f, 7));
        const auto output = shapeInBlocks (shaper, signals::dc (8192, 2, c.in));

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (output.getSample (channel, 8191), c.out, 1.0e-5f);

        if (c.in == 0.0f)
            EXPECT_EQ (output.getSample (0, 8191), 0.0f);
    }
}

TEST (HarmonicShaper, SineComesOutAsItsChebyshevHarmonic)
{
    // 1 kHz at 48 kHz: 48 samples a period; measure 4800 samples (100 periods) after the start.
    constexpr double rate = 48000.0, f0 = 1000.0;
    constexpr int start = 4800, length = 4800;

    // Per order: the expected amplitude of harmonics 0..10 (harmonic 0 is the signed mean).
    const std::map<int, std::map<int, double>> expected{
        {2, {{0, 1.0}, {2, 1.0}}}, {3, {{1, 3.0}, {3, 1.0}}}, {4, {{0, -1.0}, {4, 1.0}}}, {5, {{1, 5.0}, {5, 1.0}}}};

    // With that term dropped, 4x^3 is the third harmonic plus 3x, and 8x^4 - 8x^2 is the fourth
    // minus 1, hence the extra entries at 1 and 0. Amplitudes above harmonic 0 carry no sign, so
    // the -5x in order 5 is listed as 5.
    for (const auto& [order, harmonics] : expected)
    {
        SCOPED_TRACE (order);
        auto shaper = makeShaper (order);
        const auto output = shapeInBlocks (shaper, signals::sine (f0, rate, start + length, 2, 1.0f));

        for (int h = 0; h <= 10; ++h)
        {
            const auto found = harmonics.find (h);
            const auto want = found != harmonics.end() ? found->second : 0.0;
            const auto amplitude = harmonicAmplitude (output, 0, f0, rate, h, start, length);

            // Other harmonics stay 40 dB under the made one.
            EXPECT_NEAR (amplitude, want, want == 0.0 ? 0.01 : 0.03 * std::abs (want)) << "harmonic " << h;
        }

        // The order's own harmonic dominates every other one from 2 upwards.
        for (int h = 2; h <= 10; ++h)
            if (h != order)
                EXPECT_LT (harmonicAmplitude (output, 1, f0, rate, h, start, length),
                           0.01 * harmonicAmplitude (output, 1, f0, rate, order, start, length));
    }
}

TEST (HarmonicShaper, OutputDoesNotDependOnHowTheStreamIsCutIntoBlocks)
{
    const auto input = signals::noise (6000, 2, 0.7f, 11);

    for (int order = 2; order <= 5; ++order)
    {
        SCOPED_TRACE (order);
        auto whole = makeShaper (order);
        const auto reference = shapeInBlocks (whole, input, {512});

        // Block lengths that change all the time, and one longer than prepared (processed in pieces).
        auto cut = makeShaper (order);
        // The sizes add up to 1489, so the list runs through four times and the 6000 samples end
        // in a block cut short to 26.
        const auto output = shapeInBlocks (cut, input, {1, 17, 256, 700, 3, 512});

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (output.getSample (channel, i), reference.getSample (channel, i), 1.0e-6f) << i;
    }
}

} // namespace HarmonicShaperTests
