/*
 * Feeds blocks of known loudness to an envelope follower and checks when its envelope starts,
 * holds, releases and falls idle. The fixture prepares one follower at 44100 Hz with short times,
 * and its block helper advances it by 512 samples, about 11.6 ms, which is the unit behind the
 * expected values. State carries over between calls within a test, so the order of blocks matters.
 * The last two tests also read the level and envelope rings, which gain one value per block.
 */
#include "effects/filter_modulation/EnvFollowerProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/filter_modulation/EffectTestSupport.h"

#include <cmath>

namespace EnvFollowerProcessorTests
{

using namespace gravik::test;

/** The level the follower computes for a block, in decibels, the way it computes it. */
float levelOf (const juce::AudioBuffer<float>& block)
{
    // The two channel RMS values are averaged, not the samples. The threshold test needs exact
    // equality with the follower's level, so this arithmetic must stay in step with it.
    const auto left = block.getRMSLevel (0, 0, block.getNumSamples());
    const auto right = block.getRMSLevel (1, 0, block.getNumSamples());
    const auto level = 0.5f * right + 0.5f * left;
    // Silence gives log10 (0), minus infinity, which the floor turns into -100.
    return juce::jmax (-100.0f, 20.0f * std::log10 (level));
}

class EnvFollowerTest : public EffectTest
{
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        prepare (follower);
        // A 50 ms attack, short decay, half sustain and a 50 ms release.
        follower.getParam (EnvFollowerProcessor::attackParam).getValueObject()->setValue (50.0f);
        follower.getParam (EnvFollowerProcessor::decayParam).getValueObject()->setValue (1.0f);
        follower.getParam (EnvFollowerProcessor::sustainParam).getValueObject()->setValue (50.0f);
        follower.getParam (EnvFollowerProcessor::releaseParam).getValueObject()->setValue (50.0f);
        // Makes the generator take over the times just set before the first block runs.
        follower.getGenerator().updateTimes();
    }

    float block (const juce::AudioBuffer<float>& input)
    {
        run (follower, input);
        return follower.getEnvelope (0);
    }

    EnvFollowerProcessor follower;
    const juce::AudioBuffer<float> loud = signals::sine (440.0, 44100.0, 512, 2, 0.5f);
    const juce::AudioBuffer<float> quiet = signals::sine (440.0, 44100.0, 512, 2, 0.001f);
};

TEST_F (EnvFollowerTest, LoudBlocksStartTheEnvelopeOnceAndQuietOnesReleaseIt)
{
    const auto first = block (loud);
    // One block lasts 11.61 ms of the 50 ms attack: 11.61 / 50 = 0.232.
    EXPECT_NEAR (first, 512.0f / 44100.0f * 1000.0f / 50.0f, 0.01f);
    EXPECT_GT (block (loud), first); // running on, not restarted

    // Six loud blocks make about 70 ms, past the attack and the 1 ms decay, so the envelope rests
    // at the half sustain.
    for (int i = 0; i < 4; ++i)
        block (loud);
    EXPECT_NEAR (follower.getEnvelope (1), 0.5f, 1.0e-6f);

    const auto releasing = block (quiet);
    EXPECT_TRUE (follower.getGenerator().isReleasing());
    EXPECT_LT (releasing, 0.5f);
    // Seven quiet blocks last about 81 ms, longer than the 50 ms release.
    for (int i = 0; i < 6; ++i)
        block (quiet);
    EXPECT_EQ (follower.getEnvelope (0), 0.0f);
    EXPECT_FALSE (follower.getGenerator().isActive());
}

TEST_F (EnvFollowerTest, ABlockExactlyAtTheThresholdOnlyMovesTheEnvelopeOn)
{
    // An equal level must neither start the envelope nor release it.
    follower.getParam (EnvFollowerProcessor::thresholdParam).getValueObject()->setValue (levelOf (loud));

    // Idle stays idle...
    EXPECT_EQ (block (loud), 0.0f);
    EXPECT_FALSE (follower.getGenerator().isActive());

    // ...and a running attack keeps running without a restart.
    follower.getParam (EnvFollowerProcessor::thresholdParam).getValueObject()->setValue (-60.0f);
    const auto started = block (loud);
    follower.getParam (EnvFollowerProcessor::thresholdParam).getValueObject()->setValue (levelOf (loud));
    EXPECT_GT (block (loud), started);
    EXPECT_FALSE (follower.getGenerator().isReleasing());
}

TEST_F (EnvFollowerTest, ZeroSustainFallsIdleAndStartsAgainWhileTheInputStaysLoud)
{
    // With a 20 ms attack the first block ends at 11.61 / 20 = 0.58. The peak comes 8.4 ms into
    // the second block and the 1 ms decay ends at 9.4 ms, before that block is over.
    follower.getParam (EnvFollowerProcessor::sustainParam).getValueObject()->setValue (0.0f);
    follower.getParam (EnvFollowerProcessor::attackParam).getValueObject()->setValue (20.0f);
    follower.getGenerator().updateTimes();

    std::vector<float> envelope;
    for (int i = 0; i < 8; ++i)
        envelope.push_back (block (loud));

    // Attack (0.58), then the decay reaches 0 within the next block; at 0 the envelope counts as
    // idle, so the still loud block after that starts a new attack.
    EXPECT_GT (envelope[0], 0.5f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (envelope[(size_t) i], i % 2 == 0 ? envelope[0] : 0.0f) << i;
}

TEST_F (EnvFollowerTest, AudioPassesUntouchedAndTheGraphRingsGetOneValueABlock)
{
    const auto input = signals::noise (3 * 512, 2, 0.3f, 6);
    const auto output = run (follower, input);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (channel, i), input.getSample (channel, i));

    // Asserted first, because the fixed arrays below would stay partly unset if fewer values were
    // ready.
    ASSERT_EQ (follower.levelRing.getNumReady(), 3);
    ASSERT_EQ (follower.envelopeRing.getNumReady(), 3);

    float levels[3], envelopes[3];
    follower.levelRing.read (levels, 3);
    follower.envelopeRing.read (envelopes, 3);
    // Evenly distributed noise with peak 0.3 has an RMS of 0.3 / sqrt (3) = 0.173, about -15.2 dB.
    EXPECT_NEAR (levels[0], 20.0f * std::log10 (0.3f / std::sqrt (3.0f)), 0.5f);
    EXPECT_LT (envelopes[0], envelopes[1]);
    EXPECT_EQ (envelopes[2], follower.getEnvelope (0));
}

TEST_F (EnvFollowerTest, AMonoBlockReusesTheLastRightLevel)
{
    // A silent stereo block sets the right level to 0. The mono block leaves it there, so the
    // average is half the left level, 6.02 dB below the stereo figure.
    run (follower, signals::dc (512, 2, 0.0f));

    juce::AudioBuffer<float> mono (1, 512);
    mono.copyFrom (0, 0, loud, 0, 0, 512);
    run (follower, mono);

    EXPECT_NEAR (follower.getLevel (0), loud.getRMSLevel (0, 0, 512), 1.0e-6f);
    EXPECT_EQ (follower.getLevel (1), 0.0f);

    float decibels[2];
    ASSERT_EQ (follower.levelRing.read (decibels, 2), 2);
    EXPECT_EQ (decibels[0], -100.0f);
    EXPECT_NEAR (decibels[1], levelOf (loud) - 6.02f, 0.01f);
}

} // namespace EnvFollowerProcessorTests
