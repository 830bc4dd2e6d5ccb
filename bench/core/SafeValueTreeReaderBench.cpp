#include "core/SafeValueTreeReader.h"

#include <benchmark/benchmark.h>

namespace
{
/** A state shaped like a large host block: processors with parameter children of the usual keys,
    chains whose slots carry nested blocks as hex text. About n × 6 KB. */
juce::MemoryBlock stateOfProcessors (int numProcessors)
{
    juce::ValueTree state ("KW_Gravik");
    state.setProperty ("product_version", 8.29, nullptr).setProperty ("name", "Scratch set", nullptr);

    for (int p = 0; p < numProcessors; ++p)
    {
        juce::ValueTree processor ("Processor" + juce::String (p));
        for (int i = 0; i < 24; ++i)
        {
            juce::ValueTree parameter ("Param" + juce::String (i));
            parameter.setProperty ("UnQ_Prop_CurrentRange_min", 0.0, nullptr)
                .setProperty ("UnQ_Prop_CurrentRange_max", 1.0, nullptr)
                .setProperty ("units", "%", nullptr)
                .setProperty ("QIndex", 0, nullptr)
                .setProperty ("pitch_QIndex", 1, nullptr)
                .setProperty ("value", 0.01 * i, nullptr);
            processor.appendChild (parameter, nullptr);
        }

        juce::ValueTree slot ("effect0");
        slot.setProperty ("pluginName", "Gain", nullptr)
            .setProperty ("state", juce::String::repeatedString ("0a 1b ", 300), nullptr);
        juce::ValueTree chain ("effectsChain");
        chain.setProperty ("numOfEffects", 1, nullptr);
        chain.appendChild (slot, nullptr);
        processor.appendChild (chain, nullptr);
        state.appendChild (processor, nullptr);
    }

    juce::MemoryOutputStream out;
    state.writeToStream (out);
    return out.getMemoryBlock();
}

// Host state loads go through the bounded reader: its cost beside the framework's unchecked reader.
void boundedReader (benchmark::State& state)
{
    const auto block = stateOfProcessors ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (SafeValueTreeReader::read (block.getData(), block.getSize()));

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block.getSize());
    state.SetLabel (juce::String ((double) block.getSize() / 1024.0, 0).toStdString() + " KB state");
}

void frameworkReader (benchmark::State& state)
{
    const auto block = stateOfProcessors ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::ValueTree::readFromData (block.getData(), block.getSize()));

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block.getSize());
    state.SetLabel (juce::String ((double) block.getSize() / 1024.0, 0).toStdString() + " KB state");
}
} // namespace

BENCHMARK (boundedReader)->Arg (8)->Arg (200)->Unit (benchmark::kMicrosecond);
BENCHMARK (frameworkReader)->Arg (8)->Arg (200)->Unit (benchmark::kMicrosecond);
