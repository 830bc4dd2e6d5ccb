#include "library/AudioPlayer.h"
#include "library/LibraryManager.h"
#include "tests/library/AudioFileFixture.h"
#include "tests/support/TempDataRoot.h"

#include <benchmark/benchmark.h>

namespace
{
void pumpUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 600000 && !done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

/** A rescan of a folder of 2,000 short WAV files (0.1 s each, 44.1 kHz mono), from the button press to
    the last record: what a user waits for when scanning a sample folder. */
void scanShortWavFolder (benchmark::State& state)
{
    gravik::test::TempDataRoot roots;
    const auto folder = roots.root.getChildFile ("samples");
    const auto count = (int) state.range (0);
    for (int i = 0; i < count; ++i)
        gravik::test::writeWav (
            folder.getChildFile ("pack " + juce::String (i % 20)).getChildFile ("clip " + juce::String (i) + ".wav"),
            44100.0, 4410);

    LibraryManager library;
    pumpUntil ([&] { return library.isLoaded() && !library.isScanning(); });

    juce::FileSearchPath path;
    path.add (folder);
    double totalMs = 0.0;

    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        library.rescanFolders (path);
        pumpUntil ([&] { return !library.isScanning(); });
        totalMs += juce::Time::getMillisecondCounterHiRes() - start;
        benchmark::DoNotOptimize (library.getSection ("Samples").getNumChildren());
    }

    state.counters["files"] = count;
    state.counters["records_per_s"] = count * (double) state.iterations() / (totalMs / 1000.0);
}

/** The preview player's cost per 512-sample stereo block on the audio thread while a clip sounds:
    each iteration plays one whole three-second clip through (loading it is not timed). */
void previewBlock (benchmark::State& state)
{
    gravik::test::TempDataRoot roots;
    const auto file = roots.root.getChildFile ("preview.wav");
    gravik::test::writeWav (file, 48000.0, 48000 * 3, 2);

    AudioPlayer player;
    player.prepareToPlay (512, 44100.0);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::int64 blocks = 0;
    double seconds = 0.0;

    for (auto _ : state)
    {
        player.stopOrClear();
        player.stopOrClear();
        player.playFile (file.getFullPathName());

        const auto start = juce::Time::getHighResolutionTicks();
        while (player.isPlaying())
        {
            buffer.clear();
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            ++blocks;
        }
        const auto elapsed = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        seconds += elapsed;
        state.SetIterationTime (elapsed);
    }

    state.counters["blocks"] = (double) blocks;
    state.counters["ns_per_block"] = blocks > 0 ? seconds * 1.0e9 / (double) blocks : 0.0;
}
} // namespace

BENCHMARK (scanShortWavFolder)->Arg (2000)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (previewBlock)->Unit (benchmark::kMicrosecond)->Iterations (20)->UseManualTime();
