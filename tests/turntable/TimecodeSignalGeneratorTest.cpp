#include "tests/turntable/TimecodeSignalGenerator.h"
#include "tests/support/SignalGenerators.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace TimecodeSignalGeneratorTests
{

using gravik::test::TimecodeSignalGenerator;
namespace measure = gravik::test::measure;

constexpr double rate = 44100.0;

juce::AudioBuffer<float> render (TimecodeSignalGenerator& record, int numSamples, int numChannels = 2,
                                 int leftChannel = 0)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    record.render (buffer, 0, numSamples, leftChannel);
    return buffer;
}

int zeroCrossings (const juce::AudioBuffer<float>& buffer, int channel)
{
    int count = 0;

    for (int i = 1; i < buffer.getNumSamples(); ++i)
        if ((buffer.getSample (channel, i - 1) < 0.0f) != (buffer.getSample (channel, i) < 0.0f))
            ++count;

    return count;
}

TEST (TimecodeSignalGenerator, PlaysAQuadratureCarrierAtTheRecordSpeed)
{
    struct Case
    {
        double carrier, speed;
    };

    for (const auto& c :
         {Case{1200.0, 1.0}, Case{-2000.0, 1.0}, Case{1200.0, -0.5}, Case{3000.0, 1.5}, Case{-1000.0, -1.0}})
    {
        SCOPED_TRACE (juce::String (c.carrier) + " Hz at " + juce::String (c.speed));
        TimecodeSignalGenerator record (rate, c.carrier);
        record.setSpeed (c.speed);
        const auto buffer = render (record, (int) rate);

        // One second holds 2 × carrier × |speed| crossings on each channel.
        const auto expected = 2.0 * std::abs (c.carrier * c.speed);
        EXPECT_NEAR (zeroCrossings (buffer, 0), expected, 2.0);
        EXPECT_NEAR (zeroCrossings (buffer, 1), expected, 2.0);

        // The right channel is a quarter period from the left: uncorrelated with it, and following
        // its slope with the sign of polarity × direction (behind it when that is positive).
        double product = 0.0, slopeProduct = 0.0;

        for (int i = 1; i < buffer.getNumSamples(); ++i)
        {
            const auto l = buffer.getSample (0, i), r = buffer.getSample (1, i);
            product += l * r;
            slopeProduct += (l - buffer.getSample (0, i - 1)) * r;
        }

        EXPECT_NEAR (product / rate, 0.0, 1e-4);
        EXPECT_EQ (slopeProduct<0.0, c.carrier * c.speed> 0.0);
        EXPECT_NEAR (measure::peak (buffer, 0), 0.1, 1e-3);
    }
}

TEST (TimecodeSignalGenerator, FollowsSpeedAndLevelProfiles)
{
    TimecodeSignalGenerator record (rate, 1200.0);
    record.setSpeed ({{0.0, 1.0}, {1.0, 1.0}, {1.0, -1.0}, {2.0, 0.0}});

    struct Point
    {
        double seconds, speed;
    };

    for (const auto& p : {Point{-1.0, 1.0}, Point{0.5, 1.0}, Point{0.999, 1.0}, Point{1.0, -1.0}, Point{1.5, -0.5},
                          Point{2.0, 0.0}, Point{9.0, 0.0}})
        EXPECT_NEAR (record.speedAt (p.seconds), p.speed, 1e-9) << p.seconds << " s";

    // A level ramp from 0.1 to 0.4 over one second, held after.
    TimecodeSignalGenerator loud (rate, 1200.0);
    loud.setLevel ({{0.0, 0.1}, {1.0, 0.4}});
    const auto buffer = render (loud, (int) (1.5 * rate));
    EXPECT_NEAR (measure::peak (buffer, 0, 0, 441), 0.1, 0.01);
    EXPECT_NEAR (measure::peak (buffer, 0, (int) (0.5 * rate), 441), 0.25, 0.01);
    EXPECT_NEAR (measure::peak (buffer, 1, (int) (1.2 * rate), 4410), 0.4, 0.001);
}

