/*
 * Checks the colour panel and the audio settings panel on their own, without the windows that
 * frame them. The colour tests build a ColorShifter from a seed colour, then read its sliders,
 * move one and look the new colour up in the fixture's look, or let the panel delete itself. The
 * audio test puts a fake device behind the real JUCE selector, so no sound hardware is needed.
 */
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/IgnoreXErrors.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ViewRender.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/AudioSettingsLayout.h"
#include "widgets/ColorShifter.h"

using namespace gravik::test;

namespace SettingsPanelsTests
{
using ColourAndAudioPanels = WidgetTest;

TEST_F (ColourAndAudioPanels, TheColourSlidersStartFromTheSeedWithinTheirRanges)
{
    struct Case
    {
        float saturation, brightness;
        double expectedSaturation, expectedBrightness;
    };
    const Case cases[] = {
        {0.5f, 0.9f, 0.33, 0.65}, // clamped to the sliders' ranges
        {0.2f, 0.3f, 0.2, 0.3},
        {0.25f, 0.6f, 0.25, 0.6},
    };
    for (const auto& c : cases)
    {
        ColorShifter panel (juce::Colour::fromHSV (0.6f, c.saturation, c.brightness, 1.0f));
        // A colour holds 8 bits per channel, so the seed's values come back to within 1 %.
        EXPECT_NEAR (panel.getColourSlider().getValue(), 0.6, 0.01);
        EXPECT_NEAR (panel.getSaturationSlider().getValue(), c.expectedSaturation, 0.01);
        EXPECT_NEAR (panel.getBrightnessSlider().getValue(), c.expectedBrightness, 0.01);
    }

    ColorShifter panel (juce::Colours::teal);
    panel.setSize (150, 150);
    // The 150 pixel panel keeps a 4 pixel margin, which leaves 142; a third of that is 47, so the
    // sliders start at 4, 51 and 98.
    EXPECT_EQ (panel.getColourSlider().getBounds(), juce::Rectangle<int> (4, 4, 142, 47));
    EXPECT_EQ (panel.getSaturationSlider().getBounds(), juce::Rectangle<int> (4, 51, 142, 47));
    EXPECT_EQ (panel.getBrightnessSlider().getBounds(), juce::Rectangle<int> (4, 98, 142, 47));
    EXPECT_FALSE (panel.getContrastSlider().isVisible());
    renderToPng (panel, "colour_shifter");
}

TEST_F (ColourAndAudioPanels, MovingASliderRecoloursTheLook)
{
    ColorShifter panel (juce::Colours::teal);
    // Read after the panel is built, so only the slider move can account for a difference.
    const auto before = sheet.findColour (Palette::panelColourId);
    // The synchronous notification runs the listeners before setValue returns, so the look can be
    // checked without pumping messages.
    panel.getColourSlider().setValue (0.1, juce::sendNotificationSync);
    EXPECT_NE (sheet.findColour (Palette::panelColourId), before);
}

TEST_F (ColourAndAudioPanels, TheColourPanelClosesWhenTheFocusLeaves)
{
    juce::Component window;
    window.setSize (300, 300);
    ignoreXErrors();
    window.addToDesktop (0);
    window.setVisible (true);
    // Neither the test nor the window owns the panel. It deletes itself, and the SafePointer then
    // turns null.
    juce::Component::SafePointer<ColorShifter> panel (new ColorShifter (juce::Colours::teal));
    panel->setBounds (10, 10, 150, 150);
    window.addAndMakeVisible (*panel);

    // Opened without the keyboard focus, it goes at its first tick.
    EXPECT_TRUE (pumpUntil ([&] { return panel == nullptr; }, 5000));
    EXPECT_EQ (window.getNumChildComponents(), 0);
    window.removeFromDesktop();
}

TEST_F (ColourAndAudioPanels, TheAudioPanelShowsTheFakeDevice)
{
    juce::BigInteger inputs;
    // Sets bits 0 and 1, one for each of the two named input channels.
    inputs.setRange (0, 2, true);
    FakeDeviceManager devices ({"Vinyl L", "Vinyl R"}, inputs);
    AudioSettingsLayout panel (devices.manager);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 400, 500));
    // The framework's selector then fits its own height to the controls it shows.
    EXPECT_EQ (panel.getSelector().getBounds().withHeight (480), juce::Rectangle<int> (10, 10, 380, 480));
    EXPECT_EQ (panel.getSelector().findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    ASSERT_NE (devices.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices.manager.getCurrentAudioDevice()->getName(), "Fake Interface");
    renderToPng (panel, "audio_settings");
}
} // namespace SettingsPanelsTests
