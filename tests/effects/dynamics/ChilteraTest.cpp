#include "effects/dynamics/ChilteraProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/dynamics/DriveTestSupport.h"

#include <cmath>

using namespace gravik::test;

class ChilteraTest : public DriveEffectTest
{
protected:
    std::unique_ptr<ChilteraProcessor> make (bool limit, bool filter, double sampleRate = 44100.0)
    {
        auto chiltera = std::make_unique<ChilteraProcessor>();
        prepare (*chiltera, sampleRate);
        chiltera->getParam (ChilteraProcessor::enabledParam).setPlainValue (1.0f);
        chiltera->getParam (ChilteraProcessor::limitParam).setPlainValue (limit ? 1.0f : 0.0f);
        chiltera->getParam (ChilteraProcessor::filterParam).setPlainValue (filter ? 1.0f : 0.0f);
        return chiltera;
    }
};

TEST_F (ChilteraTest, StartsOffWithTheFilterOnAndTheLimiterOff)
{
    ChilteraProcessor chiltera;
    const char* names[] = {"Enabled", "Mix", "Limit", "Q", "Filter"};
    ASSERT_EQ (chiltera.getNumParams(), ChilteraProcessor::numParams);
    for (int i = 0; i < ChilteraProcessor::numParams; ++i)
        EXPECT_EQ (chiltera.getParamAt (i)->getName (100), names[i]);

    EXPECT_EQ (chiltera.getParam (ChilteraProcessor::enabledParam).getPlainValue(), 0.0f);
    EXPECT_EQ (chiltera.getParam (ChilteraProcessor::limitParam).getPlainValue(), 0.0f);
    EXPECT_EQ (chiltera.getParam (ChilteraProcessor::filterParam).getPlainValue(), 1.0f);
    EXPECT_NEAR (chiltera.getParam (ChilteraProcessor::qParam).getPlainValue(), 0.70710677f, 1.0e-6f);
}

TEST_F (ChilteraTest, LimitSaturatesThenSoftClips)
{
    struct Case
    {
        float in, out;
    };

    // tanh (x) / tanh (1), then 1.5 (y - y^3 / 3): 0.5 -> 0.6068 -> 0.7985; full scale stays full scale.
    for (const auto& c :
         {Case{0.5f, 0.79848f}, Case{-0.5f, -0.79848f}, Case{1.0f, 1.0f}, Case{4.0f, 1.0f}, Case{0.0f, 0.0f}})
    {
        auto chiltera = make (true, false);
        const auto output = run (*chiltera, signals::dc (256, 2, c.in));
        EXPECT_NEAR (output.getSample (0, 100), c.out, 1.0e-4f) << c.in;
        EXPECT_NEAR (output.getSample (1, 255), c.out, 1.0e-4f) << c.in;
    }

    EXPECT_NEAR (ChilteraProcessor::saturate (0.5f, 0.0f), 0.6068f, 1.0e-4f);
    EXPECT_NEAR (ChilteraProcessor::saturate (1.0f, 12.0f), 1.0f, 1.0e-6f);
}

TEST_F (ChilteraTest, FilterIsATwoPoleLowPassAtEightKilohertz)
{
    for (const auto rate : {44100.0, 48000.0})
    {
        auto chiltera = make (false, true, rate);
        EXPECT_NEAR (std::abs (chiltera->getLowPassDesign().response (8000.0 / rate)), std::sqrt (0.5), 1.0e-6);

        // Measured: 1 kHz passes, 16 kHz is at least 12 dB down.
        for (const auto& [frequency, lowest, highest] :
             {std::tuple{1000.0, 0.98, 1.01}, std::tuple{8000.0, 0.68, 0.73}, std::tuple{16000.0, 0.0, 0.25}})
        {
            chiltera->prepareToPlay (rate, 512);
            const auto output = run (*chiltera, signals::sine (frequency, rate, 16384, 2, 0.5f));
            const auto gain = measure::rms (output, 0, 8192) / (0.5 / std::sqrt (2.0));
            EXPECT_GE (gain, lowest) << frequency;
            EXPECT_LE (gain, highest) << frequency;
        }
    }

    // Both off: the block leaves as it came.
    auto neither = make (false, false);
    const auto input = signals::noise (1024, 2, 0.8f, 3);
    const auto output = run (*neither, input);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (output.getSample (1, i), input.getSample (1, i));
}