TEST (TimecodeSignalGenerator, AddsOffsetNoiseAndDropouts)
{
    TimecodeSignalGenerator clean (rate, 1200.0), dirty (rate, 1200.0);
    clean.setLevel (0.2);
    dirty.setLevel (0.2);
    clean.setDcOffset (0.05);
    dirty.setDcOffset (0.05);
    dirty.setNoise (20.0, 3);
    dirty.addDropout (0.5, 0.1);
    clean.addDropout (0.5, 0.1);

    const auto a = render (clean, (int) rate);
    const auto b = render (dirty, (int) rate);

    // The offset is the mean; the noise is what differs between the two, 20 dB below the carrier's RMS
    // (0.2 / √2) and independent on the two channels.
    double mean = 0.0, noise[2]{}, crossProduct = 0.0;
    int counted = 0;

    for (int i = 0; i < (int) (0.5 * rate); ++i, ++counted)
    {
        mean += a.getSample (0, i);
        const auto n0 = b.getSample (0, i) - a.getSample (0, i), n1 = b.getSample (1, i) - a.getSample (1, i);
        noise[0] += n0 * n0;
        noise[1] += n1 * n1;
        crossProduct += n0 * n1;
    }

    EXPECT_NEAR (mean / counted, 0.05, 1e-3);

    for (const auto power : noise)
        EXPECT_NEAR (measure::toDecibels (std::sqrt (power / counted) / (0.2 / std::sqrt (2.0))), -20.0, 0.2);

    EXPECT_LT (std::abs (crossProduct) / std::sqrt (noise[0] * noise[1]), 0.02);

    // A dropout is silence on both channels, and the record turns on underneath it.
    for (const auto* buffer : {&a, &b})
    {
        EXPECT_EQ (measure::peak (*buffer, 0, (int) (0.5 * rate), (int) (0.1 * rate)), 0.0);
        EXPECT_EQ (measure::peak (*buffer, 1, (int) (0.5 * rate), (int) (0.1 * rate)), 0.0);
    }

    TimecodeSignalGenerator uninterrupted (rate, 1200.0);
    uninterrupted.setLevel (0.2);
    uninterrupted.setDcOffset (0.05);
    const auto c = render (uninterrupted, (int) rate);

    for (int i = (int) (0.6 * rate); i < (int) rate; ++i)
        ASSERT_EQ (a.getSample (0, i), c.getSample (0, i));
}

TEST (TimecodeSignalGenerator, StreamsIntoAnyChannelPair)
{
    TimecodeSignalGenerator reference (rate, -3000.0);
    reference.setSpeed ({{0.0, 0.5}, {0.05, 1.5}});
    const auto whole = render (reference, 4410);

    for (const auto& [numChannels, leftChannel] : std::vector<std::pair<int, int>>{{2, 0}, {3, 1}, {4, 2}, {4, 0}})
    {
        SCOPED_TRACE (juce::String (numChannels) + " channels from " + juce::String (leftChannel));
        TimecodeSignalGenerator record (rate, -3000.0);
        record.setSpeed ({{0.0, 0.5}, {0.05, 1.5}});
        juce::AudioBuffer<float> buffer (numChannels, 4410);

        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 7.0f, 4410);

        // Blocks of odd sizes continue one another seamlessly.
        for (int start = 0, block = 1; start < 4410; start += block, block = block * 3 % 1000 + 1)
            record.render (buffer, start, std::min (block, 4410 - start), leftChannel);

        EXPECT_EQ (record.getPosition(), 4410);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            for (int i = 0; i < 4410; ++i)
            {
                const auto expected = ch == leftChannel       ? whole.getSample (0, i)
                                      : ch == leftChannel + 1 ? whole.getSample (1, i)
                                                              : 7.0f;
                ASSERT_EQ (buffer.getSample (ch, i), expected) << "channel " << ch << ", sample " << i;
            }
        }
    }
}

/** The peak of each half cycle of a channel, between its zero crossings. */
std::vector<double> lobePeaks (const juce::AudioBuffer<float>& buffer, int channel)
{
    std::vector<double> peaks;
    double largest = 0.0;

    for (int i = 1; i < buffer.getNumSamples(); ++i)
    {
        const auto x = buffer.getSample (channel, i);

        if ((buffer.getSample (channel, i - 1) < 0.0f) != (x < 0.0f))
        {
            peaks.push_back (largest);
            largest = 0.0;
        }

        largest = std::max (largest, (double) std::abs (x));
    }

    return peaks;
}

