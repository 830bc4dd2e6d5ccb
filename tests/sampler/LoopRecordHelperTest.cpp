/*
 * Checks how a recording is turned into a loop of whole measures. closeLoop runs directly on
 * constant buffers, where the expected samples can be worked out by hand, and RecordingBuffer is
 * tested for its storage in chunks. The last test joins them: a LoopRecordHelper gets the
 * recording, the clip and two shared atomics, start hands it a request, and messages are pumped
 * until it has finished. Only then are the result and the clip read.
 */
#include "sampler/LoopRecordHelper.h"
#include "sampler/RecordingBuffer.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace LoopRecordHelperTests
{

using namespace gravik::test;

constexpr int measure = 96000; // 120 bpm in 4/4 at 48 kHz
// 3000 samples, or 62.5 ms. The first test ties this to fadeLengthFor, so the two have to change
// together.
constexpr int fade = measure / 32;

juce::AudioBuffer<float> constant (int length, float value)
{
    juce::AudioBuffer<float> audio (2, length);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (audio.getWritePointer (c), value, length);
    return audio;
}

TEST (LoopRecordHelper, FadeIsAThirtySecondOfAMeasure) { EXPECT_EQ (LoopRecordHelper::fadeLengthFor (measure), 3000); }

TEST (LoopRecordHelper, TwoPointThreeMeasuresBecomeTwoWithTheRestFoldedOntoTheStart)
{
    // The multiplication has to come first, as 23 / 10 alone is 2 in integers.
    const int end = measure * 23 / 10; // 220800
    auto audio = constant (end, 0.25f);

    LoopRecordHelper::closeLoop (audio, 0, end, 2 * measure, fade);

    ASSERT_EQ (audio.getNumSamples(), 2 * measure);

    // 28800 samples lie past the second measure and are added onto the start. Sample 1500 is
    // half-way through the fade-in, 0.125 + 0.25 = 0.375, and from 3000 on both parts are full,
    // 0.5. The overhang fades over its last 3000 samples, so one sample before foldEnd it still
    // adds 0.25 / 3000.
    const int foldEnd = end - 2 * measure; // 0.3 measure
    struct Case
    {
        int index;
        float value;
    };

    // The start fades in under the folded overhang; the overhang fades out at its end.
    for (const auto& c :
         {Case{0, 0.25f}, Case{1500, 0.375f}, Case{fade, 0.5f}, Case{20000, 0.5f}, Case{foldEnd - 1500, 0.375f},
          Case{foldEnd - 1, 0.25f + 0.25f / fade}, Case{foldEnd, 0.25f}, Case{2 * measure - 1, 0.25f}})
    {
        SCOPED_TRACE (c.index);
        EXPECT_NEAR (audio.getSample (0, c.index), c.value, 1.0e-6f);
        EXPECT_NEAR (audio.getSample (1, c.index), c.value, 1.0e-6f);
    }
}

TEST (LoopRecordHelper, RecordingThatStartsInsideTheBarFadesInWhereItBegins)
{
    const int start = 40000, end = measure + 10000;
    auto audio = constant (end, 0.0f);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (audio.getWritePointer (c, start), 1.0f, end - start);

    // The overhang covers samples 0 to 9999 and the recording begins at 40000, so the two never
    // overlap and each fade can be checked alone.
    LoopRecordHelper::closeLoop (audio, start, end, measure, fade);

    ASSERT_EQ (audio.getNumSamples(), measure);
    EXPECT_EQ (audio.getSample (0, start), 0.0f);
    EXPECT_NEAR (audio.getSample (0, start + fade / 2), 0.5f, 1.0e-6f);
    EXPECT_EQ (audio.getSample (0, start + fade), 1.0f);
    EXPECT_EQ (audio.getSample (0, start - 1), 0.0f);
    // The 10000 samples past the measure continue at its start, fading out at their end.
    EXPECT_EQ (audio.getSample (0, 0), 1.0f);
    // The fade-out runs from 7000 to 10000, which puts its middle at 8500.
    EXPECT_NEAR (audio.getSample (0, 10000 - fade / 2), 0.5f, 1.0e-6f);
    EXPECT_EQ (audio.getSample (0, 10000), 0.0f);
}

TEST (RecordingBuffer, WritesAcrossChunksStopsAtCapacityAndClearsForTheNextRecording)
{
    RecordingBuffer recording;
    recording.reserve (RecordingBuffer::chunkLength + 10);
    // Capacity grows in whole chunks, so 10 samples more than one chunk reserve a second.
    ASSERT_EQ (recording.getCapacity(), 2 * RecordingBuffer::chunkLength);

    juce::AudioBuffer<float> block (1, 100);
    // Values from 1 to 100 identify each sample and leave 0 to mean silence.
    for (int i = 0; i < 100; ++i)
        block.setSample (0, i, (float) (i + 1));

    // 50 samples land in the first chunk and 50 in the second, so the write has to be split at the
    // border.
    EXPECT_EQ (recording.write (block, 100, RecordingBuffer::chunkLength - 50), 100);
    EXPECT_EQ (recording.write (block, 100, 2 * RecordingBuffer::chunkLength - 30), 30) << "stops at capacity";

    // A new AudioBuffer is not cleared, and this one is 20 samples longer than the capacity, so
    // the zero read there must have been written by copyTo.
    juce::AudioBuffer<float> copy (2, 2 * RecordingBuffer::chunkLength + 20);
    recording.copyTo (copy, copy.getNumSamples());

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (copy.getSample (c, RecordingBuffer::chunkLength - 51), 0.0f);
        EXPECT_EQ (copy.getSample (c, RecordingBuffer::chunkLength - 50), 1.0f);
        EXPECT_EQ (copy.getSample (c, RecordingBuffer::chunkLength + 49), 100.0f) << "the mono input fills both";
        EXPECT_EQ (copy.getSample (c, 2 * RecordingBuffer::chunkLength - 1), 30.0f);
        EXPECT_EQ (copy.getSample (c, 2 * RecordingBuffer::chunkLength + 5), 0.0f) << "silence past capacity";
    }

    recording.clear (2 * RecordingBuffer::chunkLength);
    recording.copyTo (copy, copy.getNumSamples());
    EXPECT_EQ (copy.getMagnitude (0, copy.getNumSamples()), 0.0f);
}

