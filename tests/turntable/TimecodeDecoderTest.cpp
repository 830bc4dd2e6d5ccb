#include "turntable/TimecodeDecoder.h"
#include "tests/support/AllocationCounter.h"
#include "tests/turntable/TimecodeSignalGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>

namespace TimecodeDecoderTests
{

using gravik::test::TimecodeSignalGenerator;

constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr double tolerance = 0.005; // "within 0.5 %"

/** Plays seconds of the record through the decoder block by block; returns every decoded speed. */
std::vector<float> decode (TimecodeDecoder& decoder, TimecodeSignalGenerator& record, double seconds,
                           int block = blockSize)
{
    juce::AudioBuffer<float> buffer (2, block);
    std::vector<float> speeds;
    const auto total = (int) std::lround (seconds * record.getSampleRate());

    for (int done = 0; done < total; done += block)
    {
        const auto n = std::min (block, total - done);
        record.render (buffer, 0, n);
        decoder.processSamples (buffer.getArrayOfWritePointers(), n);
        speeds.insert (speeds.end(), decoder.getSpeeds().begin(), decoder.getSpeeds().end());
    }

    return speeds;
}

/** Seconds from `from` after which every decoded speed stays within tolerance of the record's true
    speed (relative to its size, at least 1 % of nominal near standstill). */
double settledAfter (const std::vector<float>& speeds, const TimecodeSignalGenerator& record, double from = 0.0)
{
    const auto rate = record.getSampleRate();
    const auto first = (size_t) std::lround (from * rate);
    size_t lastOff = first;

    for (size_t i = first; i < speeds.size(); ++i)
    {
        const auto truth = record.speedAt ((double) i / rate);

        if (std::abs (speeds[i] - truth) > tolerance * std::max (std::abs (truth), 0.01))
            lastOff = i + 1;
    }

    return (double) (lastOff - first) / rate;
}

/** Largest and RMS distance from the true speed from `from` to the end. */
std::pair<double, double> speedError (const std::vector<float>& speeds, const TimecodeSignalGenerator& record,
                                      double from)
{
    double largest = 0.0, sumOfSquares = 0.0;
    const auto rate = record.getSampleRate();
    const auto first = (size_t) std::lround (from * rate);

    for (size_t i = first; i < speeds.size(); ++i)
    {
        const auto error = std::abs (speeds[i] - record.speedAt ((double) i / rate));
        largest = std::max (largest, error);
        sumOfSquares += error * error;
    }

    return {largest, std::sqrt (sumOfSquares / (double) (speeds.size() - first))};
}

/** The first sample from which every speed equals value exactly. */
size_t exactlyFrom (const std::vector<float>& speeds, float value)
{
    size_t from = speeds.size();

    while (from > 0 && speeds[from - 1] == value)
        --from;

    return from;
}

/** The low- and high-pass of the Audio EQ Cookbook, as reference. */
struct Reference
{
    double b0, b1, b2, a1, a2;

    static Reference make (bool lowPass, double sampleRate, double f0, double q)
    {
        const auto w0 = juce::MathConstants<double>::twoPi * f0 / sampleRate;
        const auto alpha = std::sin (w0) / (2.0 * q);
        const auto cosW0 = std::cos (w0);
        const auto a0 = 1.0 + alpha;
        const auto b1 = lowPass ? 1.0 - cosW0 : -(1.0 + cosW0);
        const auto b0 = lowPass ? (1.0 - cosW0) / 2.0 : (1.0 + cosW0) / 2.0;
        return {b0 / a0, b1 / a0, b0 / a0, -2.0 * cosW0 / a0, (1.0 - alpha) / a0};
    }

    double magnitudeAt (double sampleRate, double frequency) const
    {
        const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / sampleRate);
        return std::abs ((b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z));
    }
};

void expectCoefficients (const TimecodeBiquad::Coefficients& actual, const Reference& expected)
{
    EXPECT_NEAR (actual.b0, expected.b0, 1e-12);
    EXPECT_NEAR (actual.b1, expected.b1, 1e-12);
    EXPECT_NEAR (actual.b2, expected.b2, 1e-12);
    EXPECT_NEAR (actual.a1, expected.a1, 1e-12);
    EXPECT_NEAR (actual.a2, expected.a2, 1e-12);
}