TEST (TimecodeSignalGenerator, BitsChangeTheLevelOfOneChannelCycleByCycle)
{
    for (const auto channel : {0, 1})
    {
        SCOPED_TRACE ("bits on channel " + juce::String (channel));
        TimecodeSignalGenerator plain (rate, 1200.0), pressed (rate, 1200.0);
        pressed.setBitModulation (0.4, channel, 5);
        const auto a = render (plain, 22050);
        const auto b = render (pressed, 22050);

        // The other channel is untouched, and the bits move no zero crossing of their own channel.
        for (int i = 0; i < 22050; ++i)
        {
            ASSERT_EQ (a.getSample (1 - channel, i), b.getSample (1 - channel, i));
            ASSERT_EQ (a.getSample (channel, i) < 0.0f, b.getSample (channel, i) < 0.0f) << i;
        }

        // Every half cycle peaks at full level or 40 % below it, both often (a pseudo-random
        // sequence), and a cycle's two halves carry the same bit.
        const auto peaks = lobePeaks (b, channel);
        int full = 0, low = 0;

        for (size_t n = 2; n + 1 < peaks.size(); ++n)
        {
            const bool isFull = std::abs (peaks[n] - 0.1) < 0.002;
            const bool isLow = std::abs (peaks[n] - 0.06) < 0.002;
            ASSERT_TRUE (isFull || isLow) << "half cycle " << n << " peaks at " << peaks[n];
            (isFull ? full : low)++;
        }

        EXPECT_GT (full, 250);
        EXPECT_GT (low, 250);
    }

    // Played backwards, the record reads its cycles in the opposite order.
    TimecodeSignalGenerator forward (rate, 1000.0), backward (rate, 1000.0);
    forward.setBitModulation (0.3, 0);
    backward.setBitModulation (0.3, 0);
    forward.setSpeed ({{0.0, 1.0}, {0.1, 1.0}, {0.1, 0.0}});
    backward.setSpeed ({{0.0, 1.0}, {0.1, 1.0}, {0.1, -1.0}});
    const auto there = lobePeaks (render (forward, 4410), 0);
    const auto back = lobePeaks (render (backward, 8820), 0);
    ASSERT_GT (back.size(), there.size() + 150);

    for (size_t n = 10; n < 150; ++n)
        EXPECT_NEAR (back[there.size() + n], there[there.size() - n], 0.002) << n;
}

TEST (TimecodeSignalGenerator, CartridgeFollowsTheStylusSpeedThroughThePhonoStage)
{
    // At a tenth of the speed a 1 kHz carrier plays at 100 Hz, where the phono stage's published
    // curve lifts 13.09 dB over 1 kHz: the level is 0.1 × 10^(13.09 / 20) of nominal.
    struct Case
    {
        double speed, expectedPeak;
    };

    for (const auto& c :
         {Case{1.0, 0.2}, Case{-1.0, 0.2}, Case{0.1, 0.2 * 0.1 * std::pow (10.0, 13.09 / 20.0)}, Case{0.0, 0.0}})
    {
        SCOPED_TRACE ("speed " + juce::String (c.speed));
        TimecodeSignalGenerator record (rate, 1000.0);
        record.setLevel (0.2);
        record.setCartridgeResponse (true);
        record.setSpeed (c.speed);
        const auto buffer = render (record, (int) rate);
        EXPECT_NEAR (measure::peak (buffer, 0), c.expectedPeak, 0.002 * c.expectedPeak + 1e-9);
    }
}

TEST (TimecodeSignalGenerator, PlatterWowAndFlutterMoveTheCarrier)
{
    // 0.1 % wow at 1 Hz and 0.05 % flutter at 8 Hz are part of the true speed: counted between zero
    // crossings, the carrier's frequency follows it.
    TimecodeSignalGenerator record (rate, 3000.0);
    record.setWowAndFlutter (0.001, 1.0, 0.0005, 8.0);
    const auto buffer = render (record, (int) rate);
    std::vector<double> crossings;

    for (int i = 1; i < buffer.getNumSamples(); ++i)
    {
        const auto a = buffer.getSample (0, i - 1), b = buffer.getSample (0, i);

        if (a < 0.0f && b >= 0.0f)
            crossings.push_back (i - 1 + a / (a - b));
    }

    double largestDeviation = 0.0, largestError = 0.0;

    for (size_t n = 30; n < crossings.size(); n += 30)
    {
        const auto measured = 30.0 * rate / (crossings[n] - crossings[n - 30]) / 3000.0;
        const auto truth = record.speedAt (0.5 * (crossings[n] + crossings[n - 30]) / rate);
        largestDeviation = std::max (largestDeviation, std::abs (truth - 1.0));
        largestError = std::max (largestError, std::abs (measured - truth));
    }

    EXPECT_GT (largestDeviation, 0.0012);
    EXPECT_LT (largestError, 0.0001);
}

