#include "deck_ui/TT_DiscUI.h"
#include "sampler_ui/WaveformViewer.h"

#include "look/StyleSheet.h"
#include "plugin_base/ProcessorServices.h"
#include "sampler/SamplePlayer.h"
#include "tests/sampler_ui/GeneratedTrack.h"
#include "tests/support/TempDataRoot.h"
#include "turntable/TurntableManager.h"

#include "bench/support/FrameCost.h"

#include <benchmark/benchmark.h>

#include <memory>

// The message-thread cost of the two views that move all the time while a deck plays: one frame of
// the platter (the deck's waveform strip over three bars, 4 x width spokes) and one frame of the
// waveform viewer (outline, stripes, markers, play head), each drawn into an image as the window
// would. Between frames the deck plays a sixtieth of a second of a generated track (not timed).
// "core_pct_at_60fps" is the share of one core (in per cent) that 60 frames a second of the view
// take; the target is under 5 %.

namespace
{
using gravik::bench::framesPerSecond;
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int samplesPerFrame = (int) (rate / framesPerSecond);

/** A deck with one linked sample player playing a 32-second track with four cues set, the program's
    look installed and the shared play head running at 120 bpm. */
struct PlayingDeck
{
    PlayingDeck()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&sheet);
        services->setSampleRateAndBlockSize (rate, blockSize);

        deck = &manager.addTurntable();
        deck->setPlayHead (&services->getPlayHead());
        player.setPlayHead (&services->getPlayHead());
        player.prepareToPlay (rate, blockSize);
        deck->setPlayers ({&player});
        manager.addPlayers ({&player});
        manager.prepare (rate, blockSize);

        const auto file = data.root.getChildFile ("track.wav");
        writeTrack (file);
        player.setLinkedDeck (deck);
        player.loadFile (file);
        for (int i = 0; i < 200 && player.getClipLengthInSamples() == 0; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        for (int cue = 0; cue < 4; ++cue)
            player.setCuePosition (cue, 0.125f + 0.25f * (float) cue);
        auto& play = player.getParameter (SamplePlayer::playIndex);
        play.setValueNotifying (1.0f, true, 0.0);
        playFor ((int) rate * 2);
    }

    ~PlayingDeck()
    {
        player.setLinkedDeck (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    static void writeTrack (const juce::File& file)
    {
        const auto audio = gravik::test::generatedTrack (32.0, rate);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), rate, 2, 24, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    /** Runs the blocks of the main processor's order for a stretch of time. */
    void playFor (int samples)
    {
        for (int done = 0; done < samples; done += blockSize)
        {
            block.clear();
            live.clear();
            midi.clear();
            deck->processInputs (block, midi);
            manager.advanceDecks (block, midi);
            player.processLiveInput (live, midi);
            player.mixInto (block);
            manager.processBlock (block, midi);
            services->getPlayHead().advance (blockSize, (float) rate);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    gravik::test::TempDataRoot data;
    StyleSheet sheet;
    std::shared_ptr<ProcessorServices> services = ProcessorServices::getShared();
    TurntableManager manager;
    Turntable* deck = nullptr;
    SamplePlayer player;
    juce::AudioBuffer<float> block{2, blockSize}, live{2, blockSize};
    juce::MidiBuffer midi;
};

/** Paints one view per iteration, the deck playing a frame's time in between; reports the paint time. */
void paintFrames (benchmark::State& state, PlayingDeck& playing, juce::Component& view)
{
    juce::Image frame (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    double painting = 0.0;

    for (auto _ : state)
    {
        playing.playFor (samplesPerFrame);
        const auto start = juce::Time::getHighResolutionTicks();
        {
            juce::Graphics g (frame);
            view.paintEntireComponent (g, false);
        }
        const auto seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        state.SetIterationTime (seconds);
        painting += seconds;
        benchmark::ClobberMemory();
    }

    gravik::bench::reportFrameCost (state, state.iterations() > 0 ? painting / (double) state.iterations() : 0.0);
    state.counters["target_pct"] = 5.0;
}

void PlatterFrame (benchmark::State& state)
{
    PlayingDeck playing;
    TT_DiscUI platter (playing.deck);
    platter.setSize ((int) state.range (0), (int) state.range (0));
    paintFrames (state, playing, platter);
}

void WaveformViewerFrame (benchmark::State& state)
{
    PlayingDeck playing;
    WaveformViewer viewer (&playing.player);
    viewer.setSize ((int) state.range (0), (int) state.range (1));
    viewer.updateFromPlayer();
    paintFrames (state, playing, viewer);
}
} // namespace

// The deck control's platter (125) and a large one; the transport module's viewer and a wide one.
BENCHMARK (PlatterFrame)->Arg (125)->Arg (250)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (WaveformViewerFrame)->Args ({400, 120})->Args ({800, 200})->UseManualTime()->Unit (benchmark::kMicrosecond);