TimecodeSignalGenerator recordOfType (int type, double speed, double level = 0.1, double sampleRate = rate)
{
    TimecodeSignalGenerator record (sampleRate, TimecodeSignalGenerator::carrierFor (type));
    record.setSpeed (speed);
    record.setLevel (level);
    return record;
}

void prepareForType (TimecodeDecoder& decoder, int type, double sampleRate = rate, int block = blockSize)
{
    decoder.prepare (sampleRate, block);
    decoder.setVinylType (type);
}

//==============================================================================
// Every record type at the decoder's own settings (gate −30 dB, 10 Hz speed filter), from just above
// the gate (−26 dBFS) to full scale. Measured: within 0.5 % after 1 to 8 ms (15 to 20 ms just above
// the gate, where the level window has to fill before the gate opens), and at nominal speed exactly 1
// from 4 to 21 ms on. It used to take 129 to 157 ms and 0.4 s.
TEST (TimecodeDecoder, DecodesEveryRecordTypeAtSteadySpeeds)
{
    for (const auto level : {0.05, 0.1, 0.5, 1.0})
    {
        for (int type = 1; type < TimecodeDecoder::numVinylTypes; ++type)
        {
            for (const auto speed : {1.0, 0.5, 1.5, -1.0})
            {
                SCOPED_TRACE ("level " + juce::String (level) + ", type " + juce::String (type) + ", speed "
                              + juce::String (speed));
                TimecodeDecoder decoder;
                prepareForType (decoder, type);
                auto record = recordOfType (type, speed, level);

                const auto speeds = decode (decoder, record, 1.5);

                EXPECT_LT (settledAfter (speeds, record), 0.03);

                if (speed == 1.0)
                    EXPECT_LT ((double) exactlyFrom (speeds, 1.0f) / rate, 0.03);
            }
        }
    }
}

// The program runs at 44.1 kHz and above. Measured at 48 to 192 kHz: within 0.5 % after 4 to 6 ms
// (it used to take 130 to 153 ms), exactly 1 after at most 12 ms: with no carrier heard before, the
// decoder locks on the crossings' pattern, which takes three whole cycles.
TEST (TimecodeDecoder, DecodesAtHigherSampleRates)
{
    for (const auto sampleRate : {48000.0, 96000.0, 192000.0})
    {
        for (const auto type : {1, 5, 7})
        {
            for (const auto speed : {1.0, 1.5, -1.0})
            {
                SCOPED_TRACE (juce::String (sampleRate) + " Hz, type " + juce::String (type) + ", speed "
                              + juce::String (speed));
                TimecodeDecoder decoder;
                prepareForType (decoder, type, sampleRate);
                auto record = recordOfType (type, speed, 0.1, sampleRate);

                const auto speeds = decode (decoder, record, 1.0);

                EXPECT_LT (settledAfter (speeds, record), 0.01);

                if (speed == 1.0)
                    EXPECT_LT ((double) exactlyFrom (speeds, 1.0f) / sampleRate, 0.015);
            }
        }
    }
}

TEST (TimecodeDecoder, DirectionFollowsTheRecordPolarity)
{
    // The same carrier with the right channel on the other side of the left is the mirrored record:
    // it plays the other way.
    for (int type = 1; type < TimecodeDecoder::numVinylTypes; ++type)
    {
        SCOPED_TRACE ("type " + juce::String (type));
        TimecodeDecoder decoder;
        prepareForType (decoder, type);
        TimecodeSignalGenerator mirrored (rate, -TimecodeSignalGenerator::carrierFor (type));

        const auto speeds = decode (decoder, mirrored, 1.0);

        EXPECT_NEAR (speeds.back(), -1.0f, tolerance);
    }
}

TEST (TimecodeDecoder, SignalWithoutQuadratureGivesNoSpeed)
{
    // Both channels in phase: there is no right channel at its peak to tell a crossing from noise.
    TimecodeDecoder decoder;
    prepareForType (decoder, 1);
    TimecodeSignalGenerator record (rate, 1200.0);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int b = 0; b < 100; ++b)
    {
        record.render (buffer, 0, blockSize);
        buffer.copyFrom (1, 0, buffer, 0, 0, blockSize);
        decoder.processSamples (buffer.getArrayOfWritePointers(), blockSize);

        for (const auto s : decoder.getSpeeds())
            ASSERT_EQ (s, 0.0f);
    }
}

