/*
 * Runs a parameter automator inside a processor whose play head reports a fixed tempo in 3/4, then
 * measures how far its oscillator turns in one second of audio. The tempo has to pass from the
 * host through processBlock and the shared state's sources to the automator, so a break in that
 * path shows up as a wrong rate.
 */
#include "app/MySharedData.h"
#include "parameters/ParameterAutomator.h"
#include "tests/plugin_base/TestProcessor.h"

#include <gtest/gtest.h>

namespace AutomationTempoTests
{

using namespace gravik::test;

/** A host transport at a fixed tempo and metre. */
class HostPlayHead : public juce::AudioPlayHead
{
public:
    HostPlayHead (double tempo, int beatsPerBar) : bpm (tempo), numerator (beatsPerBar) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature{numerator, 4});
        info.setIsPlaying (true);
        return info;
    }

private:
    double bpm;
    int numerator;
};

/** The shared state installed as the program installs it, taken out again afterwards. */
struct InstalledSharedState
{
    InstalledSharedState() { MySharedData::installAsSharedSource(); }
    // Both sources are static, so they are emptied here to keep this test's shared state out of
    // later ones.
    ~InstalledSharedState()
    {
        ProcessorServices::setSharedSource ({});
        ParameterContext::setSharedSource ({});
    }
};

TEST (AutomationTempo, AnAutomatorInTheProgramRunsAtTheHostsTempoAndMetre)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;
    TempDataRoot roots;
    InstalledSharedState installed;

    for (const double bpm : {60.0, 140.0, 180.0})
    {
        SCOPED_TRACE (bpm);
        // Declared before the processor, so the play head is destroyed after the processor that
        // was prepared with it.
        HostPlayHead host (bpm, 3);
        TestProcessor processor;
        processor.makeTopLevel();
        prepareForHost (processor, host, sampleRate, blockSize);

        // One cycle per measure: bpm / (3 × 60) cycles a second in 3/4.
        auto& automator = processor.param (0).getAutomator();
        automator.getFreqValue().setValue (1.0f);
        automator.setEnabled (true);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        auto run = [&]
        {
            block.clear();
            midi.clear();
            processor.processBlock (block, midi);
        };

        run(); // the first block picks the host's tempo up
        const auto& oscillator = automator.getOscillator();
        auto previous = oscillator.phase.load();
        double travelled = 0.0;

        // 48000 / 480 makes 100 blocks, exactly one second, so the turns counted are already
        // cycles per second.
        for (int done = 0; done < (int) sampleRate; done += blockSize)
        {
            run();
            const auto now = oscillator.phase.load();
            // A phase lower than the last one has wrapped, so a full turn is added: from 6.2 to
            // 0.1 is about 0.18 radians. This holds while a block covers less than one turn; at
            // 180 bpm it covers a hundredth.
            travelled += now >= previous ? now - previous : now + juce::MathConstants<float>::twoPi - previous;
            previous = now;
        }

        const auto cyclesPerSecond = travelled / juce::MathConstants<double>::twoPi;
        // The expected rates are about 0.333, 0.778 and 1 for the three tempos.
        EXPECT_NEAR (cyclesPerSecond, bpm / 180.0, 1.0e-3) << "the automator ignored the host's tempo or metre";
    }
}

} // namespace AutomationTempoTests
