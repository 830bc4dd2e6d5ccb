/*
 * Checks that a gain stage ramps linearly from its last factor to the new one across a block and
 * then holds it. The processor is driven directly, one 256-sample block at a time, and keeps the
 * factor it reached between calls. A test must therefore spend one block on the ramp before it
 * measures a settled gain.
 */
#include "effects/dynamics/GainProcessor.h"
#include "plugin_base/ProcessorServices.h"
#include "parameters/MidiParam.h"
#include "tests/support/SignalGenerators.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

namespace GainProcessorTests
{

using namespace gravik::test;

class GainProcessorTest : public ::testing::Test
{
protected:
    static constexpr int blockSize = 256;

    void SetUp() override
    {
        gain = std::make_unique<GainProcessor>();
        gain->setPlayHead (&shared->getPlayHead());
        gain->prepareToPlay (44100.0, blockSize);
    }

    /** One block through the processor. */
    juce::AudioBuffer<float> run (juce::AudioBuffer<float> block)
    {
        // The block arrives by value, so the caller's buffer stays as it was and can be fed again
        // or compared with the output.
        juce::MidiBuffer midi;
        gain->processBlock (block, midi);
        return block;
    }

    // Members are destroyed in reverse order: the gain goes first, while the services whose play
    // head it was given are still held.
    TempDataRoot dataRoot;
    std::shared_ptr<ProcessorServices> shared = ProcessorServices::getShared();
    std::unique_ptr<GainProcessor> gain;
};

TEST_F (GainProcessorTest, FirstBlockFadesInFromSilence)
{
    const auto output = run (signals::dc (blockSize, 2, 1.0f));

    // The ramp is i / 256: sample 0 is exactly 0, sample 128 is 0.5 and sample 255 is 0.996, so
    // full gain first appears in the next block.
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ (output.getSample (channel, 0), 0.0f);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR (output.getSample (channel, i), (float) i / (float) blockSize, 1.0e-5f) << i;
    }
}

TEST_F (GainProcessorTest, SettledSettingGivesItsFactorOnEverySample)
{
    struct Case
    {
        float decibels;
        double factor;
    };

    // The factor is 10^(dB / 20), so 6 dB gives 1.995. By that formula -100 dB would give 0.00001,
    // but it must be exactly 0.
    for (const auto& c : {Case{24.0f, 15.848932}, Case{6.0f, 1.995262}, Case{0.0f, 1.0}, Case{-6.0f, 0.501187},
                          Case{-40.0f, 0.01}, Case{-100.0f, 0.0}})
    {
        SCOPED_TRACE (c.decibels);
        // A fresh processor per case, so each ramp starts from silence and not from the previous
        // case's factor.
        SetUp();
        gain->getGainParam().setPlainValue (c.decibels);

        const auto input = signals::sine (997.0, 44100.0, blockSize, 2, 0.5f);
        run (input);
        const auto output = run (input);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                if (c.factor == 0.0)
                    ASSERT_EQ (output.getSample (channel, i), 0.0f);
                else
                    ASSERT_NEAR (output.getSample (channel, i), input.getSample (channel, i) * c.factor,
                                 1.0e-5 * c.factor);
            }
    }
}

TEST_F (GainProcessorTest, ChangeRampsLinearlyAcrossOneBlockToExactSilence)
{
    run (signals::dc (blockSize, 2, 1.0f));
    gain->getGainParam().setPlainValue (-100.0f);

    const auto ramp = run (signals::dc (blockSize, 2, 1.0f));
    for (int i = 0; i < blockSize; ++i)
        ASSERT_NEAR (ramp.getSample (1, i), 1.0f - (float) i / (float) blockSize, 1.0e-5f) << i;

    const auto after = run (signals::noise (blockSize, 2, 1.0f));
    EXPECT_EQ (measure::peak (after, 0), 0.0);
    EXPECT_EQ (measure::peak (after, 1), 0.0);
}

} // namespace GainProcessorTests
