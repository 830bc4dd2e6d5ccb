/*
 * Measures what InternalPlugin's own block handling costs, using a processor whose process()
 * leaves the audio alone. Each case picks a parameter count, may create the effects host, prepares
 * the processor once, and then times processBlock on one stereo buffer, with or without MIDI
 * events.
 */
#include "parameters/MidiParam.h"
#include "plugin_base/InternalPlugin.h"
#include "tests/support/TempDataRoot.h"

#include <benchmark/benchmark.h>

namespace
{
/** A pass-through processor with n plain parameters: what is measured is the frame around it. */
class PassThrough : public InternalPlugin
{
public:
    explicit PassThrough (int numParams)
    {
        for (int i = 0; i < numParams; ++i)
            addParam (
                std::make_unique<MidiParam> ("Param " + juce::String (i), juce::NormalisableRange<float> (0.0f, 1.0f)));

        finishConstruction();
    }

    const juce::String getName() const override { return "Pass Through"; }
    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::Component* createEffectUI() override { return nullptr; }
};

class FixedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        // Only the tempo is filled in: time and beat position stay empty, and the playing flag
        // stays false.
        PositionInfo info;
        info.setBpm (120.0);
        return info;
    }
};

void runUntilIdle (InternalPlugin& processor)
{
    // Waits 500 turns of 10 ms at most, about five seconds, then returns even if the processor is
    // still busy.
    for (int i = 0; i < 500 && processor.isBusy(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

/** ns per 512-sample stereo block; range(0) parameters, range(1) 1 for the top-level frame (guard, Mix
    stage, channel strip, shared play head), range(2) 1 to send a controller and a note each block. */
void frameBlock (benchmark::State& state)
{
    gravik::test::TempDataRoot roots;
    FixedPlayHead playHead;
    PassThrough processor ((int) state.range (0));

    if (state.range (1) != 0)
    {
        processor.createEffectsHost();
        runUntilIdle (processor);
    }

    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (44100.0, 512);
    processor.prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> block (2, 512);
    // The fixed seed gives each run the same noise, from -0.5 to 0.5.
    juce::Random random (1);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 512; ++i)
            block.setSample (channel, i, random.nextFloat() - 0.5f);

    juce::MidiBuffer midi;
    // Reserved ahead so that adding the two events need not allocate in the timed loop.
    midi.ensureSize (1024);
    const bool withMidi = state.range (2) != 0;
    int value = 0;

    for (auto _ : state)
    {
        midi.clear();
        if (withMidi)
        {
            // The mask wraps the controller value from 127 to 0, so it differs from block to
            // block.
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, (value++) & 127), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 100);
        }

        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * 512);
}
} // namespace

// The product gives 3 x 2 x 2 = 12 cases.
BENCHMARK (frameBlock)
    ->ArgNames ({"params", "topLevel", "midi"})
    ->ArgsProduct ({{0, 50, 200}, {0, 1}, {0, 1}})
    ->Unit (benchmark::kNanosecond);
