#include "app/GravikProcessor.h"
#include "app/MySharedData.h"
#include "bench/support/BlockTimes.h"
#include "core/MessageThreadRequests.h"
#include "effect_chain/EffectsHost.h"
#include "effect_chain/KnownPlugins.h"
#include "sampler/SamplePlayer.h"
#include "tests/support/TempDataRoot.h"
#include "turntable/Turntable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 44100.0;

/** A host play head at 120 bpm whose position the benchmark moves on block by block. */
struct HostPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

void waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!condition() && juce::Time::getMillisecondCounter() < end)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        MessageThreadRequests::dispatchNow();
    }
}

/** The target real-time factor for a run: 200 at 512 samples and 80 at 64 with the players at
    tempo 1, 150 at 512 with them at 1.5, without effects; 0 where none is stated. */
double targetFactor (int blockSize, int tempoPercent, bool effects)
{
    if (effects)
        return 0.0;
    if (tempoPercent == 100)
        return blockSize == 512 ? 200.0 : (blockSize == 64 ? 80.0 : 0.0);
    return tempoPercent == 150 && blockSize == 512 ? 150.0 : 0.0;
}

/** The worst block may take this share of its own duration. */
constexpr double targetWorstPercent = 10.0;

/** The effects of a busy rack: four built-ins in one chain. */
void fillChain (EffectsHost& chain)
{
    const char* names[] = {"AutoFilter", "Compressor", "Delay", "Reverb"};
    int slot = 0;

    for (const auto* name : names)
        for (const auto& effect : KnownPlugins::builtInEffects())
            if (juce::String (effect.name) == name)
                chain.getSlot (slot++)->setDescription (KnownPlugins::describeBuiltIn (effect), true);
}

bool chainFilled (EffectsHost& chain)
{
    for (int slot = 0; slot < 4; ++slot)
        if (chain.getSlotProcessor (slot) == nullptr)
            return false;
    return true;
}

/** The session the benchmarks play, at 44.1 kHz: the deck playing a 70 s track in player 1,
    players 2 to 5 each looping noise through the deck, and either empty chains or four effects on
    the deck and on each player. The players' tempo is given in hundredths (the loops are that many
    times two measures long and synced to two measures, and the track's tempo is set to the same).
    Everything is settled once it is made: the deck has spun up to its motor speed (about a second),
    the players follow it and the pads are let go, whatever the block size. The same arguments give
    the same blocks, so a session can be played again block for block. */
class Session
{
public:
    Session (int blockSizeToUse, int tempoPercent, bool effects) : blockSize (blockSizeToUse)
    {
        const auto tempo = (float) tempoPercent / 100.0f;
        MySharedData::installAsSharedSource();

        host.info.setBpm (120.0);
        host.info.setTimeSignature (juce::AudioPlayHead::TimeSignature{4, 4});
        host.info.setIsPlaying (true);
        host.info.setPpqPosition (0.0);

        processor = std::make_unique<GravikProcessor>();
        processor->createEffectsHost();
        processor->finishConstruction();
        processor->setPlayHead (&host);

        if (effects)
        {
            processor->getDeck().getOrCreateEffectsHost();
            for (int p = 0; p < GravikProcessor::numPlayers; ++p)
                processor->getPlayer (p).getChain();
        }

        processor->prepareToPlay (rate, blockSize);

        if (effects)
        {
            fillChain (processor->getDeck().getOrCreateEffectsHost());
            for (int p = 0; p < GravikProcessor::numPlayers; ++p)
                fillChain (processor->getPlayer (p).getChain());

            waitFor (
                [&]
                {
                    for (int p = 0; p < GravikProcessor::numPlayers; ++p)
                        if (!chainFilled (processor->getPlayer (p).getChain()))
                            return false;
                    return chainFilled (processor->getDeck().getOrCreateEffectsHost());
                },
                30000);
        }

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
        first.getParameter (SamplePlayer::tempoIndex).setPlainValue (tempo);

        juce::Random random (7);
        const auto measure = (int) (rate * 2.0);
        for (int p = 1; p < GravikProcessor::numPlayers; ++p)
        {
            auto& player = processor->getPlayer (p);
            juce::AudioBuffer<float> loop (2, (int) std::lround (tempo * 2 * measure));
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < loop.getNumSamples(); ++i)
                    loop.setSample (c, i, 0.3f * (random.nextFloat() - 0.5f));
            player.getClip().setAudio (std::move (loop));
            player.setLooping (true);
            player.setEntranceType (0);
            player.getParameter (SamplePlayer::syncedLengthIndex).setPlainValue (2.0f);
            player.getParameter (SamplePlayer::syncLockIndex).setPlainValue (1.0f);
            player.getParameter (SamplePlayer::launchIndex).setValueNotifying (1.0f, true, 0.0);
        }
        waitFor ([] { return false; }, 200);

