/*
 * Measures the cost of one audio block on three paths through a turntable deck: scratching a
 * loaded track, decoding a timecode record and reading MIDI jog ticks. Each benchmark sets the
 * rate and block size on the shared services, then builds and prepares a manager with one deck for
 * the same figures. Signals and events are made ahead where possible, so the timed loop holds
 * little beyond the deck's own calls. The manager lives in an inner scope, which ends before the
 * last dispatch of message thread requests.
 */
#include "core/MessageThreadRequests.h"
#include "plugin_base/ProcessorServices.h"
#include "sampler/SamplePlayer.h"
#include "tests/support/TempDataRoot.h"
#include "tests/turntable/TimecodeSignalGenerator.h"
#include "turntable/TurntableManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
constexpr double rate = 44100.0;

// Reads the end time itself, so it has to be called straight after the loop: anything between
// start and this call counts as block time. A loop of 1000 blocks that took 2,000,000 ns gives
// 2000.
double nsPerBlock (std::chrono::steady_clock::time_point start, const benchmark::State& state)
{
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    // At least 1, so a run without iterations doesn't divide by zero.
    return elapsed.count() / (double) std::max<benchmark::IterationCount> (1, state.iterations());
}

/** One deck with one linked player scratching a 20-second track, as the main processor runs them:
    the deck's input stage, the speed pass, the player reading at the deck's speeds into the deck's
    buffer, then the deck's chain, pan and crossfader mix. The mouse holds the record and drags it
    to and fro (a 2 Hz speed profile between -1.5 and +1.5, reversing twice a cycle). Counter: ns per
    block. */
void deckScratchingATrack (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const gravik::test::TempDataRoot scratch;
    auto services = ProcessorServices::getShared();
    services->setSampleRateAndBlockSize (rate, blockSize);
    auto& playHead = services->getPlayHead();

    {
        auto player = std::make_unique<SamplePlayer>();
        player->setPlayHead (&playHead);
        player->prepareToPlay (rate, blockSize);

        TurntableManager manager;
        auto& deck = manager.addTurntable();
        deck.setPlayHead (&playHead);
        deck.setPlayers ({player.get()});
        manager.prepare (rate, blockSize);

        juce::AudioBuffer<float> track (2, (int) (20 * rate));
        // A fixed seed gives the same noise, and so the same track, on every run.
        juce::Random random (3);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < track.getNumSamples(); ++i)
                track.setSample (c, i, 0.3f * std::sin (0.05f * (float) i) + 0.1f * (random.nextFloat() - 0.5f));
        player->getClip().setAudio (std::move (track));
        player->setLinkedDeck (&deck);
        player->getParameter (SamplePlayer::playIndex).setValueNotifying (1.0f, true, 0.0);

        juce::AudioBuffer<float> buffer (2, blockSize), live (2, blockSize);
        juce::MidiBuffer midi;
        // Storage is reserved here so that adding events later need not allocate within a timed
        // block.
        midi.ensureSize (1024);
        auto& scratchParameter = deck.getParameter (Turntable::scratchIndex);
        double time = 0.0;

        auto runBlock = [&]
        {
            // "Scratch" x Sensitivity / 200 is the held deck's speed.
            const auto speed = 1.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 2.0 * time);
            // The parameter takes a 0 to 1 value, so the plain one goes through its range first. A
            // speed of 1.5 asks for a "Scratch" of 3.0, which gives 3.0 x 100 / 200 = 1.5 at a
            // Sensitivity of 100.
            scratchParameter.setValueNotifying (
                scratchParameter.getNormalisableRange().convertTo0to1 ((float) (2.0 * speed)), false, 0.0);
            // Time moves by the block's length, so the drag has the same shape at either block
            // size: a half-second cycle takes about 43 blocks of 512 or 345 of 64.
            time += blockSize / rate;

            playHead.advance (blockSize, (float) rate);
            buffer.clear();
            live.clear();
            midi.clear();
            deck.processInputs (buffer, midi);
            // The speeds must be settled before the player runs, since it reads the track at them.
            // The manager's processBlock comes last because it works on what mixInto has added to
            // buffer.
            manager.advanceDecks (buffer, midi);
            player->processLiveInput (live, midi);
            player->mixInto (buffer);
            manager.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        };

        // Untimed blocks let playback begin before the record is held, and a second run settles
        // the held deck before the clock starts.
        for (int i = 0; i < 50; ++i)
            runBlock();
        MessageThreadRequests::dispatchNow();
        deck.setMouseTouch (true);
        for (int i = 0; i < 50; ++i)
            runBlock();

        // Without this check, a player that never started would report the cost of an idle deck.
        if (!player->isPlaying())
        {
            state.SkipWithError ("the track did not start");
            return;
        }

        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
            runBlock();

        state.counters["ns_per_block"] = nsPerBlock (start, state);
        state.SetLabel ((juce::String (blockSize) + "-sample blocks, no target").toRawUTF8());
        // The manager was declared after the player and is destroyed first, so the player must
        // drop its pointer to the deck here.
        player->setLinkedDeck (nullptr);
    }

    MessageThreadRequests::dispatchNow();
}

