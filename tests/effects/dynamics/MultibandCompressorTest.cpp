/*
 * These tests drive the band splitter on its own and then the whole multiband compressor at 48
 * kHz, judging them mainly by the level of sine tones after a warm-up. The fixture builds a
 * prepared processor, and the tests change it by parameter index, so the index arithmetic in
 * bandParam must match the processor's layout. Most tests first take compression out with
 * neutral() and then turn on one feature, so that a change in level has a single cause. The last
 * two tests cover recovery from a NaN and processing without allocation.
 */
#include "effects/dynamics/BandSplitter.h"
#include "effects/dynamics/MBandCompressorProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/dynamics/DynamicsTestSupport.h"
#include "tests/support/AllocationCounter.h"

namespace MultibandCompressorTests
{

using namespace gravik::test;
using C = CompressorProcessor;
using M = MBandCompressorProcessor;

// One millisecond is 48 samples at this rate; the tone frequencies and the expected latency below
// are chosen for it.
constexpr double rate = 48000.0;

/** Index of a band's parameter: band 0 low, 1 mid, 2 high; k in the order Threshold, Ratio, Attack,
    Release, Lookahead, Window, Gain, Knee. */
int bandParam (int band, int k) { return M::firstBandParam + band * M::paramsPerBand + k; }
// Offsets within one band's group of eight, passed as k to bandParam. They must follow the order
// listed above.
constexpr int thresholdK = 0, ratioK = 1, lookaheadK = 4, windowK = 5;

// Only levels are compared, not samples, so the sum of the bands may differ from the input in
// phase but not in loudness.
TEST (BandSplitter, BandsAddUpToTheInputLevelAtEveryFrequency)
{
    BandSplitter splitter;
    splitter.prepare (rate);

    struct Case
    {
        double frequency;
        int dominantBand; // -1: shared at a crossover
    };

    for (const auto& c : {Case{30.0, BandSplitter::low}, Case{200.0, -1}, Case{1000.0, BandSplitter::mid},
                          Case{3000.0, BandSplitter::mid}, Case{8000.0, -1}, Case{16000.0, BandSplitter::high}})
    {
        SCOPED_TRACE (c.frequency);
        // One splitter serves all the cases, so the filter memory of the previous tone has to go
        // before the next one starts.
        splitter.reset();
        const auto input = signals::sine (c.frequency, rate, 48000, 1, 0.5f);
        juce::AudioBuffer<float> bands (3, 48000), sum (1, 48000);
        splitter.process (0, input.getReadPointer (0), bands.getWritePointer (0), bands.getWritePointer (1),
                          bands.getWritePointer (2), 48000);
        sum.clear();
        for (int b = 0; b < 3; ++b)
            sum.addFrom (0, 0, bands, b, 0, 48000);

        // Flat within a hundredth of a decibel; one band carries the tone away from the crossovers.
        const auto inputDb = tailRmsDb (input, 0, 24000);
        EXPECT_NEAR (tailRmsDb (sum, 0, 24000), inputDb, 0.01);
        if (c.dominantBand >= 0)
            for (int b = 0; b < 3; ++b)
                if (b != c.dominantBand)
                {
                    // The other two bands must lie at least 12 dB down, a quarter of the tone's
                    // amplitude. The cases with -1 skip this because two bands share the tone
                    // there.
                    EXPECT_LT (tailRmsDb (bands, b, 24000), inputDb - 12.0) << "band " << b;
                }
    }
}

class MultibandCompressorTest : public EffectTest
{
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        multiband = std::make_unique<MBandCompressorProcessor>();
        prepare (*multiband, rate, 512);
    }

    void set (int index, float plainValue) { multiband->getParamAt (index)->setPlainValue (plainValue); }

    /** Every band without compression. */
    void neutral()
    {
        // A ratio of 0 takes away none of the distance above the threshold, so thresholds and
        // times can keep their defaults.
        for (int band = 0; band < 3; ++band)
            set (bandParam (band, ratioK), 0.0f);
    }

    // Plays the same half second three times to let filters and detectors settle, then measures
    // the end of a fourth pass. The processor keeps its state between calls, so one test can call
    // this repeatedly after changing parameters.
    double settledDb (double frequency, double inputDb)
    {
        const auto input = sineAtRmsDb (frequency, rate, 24000, inputDb);
        for (int i = 0; i < 3; ++i)
            run (*multiband, input);
        return tailRmsDb (run (*multiband, input), 0, 9600);
    }

    std::unique_ptr<MBandCompressorProcessor> multiband;
};

TEST_F (MultibandCompressorTest, ParametersReexposeTheBandsAndShareOneMix)
{
    // Three mix parameters at indices 0 to 2 and three bands of eight make 27, which puts the last
    // knee at index 26.
    ASSERT_EQ (multiband->getNumParams(), 27);
    EXPECT_EQ (multiband->getParamAt (0)->getName(), "Lo Mix");
    EXPECT_EQ (multiband->getParamAt (26)->getName(), "Hi Knee");

    set (bandParam (0, thresholdK), -33.0f);
    set (bandParam (2, lookaheadK), 4.0f);
    EXPECT_FLOAT_EQ (multiband->getBand (BandSplitter::low).getParam (C::thresholdParam).getPlainValue(), -33.0f);
    EXPECT_FLOAT_EQ (multiband->getBand (BandSplitter::high).getParam (C::lookaheadParam).getPlainValue(), 4.0f);

    // Writing the first mix must move the other two as well.
    set (0, 40.0f);
    EXPECT_FLOAT_EQ (multiband->getParamAt (1)->getPlainValue(), 40.0f);
    EXPECT_FLOAT_EQ (multiband->getParamAt (2)->getPlainValue(), 40.0f);
}

