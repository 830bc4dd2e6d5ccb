#include "app/GravikProcessor.h"
#include "app/MySharedData.h"
#include "core/MessageThreadRequests.h"
#include "sampler/SamplePlayer.h"
#include "tests/support/TempDataRoot.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>

namespace
{
constexpr double rate = 44100.0;

/** A host play head at 120 bpm whose position the benchmark moves on block by block. */
struct HostPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

/** CPU time of the calling thread: the block's own cost, whatever else loads the machine. */
double threadSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

void waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!condition() && juce::Time::getMillisecondCounter() < end)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        MessageThreadRequests::dispatchNow();
    }
}

/** The target real-time factor for a block size: at least 100 at 512 samples, 30 at 64. */
double targetFactor (int blockSize) { return blockSize >= 512 ? 100.0 : (blockSize <= 64 ? 30.0 : 0.0); }

/** The whole main processor per block at 44.1 kHz, as a host runs it: the deck playing a 70 s
    track in player 1, players 2 to 5 each looping two measures of noise through the deck, empty
    chains. Counters: the real-time factor (block length over the time one block takes), by the
    wall clock and by the thread's own CPU time (the figure for one core on a busy machine), and the
    target beside it (0: none stated for that size). */
void wholeProcessor (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const gravik::test::TempDataRoot scratch;
    MySharedData::installAsSharedSource();

    HostPlayHead host;
    host.info.setBpm (120.0);
    host.info.setTimeSignature (juce::AudioPlayHead::TimeSignature{4, 4});
    host.info.setIsPlaying (true);
    host.info.setPpqPosition (0.0);

    {
        auto processor = std::make_unique<GravikProcessor>();
        processor->createEffectsHost();
        processor->finishConstruction();
        processor->setPlayHead (&host);
        processor->prepareToPlay (rate, blockSize);

        // The track: a file the first player loads.
        const auto trackFile = scratch.root.getChildFile ("track.wav");
        {
            const int length = (int) rate * 70;
            juce::AudioBuffer<float> track (2, length);
            for (int i = 0; i < length; ++i)
                for (int c = 0; c < 2; ++c)
                    track.setSample (
                        c, i, 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate));
            juce::WavAudioFormat format;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format.createWriterFor (trackFile.createOutputStream().release(), rate, 2, 24, {}, 0));
            writer->writeFromAudioSampleBuffer (track, 0, length);
        }

        auto& first = processor->getPlayer (0);
        processor->loadAudioFile (trackFile.getFullPathName());
        waitFor ([&] { return first.getClipLengthInSamples() > 0 && !first.isBusyLoading(); }, 30000);
        first.getParameter (SamplePlayer::playIndex).setValueNotifying (1.0f, true, 0.0);

        juce::Random random (7);
        const auto measure = (int) (rate * 2.0);
        for (int p = 1; p < GravikProcessor::numPlayers; ++p)
        {
            auto& player = processor->getPlayer (p);
            juce::AudioBuffer<float> loop (2, 2 * measure);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < loop.getNumSamples(); ++i)
                    loop.setSample (c, i, 0.3f * (random.nextFloat() - 0.5f));
            player.getClip().setAudio (std::move (loop));
            player.setLooping (true);
            player.setEntranceType (0);
            player.getParameter (SamplePlayer::syncedLengthIndex).setPlainValue (2.0f);
            player.getParameter (SamplePlayer::launchIndex).setValueNotifying (1.0f, true, 0.0);
        }
        waitFor ([] { return false; }, 200);

        juce::AudioBuffer<float> block (4, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        juce::int64 position = 0;

        auto runBlock = [&]
        {
            block.clear();
            midi.clear();
            processor->processBlock (block, midi);
            position += blockSize;
            host.info.setPpqPosition ((double) position / rate * 2.0);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        };

        for (int i = 0; i < 200; ++i)
            runBlock();

        // The pads let go of "Launch" (a held one would empty its loop after two seconds).
        for (int p = 1; p < GravikProcessor::numPlayers; ++p)
            processor->getPlayer (p).getParameter (SamplePlayer::launchIndex).setValueNotifying (0.0f, true, 0.0);
        waitFor ([] { return false; }, 50);
        for (int i = 0; i < 20; ++i)
            runBlock();

        double seconds = 0.0, cpuSeconds = 0.0;
        std::int64_t blocks = 0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            const auto cpuStart = threadSeconds();
            runBlock();
            cpuSeconds += threadSeconds() - cpuStart;
            seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            ++blocks;
        }

        const auto count = (double) std::max<std::int64_t> (1, blocks);
        state.counters["realtime_x"] = (blockSize / rate) / (seconds / count);
        state.counters["realtime_x_cpu"] = (blockSize / rate) / (cpuSeconds / count);
        state.counters["target_x"] = targetFactor (blockSize);
        state.counters["heard"] = block.getMagnitude (0, 0, blockSize) > 0.0f ? 1.0 : 0.0;
        processor.reset();
    }
}
} // namespace

BENCHMARK (wholeProcessor)->Arg (64)->Arg (256)->Arg (512)->Unit (benchmark::kMicrosecond);
