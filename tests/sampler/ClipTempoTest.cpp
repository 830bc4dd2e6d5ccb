/*
 * Checks the arithmetic of ClipTempo with tables of inputs and expected results. The functions
 * take plain numbers or a play head position, so no player, file or audio thread is involved. The
 * cases cover a clip's length turned into a tempo or a count of measures, a song position turned
 * into a place in the bar or loop, and a velocity or deck speed turned into a gain.
 */
#include "sampler/ClipTempo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ClipTempoTests
{

// The denominator is fixed at 4, so ppq counts the beats directly and the numerator is the bar's
// length in ppq.
juce::AudioPlayHead::PositionInfo positionAt (double ppq, int numerator = 4, double bpm = 120.0)
{
    juce::AudioPlayHead::PositionInfo position;
    position.setPpqPosition (ppq);
    position.setBpm (bpm);
    position.setTimeSignature (juce::AudioPlayHead::TimeSignature{numerator, 4});
    return position;
}

// A gain of 0 would give minus infinity, so the finite floors expected below also show that the
// gain stays above zero.
double decibels (float gain) { return 20.0 * std::log10 ((double) gain); }

TEST (ClipTempo, TempoGuessFitsOneMeasureIntoEightyToTwoHundredBpm)
{
    struct Case
    {
        double seconds;
        float bpm;
    };

    // Four beats in 4.5 s are 53.33 bpm, doubled to 106.67; in 1.1 s they are 218.18 bpm, halved
    // to 109.09. 80 and 192 already fit and stay. A clip of 61 s gives 0 and an empty one 120.
    for (const auto& c :
         {Case{2.0, 120.0f}, Case{1.0, 120.0f}, Case{4.5, 106.6667f}, Case{0.5, 120.0f}, Case{3.0, 80.0f},
          Case{1.25, 192.0f}, Case{1.1, 109.0909f}, Case{61.0, 0.0f}, Case{0.0, 120.0f}})
    {
        SCOPED_TRACE (c.seconds);
        EXPECT_NEAR (ClipTempo::estimateBpm ((juce::int64) (c.seconds * 48000.0), 48000.0), c.bpm, 0.001f);
    }

    EXPECT_EQ (ClipTempo::estimateBpm (96000, 0.0), 0.0f) << "no rate: every clip is longer than a minute of it";
}

TEST (ClipTempo, SyncedLengthGuessDoublesSlowClipsAndRoundsToPowersOfTwo)
{
    struct Case
    {
        double seconds;
        float measures;
    };

    // 6 s: 40 bpm -> 80 bpm over 2 measures; 1 s: 240 -> 120 bpm in half a measure; 20 s: 12 bpm
    // -> 96 bpm over 8 measures; 5 s: 48 -> 96 over 2.
    for (const auto& c : {Case{6.0, 2.0f}, Case{2.0, 1.0f}, Case{1.0, 0.5f}, Case{20.0, 8.0f}, Case{5.0, 2.0f}})
    {
        SCOPED_TRACE (c.seconds);
        EXPECT_EQ (ClipTempo::guessMeasures ((juce::int64) (c.seconds * 48000.0), 48000), c.measures);
    }
}

TEST (ClipTempo, BarFractionIsThePlaceInsideTheBar)
{
    struct Case
    {
        double ppq;
        int numerator;
        double fraction;
    };

    // ppq 7 in 4/4 is 3 beats into its bar, 3 / 4 = 0.75. With a numerator of 1 the result at ppq
    // 1 is 0.5, as in a bar of two beats, and a position before the song's start gives 0.
    for (const auto& c : {Case{0.0, 4, 0.0}, Case{1.0, 4, 0.25}, Case{7.0, 4, 0.75}, Case{8.0, 4, 0.0},
                          Case{4.5, 3, 0.5}, Case{1.0, 1, 0.5}, Case{-1.0, 4, 0.0}})
    {
        SCOPED_TRACE (c.ppq);
        EXPECT_NEAR (ClipTempo::barFraction (positionAt (c.ppq, c.numerator)), c.fraction, 1.0e-9);
    }

    EXPECT_EQ (ClipTempo::barFraction (positionAt (3.0, 4, 0.0)), 0.0) << "a tempo of exactly 0 has no bar";
}

TEST (ClipTempo, SyncedPositionIsTheLoopsPhaseAtTheSongPosition)
{
    // A 2-measure loop of 192000 samples in 4/4: bar 3 (ppq 8) is its start again, beat 5 its middle.
    EXPECT_EQ (ClipTempo::syncedPosition (8.0, 2.0f, 4, 192000), 0.0);
    EXPECT_EQ (ClipTempo::syncedPosition (4.0, 2.0f, 4, 192000), 96000.0);
    // The loop spans 8 beats and 13 is 5 beats into its second pass, so 5 / 8 of 192000 is 120000.
    EXPECT_EQ (ClipTempo::syncedPosition (13.0, 2.0f, 4, 192000), 120000.0);
    // A loop of zero measures has no phase and yields 0, not a division by zero.
    EXPECT_EQ (ClipTempo::syncedPosition (3.0, 0.0f, 4, 192000), 0.0);
}

TEST (ClipTempo, VelocityLawGivesTheTriggerGain)
{
    struct Case
    {
        float velocity;
        double decibels;
    };

    // Velocity 0 ends at a floor of -80 dB, and 2 gives no more gain than 1.
    for (const auto& c :
         {Case{1.0f, 0.0}, Case{0.5f, -10.3557}, Case{0.1f, -29.5234}, Case{0.0f, -80.0}, Case{2.0f, 0.0}})
    {
        SCOPED_TRACE (c.velocity);
        EXPECT_NEAR (decibels (ClipTempo::velocityToGain (c.velocity)), c.decibels, 0.001);
    }
}

TEST (ClipTempo, LinkedDeckGainFallsFortyDecibelsToStandstill)
{
    struct Case
    {
        float speed;
        double decibels;
    };

    // Below a speed of 0.1 the gain is linear in decibels, -40 + 400 * |speed|: 0.075 gives -10.
    // The direction of travel makes no difference.
    for (const auto& c : {Case{0.0f, -40.0}, Case{0.05f, -20.0}, Case{-0.05f, -20.0}, Case{0.075f, -10.0},
                          Case{0.1f, 0.0}, Case{1.0f, 0.0}, Case{-2.0f, 0.0}})
    {
        SCOPED_TRACE (c.speed);
        EXPECT_NEAR (decibels (ClipTempo::linkedDeckGain (c.speed)), c.decibels, 0.001);
    }
}

} // namespace ClipTempoTests