// An instant reversal: the second crossing the other way turns the speed, and the quarters after it
// measure the new speed. Measured: within 0.5 % after 4 to 11 ms either way, with or without the
// speed filter (which stands aside while the speed changes); exactly +1 after 20 to 21 ms. It used
// to take 133 to 169 ms (29 to 37 ms to exactly +1 without the filter).
TEST (TimecodeDecoder, FollowsAnInstantReversalWithinMilliseconds)
{
    constexpr double turn = 1.0;

    for (int type = 1; type < TimecodeDecoder::numVinylTypes; ++type)
    {
        for (const auto from : {1.0, -1.0})
        {
            for (const bool filtered : {false, true})
            {
                SCOPED_TRACE ("type " + juce::String (type) + ", from " + juce::String (from)
                              + (filtered ? ", filtered" : ", unfiltered"));
                TimecodeDecoder decoder;
                prepareForType (decoder, type);
                decoder.useControlFilter = filtered;
                auto record = recordOfType (type, from);
                record.setSpeed ({{0.0, from}, {turn, from}, {turn, -from}});

                const auto speeds = decode (decoder, record, turn + 0.5);

                EXPECT_LT (settledAfter (speeds, record, turn), 0.015);

                if (from < 0.0)
                    EXPECT_LT ((double) exactlyFrom (speeds, 1.0f) / rate - turn, 0.03);
            }
        }
    }
}

TEST (TimecodeDecoder, DropoutDecaysToZeroTheSameWayInBothDirections)
{
    // A record turning at speed v crosses every quarter cycle / v. Once no crossing has come for T,
    // it turns slower than 2 quarters / T; with nothing left to hear, it stands once that is below
    // 0.02: with the 1200 Hz carrier after 100 quarters (20.8 ms), at any block size. (It used to
    // decay by 2.5 % every 1.25 blocks: 2 s at 256-sample blocks.)
    constexpr double dropoutStart = 0.5;
    constexpr double quarter = 1.0 / (4.0 * 1200.0);

    for (const int block : {64, 512})
    {
        for (const bool filtered : {false, true})
        {
            std::vector<float> magnitudes[2];

            for (const auto direction : {1, -1})
            {
                SCOPED_TRACE ("direction " + juce::String (direction) + ", block " + juce::String (block)
                              + (filtered ? ", filtered" : ", unfiltered"));
                TimecodeDecoder decoder;
                prepareForType (decoder, 1, rate, block);
                decoder.useControlFilter = filtered;
                auto record = recordOfType (1, direction);
                record.addDropout (dropoutStart, 10.0);

                const auto speeds = decode (decoder, record, dropoutStart + 0.5, block);
                const auto stoppedAfter = (double) exactlyFrom (speeds, 0.0f) / rate - dropoutStart;
                EXPECT_NEAR (stoppedAfter, 100.0 * quarter, 2.0 * quarter);

                // The speed only ever shrinks towards 0 and never changes direction (backwards,
                // nominal speed is not rounded to exactly −1: it may stand a hair beyond it).
                for (size_t i = (size_t) (dropoutStart * rate); i < speeds.size(); ++i)
                    ASSERT_TRUE (speeds[i] * (float) direction >= 0.0f && speeds[i] * (float) direction <= 1.0001f);

                for (auto s : speeds)
                    magnitudes[direction > 0 ? 0 : 1].push_back (std::abs (s));
            }

            double largestDifference = 0.0;

            for (size_t i = (size_t) (dropoutStart * rate); i < magnitudes[0].size(); ++i)
                largestDifference =
                    std::max (largestDifference, (double) std::abs (magnitudes[0][i] - magnitudes[1][i]));

            EXPECT_LT (largestDifference, 5e-3); // the last crossings differ by a fraction of a quarter
        }
    }
}

TEST (TimecodeDecoder, BelowTheGateTheSpeedDecaysToZero)
{
    // The carrier goes on, 23 dB under the decoder's −30 dB gate: no crossing is measured, and the
    // speed falls as for a dropout (measured: 0 after 0.08 s at 3000 Hz, 0.21 s at 1200 Hz).
    constexpr double drop = 0.6;

    for (const auto& [type, direction] : std::vector<std::pair<int, double>>{{1, 1.0}, {1, -1.0}, {7, 1.0}})
    {
        SCOPED_TRACE ("type " + juce::String (type) + ", direction " + juce::String (direction));
        TimecodeDecoder decoder;
        prepareForType (decoder, type);
        auto record = recordOfType (type, direction);
        record.setLevel ({{0.0, 0.1}, {drop, 0.1}, {drop, 0.01}});

        const auto speeds = decode (decoder, record, drop + 1.0);

        EXPECT_NEAR (speeds[(size_t) (drop * rate) - 1], direction, tolerance);
        EXPECT_LT ((double) exactlyFrom (speeds, 0.0f) / rate - drop, 0.25);

        for (size_t i = (size_t) (drop * rate); i < speeds.size(); ++i)
            ASSERT_LE (std::abs (speeds[i]), 1.0f + tolerance);
    }
}