TEST_F (MultibandCompressorTest, NeutralSettingsPassToneswithinHalfADecibel)
{
    neutral();
    for (const auto frequency : {60.0, 200.0, 1000.0, 8000.0, 12000.0})
    {
        SCOPED_TRACE (frequency);
        EXPECT_NEAR (settledDb (frequency, -12.0), -12.0, 0.5);
    }
}

TEST_F (MultibandCompressorTest, DefaultSettingsCompressRatherThanSilence)
{
    // The bands' defaults: -15 dB threshold, 2:1 with a soft knee.
    const auto out = settledDb (1000.0, -3.0);
    // The tone stands 12 dB above the threshold and 2:1 halves that, so about -9 dB is expected;
    // the limits leave 3 dB on either side.
    EXPECT_LT (out, -6.0);
    EXPECT_GT (out, -12.0);
}

TEST_F (MultibandCompressorTest, EachBandCompressesOnlyItsOwnRange)
{
    neutral();
    set (bandParam (0, thresholdK), -30.0f);
    set (bandParam (0, ratioK), 1.0f);
    set (bandParam (0, windowK), 512.0f); // whole half-periods of the low tone: a steady RMS level

    // A ratio of 1 takes away the whole distance to the threshold: 20 dB off a -10 dB tone leaves
    // it at -30 dB. The tone has a period of 1024 samples, twice the window. The 2 kHz tone lies
    // in the mid band and must keep its level.
    EXPECT_NEAR (settledDb (46.875, -10.0), -30.0, 0.3);
    EXPECT_NEAR (settledDb (2000.0, -10.0), -10.0, 0.1);

    // With the mix at 0 every band is heard uncompressed.
    set (0, 0.0f);
    EXPECT_NEAR (settledDb (46.875, -10.0), -10.0, 0.1);
}

TEST_F (MultibandCompressorTest, DifferentLookaheadsStayAlignedAndSetTheLatency)
{
    neutral();
    set (bandParam (0, lookaheadK), 10.0f);
    set (bandParam (2, lookaheadK), 5.0f);
    settle (*multiband);
    // The longest lookahead sets the latency: 10 ms * 48 = 480 samples. The high band's 5 ms does
    // not add to it.
    EXPECT_EQ (multiband->getLatencySamples(), 480);

    // At the crossovers two bands carry the tone; misaligned they would cancel partly.
    for (const auto frequency : {200.0, 8000.0})
        EXPECT_NEAR (settledDb (frequency, -12.0), -12.0, 0.1) << frequency;
}

TEST_F (MultibandCompressorTest, NonFiniteBlockIsSilencedAndProcessingResumes)
{
    neutral();
    const auto clean = sineAtRmsDb (1000.0, rate, 512, -12.0);
    for (int b = 0; b < 100; ++b)
        run (*multiband, clean);

    auto poisoned = clean;
    // A single NaN in the left channel must silence both channels for the whole block.
    poisoned.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    const auto silent = run (*multiband, poisoned);
    EXPECT_EQ (measure::peak (silent, 0), 0.0);
    EXPECT_EQ (measure::peak (silent, 1), 0.0);

    // Twenty blocks are about 213 ms for the level to return; only the last one is measured.
    juce::AudioBuffer<float> after;
    for (int b = 0; b < 20; ++b)
        after = run (*multiband, clean);
    EXPECT_TRUE (measure::allFinite (after));
    EXPECT_NEAR (measure::toDecibels (measure::rms (after, 0)), -12.0, 0.5);
}

TEST_F (MultibandCompressorTest, LongBlockAndNoAllocationOnceWarm)
{
    neutral();
    const auto input = sineAtRmsDb (1000.0, rate, 3 * 32768, -12.0);
    // The block is 64 times the 512 samples given to prepare, so the processor has to cope with
    // more than it was prepared for.
    const auto output = run (*multiband, input, {32768});
    EXPECT_NEAR (tailRmsDb (output, 0, 32768), -12.0, 0.5);

    // Changed before the loop, so that any allocation the new lookahead causes falls into the
    // first three rounds, which are not checked.
    set (bandParam (1, lookaheadK), 3.0f);
    setTransport (true);
    const auto source = signals::noise (512, 2, 0.5f, 8);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int round = 0; round < 20; ++round)
    {
        // The copy is made before the counter exists, which keeps the test's own work out of the
        // count.
        buffer.makeCopyOf (source, true);
        ScopedAllocationCounter counter;
        multiband->processBlock (buffer, midi);
        if (round >= 3)
        {
            ASSERT_EQ (counter.count(), 0u) << "round " << round;
        }
    }
}

} // namespace MultibandCompressorTests
