/*
 * Drives a processor's live mode and checks how its enabled parameter and that parameter's colour
 * follow. Each test gets fresh data roots and a fresh processor, then turns live mode on either
 * directly with setLive or through the live parameter. A direct call shows its result at once. A
 * change through the parameter arrives by message, so the message loop is pumped before the result
 * is read.
 */
#include "TestProcessor.h"

#include <gtest/gtest.h>

namespace LiveSwitchTests
{

using namespace gravik::test;

class LiveSwitchTest : public ::testing::Test
{
protected:
    float enabled() { return processor.getEnabledParam().getPlainValue(); }
    juce::Colour enabledColour() { return processor.getEnabledParam().getValueObject()->colour; }

    // Members are built in this order and destroyed in reverse, so the roots exist before the
    // processor and outlast it.
    TempDataRoot roots;
    TestProcessor processor;
};

TEST_F (LiveSwitchTest, InLiveModeTheProcessorIsEnabledExactlyWhileAControlIsHeld)
{
    processor.setLive (true);

    struct Step
    {
        int parameter;
        bool starting;
        float enabledAfter;
    };

    // Controls 1 and 2 overlap: releasing 1 while 2 is still held leaves enabled at 1, and only
    // the release of 2 brings it to 0. A plain held/released flag would fail at the fifth step.
    const Step steps[] = {
        {0, true, 1.0f},  {0, false, 0.0f}, {1, true, 1.0f},  {2, true, 1.0f},
        {1, false, 1.0f}, {2, false, 0.0f}, {2, false, 0.0f}, // an end without a start changes nothing
    };

    for (const auto& step : steps)
    {
        auto& parameter = processor.param (step.parameter);
        if (step.starting)
            parameter.beginChangeGesture();
        else
            parameter.endChangeGesture();

        EXPECT_EQ (enabled(), step.enabledAfter)
            << "parameter " << step.parameter << (step.starting ? " held" : " released");
    }
}

TEST_F (LiveSwitchTest, OutsideLiveModeGesturesLeaveEnabledAlone)
{
    processor.getEnabledParam().setPlainValue (0.0f);
    processor.param (0).beginChangeGesture();
    processor.param (0).endChangeGesture();
    EXPECT_EQ (enabled(), 0.0f);
}

TEST_F (LiveSwitchTest, LiveColoursEnabledAndLeavingItSwitchesEnabledOn)
{
    EXPECT_EQ (enabledColour(), juce::Colour (0x80FFD700)) << "half-transparent gold until the first switch";

    processor.setLive (true);
    EXPECT_EQ (enabledColour(), juce::Colour (0xFFADD8E6));
    EXPECT_EQ (processor.getLiveParam().getPlainValue(), 1.0f);

    // The hold and release bring enabled to 0, so the 1 seen at the end can only come from leaving
    // live mode.
    processor.param (0).beginChangeGesture();
    processor.param (0).endChangeGesture();
    ASSERT_EQ (enabled(), 0.0f);

    processor.setLive (false);
    EXPECT_EQ (enabledColour(), juce::Colour (0xFFFFD700));
    EXPECT_EQ (processor.getLiveParam().getPlainValue(), 0.0f);
    EXPECT_EQ (enabled(), 1.0f) << "leaving live mode switches the processor back on";
}

TEST_F (LiveSwitchTest, TheLiveParameterDrivesTheSwitchThroughItsChangeMessage)
{
    processor.getLiveParam().setValueNotifying (1.0f, true, 0.0);
    pumpUntil ([this] { return enabledColour() == juce::Colour (0xFFADD8E6); }, 1000);
    EXPECT_EQ (enabledColour(), juce::Colour (0xFFADD8E6));
}

TEST_F (LiveSwitchTest, TurningLiveOffThroughItsParameterSwitchesTheProcessorBackOn)
{
    processor.getLiveParam().setValueNotifying (1.0f, true, 0.0);
    // Live mode must have taken effect before the gesture, because outside it a release leaves
    // enabled alone.
    ASSERT_TRUE (pumpUntil ([this] { return enabledColour() == juce::Colour (0xFFADD8E6); }, 1000));

    // The last control released switches the processor off, as live mode does.
    processor.param (0).beginChangeGesture();
    processor.param (0).endChangeGesture();
    ASSERT_EQ (enabled(), 0.0f);

    processor.getLiveParam().setValueNotifying (0.0f, true, 0.0);
    EXPECT_TRUE (pumpUntil ([this] { return enabled() == 1.0f; }, 1000)) << "left bypassed after live mode ended";
    EXPECT_EQ (enabledColour(), juce::Colour (0xFFFFD700));
}

} // namespace LiveSwitchTests