// Noise 30 dB below the carrier. At nominal speed the decoder reads exactly 1 from the first half
// second on, with the noise filter or without (it used to stray by up to 0.0019). At 1.04 the error
// stays within 1e-4 either way (measured up to 4e-5). With rumble 10 dB below the carrier as well,
// the noise filter keeps the error there (measured up to 1e-5), while without it the running average
// has to follow the rumble (measured RMS 0.0008 to 0.014).
TEST (TimecodeDecoder, NoiseAt30dBStaysWithinItsBoundAndTheNoiseFilterHelps)
{
    for (const int type : {1, 2, 5, 7})
    {
        double rumbleError[2]{};

        for (const bool filtered : {false, true})
        {
            SCOPED_TRACE ("type " + juce::String (type) + (filtered ? ", noise filter on" : ", noise filter off"));

            for (const auto speed : {1.0, 1.04})
            {
                TimecodeDecoder decoder;
                prepareForType (decoder, type);
                decoder.useNoiseFilter = filtered;
                auto record = recordOfType (type, speed);
                record.setNoise (30.0, 7);

                const auto [largest, rms] = speedError (decode (decoder, record, 4.0), record, 0.5);
                EXPECT_LE (largest, speed == 1.0 ? 0.0 : 1e-4) << "speed " << speed;
            }

            TimecodeDecoder decoder;
            prepareForType (decoder, type);
            decoder.useNoiseFilter = filtered;
            auto record = recordOfType (type, 1.04);
            record.setNoise (30.0, 7);
            record.setRumble (10.0);
            rumbleError[filtered ? 1 : 0] = speedError (decode (decoder, record, 4.0), record, 0.5).second;
        }

        EXPECT_LT (rumbleError[1], 1e-4) << "type " << type;
        EXPECT_GT (rumbleError[0], 10.0 * rumbleError[1]) << "type " << type;
    }
}

TEST (TimecodeDecoder, FollowsLevelChangesAndDcOffset)
{
    // +10 dB and −4.4 dB of level swing (the carrier stays above the gate) and an offset of half the carrier's
    // amplitude, with and without the band limit (which removes the offset; without it the running average has to).
    for (const bool filtered : {false, true})
    {
        SCOPED_TRACE (filtered ? "noise filter on" : "noise filter off");
        TimecodeDecoder decoder;
        prepareForType (decoder, 2);
        decoder.useNoiseFilter = filtered;
        auto record = recordOfType (2, 1.0);
        record.setLevel ({{0.0, 0.1}, {0.5, 0.1}, {1.0, 0.316}, {1.5, 0.316}, {2.0, 0.06}, {3.0, 0.1}});
        record.setDcOffset (0.05);
        record.setSpeed ({{0.0, 1.0}, {1.2, 1.0}, {1.2, 0.8}, {2.2, 0.8}, {2.2, 1.0}});

        const auto speeds = decode (decoder, record, 3.0);

        EXPECT_LT (settledAfter (speeds, record, 2.4), 0.01);                // measured 0 (it used to be up to 0.2 s)
        EXPECT_LT (speedError (speeds, record, 0.5).first, 0.2 + tolerance); // only the two speed steps
    }
}

