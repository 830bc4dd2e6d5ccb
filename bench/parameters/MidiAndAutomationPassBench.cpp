#include "parameters/MidiParam.h"
#include "parameters/ParameterAutomator.h"
#include "core/CustomPlayHead.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace
{
/** While it exists, another (finished) thread counts as the message thread, so that the benchmark's
    thread takes the parameters' audio-thread paths as a processor's block does. */
struct RunAsAudioThread
{
    RunAsAudioThread()
    {
        std::thread other ([] { juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread(); });
        other.join();
    }

    ~RunAsAudioThread() { juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread(); }
};
} // namespace

// One block's MIDI learn and automation pass of a processor with 200 parameters, each mapped to a
// controller, 20 of them automated, with 64 controller messages in the block. Argument 1: the
// processor picks the messages out once (MidiLearnBlock); 0: every parameter reads the buffer.
static void midiAndAutomationPass (benchmark::State& state)
{
    constexpr int numParameters = 200;
    constexpr int numAutomated = 20;
    constexpr int numEvents = 64;
    constexpr int blockSize = 512;

    CustomPlayHead playHead;
    auto context = ParameterContext::getShared();
    context->setCurrentSampleRate (48000.0);
    context->setSharedPlayHead (&playHead);

    std::vector<std::unique_ptr<MidiParam>> parameters;
    for (int i = 0; i < numParameters; ++i)
    {
        auto parameter =
            std::make_unique<MidiParam> ("P" + juce::String (i), juce::NormalisableRange<float> (0.0f, 1.0f));
        parameter->addMapping (MidiMapping (juce::MidiMessage::controllerEvent (1 + i / 100, i % 100, 0), {}));
        if (i % (numParameters / numAutomated) == 0)
            parameter->getAutomator().setEnabled (true);
        parameters.push_back (std::move (parameter));
    }

    std::vector<juce::MidiBuffer> blocks (16);
    for (int b = 0; b < (int) blocks.size(); ++b)
        for (int e = 0; e < numEvents; ++e)
        {
            const auto target = (b * 31 + e * 37) % numParameters;
            blocks[(size_t) b].addEvent (
                juce::MidiMessage::controllerEvent (1 + target / 100, target % 100, (b + e) % 128),
                e * (blockSize / numEvents));
        }

    RunAsAudioThread audioThread;
    MidiLearnBlock learnBlock;
    size_t block = 0;

    juce::MidiBuffer unused;
    const bool pickOnce = state.range (0) != 0;

    for (auto _ : state)
    {
        const auto& midi = blocks[block++ % blocks.size()];

        if (pickOnce)
        {
            learnBlock.fill (midi);
            for (auto& parameter : parameters)
                parameter->handleMidi (learnBlock, {}, parameter->getValue());
        }
        else
        {
            for (auto& parameter : parameters)
                parameter->handleMidi (midi, unused, {}, parameter->getValue());
        }

        for (auto& parameter : parameters)
            if (parameter->isAutomationRunning())
                parameter->getExistingAutomator()->processBlock (blockSize, &playHead);

        playHead.advance (blockSize, 48000.0f);
    }

    context->setSharedPlayHead (nullptr);
}

BENCHMARK (midiAndAutomationPass)->Arg (1)->Arg (0);