        block.setSize (4, blockSize);
        midi.ensureSize (1024);

        const auto blocksIn = [&] (double seconds) { return (int) std::ceil (seconds * rate / blockSize); };
        for (int i = 0; i < std::min (200, blocksIn (1.0)); ++i)
            runBlock();

        // The pads let go of "Launch" (a held one would empty its loop after two seconds).
        for (int p = 1; p < GravikProcessor::numPlayers; ++p)
            processor->getPlayer (p).getParameter (SamplePlayer::launchIndex).setValueNotifying (0.0f, true, 0.0);
        waitFor ([] { return false; }, 50);
        for (int i = 0; i < std::max (20, blocksIn (3.0)); ++i)
            runBlock();
    }

    ~Session() { processor.reset(); }

    /** One host block: the processor's whole work for it. */
    void runBlock()
    {
        block.clear();
        midi.clear();
        processor->processBlock (block, midi);
        position += blockSize;
        host.info.setPpqPosition ((double) position / rate * 2.0);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    const juce::AudioBuffer<float>& getBlock() const noexcept { return block; }
    GravikProcessor& getProcessor() noexcept { return *processor; }

private:
    const int blockSize;
    const gravik::test::TempDataRoot scratch;
    HostPlayHead host;
    std::unique_ptr<GravikProcessor> processor;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    juce::int64 position = 0;
};

/** The whole main processor per block, as a host runs it. Arguments: the block size, the players'
    tempo in hundredths and whether the chains are filled (see Session).

    Counters: the real-time factor (block length over the time one block takes), by the wall clock
    and by the thread's own CPU time (the figure for one core on a busy machine), the mean and the
    worst block by CPU time and the worst as a share of the block's duration, each beside its target
    (target_x 0: none stated for that run). The worst single block on a shared machine is mostly the
    machine's (see BlockTimes): beside it stand the worst of the blocks the scheduler did not
    interrupt and the 99.9th percentile, which show the code's own tail; wholeProcessorWorstBlock
    gives the code's own worst. */