//==============================================================================
TEST (TimecodeDecoder, NoiseBandAndSpeedFilterFollowTheCookbook)
{
    struct Band
    {
        int type;
        float sharpness;
        double sampleRate, lower, upper;
    };

    // Hand-worked: the band is the carrier divided and multiplied by 8 − 7 × sharpness, held inside
    // rate / 1000 and rate / 4.
    for (const auto& row : {Band{1, 0.5f, 44100.0, 266.6667, 5400.0}, Band{1, 0.7f, 44100.0, 387.0968, 3720.0},
                            Band{2, 0.5f, 48000.0, 444.4444, 9000.0}, Band{3, 0.5f, 44100.0, 666.6667, 11025.0},
                            Band{5, 1.0f, 96000.0, 1000.0, 1000.0}, Band{6, 0.0f, 8000.0, 150.0, 2000.0}})
    {
        SCOPED_TRACE ("type " + juce::String (row.type) + ", sharpness " + juce::String (row.sharpness) + ", "
                      + juce::String (row.sampleRate) + " Hz");
        TimecodeDecoder decoder;
        prepareForType (decoder, row.type, row.sampleRate);
        decoder.setSharpness (row.sharpness);

        const auto band = decoder.getNoiseBand();
        EXPECT_NEAR (band.lowerHz, row.lower, 1e-3);
        EXPECT_NEAR (band.upperHz, row.upper, 1e-3);
        expectCoefficients (band.lowPass, Reference::make (true, row.sampleRate, band.upperHz, std::sqrt (2.0)));
        expectCoefficients (band.highPass, Reference::make (false, row.sampleRate, band.lowerHz, std::sqrt (2.0)));
    }

    struct Control
    {
        float frequency, bandwidth;
        double q;
    };

    // The bandwidth runs Q from 1.414 (0 %) through 0.884 (50 %) to 0.354 (100 %).
    for (const auto& row :
         {Control{50.0f, 50.0f, 0.883883}, Control{200.0f, 0.0f, 1.414214}, Control{15.0f, 100.0f, 0.353553}})
    {
        SCOPED_TRACE ("speed filter " + juce::String (row.frequency) + " Hz, " + juce::String (row.bandwidth) + " %");
        TimecodeDecoder decoder;
        prepareForType (decoder, 1);
        decoder.setControlFilter (row.frequency, row.bandwidth);

        const auto design = decoder.getControlFilterDesign();
        EXPECT_NEAR (design.q, row.q, 1e-6);
        expectCoefficients (design.coefficients, Reference::make (true, rate, row.frequency, design.q));
    }

    // Until set, and across prepares, the speed filter is the second-order 10 Hz low-pass; a setting
    // made before the first prepare is kept.
    TimecodeDecoder fresh;
    prepareForType (fresh, 1);
    expectCoefficients (fresh.getControlFilterDesign().coefficients,
                        Reference::make (true, rate, 10.0, std::sqrt (0.5)));

    TimecodeDecoder early;
    early.setControlFilter (50.0f, 50.0f);
    prepareForType (early, 1, 48000.0);
    EXPECT_NEAR (early.getControlFilterDesign().q, 0.883883, 1e-6);
    expectCoefficients (early.getControlFilterDesign().coefficients,
                        Reference::make (true, 48000.0, 50.0, early.getControlFilterDesign().q));
}

// The band in place, measured with faint probe tones beside the carrier: at nominal speed its two
// sections are the cookbook's at the corners the carrier and the sharpness give; on a record turning
// at a quarter of the speed the lower corner has followed the carrier down two octaves, so that a
// slow record's carrier is not cut away with the noise under it.
TEST (TimecodeDecoder, NoiseFilterShapesBothChannelsInPlaceAroundTheCarrier)
{
    constexpr int length = 1 << 15, measured = 1 << 13;
    const auto lowPass = Reference::make (true, rate, 5400.0, std::sqrt (2.0));

    /** The amplitude of the tone at frequency in the last measured samples (a Hann-windowed probe). */
    const auto amplitudeAt = [] (const juce::AudioBuffer<float>& buffer, int channel, double frequency)
    {
        std::complex<double> sum;
        double weights = 0.0;

        for (int i = 0; i < measured; ++i)
        {
            const auto w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / measured);
            const auto n = length - measured + i;
            sum += w * (double) buffer.getSample (channel, n)
                   * std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency * n / rate);
            weights += w;
        }

        return 2.0 * std::abs (sum) / weights;
    };

    struct Case
    {
        double speed, lowerCorner;
    };

    for (const auto& c : {Case{1.0, 1200.0 / 4.5}, Case{0.25, 1200.0 / 4.5 / 4.0}})
    {
        SCOPED_TRACE ("speed " + juce::String (c.speed));
        TimecodeDecoder decoder;
        prepareForType (decoder, 1, rate, length);
        auto record = recordOfType (1, c.speed);
        juce::AudioBuffer<float> buffer (2, length);
        record.render (buffer, 0, length);
        const auto highPass = Reference::make (false, rate, c.lowerCorner, std::sqrt (2.0));
        const std::vector<double> probes{60.0, 150.0, 5400.0, 15000.0};

        for (const auto frequency : probes)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    buffer.addSample (
                        ch, i,
                        0.002f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate + ch));

        decoder.processSamples (buffer.getArrayOfWritePointers(), length);

        for (const auto frequency : probes)
        {
            const auto expected =
                0.002 * lowPass.magnitudeAt (rate, frequency) * highPass.magnitudeAt (rate, frequency);

            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR (amplitudeAt (buffer, ch, frequency), expected, 0.01 * expected + 1e-6)
                    << frequency << " Hz";
        }
    }
}

