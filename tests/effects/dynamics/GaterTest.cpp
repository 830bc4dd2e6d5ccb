#include "effects/dynamics/GaterProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/dynamics/DriveTestSupport.h"

#include <cmath>

namespace GaterTests
{

using namespace gravik::test;

class GaterTest : public DriveEffectTest
{
protected:
    static constexpr double rate = 44100.0;
    static constexpr int blockSize = 512;

    /** A prepared gate whose steps all have the given probability and whose attack lasts longer than a
        sixteenth at 120 bpm (125 ms), so its level rises all through a step. */
    std::unique_ptr<GaterProcessor> makeGate (float probability)
    {
        auto gate = std::make_unique<GaterProcessor>();
        prepare (*gate, rate, blockSize);
        gate->getParam (GaterProcessor::attackParam).setPlainValue (200.0f);
        for (int step = 0; step < 16; ++step)
            gate->getChances().setProbability (step, probability);
        return gate;
    }

    /** One block of 1.0 with the shared play head playing at the position; the last sample is the gain
        the gate settled on (its ramps take 10 ms, less than a block). */
    float gainAt (GaterProcessor& gate, double ppq)
    {
        setTransport (true, 120.0, ppq);
        return run (gate, signals::dc (blockSize, 2, 1.0f)).getSample (0, blockSize - 1);
    }

    /** Quarter notes a block moves at 120 bpm. */
    static constexpr double quartersPerBlock = blockSize / (rate / 2.0);
};

TEST_F (GaterTest, StepsAreSixteenthsWithinTheBar)
{
    struct Case
    {
        double ppq;
        int step;
    };

    for (const auto& c : {Case{0.0, 0}, Case{0.24, 0}, Case{0.25, 1}, Case{3.99, 15}, Case{4.0, 0}, Case{4.3, 1},
                          Case{-0.1, 0}, Case{-0.3, -1}, Case{-3.9, -15}})
        EXPECT_EQ (GaterProcessor::stepAt (c.ppq), c.step) << c.ppq;
}

TEST_F (GaterTest, CertainStepsRestartTheEnvelopeAtEverySixteenth)
{
    auto gate = makeGate (1.0f);

    // The first block only marks the position: the gate is closed until a step begins.
    float previous = gainAt (*gate, 0.0);
    EXPECT_EQ (gate->getEnvelope().getStage(), ADSR_Generator::idle);
    int restarts = 0;

    for (int b = 1; b < 200; ++b)
    {
        const auto ppq = b * quartersPerBlock;
        const bool newStep = GaterProcessor::stepAt (ppq) != GaterProcessor::stepAt ((b - 1) * quartersPerBlock);
        const auto gain = gainAt (*gate, ppq);

        // The level falls back exactly in the blocks where a new sixteenth begins, and rises in the others.
        if (newStep)
        {
            if (restarts > 0)
                EXPECT_LT (gain, 0.5f * previous) << "block " << b;
            ++restarts;
            EXPECT_EQ (gate->getEnvelope().getStage(), ADSR_Generator::attack);
        }
        else if (restarts > 0)
        {
            EXPECT_GT (gain, previous) << "block " << b;
        }
        else
        {
            EXPECT_NEAR (gain, previous, 1.0e-6f) << "block " << b << ": closed at -80 dB";
        }

        previous = gain;
    }

    // 199 blocks of 512 samples at 120 bpm span 2.31 s: 18 sixteenths begin after the first.
    EXPECT_EQ (restarts, 18);
    EXPECT_EQ (gate->getChances().getLastHit(), GaterProcessor::stepAt (199 * quartersPerBlock));
}

TEST_F (GaterTest, ImpossibleStepsCloseTheGateAndKeepItClosed)
{
    auto gate = makeGate (1.0f);
    gainAt (*gate, 0.0);
    for (int b = 0; b < 12; ++b)
        gainAt (*gate, 0.25); // step 1 fired, then the gate opens
    EXPECT_GT (gainAt (*gate, 0.25), 0.1f);

    for (int step = 0; step < 16; ++step)
        gate->getChances().setProbability (step, 0.0f);

    float gain = 1.0f;
    for (int b = 0; b < 100; ++b)
        gain = gainAt (*gate, 0.5 + b * quartersPerBlock);

    EXPECT_EQ (gate->getEnvelope().getLevel(), 0.0f);
    EXPECT_LT (gain, 2.0e-4f) << "-80 dB at the bottom of the strip's range";
}

TEST_F (GaterTest, PositionsBeforeTheStartRelease)
{
    auto gate = makeGate (1.0f);
    gainAt (*gate, 0.0);
    for (int b = 0; b < 12; ++b)
        gainAt (*gate, 0.25);
    ASSERT_NE (gate->getEnvelope().getStage(), ADSR_Generator::release);

    gainAt (*gate, -0.3); // step -1: counts as probability 0
    EXPECT_EQ (gate->getEnvelope().getStage(), ADSR_Generator::release);
}

TEST_F (GaterTest, StoppedTransportHoldsTheGateWhereItIs)
{
    auto gate = makeGate (1.0f);
    gainAt (*gate, 0.0);
    gainAt (*gate, 0.25);

    // The position stands still (no play head position at all reads as 0, a step that never changes).
    gate->getParam (GaterProcessor::attackParam).setPlainValue (1.0f);
    for (int b = 0; b < 20; ++b)
        gainAt (*gate, 0.25);
    const auto held = gainAt (*gate, 0.25);

    for (int b = 0; b < 50; ++b)
        EXPECT_EQ (gainAt (*gate, 0.25), held);
    EXPECT_EQ (gate->getChances().getLastHit(), 1);
}

TEST_F (GaterTest, MixIsHeldFullyWetWithoutTellingTheHost)
{
    auto gate = makeGate (0.0f);
    gate->getMixParam().setPlainValue (30.0f);
    gainAt (*gate, 0.0);
    EXPECT_EQ (gate->getMixParam().getPlainValue(), 100.0f);
    EXPECT_EQ (gate->getNumParams(), GaterProcessor::numParams);
    EXPECT_EQ (gate->getParamAt (0)->getName (100), "Attack");
    EXPECT_EQ (gate->getParamAt (1)->getName (100), "Release");
}

} // namespace GaterTests
