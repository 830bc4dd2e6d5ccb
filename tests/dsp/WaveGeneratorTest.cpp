/*
 * Checks an oscillator from its bare shape functions up to whole rendered blocks, saved state and
 * heap use. Most tests prepare a generator with setUp, pull audio through render and compare the
 * left channel with a formula, a second generator or a spectrum measured by aliasToHarmonicDb.
 * Pitch travels as a phase increment in radians per sample, so the tests convert from Hz before
 * they call setFrequency. The mode picks the output path: control gives the plain shape,
 * bandLimited the corrected one, and eventsForOwner leaves the edge events for the caller to
 * collect. Gain and phase changes are spread over time, so tests of steady output render a warm-up
 * stretch first.
 */
#include "dsp/WaveGenerator.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalGenerators.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace WaveGeneratorTests
{

constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr double rate = 44100.0;

// One turn is 2 pi, so 441 Hz at 44.1 kHz gives 2 pi / 100, about 0.0628 per sample, a period of
// exactly 100 samples. Nyquist corresponds to an increment of pi.
float incrementFor (double hz) { return (float) (juce::MathConstants<double>::twoPi * hz / rate); }

/** A generator prepared at 44.1 kHz, running at hz. */
void setUp (WaveGenerator& g, int type, int mode, double hz, int maximumBlockSize = 4096)
{
    g.prepare (rate, maximumBlockSize);
    g.setWaveType (type);
    g.mode = mode;
    g.setFrequency (incrementFor (hz));
}

/** Renders numSamples through addToBuffer in blocks of blockSize; returns the left channel. */
std::vector<float> render (WaveGenerator& g, int numSamples, int blockSize)
{
    std::vector<float> left;
    juce::AudioBuffer<float> block (2, blockSize);

    // The last block is cut to what remains: 44100 samples in blocks of 512 are 86 full blocks and
    // one of 68.
    for (int done = 0; done < numSamples; done += blockSize)
    {
        const int n = std::min (blockSize, numSamples - done);
        // addToBuffer mixes into what the buffer already holds, so without this clear each block
        // would also carry the one before it.
        block.clear();
        g.addToBuffer (block, n);
        left.insert (left.end(), block.getReadPointer (0), block.getReadPointer (0) + n);
    }

    return left;
}

/** Energy between the harmonics of f0 (aliases) over the energy on them, in dB. */
double aliasToHarmonicDb (const std::vector<float>& signal, double f0)
{
    // 2^16 = 65536 points hold one second of signal (44100 samples) with zeros behind it. JUCE's
    // frequency-only transform works in place and needs twice the FFT size in floats. The signal
    // must fit into that array, since the copy does not check its length.
    constexpr int order = 16;
    const int size = 1 << order;
    std::vector<float> data ((size_t) (2 * size), 0.0f);
    std::copy (signal.begin(), signal.end(), data.begin());

    // The window spans the signal alone, not the zero padding, so it fades out at the real last
    // sample and a cut-off edge does not smear over the spectrum. It is left unnormalised because
    // a constant scale cancels in the final ratio.
    juce::dsp::WindowingFunction<float> window ((size_t) signal.size(),
                                                juce::dsp::WindowingFunction<float>::blackmanHarris, false);
    window.multiplyWithWindowingTable (data.data(), signal.size());

    juce::dsp::FFT fft (order);
    fft.performFrequencyOnlyForwardTransform (data.data());

    const double binHz = rate / size;
    // For one second of signal the main lobe reaches about 4 Hz to each side of a harmonic. 12 Hz
    // is about 18 bins of 0.67 Hz, so a harmonic's own skirt is not counted as an alias.
    const double halfWidthHz = 12.0; // wider than the window's main lobe
    double onHarmonics = 0.0, between = 0.0;

    // Starting near 20 Hz keeps DC and the bins around it out of both sums.
    for (int bin = (int) (20.0 / binHz); bin < size / 2; ++bin)
    {
        const double hz = bin * binHz;
        // Below half of f0 the rounding gives 0, which would treat DC as a harmonic; the maximum
        // moves it to 1. Example with f0 = 2793.7 Hz: the 9th harmonic, 25143.3 Hz, folds to
        // 18956.7 Hz. The nearest harmonic is the 7th at 19555.9 Hz, 599 Hz away, so that bin
        // counts as an alias.
        const double nearestHarmonic = std::max (1.0, std::round (hz / f0)) * f0;
        const double power = (double) data[(size_t) bin] * data[(size_t) bin];
        (std::abs (hz - nearestHarmonic) <= halfWidthHz ? onHarmonics : between) += power;
    }

    // Both sums are powers, hence 10 and not 20. A lower result means less aliasing: -20 dB is one
    // hundredth of the harmonic energy.
    return 10.0 * std::log10 (between / onHarmonics);
}

//==============================================================================
TEST (WaveGenerator, ShapesTakeTheirValuesAtTheDefiningPhases)
{
    // Both saws jump at pi, not at 0, so they are probed on either side of it. Being 0.001 short
    // of the jump changes a saw by only 0.0003, well inside the tolerance of 2.0e-3.
    const float justBefore = pi - 0.001f;

    struct Case
    {
        int type;
        float phase;
        float expect;
    };

    const Case cases[] = {
        {WaveGenerator::sine, 0.0f, 0.0f},
        {WaveGenerator::sine, pi * 0.5f, 1.0f},
        {WaveGenerator::sine, pi, 0.0f},
        {WaveGenerator::sine, pi * 1.5f, -1.0f},
        {WaveGenerator::fallingSaw, 0.0f, 0.0f},
        {WaveGenerator::fallingSaw, justBefore, -1.0f},
        {WaveGenerator::fallingSaw, pi, 1.0f},
        {WaveGenerator::fallingSaw, pi * 1.5f, 0.5f},
        {WaveGenerator::risingSaw, 0.0f, 0.0f},
        {WaveGenerator::risingSaw, justBefore, 1.0f},
        {WaveGenerator::risingSaw, pi, -1.0f},
        {WaveGenerator::risingSaw, pi * 0.5f, 0.5f},
        {WaveGenerator::triangle, 0.0f, 0.0f},
        {WaveGenerator::triangle, pi * 0.5f, 1.0f},
        {WaveGenerator::triangle, pi, 0.0f},
        {WaveGenerator::triangle, pi * 1.5f, -1.0f},
        {WaveGenerator::triangle, pi * 0.25f, 0.5f},
        {WaveGenerator::square, 0.0f, 1.0f},
        {WaveGenerator::square, justBefore, 1.0f},
        {WaveGenerator::square, pi, -1.0f},
        {WaveGenerator::square, twoPi - 0.001f, -1.0f},
        {6, 1.0f, 0.0f}, // unknown shapes are silent
        {-1, 1.0f, 0.0f},
    };

    // valueAt is used here without prepare or a frequency: these shapes depend on nothing but the
    // type and the phase passed in.
    WaveGenerator g;

    for (const auto& c : cases)
    {
        g.setWaveType (c.type);
        EXPECT_NEAR (g.valueAt (c.phase), c.expect, 2.0e-3f) << "type " << c.type << " at " << c.phase;
    }
}

TEST (WaveGenerator, SineTableHasOneHundredPointsAndInterpolates)
{
    // A table point lies every 2 pi / 100, about 0.063 radians. k = 99 is in the list because its
    // upper neighbour is point 100, which has to wrap round to point 0.
    const float step = twoPi / (float) WaveGenerator::sineTableSize;

    // Exactly the table's points, and halfway between two of them the mean of both.
    for (int k : {0, 13, 25, 50, 99})
    {
        EXPECT_NEAR (WaveGenerator::sineAt ((float) k * step), std::sin ((float) k * step), 5.0e-5f) << k;
        const float mid = 0.5f * (std::sin ((float) k * step) + std::sin ((float) (k + 1) * step));
        // The expected value is the mean of the neighbours, not the true sine. Near the crest (k =
        // 25) the two differ by about 0.0005, ten times the tolerance, so a more exact sine would
        // fail here too.
        EXPECT_NEAR (WaveGenerator::sineAt (((float) k + 0.5f) * step), mid, 5.0e-5f) << k;
    }

    // Any phase, negative or many turns, is taken modulo a turn.
    EXPECT_NEAR (WaveGenerator::sineAt (-pi * 0.5f), -1.0f, 1.0e-5f);
    // Ten turns up, a float phase has fewer digits left for the fraction of a turn, so the
    // tolerance is wider than in the line above.
    EXPECT_NEAR (WaveGenerator::sineAt (pi * 0.5f + 10.0f * twoPi), 1.0f, 1.0e-3f);
    // NaN must come back as exactly 0, so that a bad phase neither picks a table index nor spreads
    // into the output.
    EXPECT_EQ (WaveGenerator::sineAt (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

// The expected phase is phase + warp x cos (phase), brought back into one turn. In the last case
// 6.083 + 0.980 = 7.063 passes 2 pi and wraps to 0.780.
TEST (WaveGenerator, WarpBendsThePhaseAndWrapsIt)
{
    struct Case
    {
        float warp, phase, expect;
    };

    const Case cases[] = {
        {0.0f, 1.0f, 1.0f},
        {0.5f, 0.0f, 0.5f},           // + warp x cos 0
        {0.5f, pi * 0.5f, pi * 0.5f}, // cos is 0 at the quarter
        {0.5f, pi, pi - 0.5f},
        {-0.5f, 0.0f, twoPi - 0.5f}, // below 0 wraps to the end of the turn
        {1.0f, twoPi - 0.2f, 1.0f - 0.2f + (std::cos (twoPi - 0.2f) - 1.0f)},
    };

    WaveGenerator g;

    for (const auto& c : cases)
    {
        g.warp = c.warp;
        EXPECT_NEAR (g.warpPhase (c.phase), c.expect, 1.0e-5f) << "warp " << c.warp << " phase " << c.phase;
    }
}

// Each call of valueAt moves the walk on, even though the phase passed in stays at 0, so the loop
// samples 20000 successive steps.
TEST (WaveGenerator, RandomWalkMovesInLimitedStepsWithinRange)
{
    WaveGenerator g;
    setUp (g, WaveGenerator::randomWalk, WaveGenerator::control, 100.0);
    // The largest step grows with the frequency: at 100 Hz the increment is about 0.0142, which
    // allows 0.142 per call.
    const float limit = 10.0f * g.increment.load();

    float previous = g.valueAt (0.0f), lowest = previous, highest = previous;
    float largestStep = 0.0f;

    for (int i = 0; i < 20000; ++i)
    {
        const float v = g.valueAt (0.0f);
        largestStep = std::max (largestStep, std::abs (v - previous));
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);
        previous = v;
    }

    EXPECT_LE (largestStep, limit + 1.0e-6f);
    // The upper bounds alone would also pass for a walk that stands still, so this check and the
    // last one demand real movement.
    EXPECT_GT (largestStep, 0.5f * limit) << "it moves";
    EXPECT_GE (lowest, -1.0f);
    EXPECT_LE (highest, 1.0f);
    EXPECT_GT (highest - lowest, 0.5f) << "it wanders over the range";
}

//==============================================================================
TEST (WaveGenerator, RenderBlockAdvancesThePhaseAndFeedsOneDisplayValuePerTwentySamples)
{
    WaveGenerator g;
    setUp (g, WaveGenerator::sine, WaveGenerator::control, 441.0);
    const float inc = g.increment.load();

    // 20 samples at 441 Hz move the phase by 20 x 0.0628 = 1.257. The display value is taken at
    // sample 0 and the next is due at sample 20, just outside this block, so exactly one is ready.
    g.renderBlock (20);
    EXPECT_NEAR (g.phase.load(), std::fmod (20.0f * inc, twoPi), 1.0e-5f);
    EXPECT_EQ (g.displayFifo.getNumReady(), 1);

    // Any mix of block sizes, one sample long included, gives one value per 20 samples.
    const int sizes[] = {1, 7, 20, 64, 1, 2, 13, 512, 3, 19, 21};
    int total = 0;

    for (int round = 0; round < 10; ++round)
        for (int n : sizes)
        {
            g.renderBlock (n);
            total += n;
        }

    // One round is 663 samples, so ten rounds make 6630 and, with the first block, 6650. Values at
    // offsets 0, 20, ... 6640 are 333, which is 1 + 6649 / 20 in integers. The count must carry
    // over between blocks: starting afresh in each would add a value for every one-sample block.
    EXPECT_EQ (g.displayFifo.getNumReady(), 1 + (total + 19) / 20) << "the first at offset 0";

    // The display values are the wave at evenly spaced phases: for a 441 Hz sine at 44.1 kHz,
    // every fifth value repeats.
    std::vector<float> values ((size_t) g.displayFifo.getNumReady());
    // Reading everything also empties the FIFO, which the exact count of 200 at the end of this
    // test relies on.
    g.displayFifo.read (values.data(), (int) values.size());

    for (size_t i = 5; i < values.size(); ++i)
        ASSERT_NEAR (values[i], values[i - 5], 2.0e-3f) << i;

    // addToBuffer keeps the same rate.
    setUp (g, WaveGenerator::sine, WaveGenerator::control, 441.0);
    render (g, 2000, 1);
    render (g, 2000, 30);
    // 4000 samples at one value per 20. The 30-sample blocks do not divide evenly by 20, so a
    // value can fall anywhere inside a block.
    EXPECT_EQ (g.displayFifo.getNumReady(), 200);
}

TEST (WaveGenerator, PhaseGlidesToItsTargetInFiftyMilliseconds)
{
    WaveGenerator g;
    // At 0.001 Hz the oscillator itself turns only about 0.0004 radians in the 3000 samples
    // rendered, below the final tolerance. What the phase moves is therefore the glide.
    setUp (g, WaveGenerator::sine, WaveGenerator::control, 0.001);
    const float start = g.phase.load();

    g.phaseOffset = pi * 0.5f;
    g.renderBlock (1000); // part of the 2205-sample glide
    const float partWay = g.phase.load() - start;
    // A straight glide would have covered 1000 / 2205 of pi / 2, about 0.71. The wide bounds rule
    // out a jump and a standstill without fixing the curve.
    EXPECT_GT (partWay, 0.3f);
    EXPECT_LT (partWay, 0.5f * pi - 0.3f);

    g.renderBlock (2000);
    EXPECT_NEAR (g.phase.load() - start, 0.5f * pi, 1.0e-3f);
}

// The frequency set is the master's, and the tone offset raises the slave above it. At 7 semitones
// the slave runs at 441 x 1.498 = 660.7 Hz but is sent back to phase 0 every 100 samples.
TEST (WaveGenerator, HardSyncRestartsTheSlaveAtEveryMasterCycle)
{
    for (float semitones : {7.0f, 12.0f, 19.0f})
    {
        SCOPED_TRACE (::testing::Message() << "tone offset " << semitones);
        WaveGenerator g;
        g.prepare (rate);
        g.setWaveType (WaveGenerator::sine); // no edges of its own: every event is a restart
        g.mode = WaveGenerator::eventsForOwner;
        g.hardSync = true;
        // The tone offset goes in before the frequency, and the increment read below already
        // contains both.
        g.setToneOffset (semitones);
        g.setFrequency (twoPi / 100.0f); // master period: 100 samples

        EXPECT_NEAR (g.getFrequencyHz(), 441.0f * std::pow (2.0f, semitones / 12.0f), 0.05f);
        const float slaveIncrement = g.increment.load();
        EXPECT_NEAR (g.getPitchOffsetSemitones(), semitones, 1.0e-4f);

        std::vector<BlepEvent> events;
        events.reserve (MinBlepCorrector::maxEvents);
        std::vector<float> out;
        int restarts = 0;

        for (int block = 0; block < 20; ++block)
        {
            const int n = g.renderSamples (50);
            out.insert (out.end(), g.getSamples(), g.getSamples() + n);
            // The size is added up block by block, so the vector must hold the events of this
            // block alone, not a growing list.
            g.takeEvents (events);
            restarts += (int) events.size();

            for (const auto& e : events)
            {
                // The amount is the value before the restart minus the value at phase 0.
                const int after = block * 50 + (int) std::ceil (-e.position);
                // A position is zero or negative and counts back from the block start: -12.3 in
                // block 1 lies between samples 62 and 63, so after is 63. The check keeps after -
                // 1 from indexing before the first sample. A sine is 0 at phase 0, so the step
                // nearly equals the last sample before the restart.
                ASSERT_GT (after, 0);
                // (the last sample before it lies at most one slave increment earlier).
                EXPECT_NEAR (e.stepAmount, out[(size_t) after - 1], slaveIncrement);
            }
        }

        // 20 blocks of 50 samples span ten master cycles; the margin of one covers a restart on
        // the very edge of the run. At 12 semitones the slave completes two whole turns per cycle
        // and the step is close to 0, yet the restart still has to be reported.
        EXPECT_NEAR (restarts, 10, 1) << "one restart per master cycle of 100 samples";

        // The waveform repeats with the master's period, not the slave's.
        for (size_t i = 200; i < out.size(); ++i)
            ASSERT_NEAR (out[i], out[i - 100], 0.02f) << i;
    }
}

//==============================================================================
TEST (WaveGenerator, BandLimitedShapesHaveFarLessAliasingThanNaiveOnes)
{
    struct Case
    {
        int type;
        double hz;
        double minimumImprovementDb;
    };

    // These frequencies do not divide the sample rate, so folded harmonics land between the true
    // ones. At 441 Hz, by contrast, the aliases would fall exactly on harmonics and could not be
    // measured.
    const Case cases[] = {
        {WaveGenerator::square, 2793.7, 20.0},    {WaveGenerator::square, 7131.3, 20.0},
        {WaveGenerator::risingSaw, 2793.7, 20.0}, {WaveGenerator::fallingSaw, 4410.7, 20.0},
        {WaveGenerator::triangle, 1234.5, 12.0}, // its corners are smoothed too
        {WaveGenerator::triangle, 2793.7, 12.0},
    };

    for (const auto& c : cases)
    {
        // The two generators differ only in mode, so the difference in dB comes from the edge
        // correction. Comparing them avoids an absolute limit, which would depend on shape and
        // pitch.
        WaveGenerator bandLimited, naive;
        setUp (bandLimited, c.type, WaveGenerator::bandLimited, c.hz);
        setUp (naive, c.type, WaveGenerator::control, c.hz);

        const double limitedDb = aliasToHarmonicDb (render (bandLimited, (int) rate, 512), c.hz);
        const double naiveDb = aliasToHarmonicDb (render (naive, (int) rate, 512), c.hz);

        EXPECT_LT (limitedDb, naiveDb - c.minimumImprovementDb)
            << "type " << c.type << " at " << c.hz << " Hz: band-limited " << limitedDb << " dB, naive " << naiveDb
            << " dB";
    }
}

TEST (WaveGenerator, EdgeSharpnessFollowsTheFrequency)
{
    // The correction depth scales with the frequency up to 1 (blepOvertoneDepth 128): above
    // 172.27 Hz an edge is spread over 20 samples, at half that frequency over 40.
    struct Case
    {
        double hz;
        float expectDepth;
    };

    // Up to the cap the depth is the frequency divided by 172.27 Hz, which is 44100 / 256: 86.13
    // Hz gives 0.5, while 1000 Hz would give 5.8 and is held at 1.
    for (const auto& c : {Case{172.27, 1.0f}, Case{1000.0, 1.0f}, Case{86.13, 0.5f}, Case{0.01, 0.001f}})
    {
        WaveGenerator g;
        setUp (g, WaveGenerator::square, WaveGenerator::bandLimited, c.hz);
        // The depth is read after a block has been rendered at the new frequency.
        render (g, 64, 64);
        EXPECT_NEAR (g.getDepth(), c.expectDepth, 1.0e-3f) << c.hz << " Hz";
    }
}

TEST (WaveGenerator, BlockSizeDoesNotChangeTheOutput)
{
    // Blocks of one and two samples, and blocks longer than the prepared maximum, render the same
    // band-limited, hard-synced signal as one steady block size.
    auto makeGenerator = [] (WaveGenerator& g, int type)
    {
        // The prepared maximum is 1024, so the 3000-sample blocks below are nearly three times as
        // long as announced.
        setUp (g, type, WaveGenerator::bandLimited, 1234.5, 1024);
        g.setToneOffset (5.0f);
        g.setFrequency (incrementFor (1234.5));
        g.phaseOffset = 1.0f;
    };

    for (int type : {WaveGenerator::square, WaveGenerator::risingSaw, WaveGenerator::triangle})
    {
        WaveGenerator reference;
        makeGenerator (reference, type);
        // 4096 samples also outlast the 2205-sample glide to the phase offset of 1, so the
        // compared stretch contains no moving parameter.
        render (reference, 4096, 512); // settle the gain ramp
        const auto expected = render (reference, 6000, 512);

        for (int blockSize : {1, 2, 3, 17, 3000})
        {
            WaveGenerator g;
            makeGenerator (g, type);
            // The warm-up uses the reference's block size whatever size is under test. The gain
            // ramp lasts one block, so warming up in other sizes would compare different ramps.
            render (g, 4096, 512);
            const auto got = render (g, 6000, blockSize);

            double worst = 0.0;

            for (size_t i = 0; i < got.size(); ++i)
                worst = std::max (worst, (double) std::abs (got[i] - expected[i]));

            // The bound leaves room for rounding only. An edge lost or shifted at a block boundary
            // would miss by far more.
            EXPECT_LT (worst, 1.0e-4) << "type " << type << ", blocks of " << blockSize;
        }
    }
}

TEST (WaveGenerator, PanAndStereoSetTheChannelGains)
{
    struct Case
    {
        float pan;
        bool stereo;
        float expectLeftDb, expectRightDb; // -200 = silent
        float rightSign;
    };

    // The expected levels follow 3 - 3 / (1 - pan) dB on the left and 3 - 3 / pan dB on the right.
    // The centre gives 3 - 6 = -3 dB on both. At pan 0.01 the left is at -0.03 dB and the right at
    // -297 dB, which the -200 dB floor of the conversion reads as silent.
    const Case cases[] = {
        {0.5f, false, -3.0f, -3.0f, 1.0f},
        {0.0f, false, 3.0f - 3.0f / 0.99f, -200.0f, 1.0f}, // pan 0 acts as 0.01
        {1.0f, false, -200.0f, 3.0f - 3.0f / 0.99f, 1.0f},
        {0.5f, true, -3.0f, -3.0f, -1.0f},
    };

    for (const auto& c : cases)
    {
        WaveGenerator g;
        setUp (g, WaveGenerator::square, WaveGenerator::control, 441.0);
        g.pan = c.pan;
        g.stereo = c.stereo;

        juce::AudioBuffer<float> out (2, 100);
        out.clear();
        g.addToBuffer (out, 100); // ramps up from silence
        out.clear();
        g.addToBuffer (out, 100);

        // A square wave sits at +1 or -1, so its peak is the channel gain itself. Only the second
        // block is measured, because the first still contains the ramp.
        const double left = gravik::test::measure::peak (out, 0), right = gravik::test::measure::peak (out, 1);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (left, -200.0), c.expectLeftDb, 0.01) << "pan " << c.pan;
        EXPECT_NEAR (juce::Decibels::gainToDecibels (right, -200.0), c.expectRightDb, 0.01) << "pan " << c.pan;

        // With a silent channel the sign of the product says nothing, so the polarity is compared
        // only when both sides sound.
        if (right > 0.0 && left > 0.0)
            EXPECT_EQ (out.getSample (1, 0) * out.getSample (0, 0) > 0.0f, c.rightSign > 0.0f)
                << "stereo inverts the right";
    }

    // A volume change ramps across the block instead of stepping.
    WaveGenerator g;
    // Half a period at 10 Hz is 2205 samples, so no edge falls within these 200 and the absolute
    // sample value is the gain alone.
    setUp (g, WaveGenerator::square, WaveGenerator::control, 10.0);
    juce::AudioBuffer<float> out (2, 100);
    out.clear();
    g.addToBuffer (out, 100);
    g.volume = 0.0f;
    out.clear();
    g.addToBuffer (out, 100);
    const float gainAtStart = std::abs (out.getSample (0, 0)), gainAtEnd = std::abs (out.getSample (0, 99));
    EXPECT_NEAR (gainAtStart, std::pow (10.0f, -3.0f / 20.0f), 1.0e-3f);
    // The ramp falls by a hundredth of its start value per sample and reaches 0 just after the
    // block: sample 99 still has 1 / 100 of 0.708, about 0.007.
    EXPECT_NEAR (gainAtEnd, gainAtStart / 100.0f, 1.0e-3f);
}

TEST (WaveGenerator, RendersNothingAtZeroOrAboveNyquistIncrement)
{
    // An increment of pi is half a turn per sample, which is Nyquist. NaN is listed because it
    // fails every ordered comparison and can slip past a plain range test.
    for (float inc : {0.0f, pi + 0.01f, std::numeric_limits<float>::quiet_NaN()})
    {
        WaveGenerator g;
        g.prepare (rate);
        g.setFrequency (inc);
        juce::AudioBuffer<float> out (2, 64);
        out.clear();
        g.addToBuffer (out, 64);
        EXPECT_EQ (gravik::test::measure::peak (out, 0), 0.0) << inc;
        EXPECT_TRUE (gravik::test::measure::allFinite (out));
    }
}

//==============================================================================
TEST (WaveGenerator, StateRoundTripsThroughItsKeys)
{
    // The values differ from what an empty tree loads, hard sync being off and stereo on among
    // them, so a key that is not restored shows up below.
    WaveGenerator saved;
    saved.setWaveType (WaveGenerator::triangle);
    saved.masterPitchOffset = 2.0f;
    saved.volume = 0.7f;
    saved.pan = 0.3f;
    saved.warp = -0.4f;
    saved.blepOvertoneDepth = 32.0f;
    saved.phaseOffset = 1.25f;
    saved.stereo = true;
    saved.hardSync = false;
    saved.setToneOffset (7.0f);

    juce::ValueTree tree ("WaveGenProcessor");
    saved.saveState (tree);

    // These names are the stored format, and some differ from the members: warp is kept as skew
    // and phaseOffset as phaseAngleTarget. Renaming a key would make existing states load as if it
    // were missing.
    for (auto key : {"waveType", "masterPitchOffset", "volume", "pan", "skew", "blepOvertoneDepth", "phaseAngleTarget",
                     "stereo", "hardSync", "toneOffset"})
        EXPECT_TRUE (tree.hasProperty (key)) << key;

    WaveGenerator loaded;
    loaded.loadState (tree);
    EXPECT_EQ (loaded.getWaveType(), WaveGenerator::triangle);
    EXPECT_FLOAT_EQ (loaded.masterPitchOffset.load(), 2.0f);
    EXPECT_FLOAT_EQ (loaded.volume.load(), 0.7f);
    EXPECT_FLOAT_EQ (loaded.pan.load(), 0.3f);
    EXPECT_FLOAT_EQ (loaded.warp.load(), -0.4f);
    EXPECT_FLOAT_EQ (loaded.blepOvertoneDepth.load(), 32.0f);
    EXPECT_FLOAT_EQ (loaded.phaseOffset.load(), 1.25f);
    EXPECT_TRUE (loaded.stereo.load());
    EXPECT_FALSE (loaded.hardSync.load());
    EXPECT_NEAR (loaded.getToneOffset(), 7.0f, 1.0e-4f);
    // The ratio has no key of its own in the list above; loading has to rebuild it from both pitch
    // settings: 2 x 2^(7/12) = 2.997.
    EXPECT_NEAR (loaded.toneRatio.load(), 2.0f * std::pow (2.0f, 7.0f / 12.0f), 1.0e-5f);
}

TEST (WaveGenerator, MissingOrBrokenKeysFallBackToDefaults)
{
    WaveGenerator g;
    g.volume = 0.6f;
    // A missing key has two outcomes: shape, pitch, depth, switches and tone offset go to fixed
    // defaults, while the volume keeps its current value.
    g.loadState (juce::ValueTree ("WaveGenProcessor"));

    EXPECT_EQ (g.getWaveType(), WaveGenerator::sine);
    EXPECT_FLOAT_EQ (g.masterPitchOffset.load(), 1.0f);
    EXPECT_FLOAT_EQ (g.blepOvertoneDepth.load(), 64.0f);
    EXPECT_FLOAT_EQ (g.volume.load(), 0.6f) << "absent: the current value stays";
    EXPECT_TRUE (g.hardSync.load());
    EXPECT_FALSE (g.stereo.load());
    EXPECT_FLOAT_EQ (g.getToneOffset(), 0.0f);

    juce::ValueTree broken ("WaveGenProcessor");
    // Each value is broken in its own way: a negative ratio, NaN and infinity. The ratio scales
    // the increment, so it has to end up finite and positive.
    broken.setProperty ("masterPitchOffset", -3.0, nullptr);
    broken.setProperty ("volume", std::numeric_limits<double>::quiet_NaN(), nullptr);
    broken.setProperty ("toneOffset", std::numeric_limits<double>::infinity(), nullptr);
    g.loadState (broken);

    EXPECT_FLOAT_EQ (g.masterPitchOffset.load(), 1.0f);
    EXPECT_FLOAT_EQ (g.volume.load(), 0.6f);
    EXPECT_FLOAT_EQ (g.toneRatio.load(), 1.0f);
}

TEST (WaveGenerator, StoredNumbersBeyondAnyIntegerOrFloatLoadWithoutHarm)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();
    // The list holds the first whole numbers above and below the 32-bit int range, and 1.0e300,
    // which is finite as a double but exceeds float.
    const double broken[] = {nan, inf, -inf, 2147483648.0, -2147483649.0, 1.0e300};

    for (const auto stored : broken)
    {
        WaveGenerator g;
        // Starting from a triangle makes the fall back to sine visible for NaN.
        g.setWaveType (WaveGenerator::triangle);
        g.volume = 0.6f;

        juce::ValueTree tree ("WaveGenProcessor");
        for (auto key : {"waveType", "masterPitchOffset", "volume", "pan", "skew", "blepOvertoneDepth",
                         "phaseAngleTarget", "toneOffset"})
            tree.setProperty (key, stored, nullptr);
        g.loadState (tree);

        // Not a number reads as a missing key; a number beyond every shape is no shape (silence).
        if (std::isnan (stored))
            EXPECT_EQ (g.getWaveType(), WaveGenerator::sine);
        else
            EXPECT_EQ (g.valueAt (1.0f), 0.0f) << stored;

        // A number that no float holds is no number: the key keeps its value or default.
        if (!(std::abs (stored) <= std::numeric_limits<float>::max()))
        {
            // The condition is a negated <= so that NaN gets here too. The two values next to the
            // int range fit a float and are left out.
            EXPECT_FLOAT_EQ (g.volume.load(), 0.6f) << stored;
            EXPECT_FLOAT_EQ (g.masterPitchOffset.load(), 1.0f) << stored;
        }

        for (const auto* value :
             {&g.volume, &g.pan, &g.warp, &g.blepOvertoneDepth, &g.phaseOffset, &g.masterPitchOffset, &g.toneRatio})
            EXPECT_TRUE (std::isfinite (value->load())) << stored;
        // A tone offset of 2147483648 semitones would mean 2 to the power of about 179 million,
        // and its negative would round to 0. The ratio therefore has to be bounded at both ends.
        EXPECT_GT (g.toneRatio.load(), 0.0f) << stored;
    }
}

//==============================================================================
TEST (WaveGenerator, RenderingAllocatesNothingOnceWarmedUp)
{
    WaveGenerator g;
    setUp (g, WaveGenerator::square, WaveGenerator::bandLimited, 3000.0, 512);
    g.setToneOffset (3.0f);
    g.setFrequency (incrementFor (3000.0));
    juce::AudioBuffer<float> out (2, 2048);
    out.clear();
    // This first block is the warm-up; whatever is allocated on first use has to happen before the
    // counter starts.
    g.addToBuffer (out, 512);

    std::vector<BlepEvent> events;
    // The capacity is reserved outside the counted stretch, so filling the vector with up to
    // maxEvents events does not grow it.
    events.reserve (MinBlepCorrector::maxEvents);

    gravik::test::ScopedAllocationCounter counter;

    // 2048 is four times the prepared maximum, so long blocks have to be handled without enlarging
    // any buffer.
    for (int n : {512, 1, 2, 2048, 77})
        g.addToBuffer (out, n);

    for (int type : {WaveGenerator::sine, WaveGenerator::triangle, WaveGenerator::randomWalk})
    {
        g.setWaveType (type);
        g.addToBuffer (out, 256);
    }

    g.renderBlock (1000);
    g.mode = WaveGenerator::eventsForOwner;
    g.setWaveType (WaveGenerator::square);
    // The calls follow an owner's order: render, collect the events, hand them back, add those
    // found in a signal, then process that signal.
    g.renderSamples (512);
    g.takeEvents (events);
    g.addEvents (events);
    g.placeEventsFromSignal (out.getReadPointer (0), 512, 1.0f);
    g.process (out.getWritePointer (0), 512);

    EXPECT_EQ (counter.count(), 0u);
}

} // namespace WaveGeneratorTests
