/*
 * Presses a sampler pad with a hand-built mouse event and listens for the result in the
 * processor's output. The clip is loaded and awaited first, a short run shows the output is
 * silent, and then the press and release go straight to the pad's handlers before a second run has
 * to carry the sound.
 */
#include "app/GravikProcessor.h"
#include "sampler/SamplePlayer.h"
#include "sampler_ui/SamplerPad.h"
#include "tests/app/MainProcessorFixture.h"

using namespace gravik::test;

namespace MainProcessorPadTests
{
class MainProcessorPad : public MainProcessorFixture
{
};

TEST_F (MainProcessorPad, AMousePressOnAPadIsHeardInTheMainOutput)
{
    auto& player = processor->getPlayer (0);
    const auto file = writeWav ("pad.wav", sine ((int) rate, 330.0));
    player.loadFile (file);
    ASSERT_TRUE (waitForClip (player, file));

    const auto before = runFor (blockSize * 4);
    EXPECT_LT (before.getMagnitude (0, 0, before.getNumSamples()), 1.0e-4f) << "silent before the press";

    SamplerPad pad (&player);
    pad.setSize (100, 100);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // Built by hand so that no window is needed; (20, 20) lies inside the 100 by 100 pad.
    const juce::MouseEvent press (source, {20.0f, 20.0f}, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                  1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &pad, &pad, now, {20.0f, 20.0f}, now, 1, false);
    pad.mouseDown (press);
    pad.mouseUp (press);

    const auto after = runFor (blockSize * 8);
    EXPECT_TRUE (player.isPlaying());
    EXPECT_GT (after.getMagnitude (0, 0, after.getNumSamples()), 0.05f) << "the player's clip in the main output";
}
} // namespace MainProcessorPadTests
