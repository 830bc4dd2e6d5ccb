#pragma once

#include "core/MessageThreadRequests.h"
#include "plugin_base/ProcessorServices.h"
#include "sampler/ClipMetadata.h"
#include "sampler/SamplePlayer.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace gravik::test
{
/** A host play head whose position the tests set block by block. */
struct SettablePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

/** A deck standing in for the real one: a speed per sample handed in per block, the settings a
    linked player reads, and a buffer that linked players mix into. */
struct StandInDeck : LinkedDeck
{
    const float* getBlockSpeeds (int numSamples) const noexcept override
    {
        return (int) speeds.size() >= numSamples ? speeds.data() : nullptr;
    }

    juce::AudioBuffer<float>* getMixBuffer() noexcept override { return &mix; }
    bool isTouched() const noexcept override { return touched; }
    float getPlaySpeedSemitones() const noexcept override { return playSpeed; }
    float getFriction() const noexcept override { return friction; }
    void setFocusedPlayer (SamplePlayer* player) override { focused = player; }

    void setSpeed (float speed, int numSamples) { speeds.assign ((size_t) numSamples, speed); }

    std::vector<float> speeds;
    juce::AudioBuffer<float> mix{2, 4096};
    bool touched = false;
    float playSpeed = 0.0f;
    float friction = 0.5f;
    SamplePlayer* focused = nullptr;
};

/** The millisecond clock the player reads for presses and holds: the real one plus an offset. */
inline std::atomic<juce::uint32> clockOffset{0};
inline juce::uint32 offsetClock() { return juce::Time::getMillisecondCounter() + clockOffset.load(); }

/** A prepared sample player at 48 kHz with 512-sample blocks, the shared play head at 120 bpm in
    4/4 moved on block by block, and clips written to WAV files and loaded the player's way. */
class SamplePlayerFixture : public ::testing::Test
{
protected:
    static constexpr int blockSize = 512;

    virtual double sampleRate() const { return 48000.0; }

    void SetUp() override
    {
        services->setSampleRateAndBlockSize (sampleRate(), blockSize);
        host.info.setBpm (120.0);
        host.info.setTimeSignature (juce::AudioPlayHead::TimeSignature{4, 4});
        host.info.setPpqPosition (0.0);
        host.info.setIsPlaying (true);
        services->getPlayHead().updateFrom (&host);

        SamplePlayer::setClockForTesting (&offsetClock);
        player = makePlayer();
        folder.createDirectory();
    }

    void TearDown() override
    {
        player.reset();
        SamplePlayer::setClockForTesting (nullptr);
    }

    std::unique_ptr<SamplePlayer> makePlayer (bool withPlayHead = true)
    {
        auto made = std::make_unique<SamplePlayer>();
        if (withPlayHead)
            made->setPlayHead (&services->getPlayHead());
        made->prepareToPlay (sampleRate(), blockSize);
        return made;
    }

    int samplesPerMeasure() const { return (int) (sampleRate() * 2.0); }

    /** A release long enough to be seen across blocks (the player's own is about a millisecond). */
    void useLongRelease (SamplePlayer* target = nullptr)
    {
        auto& release = (target != nullptr ? *target : *player).getParameter (SamplePlayer::releaseIndex);
        release.setRange (0.1f, 6000.0f);
        release.setPlainValue (500.0f);
    }

    /** Puts the shared play head at a sample position of the song. */
    void moveHeadTo (juce::int64 samples, bool playing = true)
    {
        songPosition = samples;
        host.info.setPpqPosition ((double) samples / sampleRate() * 2.0);
        host.info.setIsPlaying (playing);
        services->getPlayHead().updateFrom (&host);
    }

    /** One block through the player (the block's input is the given one or silence); the play head
        moves on by the block afterwards. Returns the player's output. */
    juce::AudioBuffer<float> runBlock (int numSamples = blockSize, const juce::AudioBuffer<float>* input = nullptr,
                                       juce::MidiBuffer* midi = nullptr, SamplePlayer* target = nullptr)
    {
        juce::AudioBuffer<float> block (2, numSamples);
        block.clear();

        if (input != nullptr)
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, *input, std::min (c, input->getNumChannels() - 1), 0, numSamples);

        juce::MidiBuffer none;
        (target != nullptr ? *target : *player).processBlock (block, midi != nullptr ? *midi : none);
        moveHeadTo (songPosition + numSamples, host.info.getIsPlaying());
        return block;
    }

    /** Blocks until totalSamples have run; the outputs joined (channel 0 and 1). */
    juce::AudioBuffer<float> runFor (int totalSamples, int size = blockSize)
    {
        juce::AudioBuffer<float> all (2, totalSamples);
        for (int done = 0; done < totalSamples;)
        {
            const auto n = std::min (size, totalSamples - done);
            const auto out = runBlock (n);
            for (int c = 0; c < 2; ++c)
                all.copyFrom (c, done, out, c, 0, n);
            done += n;
        }
        return all;
    }

    /** Writes a clip at the player's rate: 32-bit float WAV, or 24-bit FLAC for ".flac". */
    juce::File writeClip (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate = 0.0)
    {
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        const bool flac = file.hasFileExtension (".flac");
        std::unique_ptr<juce::AudioFormat> format;
        if (flac)
            format = std::make_unique<juce::FlacAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (file.createOutputStream().release(), rate > 0.0 ? rate : sampleRate(),
                                     (unsigned) audio.getNumChannels(), flac ? 24 : 32, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return file;
    }

    /** Loads a clip file and waits until the player has taken it up. */
    void loadClip (const juce::File& file, SamplePlayer* target = nullptr)
    {
        auto& p = target != nullptr ? *target : *player;
        p.loadFile (file);
        const auto expected = ClipMetadata::filteredName (file.getFileNameWithoutExtension());
        ASSERT_TRUE (pumpUntil ([&] { return p.getClipLengthInSamples() > 0 && p.getClipFile() == file; }, 20000));
        ASSERT_TRUE (pumpUntil ([&] { return p.getCurrentPresetTree()["filename"].toString() == expected; }, 5000));
        dispatch();
    }

    /** An impulse of 0.5 at one sample of an otherwise silent clip. */
    static juce::AudioBuffer<float> impulseClip (int length, int at)
    {
        juce::AudioBuffer<float> audio (1, length);
        audio.clear();
        audio.setSample (0, at, 0.5f);
        return audio;
    }

    static juce::AudioBuffer<float> sineClip (int length, double rate, double frequency = 441.0)
    {
        juce::AudioBuffer<float> audio (1, length);
        for (int i = 0; i < length; ++i)
            audio.setSample (0, i,
                             0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
        return audio;
    }

    static juce::AudioBuffer<float> constantClip (int length, float value)
    {
        juce::AudioBuffer<float> audio (1, length);
        for (int i = 0; i < length; ++i)
            audio.setSample (0, i, value);
        return audio;
    }

    /** Carries out the requests the player raised for the message thread, and the parameter
        notifications that reach the adaptor. */
    static void dispatch()
    {
        for (int i = 0; i < 3; ++i)
            MessageThreadRequests::dispatchNow();
        pumpMessages (5);
    }

    /** A trigger on "Play" (velocity v) or "Launch" at an offset into the next block. */
    void press (int index, float velocity = 1.0f, double offset = 0.0)
    {
        const auto& parameter = player->getParameter (index);
        auto& writable = const_cast<MidiParam&> (parameter);
        writable.setValueNotifying (writable.getNormalisableRange().convertTo0to1 (velocity), true, offset);
    }

    static int peakIndex (const juce::AudioBuffer<float>& audio, int channel = 0)
    {
        int best = 0;
        for (int i = 1; i < audio.getNumSamples(); ++i)
            if (std::abs (audio.getSample (channel, i)) > std::abs (audio.getSample (channel, best)))
                best = i;
        return best;
    }

    TempDataRoot data;
    juce::File folder = data.root.getChildFile ("clips");
    std::shared_ptr<ProcessorServices> services = ProcessorServices::getShared();
    SettablePlayHead host;
    juce::int64 songPosition = 0;
    std::unique_ptr<SamplePlayer> player;
};
} // namespace gravik::test
