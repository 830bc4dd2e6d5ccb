#include "tests/filter_design/FilterTestHelpers.h"

#include "tests/support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <thread>

namespace SmoothedFilterDesignTests
{

using namespace Dsp;
using namespace gravik::test;

using BandPass = RBJ::Design::BandPass2;

/** Runs silence up to position, then an impulse, through the filter in blocks of blockSize; returns the
    first length samples from the impulse on (what the filter's sections were from that moment on). */
std::vector<float> probeAt (Filter& f, int position, int blockSize, int length = 8)
{
    auto buffer = signals::impulse (position + length, position, 2);
    processInBlocks (f, buffer, blockSize);
    return {buffer.getReadPointer (0, position), buffer.getReadPointer (0, position) + length};
}

/** The impulse response of a band pass redesigned at every sample: frequencyAt (i) is the frequency of the
    impulse's sample (0) and of each one after it. */
std::vector<float> referenceImpulse (const std::function<double (int)>& frequencyAt, int length = 8)
{
    FilterDesign<BandPass, 1, DirectFormI> reference;
    auto buffer = signals::impulse (length, 0, 1);
    for (int i = 0; i < length; ++i)
    {
        reference.setParamById (idFrequency, frequencyAt (i));
        float* sample = buffer.getWritePointer (0, i);
        reference.process (1, &sample);
    }
    return {buffer.getReadPointer (0), buffer.getReadPointer (0) + length};
}

std::vector<float> referenceImpulse (double frequency)
{
    return referenceImpulse ([=] (int) { return frequency; });
}

/** A linear glide from -> to over transition samples, seen from position samples into it. */
std::function<double (int)> glideFrom (double from, double to, int transition, int position)
{
    return [=] (int i) { return from + (to - from) * std::min (1.0, (double) (position + i) / transition); };
}

/** Sets a value, filters one silent sample (after which new values glide) and sets the value's target: the glide
    starts with the next block. */
void startGlide (Filter& f, double from, double to, ParamID kind = idFrequency)
{
    f.setParamById (kind, from);
    auto silence = signals::dc (1, 2, 0.0f);
    processInBlocks (f, silence, 1);
    f.setParamById (kind, to);
}

void expectSameResponse (const std::vector<float>& got, const std::vector<float>& expected, const std::string& what)
{
    ASSERT_EQ (got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR (got[i], expected[i], 1.0e-6) << what << ", sample " << i;
}

TEST (SmoothedFilterDesign, ValuesSetAfterFilteringGlideFromTheValuesInUse)
{
    SmoothedFilterDesign<BandPass> filter (1024);
    filter.setParamById (idFrequency, 500.0);
    auto silence = signals::dc (64, 2, 0.0f);
    processInBlocks (filter, silence, 64);

    filter.setParamById (idFrequency, 4000.0);
    expectSameResponse (probeAt (filter, 0, 64), referenceImpulse (glideFrom (500.0, 4000.0, 1024, 0)),
                        "the glide starts at the values in use");
}

TEST (SmoothedFilterDesign, ValuesSetBeforeAnyAudioShapeTheFirstBlock)
{
    // A parametric EQ band made a +14 dB shelf at 60 Hz before it has filtered anything since it was made,
    // reset, or given a new sample rate or order. Gliding there from the earlier values would be a burst.
    using Band = Butterworth::Design::LowShelf<2>;
    using Step = std::function<void (Filter&)>;

    const auto set = [] (ParamID kind, double value)
    { return Step ([=] (Filter& f) { f.setParamById (kind, value); }); };
    const auto play = [] (int samples)
    {
        return Step (
            [=] (Filter& f)
            {
                auto silence = signals::dc (samples, 2, 0.0f);
                processInBlocks (f, silence, samples);
            });
    };
    const auto resetHistory = Step ([] (Filter& f) { f.reset(); });
    const auto setDefaults = Step ([] (Filter& f) { f.setParams (f.getDefaultParams()); });

    struct Case
    {
        const char* state;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a new design", {setDefaults, set (idGain, 0.01), resetHistory, set (idFrequency, 60.0), set (idGain, 14.0)}},
        {"a reset", {set (idFrequency, 1000.0), play (256), resetHistory, set (idFrequency, 60.0), set (idGain, 14.0)}},
        {"a reset mid-glide",
         {set (idFrequency, 1000.0), play (256), set (idFrequency, 60.0), set (idGain, 14.0), play (16), resetHistory}},
        {"a new sample rate",
         {set (idSampleRate, 48000.0), play (256), set (idSampleRate, 44100.0), set (idFrequency, 60.0),
          set (idGain, 14.0)}},
        {"a new order",
         {set (idOrder, 1.0), play (256), set (idOrder, 2.0), set (idFrequency, 60.0), set (idGain, 14.0)}},
    };

    for (const auto& c : cases)
    {
        SmoothedFilterDesign<Band> band (50);
        for (const auto& step : c.steps)
            step (band);

        FilterDesign<Band, 2, DirectFormI> reference;
        reference.setParams (band.getParams());

        auto got = signals::impulse (64, 0, 2), expected = signals::impulse (64, 0, 2);
        processInBlocks (band, got, 64);
        processInBlocks (reference, expected, 64);
        double largestDifference = 0.0;
        for (int i = 0; i < 64; ++i)
            largestDifference =
                std::max (largestDifference, (double) std::abs (got.getSample (0, i) - expected.getSample (0, i)));
        EXPECT_LT (largestDifference, 1.0e-6) << "after " << c.state;
    }
}

TEST (SmoothedFilterDesign, GlideFrom200To2000HzPassesHalfwayAtSample512)
{
    // The design follows the linear glide at every sample, the same for any block size: an impulse at a
    // position meets the sections of that moment of the glide (1100 Hz at sample 512).
    for (int blockSize : {1, 7, 64, 512, 4096})
        for (int position : {0, 5, 16, 256, 509, 512, 768, 1000, 1020, 1024, 3000})
        {
            SmoothedFilterDesign<BandPass> filter (1024);
            startGlide (filter, 200.0, 2000.0);

            expectSameResponse (probeAt (filter, position, blockSize),
                                referenceImpulse (glideFrom (200.0, 2000.0, 1024, position)),
                                "sample " + std::to_string (position) + ", blocks of " + std::to_string (blockSize));
        }
}

TEST (SmoothedFilterDesign, NewTargetMidGlideStartsFromThePresentValue)
{
    // Half way from 200 Hz to 2000 Hz (at 1100 Hz) the target turns back to 200 Hz.
    const auto turnBack = [] (SmoothedFilterDesign<BandPass>& filter)
    {
        startGlide (filter, 200.0, 2000.0);
        auto silence = signals::dc (512, 2, 0.0f);
        processInBlocks (filter, silence, 128);
        filter.setParamById (idFrequency, 200.0);
    };

    SmoothedFilterDesign<BandPass> halfWay (1024), arrived (1024);
    turnBack (halfWay);
    expectSameResponse (probeAt (halfWay, 512, 128), referenceImpulse (glideFrom (1100.0, 200.0, 1024, 512)),
                        "half way back from 1100 Hz");
    turnBack (arrived);
    expectSameResponse (probeAt (arrived, 1024, 128), referenceImpulse (200.0), "arrived");
}

TEST (SmoothedFilterDesign, ParametricBandGlidesOver50Samples)
{
    using Band = Butterworth::Design::BandShelf<2>;
    FilterDesign<Band, 2, DirectFormI> reference;
    reference.setParamById (idGain, 12.0);
    auto expected = signals::impulse (64, 0, 2);
    processInBlocks (reference, expected, 64);

    // The largest difference from the arrived band of an impulse response taken after some samples of the glide.
    const auto differenceAfter = [&] (int samples)
    {
        SmoothedFilterDesign<Band> band (50);
        startGlide (band, 0.01, 12.0, idGain);
        auto silence = signals::dc (samples, 2, 0.0f);
        processInBlocks (band, silence, samples);

        auto got = signals::impulse (64, 0, 2);
        processInBlocks (band, got, 64);
        double largest = 0.0;
        for (int i = 0; i < 64; ++i)
            largest = std::max (largest, (double) std::abs (got.getSample (0, i) - expected.getSample (0, i)));
        return largest;
    };

    EXPECT_LT (differenceAfter (50), 1.0e-6);
    EXPECT_GT (differenceAfter (40), 1.0e-3) << "still on the way ten samples before the end";
}

TEST (SmoothedFilterDesign, OutputStaysContinuousThroughAGlide)
{
    // A 1 kHz sine through a band pass whose centre sweeps 200 -> 2000 Hz. A smooth output's second difference
    // stays within amplitude * (2 sin (w / 2))^2; a step in the output would stand far above it.
    const double fs = 44100.0, sineFrequency = 1000.0, amplitude = 0.5;
    const double bound = amplitude * std::pow (2.0 * std::sin (Dsp::pi * sineFrequency / fs), 2.0);

    const auto largestCurvature = [&] (Filter& filter)
    {
        auto buffer = signals::sine (sineFrequency, fs, 8192, filter.getNumChannels(), (float) amplitude);
        const int switchAt = 4000;
        float* head[2] = {buffer.getWritePointer (0),
                          filter.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr};
        filter.process (switchAt, head);
        filter.setParamById (idFrequency, 2000.0);
        float* tail[2] = {buffer.getWritePointer (0, switchAt),
                          filter.getNumChannels() > 1 ? buffer.getWritePointer (1, switchAt) : nullptr};
        filter.process (8192 - switchAt, tail);

        double largest = 0.0;
        for (int i = switchAt - 64; i < switchAt + 1100; ++i)
            largest = std::max (largest, (double) std::abs (buffer.getSample (0, i + 1) - 2.0f * buffer.getSample (0, i)
                                                            + buffer.getSample (0, i - 1)));
        return largest;
    };

    SmoothedFilterDesign<BandPass> smoothed (1024);
    smoothed.setParamById (idFrequency, 200.0);
    EXPECT_LT (largestCurvature (smoothed), 1.25 * bound);

    // The same switch without a glide does step: the measure sees it.
    FilterDesign<BandPass> abrupt;
    abrupt.setParamById (idFrequency, 200.0);
    EXPECT_GT (largestCurvature (abrupt), 3.0 * bound) << "bound " << bound;
}

/** A 1 kHz sine through a design whose frequency glides from -> to over 1024 samples, against a reference that
    redesigns at every sample of the same linear glide. The output must follow the reference closely and, above
    all, show no steps: a coefficient step makes the error jump from one sample to the next. */
template <class Design>
void expectSweepFollowsPerSampleRedesign (const char* what, std::vector<std::pair<ParamID, double>> values, double from,
                                          double to)
{
    const int settle = 256, transition = 1024, length = settle + transition + 256;
    const auto input = signals::sine (1000.0, 44100.0, length, 1, 0.5f);

    SmoothedFilterDesign<Design, 1> smoothed (transition);
    FilterDesign<Design, 1, DirectFormI> reference;
    for (Filter* f : {(Filter*) &smoothed, (Filter*) &reference})
    {
        for (const auto& [kind, value] : values)
            f->setParamById (kind, value);
        f->setParamById (idFrequency, from);
    }

    auto got = input;
    float* head = got.getWritePointer (0);
    smoothed.process (settle, &head);
    smoothed.setParamById (idFrequency, to);
    float* tail = got.getWritePointer (0, settle);
    for (int done = 0; done < length - settle; done += 64)
    {
        float* block = tail + done;
        smoothed.process (std::min (64, length - settle - done), &block);
    }

    auto expected = input;
    for (int i = 0; i < length; ++i)
    {
        const double t = std::clamp ((double) (i - settle) / transition, 0.0, 1.0);
        reference.setParamById (idFrequency, from + (to - from) * t);
        float* sample = expected.getWritePointer (0, i);
        reference.process (1, &sample);
    }

    double peak = 0.0, largestError = 0.0, largestErrorStep = 0.0;
    for (int i = settle; i < length; ++i)
    {
        const double error = got.getSample (0, i) - expected.getSample (0, i);
        const double previous = got.getSample (0, i - 1) - expected.getSample (0, i - 1);
        peak = std::max (peak, (double) std::abs (expected.getSample (0, i)));
        largestError = std::max (largestError, std::abs (error));
        largestErrorStep = std::max (largestErrorStep, std::abs (error - previous));
    }

    EXPECT_LT (toDb (largestErrorStep / peak), -60.0) << what << ": steps in the output";
    EXPECT_LT (toDb (largestError / peak), -40.0) << what << ": away from the glide";
}

TEST (SmoothedFilterDesign, FastSweepFollowsAPerSampleRedesignWithoutSteps)
{
    expectSweepFollowsPerSampleRedesign<RBJ::Design::BandPass2> ("cookbook band pass", {{idBandwidth, 1.0}}, 200.0,
                                                                 2000.0);
    expectSweepFollowsPerSampleRedesign<RBJ::Design::LowPass> ("resonant cookbook low pass", {{idQ, 4.0}}, 200.0,
                                                               10000.0);
    expectSweepFollowsPerSampleRedesign<Elliptic::Design::LowPass<8>> (
        "elliptic low pass", {{idOrder, 8.0}, {idRippleDb, 0.5}}, 8000.0, 300.0);
}

TEST (SmoothedFilterDesign, ValuesSetFromAnotherThreadWhileFilteringReachTheFilter)
{
    SmoothedFilterDesign<Butterworth::Design::BandPass<50>> filter (1024);
    filter.setParamById (idFrequency, 500.0);

    std::atomic<bool> stop{false};
    std::thread setter (
        [&]
        {
            std::mt19937 random (3);
            std::uniform_real_distribution<double> frequency (50.0, 15000.0), width (20.0, 5000.0);
            while (!stop.load())
            {
                auto p = filter.getParams();
                p[filter.findParamId (idFrequency)] = frequency (random);
                filter.setParams (p);
                filter.setParamById (idBandwidthHz, width (random));
                (void) filter.response (0.05);
            }
        });

    auto noise = signals::noise (44100, 2, 0.5f);
    processInBlocks (filter, noise, 256);
    stop = true;
    setter.join();
    EXPECT_TRUE (measure::allFinite (noise));

    // The last values set win once the glide is over.
    filter.setParamById (idFrequency, 3000.0);
    filter.setParamById (idBandwidthHz, 400.0);
    auto settle = signals::noise (4096, 2);
    processInBlocks (filter, settle, 256);
    filter.reset();

    FilterDesign<Butterworth::Design::BandPass<50>, 2> reference;
    reference.setParamById (idFrequency, 3000.0);
    reference.setParamById (idBandwidthHz, 400.0);

    auto a = signals::impulse (64, 0, 2), b = signals::impulse (64, 0, 2);
    processInBlocks (filter, a, 64);
    processInBlocks (reference, b, 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR (a.getSample (1, i), b.getSample (1, i), 1.0e-6) << i;
}

} // namespace SmoothedFilterDesignTests
