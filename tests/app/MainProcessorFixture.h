/*
 * Shared base for tests that run the whole processor without an audio device. SetUp fixes the
 * host's tempo and position, creates the processor and waits for its loading to end. A test then
 * writes clips to a temporary folder, loads them, waits for them and pushes blocks through by
 * hand, which moves the host's position along. Audio therefore runs only when a test calls for it,
 * and loading finishes only while the message loop is pumped.
 */
#pragma once

#include "app/GravikProcessor.h"
#include "app/MySharedData.h"
#include "core/DisplayMessage.h"
#include "core/MessageThreadRequests.h"
#include "plugin_base/PlugLoadSave.h"
#include "sampler/SamplePlayer.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/TempDataRoot.h"
#include "turntable/Turntable.h"
#include "turntable/TurntableManager.h"
#include "tests/support/ShownMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// The plug-in wrappers' entry (app/plugin), compiled into this suite.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace gravik::test
{
/** A host play head at 120 bpm in 4/4 whose position moves on block by block. */
struct MovingPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

/** The main processor as a plug-in host makes it (createPluginFilter), prepared at 44.1 kHz with
    512-sample blocks and four input channels ("Vinyl In" 0-1, "Live In" 2-3). */
class MainProcessorFixture : public ::testing::Test
{
protected:
    static constexpr double rate = 44100.0;
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        // A process-wide switch, set before the processor is made and again in TearDown, so that
        // no test depends on what another left behind.
        VinylAdaptor::setStandaloneProgram (false);
        host.info.setBpm (120.0);
        host.info.setTimeSignature (juce::AudioPlayHead::TimeSignature{4, 4});
        host.info.setPpqPosition (0.0);
        host.info.setIsPlaying (true);
        processor = makeProcessor();
        folder.createDirectory();
    }

    void TearDown() override
    {
        processor.reset();
        VinylAdaptor::setStandaloneProgram (false);
    }

    // Needs host to be filled in already. The processor keeps only a pointer to the play head, so
    // it must not outlive the fixture; processors made by further calls share that one play head.
    std::unique_ptr<GravikProcessor> makeProcessor()
    {
        std::unique_ptr<GravikProcessor> made (dynamic_cast<GravikProcessor*> (createPluginFilter()));
        made->setPlayHead (&host);
        made->prepareToPlay (rate, blockSize);
        settle (*made);
        return made;
    }

    /** Lets the load-save runs of the processor and its players end and the message thread catch up. */
    static void settle (GravikProcessor& p)
    {
        // Covers the processor's own thread and all its players. Running into the limit does not
        // fail the test here, whereas waitForClip reports it to its caller.
        pumpUntil (
            [&p]
            {
                if (p.getLoadSaveThread().isBusy())
                    return false;
                for (int i = 0; i < GravikProcessor::numPlayers; ++i)
                    if (p.getPlayer (i).isBusyLoading())
                        return false;
                return true;
            },
            20000);
        for (int i = 0; i < 3; ++i)
            MessageThreadRequests::dispatchNow();
        pumpMessages (20);
    }

    /** One block of four input channels (silence unless given) through the processor; the output
        channels 0 and 1. The host's play head moves on. */
    juce::AudioBuffer<float> runBlock (const juce::AudioBuffer<float>* input = nullptr, int numSamples = blockSize,
                                       GravikProcessor* target = nullptr)
    {
        // The last argument keeps the allocated memory, so old samples may remain; clearing the
        // block is what makes missing input channels silent.
        block.setSize (4, numSamples, false, false, true);
        block.clear();
        // Input must hold at least numSamples samples. A mono signal fills channel 0 only, and
        // channels beyond the fourth are ignored.
        if (input != nullptr)
            for (int c = 0; c < std::min (4, input->getNumChannels()); ++c)
                block.copyFrom (c, 0, *input, c, 0, numSamples);

        midi.clear();
        (target != nullptr ? *target : *processor).processBlock (block, midi);
        // Moved on after processing, so a block sees the position of its first sample: 0 for the
        // first block, then 512 / 44100 * 2, about 0.0232 quarter notes.
        advanceHost (numSamples);

        juce::AudioBuffer<float> out (2, numSamples);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, 0, block, c, 0, numSamples);
        return out;
    }

    void advanceHost (int numSamples)
    {
        samplesPlayed += numSamples;
        // 120 bpm is 2 quarter notes a second, so 44100 samples give position 2.0. Working from
        // the running total avoids adding up rounding errors. A change of tempo in host.info would
        // need this factor changed too.
        host.info.setPpqPosition ((double) samplesPlayed / rate * 2.0);
    }

    /** Blocks for a time; channel 0 and 1 joined. */
    juce::AudioBuffer<float> runFor (int totalSamples, GravikProcessor* target = nullptr)
    {
        // Rounded down to whole blocks: 1000 samples become 512, and fewer than 512 give an empty
        // buffer. Callers should take the length from the result.
        totalSamples = totalSamples / blockSize * blockSize;
        juce::AudioBuffer<float> all (2, totalSamples);
        for (int done = 0; done < totalSamples; done += blockSize)
        {
            const auto out = runBlock (nullptr, blockSize, target);
            for (int c = 0; c < 2; ++c)
                all.copyFrom (c, done, out, c, 0, blockSize);
        }
        return all;
    }

    juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio)
    {
        const auto file = folder.getChildFile (name);
        // A JUCE file stream appends to an existing file, so an old clip of the same name has to
        // go first.
        file.deleteFile();
        juce::WavAudioFormat format;
        // The writer takes over the released stream. At 32 bits JUCE writes floating-point WAV, so
        // samples are not rounded to integers. The file is completed when the writer is destroyed
        // on return, before the caller can load it.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            file.createOutputStream().release(), rate, (unsigned) audio.getNumChannels(), 32, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return file;
    }

    /** Waits until the player holds the file's audio. */
    static bool waitForClip (SamplePlayer& player, const juce::File& file)
    {
        // All three conditions are needed: the file name alone does not show that samples are
        // there, and a length alone could belong to the clip held before.
        const bool loaded = pumpUntil (
            [&]
            { return player.getClipFile() == file && player.getClipLengthInSamples() > 0 && !player.isBusyLoading(); },
            20000);
        for (int i = 0; i < 3; ++i)
            MessageThreadRequests::dispatchNow();
        pumpMessages (20);
        return loaded;
    }

    /** A trigger of the player's "Play". */
    static void play (SamplePlayer& player)
    {
        player.getParameter (SamplePlayer::playIndex).setValueNotifying (1.0f, true, 0.0);
    }

    static juce::AudioBuffer<float> sine (int length, double frequency, float amplitude = 0.5f)
    {
        // One channel, starting at phase 0. At 44.1 kHz a 110 Hz tone repeats about every 401
        // samples.
        juce::AudioBuffer<float> audio (1, length);
        for (int i = 0; i < length; ++i)
            audio.setSample (
                0, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
        return audio;
    }

    static juce::AudioBuffer<float> constant (int length, float value)
    {
        juce::AudioBuffer<float> audio (1, length);
        for (int i = 0; i < length; ++i)
            audio.setSample (0, i, value);
        return audio;
    }

    ScopedWebSettings webSettings;
    TempDataRoot data;
    // Initialised from data, so it has to stay declared after it.
    juce::File folder = data.root.getChildFile ("clips");
    MovingPlayHead host;
    juce::int64 samplesPlayed = 0;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    std::unique_ptr<GravikProcessor> processor;
};
} // namespace gravik::test
