/*
 * Pushes sines, impulses, noise and a NaN through the filters and checks the samples that come
 * out. The filters are picked from the factory by family and type number or declared directly, and
 * the table-driven tests set them up through applyValues. processInBlocks then replaces the
 * contents of the buffer with the output. Filter state carries over from one call to the next, and
 * the tests on changed values and on recovery after a NaN depend on that.
 */
#include "tests/filter_design/FilterTestHelpers.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalGenerators.h"

#include <gtest/gtest.h>

namespace FilterProcessingTests
{

using namespace Dsp;
using namespace gravik::test;

constexpr double fs = 44100.0;

// One row of the level test: which design to build, the parameters that differ from its defaults,
// and the tone to measure it with.
struct LevelCase
{
    int family;
    int type;
    std::vector<std::pair<ParamID, double>> values;
    double sineFrequency; // even number of Hz: a whole number of cycles in the half-second measured
};

const LevelCase levelCases[] = {
    {1, 1, {{idFrequency, 1000}, {idQ, 0.7071}}, 1000},
    {1, 1, {{idFrequency, 1000}, {idQ, 0.7071}}, 4000},
    {1, 4, {{idFrequency, 196.2}, {idBandwidth, 1}}, 196},
    {1, 4, {{idFrequency, 196.2}, {idBandwidth, 1}}, 50},
    {1, 7, {{idFrequency, 3000}, {idGain, 12}, {idSlope, 1}}, 10000},
    {1, 9, {{idFrequency, 700}, {idQ, 3}}, 500},
    {2, 1, {{idFrequency, 1000}}, 1000},
    {2, 1, {{idFrequency, 1000}}, 8000},
    {2, 8, {{idFrequency, 469.5}, {idBandwidthHz, 1720}, {idGain, 9}}, 470},
    {3, 2, {{idOrder, 4}, {idFrequency, 500}, {idRippleDb, 1}}, 400},
    {3, 2, {{idOrder, 4}, {idFrequency, 500}, {idRippleDb, 1}}, 2000},
    {4, 1, {{idOrder, 3}, {idFrequency, 3000}, {idStopDb, 40}}, 6000},
    {4, 1, {{idOrder, 3}, {idFrequency, 3000}, {idStopDb, 40}}, 500},
    {5, 5, {{idFrequency, 2000}, {idBandwidthHz, 500}, {idRippleDb, 0.5}}, 2000},
    {5, 5, {{idFrequency, 2000}, {idBandwidthHz, 500}, {idRippleDb, 0.5}}, 4000},
    {6, 4, {{idFrequency, 1000}, {idBandwidthHz, 500}}, 900},
    {7, 2, {{idOrder, 5}, {idFrequency, 500}}, 300},
    {8, 1, {}, 5000},
    {8, 2, {{idGain, 3}}, 1000},
};

// Starts from the defaults, so a case lists only what it changes. Index 0 holds the sample rate.
// The result of findParamId is used as an index unchecked, so each id given must exist in the
// design.
void applyValues (Filter& f, const std::vector<std::pair<ParamID, double>>& values)
{
    auto p = f.getDefaultParams();
    p[0] = fs;
    for (const auto& [kind, value] : values)
        p[f.findParamId (kind)] = value;
    f.setParams (p);
}

// The filter is not reset before or after, so whatever an earlier run left in it is part of the
// result. Only channel 0 is returned.
std::vector<float> impulseResponse (Filter& f, int length)
{
    auto buffer = signals::impulse (length, 0, f.getNumChannels());
    processInBlocks (f, buffer, 64);
    return {buffer.getReadPointer (0), buffer.getReadPointer (0) + length};
}

TEST (FilterProcessing, SineComesOutAtTheLevelTheResponsePredicts)
{
    for (const auto& c : levelCases)
    {
        for (bool smoothed : {true, false})
        {
            auto f = smoothed ? FilterFactory::createSmoothed (c.family, c.type, 1024)
                              : FilterFactory::createPlain (c.family, c.type);
            applyValues (*f, c.values);

            // One second lets the start-up transient die away, then half a second is measured: 470
            // Hz fits 235 whole cycles into 22050 samples.
            const int settle = 44100, measured = 22050;
            auto buffer = signals::sine (c.sineFrequency, fs, settle + measured, f->getNumChannels(), 0.5f);
            // Has to be taken before processing, which overwrites the input in the same buffer.
            const double inputRms = measure::rms (buffer, 0, settle, measured);
            processInBlocks (*f, buffer, 512);

            const double expected = responseDb (*f, c.sineFrequency, fs);
            for (int channel = 0; channel < f->getNumChannels(); ++channel)
            {
                const double level = toDb (measure::rms (buffer, channel, settle, measured) / inputRms);
                EXPECT_NEAR (level, expected, 0.1)
                    << f->getName() << " at " << c.sineFrequency << " Hz, channel " << channel;
            }
        }
    }
}

TEST (FilterProcessing, PlainDesignTakesNewValuesAtTheNextBlock)
{
    FilterDesign<RBJ::Design::LowPass> filter, reference;
    filter.setParamById (idFrequency, 300.0);
    // Puts the filter to use at 300 Hz, so that the change below meets existing coefficients and
    // state.
    impulseResponse (filter, 64);

    filter.setParamById (idFrequency, 5000.0);
    // The reference has never run, so the outputs can agree only if nothing of the 300 Hz run
    // remains.
    filter.reset();
    reference.setParamById (idFrequency, 5000.0);

    const auto got = impulseResponse (filter, 32);
    const auto expected = impulseResponse (reference, 32);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_FLOAT_EQ (got[i], expected[i]) << i;
}

TEST (FilterProcessing, NotANumberInTheInputDoesNotPoisonLaterBlocks)
{
    for (bool smoothed : {true, false})
    {
        auto f = smoothed ? FilterFactory::createSmoothed (2, 4, 1024) : FilterFactory::createPlain (2, 4);
        applyValues (*f, {{idFrequency, 1000}, {idBandwidthHz, 400}});

        auto poisoned = signals::sine (1000, fs, 512, f->getNumChannels());
        // A single bad sample in channel 0. There is no reset before the next buffer, so the
        // filter has to recover by itself.
        poisoned.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
        processInBlocks (*f, poisoned, 512);

        auto clean = signals::sine (1000, fs, 512, f->getNumChannels());
        processInBlocks (*f, clean, 512);
        EXPECT_TRUE (measure::allFinite (clean)) << f->getName();
        // Silence would also count as finite, so a minimum output level is required as well.
        EXPECT_GT (measure::rms (clean, 0), 0.01);
    }
}

TEST (FilterProcessing, FilteringAndSettingValuesAllocateNothing)
{
    SmoothedFilterDesign<Butterworth::Design::BandShelf<50>> filter (1024);
    filter.setParamById (idFrequency, 800.0);
    auto buffer = signals::noise (2048, 2);
    float* channels[2] = {buffer.getWritePointer (0), buffer.getWritePointer (1)};
    auto p = filter.getParams();

    // Whatever may allocate during setup, such as the filter, the noise and the copy of the
    // parameters, has to exist before counting starts.
    ScopedAllocationCounter counter;
    filter.process (512, channels); // at rest
    p[filter.findParamId (idFrequency)] = 3000.0;
    p[filter.findParamId (idOrder)] = 12.0;
    filter.setParams (p);
    filter.setParamById (idGain, 9.0);
    filter.process (512, channels); // a change of order: the new values apply at once
    filter.setParamById (idFrequency, 500.0);
    // This block must end before the glide does, or the next change would not arrive in the middle
    // of it.
    filter.process (300, channels); // gliding
    filter.setParamById (idGain, -3.0);
    filter.process (1024, channels); // a new target mid-glide
    const auto r = filter.response (0.1);
    filter.reset();
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_TRUE (std::isfinite (std::abs (r)));
}

} // namespace FilterProcessingTests