//==============================================================================
TEST (TimecodeDecoder, AllocatesNothingOncePrepared)
{
    TimecodeDecoder decoder;
    prepareForType (decoder, 1, rate, 1024);
    auto record = recordOfType (1, 1.0);
    juce::AudioBuffer<float> buffer (2, 1024);

    for (int b = 0; b < 60; ++b)
    {
        // Message-thread changes between blocks, as the set-up views make them.
        decoder.setRmsSizeMs (b % 2 == 0 ? 5.0f : 30.0f);
        decoder.setAvgSizeMs (b % 3 == 0 ? 1.0f : 20.0f);
        decoder.setControlFilter (b % 2 == 0 ? 50.0f : 20.0f, 50.0f);
        decoder.setSharpness (b % 2 == 0 ? 0.2f : 0.8f);
        decoder.useNoiseFilter = b % 5 != 0;
        decoder.useControlFilter = b % 7 != 0;

        const auto n = 1 + (b * 397) % 1024;
        record.render (buffer, 0, n);

        gravik::test::ScopedAllocationCounter counter;
        decoder.processSamples (buffer.getArrayOfWritePointers(), n);
        EXPECT_EQ (counter.count(), 0u);
        ASSERT_EQ (decoder.getSpeeds().size(), (size_t) n);
    }
}

TEST (TimecodeDecoder, LeavesTheSpeedsAloneWhileOff)
{
    auto record = recordOfType (1, 1.0);
    juce::AudioBuffer<float> buffer (2, blockSize);
    record.render (buffer, 0, blockSize);

    TimecodeDecoder unprepared;
    unprepared.setVinylType (1);
    unprepared.processSamples (buffer.getArrayOfWritePointers(), blockSize);
    EXPECT_TRUE (unprepared.getSpeeds().empty());

    TimecodeDecoder decoder;
    prepareForType (decoder, 1);
    decode (decoder, record, 0.5);
    const auto last = decoder.getSpeeds();

    const std::function<void()> switchOff[] = {[&] { decoder.setVinylType (0); }, [&] { decoder.setActive (false); },
                                               [&] { decoder.setVinylType (42); }};

    for (const auto& off : switchOff)
    {
        off();
        record.render (buffer, 0, blockSize);
        decoder.processSamples (buffer.getArrayOfWritePointers(), blockSize / 2);
        EXPECT_EQ (decoder.getSpeeds(), last);
        decoder.setVinylType (1);
        decoder.setActive (true);
    }
}

TEST (TimecodeDecoder, SilenceAfterPrepareGivesNoSpeed)
{
    // A deck switched to timecode with the needle up, fresh or after a device restart, stands still.
    for (const bool playedBefore : {false, true})
    {
        SCOPED_TRACE (playedBefore ? "prepared again after playing" : "fresh");
        TimecodeDecoder decoder;
        prepareForType (decoder, 1);

        if (playedBefore)
        {
            auto record = recordOfType (1, 1.0);
            decode (decoder, record, 0.5);
            decoder.prepare (rate, blockSize);
        }

        TimecodeSignalGenerator silence (rate, 1200.0);
        silence.setLevel (0.0);

        for (const auto s : decode (decoder, silence, 1.0))
            ASSERT_EQ (s, 0.0f);
    }
}

