/*
 * Checks the record of bar levels at two depths: first as a bare ring of RMS values, then as the
 * picture the stutter editor paints from it. The ring tests set a length, write blocks of constant
 * level at chosen positions and read stretches back, so each expected value can be worked out by
 * hand. The last test plays a signal through a processor with the transport running, reads the
 * processor's own ring, then has the measure view redraw and probes its pixels. Length comes
 * before writing, and playing before drawing, because each stage reads what the one before it
 * stored.
 */
#include "effects/time_pitch/BarLevelRing.h"
#include "effects/time_pitch/StutterProcessor.h"
#include "effects/time_pitch/StutterUI.h"
#include "tests/effects/filter_modulation/EditorTestSupport.h"

#include <cmath>

namespace StutterLevelRingTests
{
using namespace gravik::test;

/** n samples of a constant level on each channel (a mono buffer when right is negative). */
juce::AudioBuffer<float> level (int n, float left, float right = -1.0f)
{
    juce::AudioBuffer<float> out (right < 0.0f ? 1 : 2, n);
    out.clear();
    juce::FloatVectorOperations::fill (out.getWritePointer (0), left, n);
    if (right >= 0.0f)
        juce::FloatVectorOperations::fill (out.getWritePointer (1), right, n);
    return out;
}

// Runs each case on a fresh ring, so a table row depends on nothing but its own writes.
TEST (BarLevelRing, HoldsTheLevelOfEachStretchOfTheBarWhereItWasRecorded)
{
    struct Write
    {
        int position, length;
        float left, right;
    };
    struct Read
    {
        int channel, start, length;
        float expected;
    };
    // The writes run in the order listed and may overlap: the short-bar case lays silence over all
    // 100 samples, then puts one loud sample on top at 42.
    struct Case
    {
        const char* name;
        int bar;
        std::vector<Write> writes;
        std::vector<Read> reads;
    };

    // RMS averages power, not level: half a bar at 0.8 and half at 0 give sqrt (0.5 x 0.64), about
    // 0.566, where a plain mean would give 0.4.
    const float halfOfLoud = std::sqrt (0.5f * 0.8f * 0.8f);
    // Levels are kept per slice, not per sample. In a 96000-sample bar the first slice covers
    // samples 0 to 46, so ten samples at 1.0 read as 1.0 while they are all it has, and as sqrt
    // (10 / 47), about 0.46, once 37 silent ones complete it. The wrapping case writes 300 samples
    // from 900 in a bar of 1000: 100 land at the end and 200 at the start.
    const Case cases[] = {
        {"loud first half, silent second half",
         10000,
         {{0, 5000, 0.8f, 0.4f}, {5000, 5000, 0.0f, 0.0f}},
         {{0, 0, 5000, 0.8f},
          {1, 0, 5000, 0.4f},
          {0, 5000, 5000, 0.0f},
          {0, 2500, 2500, 0.8f},
          {0, 0, 10000, halfOfLoud}}},
        {"a write past the bar's end wraps to its start",
         1000,
         {{900, 300, 0.5f, 0.5f}},
         {{0, 900, 100, 0.5f}, {0, 0, 200, 0.5f}, {1, 200, 700, 0.0f}}},
        {"the slice being written shows what it has so far",
         96000,
         {{0, 10, 1.0f, 1.0f}},
         {{0, 0, 10, 1.0f}, {0, 47, 1000, 0.0f}}},
        {"completing the slice averages over all of it",
         96000,
         {{0, 10, 1.0f, 1.0f}, {10, 37, 0.0f, 0.0f}},
         {{0, 0, 10, std::sqrt (10.0f / 47.0f)}}},
        {"a bar shorter than the slices gives each sample its own",
         100,
         {{0, 100, 0.0f, 0.0f}, {42, 1, 0.9f, 0.9f}},
         {{0, 42, 1, 0.9f}, {0, 41, 1, 0.0f}, {0, 43, 1, 0.0f}}},
        {"nothing outside the bar, past the channels or of no length",
         1000,
         {{0, 1000, 0.5f, 0.5f}},
         {{0, 1000, 10, 0.0f}, {0, -5, 10, 0.0f}, {2, 0, 10, 0.0f}, {0, 0, 0, 0.0f}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BarLevelRing ring;
        ring.setLength (c.bar);
        // The block's length is passed beside the buffer, and the position is where in the bar its
        // first sample belongs.
        for (const auto& w : c.writes)
            ring.write (level (w.length, w.left, w.right), w.length, w.position);
        for (const auto& r : c.reads)
            EXPECT_NEAR (ring.rms (r.channel, r.start, r.length), r.expected, 1.0e-4f)
                << "channel " << r.channel << " from " << r.start << " for " << r.length;
    }
}

TEST (BarLevelRing, ANewLengthOrAClearStartsFromSilenceAndAMonoBlockFillsBothChannels)
{
    BarLevelRing ring;
    // A ring with no length yet must answer a read with zero.
    EXPECT_EQ (ring.rms (0, 0, 10), 0.0f) << "before any length";

    ring.setLength (4800);
    // Leaving out the right level makes a one-channel buffer, yet channel 1 must read 0.6 as well.
    ring.write (level (4800, 0.6f), 4800, 0);
    EXPECT_NEAR (ring.rms (0, 0, 4800), 0.6f, 1.0e-5f);
    EXPECT_NEAR (ring.rms (1, 0, 4800), 0.6f, 1.0e-5f);

    ring.clear();
    EXPECT_EQ (ring.rms (0, 0, 4800), 0.0f);

    // Fills the ring again after the clear, so that the silence read below can come from nothing
    // but the change of length.
    ring.write (level (4800, 0.6f, 0.6f), 4800, 0);
    ring.setLength (2400);
    EXPECT_EQ (ring.getLength(), 2400);
    EXPECT_EQ (ring.rms (0, 0, 2400), 0.0f);
    EXPECT_EQ (ring.rms (1, 0, 2400), 0.0f);
}

//==============================================================================
class StutterMeasureLevelsTest : public EditorTest
{
protected:
    static constexpr int bar = 96000; // 120 bpm in 4/4 at 48 kHz
};

// Follows one signal from the processor's capture through the ring's numbers to the view's pixels,
// so a failure shows at which stage the level was lost.
TEST_F (StutterMeasureLevelsTest, TheMeasureViewDrawsEachStretchOfTheBarAtTheLevelItsRingHolds)
{
    StutterProcessor stutter;
    prepare (stutter, rate, blockSize);
    stutter.getParam (StutterProcessor::engageParam).setPlainValue (0.0f);
    settle (stutter);

    // Nine tenths of a bar: a loud tone over the first half, then silence.
    const auto played = bar * 9 / 10;
    juce::AudioBuffer<float> signal (2, played);
    signal.clear();
    // At 48 kHz a 6000 Hz sine has eight samples to a period, so even a short slice spans several
    // periods and its RMS stays close to 0.8 / sqrt (2), about 0.566.
    for (int i = 0; i < bar / 2; ++i)
        for (int c = 0; c < 2; ++c)
            signal.setSample (c, i, 0.8f * (float) std::sin (juce::MathConstants<double>::twoPi * 6000.0 * i / rate));
    playWithTransport (stutter, signal);
    ASSERT_EQ (stutter.getCaptureLength(), bar);
    // About where in the bar the recording began: the transport had moved on by the first block, and
    // the bar's phase is rounded block by block, so the stretches below keep a margin from the edges.
    const auto start = stutter.getCaptureWritePosition() - played;
    constexpr int margin = 1500;
    // A negative start would mean that the write position had wrapped, and every stretch measured
    // from it would then be misplaced.
    ASSERT_GE (start, 0);
    ASSERT_LT (start, 4 * blockSize);

    const auto& ring = stutter.getCaptureLevels();
    const auto toneLevel = 0.8f / std::sqrt (2.0f);
    // Reads 45000 samples inside the tone, 1500 clear of either edge. The silent stretch below
    // begins 1500 after the tone ends and can be compared exactly, since zeros sum to zero.
    EXPECT_NEAR (ring.rms (0, start + margin, bar / 2 - 2 * margin), toneLevel, 0.01f);
    EXPECT_EQ (ring.rms (1, start + bar / 2 + margin, bar / 4), 0.0f);

    StutterUI editor (stutter);
    auto& view = editor.getMeasureView();
    // Asks for the redraw directly, so the test does not depend on when the view would refresh by
    // itself.
    view.updateLevels();
    EXPECT_EQ (view.getLastDrawnPosition(), start + played);

    // The outline hangs from the image's top edge down to level x height in each drawn column: deep in
    // the loud half, nothing under the silent half.
    const auto& image = view.getLevelImage();
    const auto columns = image.getWidth(), height = image.getHeight();
    // The whole-number division rounds down, so a computed column can lie slightly right of the
    // true one; the 1500-sample margin keeps the probes in the intended half.
    const auto samplesPerColumn = bar / columns;
    const auto columnAt = [&] (int sample) { return (start + sample) / samplesPerColumn; };
    // Level maps straight to pixels from the top: in an image 100 high the outline would end near
    // row 57, with the loud columns probed at rows 28, 51 and 61.
    const auto depth = toneLevel * (float) height;
    // Near-black counts as black, which leaves room for slight colour differences.
    const auto isBlack = [&] (int x, float y) { return image.getPixelAt (x, (int) y).getBrightness() < 0.02f; };

    for (const auto x : {columnAt (margin), columnAt (bar / 4), columnAt (bar / 2 - margin)})
    {
        SCOPED_TRACE ("loud column " + juce::String (x));
        EXPECT_FALSE (isBlack (x, depth * 0.5f));
        EXPECT_FALSE (isBlack (x, depth - 5.0f));
        EXPECT_TRUE (isBlack (x, depth + 5.0f));
    }
    // Half the loud depth is well inside the outline of a loud column, so black there shows that a
    // silent column has none.
    for (const auto x : {columnAt (bar / 2 + margin), columnAt (bar * 3 / 4), columnAt (played) - 2})
    {
        SCOPED_TRACE ("silent column " + juce::String (x));
        EXPECT_TRUE (isBlack (x, depth * 0.5f));
    }

    renderToPng (editor, "stutter_measure_half_bar");
}
} // namespace StutterLevelRingTests