void wholeProcessor (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto tempoPercent = (int) state.range (1);
    const bool effects = state.range (2) != 0;
    Session session (blockSize, tempoPercent, effects);

    double seconds = 0.0;
    gravik::bench::BlockTimes times;
    for (auto _ : state)
    {
        // The wall clock inside the CPU-timed call: neither clock's own cost counts as the block's.
        times.time (
            [&]
            {
                const auto start = std::chrono::steady_clock::now();
                session.runBlock();
                seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            });
    }

    const auto blockSeconds = blockSize / rate;
    const auto count = (double) std::max<long long> (1, times.getCount());
    state.counters["realtime_x"] = blockSeconds / (seconds / count);
    state.counters["realtime_x_cpu"] = blockSeconds / times.meanSeconds();
    state.counters["target_x"] = targetFactor (blockSize, tempoPercent, effects);
    state.counters["mean_block_us"] = times.meanSeconds() * 1.0e6;
    state.counters["worst_block_us"] = times.worstSeconds() * 1.0e6;
    state.counters["worst_pct"] = times.worstSeconds() / blockSeconds * 100.0;
    state.counters["worst_uninterrupted_us"] = times.worstUninterruptedSeconds() * 1.0e6;
    state.counters["worst_uninterrupted_pct"] = times.worstUninterruptedSeconds() / blockSeconds * 100.0;
    state.counters["interrupted_blocks"] = (double) times.getInterruptedCount();
    state.counters["p999_block_us"] = times.percentileSeconds (0.999) * 1.0e6;
    state.counters["p999_pct"] = times.percentileSeconds (0.999) / blockSeconds * 100.0;
    state.counters["target_worst_pct"] = targetWorstPercent;
    state.counters["player_tempo"] = session.getProcessor().getPlayer (1).getShifter().getTempoFactor();
    state.counters["heard"] = session.getBlock().getMagnitude (0, 0, blockSize) > 0.0f ? 1.0 : 0.0;
}

/** The code's own worst block: the same eight seconds of the session (two loop turns at tempo 1.5)
    played in several fresh sessions, each block taken at the least of its repeats, since the
    machine's interruptions only ever add time; the worst of those is the code's. A block whose
    output differs between repeats counts as misaligned (the sessions did not play the same
    blocks); the figure holds only when there are none. Arguments as wholeProcessor. */
void wholeProcessorWorstBlock (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto tempoPercent = (int) state.range (1);
    const bool effects = state.range (2) != 0;
    const auto numBlocks = (int) std::ceil (8.0 * rate / blockSize);
    constexpr int repeats = 5;

    gravik::bench::WorstOfRepeats worst (numBlocks);
    std::vector<double> outputs ((size_t) numBlocks, 0.0);
    int misaligned = 0;

    for (auto _ : state)
    {
        for (int r = 0; r < repeats; ++r)
        {
            Session session (blockSize, tempoPercent, effects);

            for (int b = 0; b < numBlocks; ++b)
            {
                worst.time (b, [&] { session.runBlock(); });

                const auto& out = session.getBlock();
                const auto sum =
                    (double) out.getRMSLevel (0, 0, blockSize) + (double) out.getRMSLevel (1, 0, blockSize);
                if (r == 0)
                    outputs[(size_t) b] = sum;
                else if (sum != outputs[(size_t) b])
                    ++misaligned;
            }
        }
    }

    const auto blockSeconds = blockSize / rate;
    state.counters["worst_block_us"] = worst.worstSeconds() * 1.0e6;
    state.counters["worst_pct"] = worst.worstSeconds() / blockSeconds * 100.0;
    state.counters["worst_block_index"] = (double) worst.worstIndex();
    state.counters["target_worst_pct"] = targetWorstPercent;
    state.counters["misaligned_blocks"] = (double) misaligned;
}
} // namespace

BENCHMARK (wholeProcessor)
    ->ArgNames ({"block", "tempo", "effects"})
    ->Args ({64, 100, 0})
    ->Args ({256, 100, 0})
    ->Args ({512, 100, 0})
    ->Args ({512, 125, 0})
    ->Args ({512, 150, 0})
    ->Args ({64, 150, 0})
    ->Args ({512, 100, 1})
    ->Args ({512, 150, 1})
    ->Args ({64, 100, 1})
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (wholeProcessorWorstBlock)
    ->ArgNames ({"block", "tempo", "effects"})
    ->Args ({64, 100, 0})
    ->Args ({256, 100, 0})
    ->Args ({512, 100, 0})
    ->Args ({512, 125, 0})
    ->Args ({512, 150, 0})
    ->Args ({64, 150, 0})
    ->Args ({512, 100, 1})
    ->Args ({512, 150, 1})
    ->Args ({64, 100, 1})
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
