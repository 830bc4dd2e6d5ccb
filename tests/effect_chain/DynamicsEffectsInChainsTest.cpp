#include "tests/effect_chain/BuiltInEffectChecks.h"
#include "tests/effect_chain/ChainTestSupport.h"

#include "effect_chain/InternalPluginFactory.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/LimiterProcessor.h"
#include "effects/dynamics/MBandCompressorProcessor.h"

#include <cmath>
#include <functional>

namespace DynamicsEffectsInChainsTests
{

using namespace gravik::test;

struct EffectCase
{
    const char* name;
    int typeId;
    bool offered;
    /** Changes beyond the parameter array that the state must carry, and the check that it did. */
    std::function<void (InternalPlugin&)> changeExtraState;
    std::function<bool (InternalPlugin&)> extraStateCameBack;
};

const std::vector<EffectCase>& effectCases()
{
    static const std::vector<EffectCase> cases{
        {"Compressor", CompressorProcessor::compressorTypeId, true,
         [] (InternalPlugin& e)
         {
             auto& compressor = dynamic_cast<CompressorProcessor&> (e);
             compressor.setCompressorMode (GainComputer::expandUpward);
             compressor.setMidSideMode (true);
             compressor.setSideRouting (CompressorProcessor::sideDetector);
         },
         [] (InternalPlugin& e)
         {
             auto& compressor = dynamic_cast<CompressorProcessor&> (e);
             return compressor.getCompressorMode() == GainComputer::expandUpward && compressor.isMidSideMode()
                    && compressor.getSideRouting() == CompressorProcessor::sideDetector;
         }},
        {"Limiter", LimiterProcessor::limiterTypeId, true, [] (InternalPlugin&) {},
         [] (InternalPlugin&) { return true; }},
        {"Multiband Compressor", MBandCompressorProcessor::multibandTypeId, false, [] (InternalPlugin&) {},
         [] (InternalPlugin&) { return true; }},
    };
    return cases;
}

juce::PluginDescription describe (const EffectCase& c) { return KnownPlugins::describeBuiltIn ({c.name, c.typeId}); }

using DynamicsEffectsInChainsTest = ChainFixture;

TEST_F (DynamicsEffectsInChainsTest, FactoryMakesEachEffectWithItsIdNameAndItsOwnEditor)
{
    // The multiband compressor is made for stored chains only; it is not offered.
    for (const auto& c : effectCases())
        expectFactoryMakes (describe (c), c.name, c.typeId, c.offered, true);
}

TEST_F (DynamicsEffectsInChainsTest, EachEffectProcessesInASlotAndItsStateRoundTrips)
{
    for (const auto& c : effectCases())
    {
        SCOPED_TRACE (c.name);
        SetUp();
        loadInto (*chain, describe (c));

        // In the slot it sounds: a 1 kHz sine comes out, finite and not silent.
        const auto [output, input] = runSine (200);
        EXPECT_TRUE (measure::allFinite (output));
        EXPECT_GT (measure::rms (output, 0), 0.1 * measure::rms (input, 0));

        expectChainStateRoundTrips (*chain, sampleRate, blockSize, c.changeExtraState, c.extraStateCameBack);
        TearDown();
    }
}

/** Levels of the last block of a 1 kHz sine at about -15 dB RMS, in and out of the chain, in dB. */
struct LevelCase
{
    int mode;
    double expectedChangeDb; // output level minus input level
};

TEST_F (DynamicsEffectsInChainsTest, CompressorWithSidechainOnInASlotKeysFromTheMainPair)
{
    // A chain carries one stereo pair; the slot's silent third and fourth channels must not key the
    // detector, or compressing stops, upward modes lift by the full 40 dB and expanding mutes.
    using C = CompressorProcessor;
    const DynamicsEffectsInChainsTests::LevelCase cases[]{
        {GainComputer::compressDownward, -15.0}, // held at the -30 dB threshold
        {GainComputer::compressUpward, 0.0},     // above the threshold: untouched
        {GainComputer::expandDownward, 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode);
        SetUp();
        auto& compressor = dynamic_cast<C&> (loadInto (*chain, describe (effectCases()[0])));
        compressor.setCompressorMode (c.mode);
        compressor.getParam (C::filterEnabledParam).setPlainValue (0.0f);
        compressor.getParam (C::thresholdParam).setPlainValue (-30.0f);
        compressor.getParam (C::ratioParam).setPlainValue (1.0f);
        compressor.getParam (C::kneeParam).setPlainValue (0.0f);
        compressor.getParam (C::sidechainParam).setPlainValue (1.0f);

        const auto [output, input] = runSine (200);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (measure::toDecibels (measure::rms (output, channel))
                             - measure::toDecibels (measure::rms (input, channel)),
                         c.expectedChangeDb, 0.5);
        TearDown();
    }
}
} // namespace DynamicsEffectsInChainsTests