TEST (LoopRecordHelper, PassBuildsTheClipFromTheRecordingAndSilencesIt)
{
    RecordingBuffer recording;
    recording.reserve (3 * measure);
    AudioClip clip;
    clip.setSampleRate (48000.0f);
    std::atomic<double> writePosition{0.0};
    std::atomic<int> recordedLength{3 * measure};
    // The helper is declared last and so destroyed first, before the recording, the clip and the
    // atomics it was given.
    LoopRecordHelper helper (recording, clip, writePosition, recordedLength);

    const auto input = constant (measure * 23 / 10, 0.25f);
    recording.write (input, input.getNumSamples(), 0);
    // Set by hand, because write is told its position as an argument and does not know this
    // atomic.
    writePosition = (double) input.getNumSamples();

    ASSERT_TRUE (helper.start ({LoopRecordHelper::Kind::closeLoop, 0, measure}));
    // start only hands over the request. The result and the clip are read after isWorking turns
    // false, with 10 s as the limit.
    ASSERT_TRUE (pumpUntil ([&] { return !helper.isWorking(); }, 10000));

    const auto result = helper.getResult();
    EXPECT_EQ (result.clipLength, 2 * measure);
    // The points are fractions of the new clip: the overhang of 28800 samples divided by 192000 is
    // 0.15.
    EXPECT_FLOAT_EQ (result.inPoint, 0.15f);
    EXPECT_FLOAT_EQ (result.outPoint, 0.15f);
    EXPECT_EQ (clip.getLengthInSamples(), 2 * measure);

    juce::AudioBuffer<float> left (2, 3 * measure);
    recording.copyTo (left, left.getNumSamples());
    EXPECT_EQ (left.getMagnitude (0, left.getNumSamples()), 0.0f) << "the next recording starts on silence";

    // Shorter than a measure: one measure entered at its start and left at its end, no 0/0.
    recording.write (constant (20000, 0.5f), 20000, 0);
    writePosition = 20000.0;
    recordedLength = measure;
    ASSERT_TRUE (helper.start ({LoopRecordHelper::Kind::closeLoop, 0, measure}));
    ASSERT_TRUE (pumpUntil ([&] { return !helper.isWorking(); }, 10000));
    EXPECT_EQ (helper.getResult().clipLength, measure);
    // Nothing ran past the measure, so there is no overhang to place the points by and they span
    // the whole clip.
    EXPECT_EQ (helper.getResult().inPoint, 0.0f);
    EXPECT_EQ (helper.getResult().outPoint, 1.0f);
}

} // namespace LoopRecordHelperTests
