/*
 * Checks the play head's two ways of moving: its own clock, stepped one block at a time by
 * advance(), and updateFrom(), which merges in a host's position. Results are read through
 * getPositionInfo() and the free helpers, which give 120 bpm and position 0 where a value is
 * absent. HostPlayHead plays the host, and followHost passes one position through it. Positions
 * are in quarter notes, so expected values follow from samples / rate * bpm / 60.
 */
#include "core/CustomPlayHead.h"

#include <gtest/gtest.h>

#include <cmath>

namespace CustomPlayHeadTests
{

using PositionInfo = juce::AudioPlayHead::PositionInfo;

/** A host play head that reports whatever position the test gives it (or none). */
class HostPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    // Empty until a test sets it, so an untouched HostPlayHead is a host with no position to give.
    juce::Optional<PositionInfo> position;
};

// Sets only position, tempo and signature. The other fields stay absent or false unless a test
// adds them.
PositionInfo hostPosition (double ppq, double tempo, int numerator, int denominator)
{
    PositionInfo info;
    info.setPpqPosition (ppq);
    info.setBpm (tempo);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature{numerator, denominator});
    return info;
}

// The host is gone when this returns, so the tests rely on updateFrom having taken the values
// rather than kept the pointer.
void followHost (CustomPlayHead& playHead, const PositionInfo& info)
{
    HostPlayHead host;
    host.position = info;
    playHead.updateFrom (&host);
}

TEST (CustomPlayHead, FreshPlayHeadIsPlayingAt120BpmInFourFourFromZero)
{
    const CustomPlayHead playHead;
    const auto position = playHead.getPosition();

    ASSERT_TRUE (position.hasValue());
    EXPECT_EQ (position->getBpm(), juce::makeOptional (120.0));
    ASSERT_TRUE (position->getTimeSignature().hasValue());
    EXPECT_EQ (position->getTimeSignature()->numerator, 4);
    EXPECT_EQ (position->getTimeSignature()->denominator, 4);
    EXPECT_EQ (position->getPpqPosition(), juce::makeOptional (0.0));
    EXPECT_EQ (position->getPpqPositionOfLastBarStart(), juce::makeOptional (0.0));
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_FALSE (position->getIsRecording());
    EXPECT_FALSE (position->getIsLooping());

    ASSERT_TRUE (position->getFrameRate().hasValue());
    EXPECT_EQ (position->getFrameRate()->getType(), juce::AudioPlayHead::fps2997);

    // Absent differs from zero: before the first advance there is no sample time to report,
    // although getSamplesAdvanced() already reads 0.
    EXPECT_FALSE (position->getTimeInSamples().hasValue());
    EXPECT_FALSE (position->getTimeInSeconds().hasValue());
    EXPECT_FALSE (position->getLoopPoints().hasValue());
    EXPECT_FALSE (position->getEditOriginTime().hasValue());
    EXPECT_FALSE (position->getBarCount().hasValue());
    EXPECT_FALSE (position->getHostTimeNs().hasValue());
    EXPECT_EQ (playHead.getSamplesAdvanced(), 0);
    EXPECT_EQ (playHead.getLastPpq(), 0.0);
}

TEST (CustomPlayHead, HelperReadsFallBackTo120BpmAndPpqZero)
{
    PositionInfo empty;
    EXPECT_EQ (getBpmOrDefault (empty), 120.0);
    EXPECT_EQ (getPpqOrZero (empty), 0.0);

    const auto given = hostPosition (7.25, 93.5, 3, 4);
    EXPECT_EQ (getBpmOrDefault (given), 93.5);
    EXPECT_EQ (getPpqOrZero (given), 7.25);

    // Play heads: null, one without a position, and one with a position.
    EXPECT_EQ (getBpmOrDefault (static_cast<const juce::AudioPlayHead*> (nullptr)), 120.0);
    // The cast gives nullptr the play-head pointer type, so the overload under test is named
    // outright.
    EXPECT_EQ (getPpqOrZero (static_cast<const juce::AudioPlayHead*> (nullptr)), 0.0);

    HostPlayHead silentHost;
    EXPECT_EQ (getBpmOrDefault (&silentHost), 120.0);
    EXPECT_EQ (getPpqOrZero (&silentHost), 0.0);

    HostPlayHead host;
    host.position = given;
    EXPECT_EQ (getBpmOrDefault (&host), 93.5);
    EXPECT_EQ (getPpqOrZero (&host), 7.25);
}