/** The deck's input stage decoding a record (type 1, speed moving between 1.3 and -0.8) from the
    first input pair, and the deck following it in its speed pass. Counter: ns per block. */
void timecodeInputWithDeckFollowing (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const gravik::test::TempDataRoot scratch;
    auto services = ProcessorServices::getShared();
    services->setSampleRateAndBlockSize (rate, blockSize);

    {
        TurntableManager manager;
        auto& deck = manager.addTurntable();
        deck.setPlayHead (&services->getPlayHead());
        manager.prepare (rate, blockSize);
        // Has to be the type the generator's carrier is made for below.
        deck.getVinylAdaptor().setVinylType (1);
        deck.getVinylAdaptor().setChannel (0);

        gravik::test::TimecodeSignalGenerator record (rate, gravik::test::TimecodeSignalGenerator::carrierFor (1));
        record.setSpeed ({{0.0, 1.0}, {0.5, 1.3}, {0.7, -0.8}, {1.0, 1.0}});
        juce::AudioBuffer<float> source (2, (int) rate);
        // One second is rendered ahead, which keeps the generator's cost out of the timing.
        record.render (source, 0, source.getNumSamples());

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int position = 0;

        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, source, c, position, blockSize);
            // The wrap keeps a whole block readable from position. With 512-sample blocks the
            // modulus is 43588: after 43520 comes 44032, which wraps to 444.
            position = (position + blockSize) % (source.getNumSamples() - blockSize);

            deck.processInputs (buffer, midi);
            deck.advance (blockSize);
            benchmark::DoNotOptimize (deck.getBlockSpeeds (blockSize));
        }

        state.counters["ns_per_block"] = nsPerBlock (start, state);
        state.SetLabel ((juce::String (blockSize) + "-sample blocks, no target").toRawUTF8());
    }

    MessageThreadRequests::dispatchNow();
}

/** The MIDI platter input in Velocity mode with 32 jog ticks in each 512-sample block. Counter: ns
    per block. */
void midiPlatterThirtyTwoEvents (benchmark::State& state)
{
    constexpr int blockSize = 512;
    auto services = ProcessorServices::getShared();
    services->setSampleRateAndBlockSize (rate, blockSize);

    {
        TurntableManager manager;
        auto& deck = manager.addTurntable();
        manager.prepare (rate, blockSize);
        deck.getParameter (Turntable::touchIndex)
            .addMapping (MidiMapping (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), {}));
        deck.getParameter (Turntable::tickForwardIndex)
            .addMapping (MidiMapping (juce::MidiMessage::controllerEvent (1, 20, 65), {}));
        // The events below hold no note, so the touch is set directly.
        deck.setMidiTouch (true);

        juce::MidiBuffer midi;
        // Ticks sit 16 samples apart, the last at 31 x 16 = 496, inside the block; their values
        // cycle through 65, 66 and 67.
        for (int i = 0; i < 32; ++i)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 65 + i % 3), i * 16);

        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            deck.getMidiAdaptor().processBlock (midi, blockSize);
            benchmark::DoNotOptimize (deck.getMidiAdaptor().getOutput());
        }

        state.counters["ns_per_block"] = nsPerBlock (start, state);
    }

    MessageThreadRequests::dispatchNow();
}
} // namespace

// A 64-sample block lasts about 1.45 ms and a 512-sample one 11.6 ms, so weigh each ns_per_block
// against its own span.
BENCHMARK (deckScratchingATrack)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (timecodeInputWithDeckFollowing)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (midiPlatterThirtyTwoEvents)->Unit (benchmark::kMicrosecond);
