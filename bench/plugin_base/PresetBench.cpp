#include "parameters/MidiParam.h"
#include "plugin_base/InternalPlugin.h"
#include "plugin_base/PresetFile.h"
#include "plugin_base/PresetIndex.h"
#include "tests/support/TempDataRoot.h"

#include <benchmark/benchmark.h>

namespace
{
/** A processor with a handful of parameters and the base's own preset handling. */
class BenchProcessor : public InternalPlugin
{
public:
    BenchProcessor()
    {
        for (int i = 0; i < 8; ++i)
            addParam (
                std::make_unique<MidiParam> ("Param " + juce::String (i), juce::NormalisableRange<float> (0.0f, 1.0f)));
        finishConstruction();
    }

    ~BenchProcessor() override { stopBackgroundWork(); }

    const juce::String getName() const override { return "Delay"; }
    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::Component* createEffectUI() override { return nullptr; }
};

void pumpUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 60000 && !done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

/** count ".fx" files spread over ten pack folders, each a real preset of the processor. */
void writePresets (int count)
{
    BenchProcessor source;
    juce::MemoryBlock state;
    source.getStateInformation (state);
    const auto stateText = PresetFile::encodeState (state);
    const auto folder = PresetIndex::processorFolderFor ("Delay");

    for (int i = 0; i < count; ++i)
    {
        const auto name = "Preset " + juce::String (i);
        juce::ValueTree meta ("meta");
        meta.setProperty ("name", name, nullptr).setProperty ("product_name", "Delay", nullptr);
        meta.setProperty ("product_version", PresetFile::versionText, nullptr).setProperty ("tags", "bench", nullptr);

        const auto file = folder.getChildFile ("Pack " + juce::String (i % 10)).getChildFile (name + ".fx");
        file.getParentDirectory().createDirectory();
        juce::FileOutputStream out (file);
        out << PresetFile::makePresetTree (meta, stateText, name).createXml()->toString();
    }
}

/** A full rescan: the "Preset Searching" thread walks and parses every file, the message thread takes
    the result into the index. Counters: the whole rescan, the thread's share and the message thread's
    merge (measured apart). */
void presetRescan (benchmark::State& state)
{
    gravik::test::TempDataRoot roots;
    const auto count = (int) state.range (0);
    writePresets (count);

    BenchProcessor processor;
    double threadMs = 0.0, mergeMs = 0.0, totalMs = 0.0;

    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        processor.scanPresetFolder (false);
        pumpUntil ([&processor] { return !processor.isScanningPresets(); });
        totalMs += juce::Time::getMillisecondCounterHiRes() - start;

        // The two shares alone: the thread's walk and parse, and the message thread's merge.
        state.PauseTiming();
        const auto threadStart = juce::Time::getMillisecondCounterHiRes();
        auto scan = PresetIndex::scanFolder (PresetIndex::processorFolderFor ("Delay"), "Delay", true, {},
                                             [] { return false; });
        threadMs += juce::Time::getMillisecondCounterHiRes() - threadStart;

        PresetIndex index (processor);
        const auto mergeStart = juce::Time::getMillisecondCounterHiRes();
        index.adoptScan (std::move (scan));
        mergeMs += juce::Time::getMillisecondCounterHiRes() - mergeStart;
        state.ResumeTiming();
    }

    const auto runs = (double) state.iterations();
    state.counters["files"] = count;
    state.counters["rescan_ms"] = totalMs / runs;
    state.counters["thread_ms"] = threadMs / runs;
    state.counters["merge_ms"] = mergeMs / runs;
    state.counters["target_ms_10k"] = 2000;
    state.SetLabel (juce::String (processor.getPresetIndex().getNumChildren()).toStdString() + " records");
}

/** Loading a preset by name among count presets: the lookup, reading and decoding its file and
    handing the state over (the apply run that follows is waited for outside the timing). */
void presetLoadByName (benchmark::State& state)
{
    gravik::test::TempDataRoot roots;
    const auto count = (int) state.range (0);
    writePresets (count);

    BenchProcessor processor;
    processor.scanPresetFolder (false);
    pumpUntil ([&processor] { return !processor.isScanningPresets(); });

    int i = 0;
    for (auto _ : state)
    {
        // Alternate between two names far apart: loading the current preset again does nothing.
        processor.loadPreset ("Preset " + juce::String ((i++ % 2) == 0 ? count / 3 : count - 1));

        state.PauseTiming();
        pumpUntil ([&processor] { return !processor.isBusy(); });
        state.ResumeTiming();
    }

    state.counters["presets"] = count;
    state.SetLabel (processor.getPresetName().toStdString());
}
} // namespace

BENCHMARK (presetRescan)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (presetLoadByName)->Arg (500)->Arg (5000)->Unit (benchmark::kMicrosecond)->Iterations (200)->UseRealTime();