TEST (CustomPlayHead, AdvanceMovesPpqSamplesAndSecondsByOneBlock)
{
    CustomPlayHead playHead;
    playHead.advance (512, 44100.0f);

    auto position = playHead.getPositionInfo();
    EXPECT_NEAR (*position.getPpqPosition(), 512.0 * 2.0 / 44100.0, 1e-12); // 0.02322 quarter notes
    EXPECT_EQ (position.getTimeInSamples(), juce::makeOptional<int64_t> (512));
    EXPECT_NEAR (*position.getTimeInSeconds(), 512.0 / 44100.0, 1e-12); // 0.01161 s
    // getLastPpq() is where the block just passed began, not where it ended, so it still reads 0
    // after the first block.
    EXPECT_EQ (playHead.getLastPpq(), 0.0);
    EXPECT_EQ (playHead.getSamplesAdvanced(), 512);

    // The second block starts where the first ended; bar start, tempo and signature stay.
    const auto firstPpq = *position.getPpqPosition();
    playHead.advance (256, 44100.0f);
    position = playHead.getPositionInfo();
    EXPECT_EQ (playHead.getLastPpq(), firstPpq);
    // Both blocks count from zero: 512 + 256 = 768 samples, at two quarter notes per second.
    EXPECT_NEAR (*position.getPpqPosition(), 768.0 * 2.0 / 44100.0, 1e-12);
    EXPECT_EQ (position.getPpqPositionOfLastBarStart(), juce::makeOptional (0.0));
    EXPECT_EQ (position.getBpm(), juce::makeOptional (120.0));
    EXPECT_EQ (playHead.getTimeSigNumerator(), 4);
}

TEST (CustomPlayHead, AdvanceFollowsTheTempoAndRateInForce)
{
    struct Case
    {
        float bpm;
        int samples;
        float rate;
        // Quarter notes passed: 22050 samples at 44100 Hz are 0.5 s, and 90 bpm is 1.5 quarter
        // notes per second, giving 0.75.
        double expectedPpq;
    };

    const Case cases[]{
        {60.0f, 48000, 48000.0f, 1.0},  // one second at 60 bpm is one quarter note
        {174.0f, 44100, 44100.0f, 2.9}, // one second at 174 bpm
        {120.0f, 96000, 96000.0f, 2.0},
        {90.0f, 22050, 44100.0f, 0.75}, // half a second at 90 bpm
    };

    for (const auto& c : cases)
    {
        CustomPlayHead playHead;
        playHead.setBpm (c.bpm);
        playHead.advance (c.samples, c.rate);
        EXPECT_NEAR (getPpqOrZero (playHead.getPositionInfo()), c.expectedPpq, 1e-9) << "bpm " << c.bpm;
    }
}

TEST (CustomPlayHead, LongRunsCountEverySampleExactly)
{
    // Beyond 2^24 samples a single-precision sum would drop samples; the count must stay exact.
    CustomPlayHead playHead;
    // 100000 blocks of 512 are 51,200,000 samples, about three times 2^24 (16,777,216).
    constexpr int blocks = 100000;
    constexpr int blockSize = 512;

    for (int i = 0; i < blocks; ++i)
        playHead.advance (blockSize, 48000.0f);

    // The cast makes the product an int64_t, the type of the sample time it is compared with.
    constexpr int64_t expected = (int64_t) blocks * blockSize;
    const auto position = playHead.getPositionInfo();
    EXPECT_EQ (position.getTimeInSamples(), juce::makeOptional (expected));
    EXPECT_EQ (playHead.getSamplesAdvanced(), expected);
    EXPECT_NEAR (*position.getTimeInSeconds(), (double) expected / 48000.0, 1e-9);
    // A looser bound than for the seconds leaves room for rounding gathered over 100000 blocks.
    EXPECT_NEAR (*position.getPpqPosition(), (double) expected / 48000.0 * 2.0, 1e-6);
}

