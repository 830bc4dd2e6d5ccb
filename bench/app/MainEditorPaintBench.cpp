#include "app/GravikEditor.h"
#include "app/GravikProcessor.h"
#include "app/MySharedData.h"
#include "bench/support/FrameCost.h"
#include "bench/support/PaintingPeer.h"
#include "core/MessageThreadRequests.h"
#include "deck_ui/TT_LinearWaveDisplay.h"
#include "library_ui/AP_Editor.h"
#include "sampler/SamplePlayer.h"
#include "sampler_ui/SamplerPad.h"
#include "tests/support/TempDataRoot.h"
#include "turntable/Turntable.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <thread>

// The message-thread cost of the whole editor (frame, top bar and main view) while the deck and
// two players play, as a share of one core (in per cent); the target is under 15 %.
//
// EditorOnScreenWhilePlaying is what the program costs: the editor sits in a window (one that paints
// as the framework's Linux window does, 60 frames a second, only what the views invalidated), the
// audio plays on a thread of its own in real time, and the views' own timers run at their own rates
// for a few seconds. "core_pct_at_60fps" is the message thread's own CPU time over the wall time:
// every timer callback, repaint and paint counts, and so does whatever else the message thread does
// for the processor meanwhile; the audio work does not (it has its own thread in the program).
//
// WholeEditorFrame is an upper bound: each iteration plays a sixtieth of a second (not timed), then,
// timed, does what the views' timers do (the pads' level shapes, the deck view's fresh picture) and
// paints the whole editor, every view every frame.

namespace
{
using gravik::bench::framesPerSecond;
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr int samplesPerFrame = (int) (rate / framesPerSecond);

double threadSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

void pump (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!done() && juce::Time::getMillisecondCounter() < end)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        MessageThreadRequests::dispatchNow();
    }
}

struct HostPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

void writeTone (const juce::File& file, double seconds, double hz)
{
    const auto length = (int) (rate * seconds);
    juce::AudioBuffer<float> audio (2, length);
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, 2, 24, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, length);
}

void collectPads (juce::Component& parent, juce::Array<SamplerPad*>& pads)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* pad = dynamic_cast<SamplerPad*> (child))
            pads.add (pad);
        collectPads (*child, pads);
    }
}

/** The main processor with a track on the deck (player 1) and two more players looping clips, the
    editor open at the size its frame takes first. */
struct PlayingEditor
{
    PlayingEditor()
    {
        MySharedData::installAsSharedSource();
        host.info.setBpm (120.0);
        host.info.setTimeSignature (juce::AudioPlayHead::TimeSignature{4, 4});
        host.info.setIsPlaying (true);
        host.info.setPpqPosition (0.0);

        processor = std::make_unique<GravikProcessor>();
        processor->createEffectsHost();
        processor->finishConstruction();
        processor->setPlayHead (&host);
        processor->prepareToPlay (rate, blockSize);

        auto& deck = processor->getDeck();
        processor->getPlayer (0).setLinkedDeck (&deck);
        const char* names[] = {"track.wav", "loop.wav", "hit.wav"};
        const double seconds[] = {60.0, 4.0, 2.0}, pitches[] = {110.0, 330.0, 660.0};
        for (int i = 0; i < 3; ++i)
        {
            const auto file = data.root.getChildFile (names[i]);
            writeTone (file, seconds[i], pitches[i]);
            if (i == 0)
                deck.loadTrack (file.getFullPathName());
            else
                processor->loadAudioFileIntoPlayer (file.getFullPathName());
        }
        pump (
            [this]
            {
                for (int i = 0; i < 3; ++i)
                    if (processor->getPlayer (i).getClipLengthInSamples() == 0
                        || processor->getPlayer (i).isBusyLoading())
                        return false;
                return true;
            },
            60000);
        for (int i = 1; i < 3; ++i)
            processor->getPlayer (i).getParameter (SamplePlayer::playIndex).setValueNotifying (1.0f, true, 0.0);

        editor.reset (processor->createEditor());
        auto* frame = dynamic_cast<AP_Editor*> (editor.get());
        auto* view = frame != nullptr ? dynamic_cast<GravikEditor*> (frame->getTopBar().getContent()) : nullptr;
        if (view != nullptr)
        {
            waveform = dynamic_cast<TT_LinearWaveDisplay*> (&view->getWaveformView());
            pump ([&] { return waveform->getLowerMiniView().getOpenIndex() == 0; }, 10000);
        }
        collectPads (*editor, pads);
        playFor ((int) rate);
    }