TEST (TimecodeDecoder, ResumingMeasuresNoIntervalAcrossThePause)
{
    // While paused the record turns on; timing the first crossing after the pause against the last
    // one before it would read a crawl and pull the speed down (measured 0.6 %). The speed holds while
    // the band limit and the running average catch up with the jump in the signal (measured: no
    // error at all; it used to stray by 0.08 %).
    TimecodeDecoder decoder;
    prepareForType (decoder, 1);
    decoder.useControlFilter = false;
    auto record = recordOfType (1, 1.0);
    decode (decoder, record, 1.0);

    decoder.setActive (false);
    juce::AudioBuffer<float> buffer (2, 777);
    record.render (buffer, 0, 777);
    decoder.processSamples (buffer.getArrayOfWritePointers(), 777);
    decoder.setActive (true);

    const auto speeds = decode (decoder, record, 0.5);
    EXPECT_LT (speedError (speeds, record, 0.0).first, 1e-4);
}

TEST (TimecodeDecoder, RetuningTheSpeedFilterKeepsTheSpeed)
{
    TimecodeDecoder decoder;
    prepareForType (decoder, 1);
    auto record = recordOfType (1, 1.0);
    decode (decoder, record, 1.0);

    for (const auto frequency : {50.0f, 200.0f, 12.0f, 40.0f})
    {
        decoder.setControlFilter (frequency, 30.0f);

        for (const auto s : decode (decoder, record, 0.05))
            ASSERT_NEAR (s, 1.0f, 1e-6f) << frequency << " Hz";
    }
}

TEST (TimecodeDecoder, UnusualRatesNeverBreakTheDecoding)
{
    // Window and average sizes stay at least one sample; the speeds stay finite.
    for (const auto sampleRate : {0.0, -5.0, 1.0, 100.0, 999.0, 8000.0, 22050.0, 192000.0})
    {
        SCOPED_TRACE (juce::String (sampleRate) + " Hz");
        TimecodeDecoder decoder;
        decoder.setRmsSizeMs (0.0f);
        decoder.setAvgSizeMs (0.001f);
        prepareForType (decoder, 1, sampleRate, 256);
        EXPECT_GE (decoder.getRmsSize(), 1);
        EXPECT_GE (decoder.getAvgSize(), 1);

        TimecodeSignalGenerator record (sampleRate > 0.0 ? sampleRate : 44100.0, 1200.0);
        juce::AudioBuffer<float> buffer (2, 256);

        for (int b = 0; b < 50; ++b)
        {
            record.render (buffer, 0, 256);
            decoder.processSamples (buffer.getArrayOfWritePointers(), 256);

            for (const auto s : decoder.getSpeeds())
                ASSERT_TRUE (std::isfinite (s));
        }
    }

    // Zero and 44100 are the same rate.
    TimecodeDecoder zero, standard;
    zero.prepare (0.0, blockSize);
    standard.prepare (44100.0, blockSize);
    EXPECT_EQ (zero.getRmsSize(), standard.getRmsSize());
    EXPECT_EQ (zero.getAvgSize(), standard.getAvgSize());
}

TEST (TimecodeDecoder, NonFiniteOrAbsurdInputNeitherReachesTheSpeedsNorStopsTheDecoding)
{
    const std::function<void (juce::AudioBuffer<float>&, TimecodeDecoder&)> spoil[] = {
        [] (auto& buffer, auto&)
        {
            for (int i = 100; i < 140; ++i)
            {
                buffer.setSample (0, i, std::numeric_limits<float>::quiet_NaN());
                buffer.setSample (1, i + 5, std::numeric_limits<float>::infinity());
            }
        },
        [] (auto& buffer, auto& decoder)
        {
            buffer.applyGain (3.0e38f / 0.1f * 0.5f);
            decoder.inputGainDb = 200.0f;
        }};

    for (const auto& spoilBlock : spoil)
    {
        TimecodeDecoder decoder;
        prepareForType (decoder, 1);
        auto record = recordOfType (1, 1.0);
        decode (decoder, record, 0.5);

        juce::AudioBuffer<float> buffer (2, blockSize);
        record.render (buffer, 0, blockSize);
        spoilBlock (buffer, decoder);
        decoder.processSamples (buffer.getArrayOfWritePointers(), blockSize);
        decoder.inputGainDb = 0.0f;

        for (const auto s : decoder.getSpeeds())
            ASSERT_TRUE (std::isfinite (s));

        EXPECT_TRUE (std::isfinite (decoder.levelLeft.load()));
        const auto after = decode (decoder, record, 1.0);
        EXPECT_NEAR (after.back(), 1.0f, tolerance);
    }
}

} // namespace TimecodeDecoderTests