TEST (TimecodeSignalGenerator, RumbleClicksImbalanceAndPhaseError)
{
    // The record stands (silent with a cartridge): what is left is rumble and clicks.
    TimecodeSignalGenerator standing (rate, 1200.0);
    standing.setCartridgeResponse (true);
    standing.setSpeed (0.0);
    standing.setRumble (30.0);
    const auto rumble = render (standing, 10 * (int) rate);

    for (const auto channel : {0, 1})
    {
        // 30 dB under the carrier's RMS, and low: a tiny step from sample to sample.
        EXPECT_NEAR (measure::toDecibels (measure::rms (rumble, channel) / (0.1 / std::sqrt (2.0))), -30.0, 1.5);
        double largestStep = 0.0;

        for (int i = 1; i < rumble.getNumSamples(); ++i)
            largestStep = std::max (
                largestStep, (double) std::abs (rumble.getSample (channel, i) - rumble.getSample (channel, i - 1)));

        EXPECT_LT (largestStep, 0.03 * measure::rms (rumble, channel)); // a 1 kHz sine's would be 0.2
    }

    TimecodeSignalGenerator clicking (rate, 1200.0);
    clicking.setCartridgeResponse (true);
    clicking.setSpeed (0.0);
    clicking.setClicks (20.0, 0.5, 9);
    const auto clicks = render (clicking, 10 * (int) rate);
    int count = 0;

    for (int i = 1; i < clicks.getNumSamples(); ++i)
        if (std::abs (clicks.getSample (0, i)) > std::abs (clicks.getSample (0, i - 1)) + 0.01)
            ++count;

    EXPECT_NEAR (count, 200, 45);
    EXPECT_LE (measure::peak (clicks, 0), 0.1 * 0.5 * 2.0); // two clicks may overlap
    EXPECT_GT (measure::peak (clicks, 1), 0.1 * 0.5 * 0.3);

    // The right channel 3 dB down and 10° further from the left: their correlation is −sin 10°.
    TimecodeSignalGenerator skewed (rate, 1200.0);
    skewed.setChannelImbalance (-3.0);
    skewed.setPhaseError (10.0);
    const auto pair = render (skewed, (int) rate);
    EXPECT_NEAR (measure::toDecibels (measure::peak (pair, 1) / measure::peak (pair, 0)), -3.0, 0.05);
    double product = 0.0;

    for (int i = 0; i < pair.getNumSamples(); ++i)
        product += pair.getSample (0, i) * pair.getSample (1, i);

    const auto correlation = product / pair.getNumSamples() / (0.5 * measure::peak (pair, 0) * measure::peak (pair, 1));
    EXPECT_NEAR (correlation, -std::sin (juce::degreesToRadians (10.0)), 0.005);
}

TEST (TimecodeSignalGenerator, TheNoiseFloorIsWhiteOrShapedAsAPhonoStageShapesIt)
{
    // A record standing under a cartridge plays no carrier: what is left is the noise floor, 30 dB
    // under the carrier's RMS at the playing level, whatever its colour. The phono stage's
    // equalisation lifts its hiss by 13.1 dB at 100 Hz against 1 kHz; white noise is flat.
    constexpr int order = 12, size = 1 << order, frames = 80;
    juce::dsp::FFT fft (order);

    for (const auto shape : {TimecodeSignalGenerator::NoiseShape::white, TimecodeSignalGenerator::NoiseShape::phono})
    {
        const bool phono = shape == TimecodeSignalGenerator::NoiseShape::phono;
        SCOPED_TRACE (phono ? "phono" : "white");
        TimecodeSignalGenerator standing (rate, 1000.0);
        standing.setCartridgeResponse (true);
        standing.setSpeed (0.0);
        standing.setNoise (30.0, 5, shape);
        const auto noise = render (standing, size * frames);

        for (const auto channel : {0, 1})
            EXPECT_NEAR (measure::toDecibels (measure::rms (noise, channel) / (0.1 / std::sqrt (2.0))), -30.0, 0.3);

        // The power around 100 Hz against the power around 1 kHz, over many frames.
        double low = 0.0, high = 0.0;
        std::vector<float> frame (2 * size);

        for (int f = 0; f < frames; ++f)
        {
            std::fill (frame.begin(), frame.end(), 0.0f);
            std::copy_n (noise.getReadPointer (0, f * size), size, frame.begin());
            fft.performFrequencyOnlyForwardTransform (frame.data());

            const auto bandPower = [&frame] (double from, double to)
            {
                double sum = 0.0;
                int bins = 0;

                for (auto bin = (int) (from * size / rate); bin <= (int) (to * size / rate); ++bin, ++bins)
                    sum += (double) frame[(size_t) bin] * frame[(size_t) bin];

                return sum / bins;
            };

            low += bandPower (80.0, 120.0);
            high += bandPower (800.0, 1200.0);
        }

        EXPECT_NEAR (measure::toDecibels (std::sqrt (low / high)), phono ? 13.1 : 0.0, 1.0);
    }
}
} // namespace TimecodeSignalGeneratorTests