    ~PlayingEditor()
    {
        editor.reset();
        processor.reset();
    }

    void playFor (int samples)
    {
        for (int done = 0; done < samples; done += blockSize)
            playBlock();
        MessageThreadRequests::dispatchNow();
    }

    /** One block of audio, on whichever thread plays. */
    void playBlock()
    {
        block.clear();
        midi.clear();
        processor->processBlock (block, midi);
        host.info.setPpqPosition (host.info.getPpqPosition().orFallback (0.0) + blockSize / rate * 2.0);
    }

    gravik::test::TempDataRoot data;
    HostPlayHead host;
    std::unique_ptr<GravikProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Array<SamplerPad*> pads;
    TT_LinearWaveDisplay* waveform = nullptr;
    juce::AudioBuffer<float> block{4, blockSize};
    juce::MidiBuffer midi;
};

void WholeEditorFrame (benchmark::State& state)
{
    PlayingEditor playing;
    auto& editor = *playing.editor;
    juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    double painting = 0.0;

    for (auto _ : state)
    {
        playing.playFor (samplesPerFrame);
        const auto start = threadSeconds();
        for (auto* pad : playing.pads)
            pad->rebuildLevelShape();
        if (playing.waveform != nullptr)
            playing.waveform->showDeckMoved();
        {
            juce::Graphics g (frame);
            editor.paintEntireComponent (g, false);
        }
        const auto seconds = threadSeconds() - start;
        state.SetIterationTime (seconds);
        painting += seconds;
        benchmark::ClobberMemory();
    }

    // Named apart from the on-screen figure, which is the program's cost.
    const auto perFrame = state.iterations() > 0 ? painting / (double) state.iterations() : 0.0;
    state.counters["us_per_frame"] = perFrame * 1.0e6;
    state.counters["upper_bound_pct_at_60fps"] = perFrame * framesPerSecond * 100.0;
    state.counters["target_pct"] = 15.0;
    state.counters["width"] = editor.getWidth();
    state.counters["height"] = editor.getHeight();
}

/** Plays the processor in real time on a thread of its own, as the audio device would. */
class AudioThread
{
public:
    explicit AudioThread (PlayingEditor& p) : playing (p), thread ([this] { run(); }) {}
    ~AudioThread()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (blockSize / rate));
        auto next = std::chrono::steady_clock::now();
        while (running)
        {
            playing.playBlock();
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    PlayingEditor& playing;
    std::atomic<bool> running{true}; // the benchmark clears it, the audio thread reads it
    std::thread thread;
};

constexpr int warmUpMs = 1000, measuredMs = 5000;

void EditorOnScreenWhilePlaying (benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        state.SkipWithError ("needs a display (run it under xvfb-run)");
        return;
    }

    PlayingEditor playing;
    auto& editor = *playing.editor;
    gravik::bench::PaintingWindow window ((int) framesPerSecond);
    window.setSize (editor.getWidth(), editor.getHeight());
    window.addAndMakeVisible (editor);
    editor.setTopLeftPosition (0, 0);
    window.addToDesktop (0);
    window.setVisible (true);
    auto* peer = window.getPaintingPeer();

    double cpuSeconds = 0.0, wallSeconds = 0.0;
    {
        AudioThread audio (playing);
        for (auto _ : state)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (warmUpMs);
            peer->resetCounts();
            const auto cpuStart = threadSeconds();
            const auto wallStart = juce::Time::getMillisecondCounterHiRes();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (measuredMs);
            const auto cpu = threadSeconds() - cpuStart;
            const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
            state.SetIterationTime (cpu);
            cpuSeconds += cpu;
            wallSeconds += wall;
        }
    }

    const auto frames = (double) peer->getFramesPainted();
    state.counters["core_pct_at_60fps"] = wallSeconds > 0.0 ? 100.0 * cpuSeconds / wallSeconds : 0.0;
    state.counters["target_pct"] = 15.0;
    state.counters["frames_per_s"] = wallSeconds > 0.0 ? frames / wallSeconds : 0.0;
    // The share of the window the average frame painted.
    state.counters["painted_area_pct"] =
        frames > 0.0 ? 100.0 * peer->getPixelsPainted() / (frames * editor.getWidth() * editor.getHeight()) : 0.0;

    window.removeFromDesktop();
    window.removeChildComponent (&editor);
}
} // namespace

BENCHMARK (EditorOnScreenWhilePlaying)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (WholeEditorFrame)->UseManualTime()->Unit (benchmark::kMicrosecond)->MinTime (3.0);