TEST (CustomPlayHead, AdvanceWithoutUsableRateCountsSamplesButKeepsPosition)
{
    // NaN is in the list because every ordered comparison with it is false, so a test like rate <=
    // 0 alone would let it through to the division.
    for (const auto rate : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        CustomPlayHead playHead;
        playHead.advance (512, rate);
        const auto position = playHead.getPositionInfo();
        EXPECT_EQ (position.getTimeInSamples(), juce::makeOptional<int64_t> (512));
        EXPECT_EQ (position.getPpqPosition(), juce::makeOptional (0.0));
        // Seconds cannot be worked out without a rate, so they stay absent instead of reading 0,
        // while the sample count still moves.
        EXPECT_FALSE (position.getTimeInSeconds().hasValue());
        EXPECT_TRUE (position.getIsPlaying());
    }
}

TEST (CustomPlayHead, SetBpmIgnoresTemposThatWouldStopOrBreakTheClock)
{
    CustomPlayHead playHead;
    // Set to something other than 120 first, so a refused tempo that keeps the old value can be
    // told from one that falls back to the default.
    playHead.setBpm (97.0f);
    EXPECT_EQ (getBpmOrDefault (playHead.getPositionInfo()), 97.0);

    // Infinity is greater than zero and NaN fails every comparison, so checking only for tempos of
    // zero or below would not catch all four.
    for (const auto bad :
         {0.0f, -10.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        playHead.setBpm (bad);
        EXPECT_EQ (getBpmOrDefault (playHead.getPositionInfo()), 97.0);
    }
}

TEST (CustomPlayHead, UpdateFromCopiesTheHostPosition)
{
    // Each value differs from what a fresh play head reports, so a field that was not copied shows
    // up. That is why playing is switched off and recording and looping on.
    auto info = hostPosition (33.5, 128.0, 7, 8);
    info.setPpqPositionOfLastBarStart (31.5);
    info.setTimeInSamples (123456);
    info.setTimeInSeconds (2.8);
    info.setFrameRate (juce::AudioPlayHead::fps25);
    info.setIsPlaying (false);
    info.setIsRecording (true);
    info.setIsLooping (true);

    CustomPlayHead playHead;
    followHost (playHead, info);
    const auto position = playHead.getPositionInfo();

    EXPECT_EQ (position.getPpqPosition(), juce::makeOptional (33.5));
    // After a host update the last position equals the current one, unlike after advance(), where
    // it is the start of the block.
    EXPECT_EQ (playHead.getLastPpq(), 33.5);
    EXPECT_EQ (position.getBpm(), juce::makeOptional (128.0));
    EXPECT_EQ (position.getTimeSignature()->numerator, 7);
    EXPECT_EQ (position.getTimeSignature()->denominator, 8);
    EXPECT_EQ (position.getPpqPositionOfLastBarStart(), juce::makeOptional (31.5));
    EXPECT_EQ (position.getTimeInSamples(), juce::makeOptional<int64_t> (123456));
    EXPECT_EQ (position.getTimeInSeconds(), juce::makeOptional (2.8));
    EXPECT_EQ (position.getFrameRate()->getType(), juce::AudioPlayHead::fps25);
    EXPECT_FALSE (position.getIsPlaying());
    EXPECT_TRUE (position.getIsRecording());
    EXPECT_TRUE (position.getIsLooping());
}

// Fields the host leaves out are treated in three ways: tempo, signature and position keep their
// last values, the bar start goes to 0, and times and frame rate become absent.
TEST (CustomPlayHead, UpdateFromKeepsItsOwnValuesWhereTheHostGivesNone)
{
    CustomPlayHead playHead;
    auto first = hostPosition (10.0, 140.0, 3, 4);
    first.setPpqPositionOfLastBarStart (9.0);
    first.setTimeInSamples (1000);
    first.setTimeInSeconds (0.5);
    followHost (playHead, first);

    // A host that only says it is playing.
    PositionInfo bare;
    bare.setIsPlaying (true);
    followHost (playHead, bare);
    const auto position = playHead.getPositionInfo();

    EXPECT_EQ (position.getBpm(), juce::makeOptional (140.0));        // own tempo, still present
    EXPECT_EQ (position.getTimeSignature()->numerator, 3);            // own signature, still present
    EXPECT_EQ (position.getPpqPosition(), juce::makeOptional (10.0)); // from the last update
    // The 9.0 from the first update is not kept: without a bar start from the host it reads 0, yet
    // is still present.
    EXPECT_EQ (position.getPpqPositionOfLastBarStart(), juce::makeOptional (0.0));
    // Old times are dropped, so the 1000 samples and 0.5 s of the first update cannot pass for
    // current ones. The frame rate a fresh play head starts with does not survive either.
    EXPECT_FALSE (position.getTimeInSamples().hasValue());
    EXPECT_FALSE (position.getTimeInSeconds().hasValue());
    EXPECT_FALSE (position.getFrameRate().hasValue());
    EXPECT_TRUE (position.getIsPlaying());

    // A fresh play head given a host without a tempo reads 120, marked present.
    CustomPlayHead fresh;
    followHost (fresh, bare);
    EXPECT_EQ (fresh.getPositionInfo().getBpm(), juce::makeOptional (120.0));
}

TEST (CustomPlayHead, UpdateFromIgnoresMissingHostOrPosition)
{
    CustomPlayHead playHead;
    // Moves away from the starting state, so an update that reset the play head would be noticed
    // as well as one that changed it.
    playHead.advance (512, 44100.0f);
    const auto before = playHead.getPositionInfo();

    playHead.updateFrom (nullptr);
    EXPECT_EQ (playHead.getPositionInfo(), before);

    HostPlayHead silentHost;
    playHead.updateFrom (&silentHost);
    EXPECT_EQ (playHead.getPositionInfo(), before);
}

TEST (CustomPlayHead, BeatInBarCountsFromOneWithinTheBar)
{
    struct Case
    {
        double ppq;
        int numerator;
        // The remainder of ppq by the numerator, cut to a whole number, plus one: 5.7 in 4 leaves
        // 1.7, so beat 2; 8.5 in 3 leaves 2.5, so beat 3; -1.5 in 4 is cut to -1, so beat 0.
        int expectedBeat;
    };

    const Case cases[]{
        {5.7, 4, 2},  {0.0, 4, 1}, {3.99, 4, 4}, {4.0, 4, 1}, {8.5, 3, 3}, {2.0, 0, 1}, // no numerator: first beat
        {-1.5, 4, 0}, // a negative position keeps the remainder's sign
    };

    for (const auto& c : cases)
    {
        CustomPlayHead playHead;
        followHost (playHead, hostPosition (c.ppq, 120.0, c.numerator, 4));
        EXPECT_EQ (playHead.getBeatInBar(), c.expectedBeat) << "ppq " << c.ppq << " in " << c.numerator;
    }

    // Read straight from the position, without a play head's own signature to fill in. In
    // four-four, 6.0 would be beat 3, so the expected 1 shows that no signature is assumed.
    PositionInfo noSignature;
    noSignature.setPpqPosition (6.0);
    EXPECT_EQ (getBeatInBar (noSignature), 1);

    // Far outside the range of int, where converting a double is undefined in C++, so the
    // remainder has to be taken before the conversion. Only the range is checked, not which beat
    // comes out.
    auto huge = hostPosition (1.0e300, 120.0, 4, 4);
    EXPECT_GE (getBeatInBar (huge), 1);
    EXPECT_LE (getBeatInBar (huge), 4);
}

TEST (CustomPlayHead, SamplesPerMeasureUseTheNumeratorAsQuarterNotes)
{
    struct Case
    {
        double rate;
        double bpm;
        int numerator;
        // rate * 60 / bpm * numerator, with the numerator held between 2 and 20: 44100 * 60 / 90 *
        // 3 = 88200, and a numerator of 32 counts as 20, giving 24000 * 20 = 480000. A rate of 0
        // gives 44100 as the result itself, not as a substitute rate, which would make 88200 here.
        int expected;
    };

    const Case cases[]{
        {48000.0, 120.0, 4, 96000},   {48000.0, 120.0, 1, 48000},  // at least two quarter notes
        {48000.0, 120.0, 32, 480000},                              // at most twenty
        {44100.0, 90.0, 3, 88200},    {48000.0, 120.0, 6, 144000}, // 6/8 still counts six quarter notes
        {0.0, 120.0, 4, 44100},                                    // no rate yet
        {48000.0, 0.0, 4, 96000},                                  // a host tempo of 0 reads as the default
    };

    for (const auto& c : cases)
    {
        CustomPlayHead playHead;
        // Only the numerator 6 is paired with a denominator of 8, which shows that the denominator
        // does not change the length.
        followHost (playHead, hostPosition (0.0, c.bpm, c.numerator, c.numerator == 6 ? 8 : 4));
        EXPECT_EQ (playHead.getSamplesPerMeasure (c.rate), c.expected)
            << c.rate << " Hz, " << c.bpm << " bpm, " << c.numerator;
    }
}

} // namespace CustomPlayHeadTests
