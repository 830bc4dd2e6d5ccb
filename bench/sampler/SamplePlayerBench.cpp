#include "core/MessageThreadRequests.h"
#include "plugin_base/ProcessorServices.h"
#include "sampler/SamplePlayer.h"
#include "tests/support/TempDataRoot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>

namespace
{
constexpr double rate = 44100.0;
constexpr int numPlayers = 5;
constexpr double targetCorePercent = 2.0;

/** Five players each playing a two-measure loop of noise at 120 bpm (synced, so at tempo 1), as
    the main processor runs them: each block of the live input (silence here) through every player,
    then mixed into the output. Counters: ns per block for all five, and the share of one core they
    take at 44.1 kHz (target under 2 %). */
void fivePlayersLooping (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const gravik::test::TempDataRoot scratch;
    auto services = ProcessorServices::getShared();
    services->setSampleRateAndBlockSize (rate, blockSize);
    auto& playHead = services->getPlayHead();

    {
        std::array<std::unique_ptr<SamplePlayer>, numPlayers> players;
        const auto measure = playHead.getSamplesPerMeasure (rate);
        juce::Random random (7);

        for (int p = 0; p < numPlayers; ++p)
        {
            auto& player = players[(size_t) p];
            player = std::make_unique<SamplePlayer>();
            player->setIndex (p);
            player->setPlayHead (&playHead);
            player->prepareToPlay (rate, blockSize);

            juce::AudioBuffer<float> loop (2, 2 * measure);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < loop.getNumSamples(); ++i)
                    loop.setSample (c, i, 0.5f * (random.nextFloat() - 0.5f));

            player->getClip().setAudio (std::move (loop));
            player->setLooping (true);
            player->setEntranceType (0);
            player->getParameter (SamplePlayer::syncedLengthIndex).setPlainValue (2.0f);
            player->getParameter (SamplePlayer::launchIndex).setValueNotifying (1.0f, true, 0.0);
        }

        juce::AudioBuffer<float> input (2, blockSize), output (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);

        auto runBlock = [&]
        {
            playHead.advance (blockSize, (float) rate);
            output.clear();

            for (auto& player : players)
            {
                input.clear();
                midi.clear();
                player->processLiveInput (input, midi);
                player->mixInto (output);
            }

            benchmark::DoNotOptimize (output.getReadPointer (0));
        };

        for (int i = 0; i < 200; ++i)
            runBlock();

        // The pads let go of "Launch" again (a held one would empty a loop after two seconds).
        for (auto& player : players)
            player->getParameter (SamplePlayer::launchIndex).setValueNotifying (0.0f, true, 0.0);
        runBlock();

        MessageThreadRequests::dispatchNow();

        bool allPlaying = true;
        for (auto& player : players)
            allPlaying = allPlaying && player->isPlaying();

        if (!allPlaying)
        {
            state.SkipWithError ("the loops did not start");
            return;
        }

        const auto start = std::chrono::steady_clock::now();

        for (auto _ : state)
            runBlock();

        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        const auto nsPerBlock = elapsed.count() / (double) std::max<benchmark::IterationCount> (1, state.iterations());
        state.counters["ns_per_block"] = nsPerBlock;
        state.counters["core_pct_all_five"] = nsPerBlock / (blockSize / rate * 1.0e9) * 100.0;
        const auto label = juce::String (blockSize) + "-sample blocks, target core_pct_all_five < "
                           + juce::String (targetCorePercent, 0);
        state.SetLabel (label.toRawUTF8());
    }

    MessageThreadRequests::dispatchNow();
}
} // namespace

BENCHMARK (fivePlayersLooping)->Arg (512)->Arg (64)->Unit (benchmark::kMicrosecond);
