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

/** Blocks a hostile host could hand over, about 1 MB each, written byte by byte (building them as
    trees would itself take the quadratic time measured here).
    - one tree holding as many properties as fit;
    - trees at the reader's property limit, the same names in each;
    - small trees whose every property has a name of its own (each new name enters the framework's
      pool of names). */
enum class Hostile
{
    oneFlatTree,
    treesAtThePropertyLimit,
    distinctNamesEverywhere
};

juce::MemoryBlock hostileBlock (Hostile shape)
{
    constexpr size_t target = 1 << 20;
    juce::MemoryOutputStream out;
    out.writeString ("KW_Gravik");

    auto writeProperties = [&out] (int count, int firstName)
    {
        out.writeCompressedInt (count);
        for (int i = 0; i < count; ++i)
        {
            out.writeString ("p" + juce::String (firstName + i));
            out.writeCompressedInt (0); // an empty value
        }
    };

    if (shape == Hostile::oneFlatTree)
    {
        writeProperties (110000, 0); // about 9 bytes each
        out.writeCompressedInt (0);
        return out.getMemoryBlock();
    }

    const int perTree =
        shape == Hostile::treesAtThePropertyLimit ? SafeValueTreeReader::defaultMaxPropertiesPerTree : 32;
    const auto bytesPerTree = (size_t) perTree * 9 + 8;
    const auto numTrees = (int) (target / bytesPerTree);

    out.writeCompressedInt (0);
    out.writeCompressedInt (numTrees);
    for (int t = 0; t < numTrees; ++t)
    {
        out.writeString ("t");
        writeProperties (perTree, shape == Hostile::treesAtThePropertyLimit ? 0 : 100000 + t * perTree);
        out.writeCompressedInt (0);
    }

    return out.getMemoryBlock();
}

void hostileBlockRead (benchmark::State& state)
{
    const auto shape = (Hostile) state.range (0);
    const auto block = hostileBlock (shape);
    bool accepted = false;
    for (auto _ : state)
    {
        const auto tree = SafeValueTreeReader::read (block.getData(), block.getSize());
        accepted = tree.isValid();
        benchmark::DoNotOptimize (tree);
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block.getSize());
    const char* names[] = {"one flat tree", "trees at the property limit", "distinct names everywhere"};
    state.SetLabel (juce::String (names[(int) shape]).toStdString() + ", "
                    + juce::String ((double) block.getSize() / 1048576.0, 2).toStdString() + " MB, "
                    + (accepted ? "read" : "refused") + "; target: linear, well under 1 s per MB");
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
BENCHMARK (hostileBlockRead)
    ->Arg ((int) Hostile::oneFlatTree)
    ->Arg ((int) Hostile::treesAtThePropertyLimit)
    ->Arg ((int) Hostile::distinctNamesEverywhere)
    ->Unit (benchmark::kMillisecond);
