/*
 * Checks the vinyl input, which turns a timecode signal into a speed for each sample, first alone
 * and then driving a deck. The tests of the input alone cover its saved state, the choice of
 * channel pair and preparing at several rates. The deck tests render a record with a known speed
 * curve into the input buffer, run the block, and compare the player's position and sound with
 * what an ideal deck would give. Generated signals stand in for a real record, so the true speed
 * at any moment is known. Heap allocation is counted around the audio calls, where it has to stay
 * at zero.
 */
#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalGenerators.h"
#include "tests/turntable/DeckFixture.h"
#include "tests/turntable/TimecodeSignalGenerator.h"

#include <cmath>

namespace VinylAdaptorTests
{

using namespace gravik::test;

// Sets the program-wide standalone flag for one scope. The destructor also runs when a failed
// ASSERT leaves the test early, so the flag does not leak into later tests. It always sets false
// and does not bring back an earlier value, so these must not be nested.
struct StandaloneProgram
{
    explicit StandaloneProgram (bool standalone) { VinylAdaptor::setStandaloneProgram (standalone); }
    ~StandaloneProgram() { VinylAdaptor::setStandaloneProgram (false); }
};

TEST (VinylAdaptorState, RoundTripsAndForcesItsRangesAfterEveryLoad)
{
    // Declared before the inputs, so it is destroyed after them and the flag holds for their whole
    // life.
    StandaloneProgram standalone (true);
    VinylAdaptor source;
    source.prepare (44100.0, 512);
    source.setVinylType (3);
    source.setEnabled (false);
    source.setChannel (2);
    source.setUseNoiseFilter (false);
    source.getCutoff().setPlainValue (-40.0f);
    source.getSharpness().setPlainValue (80.0f);
    source.getBend().setPlainValue (150.0f);
    source.getAvgSize().setPlainValue (7.0f);
    source.getRmsSize().setPlainValue (12.0f);
    source.getThreshold().setPlainValue (0.03f);
    source.getFreq().setPlainValue (30.0f);
    source.getBandwidth().setPlainValue (20.0f);
    source.getStrip().getVolumeParam().setPlainValue (12.0f);

    juce::ValueTree deckTree ("turntable0");
    source.writeState (deckTree);
    const auto child = deckTree.getChildWithName ("VinylAdaptor");
    ASSERT_TRUE (child.isValid());
    EXPECT_EQ ((int) child["Vtype"], 3);
    EXPECT_EQ ((int) child["channel"], 2);

    VinylAdaptor restored;
    restored.readState (deckTree);
    EXPECT_EQ (restored.getVinylType(), 3);
    EXPECT_FALSE (restored.isEnabled());
    EXPECT_EQ (restored.getChannel(), 2);
    EXPECT_FALSE (restored.getUseNoiseFilter());
    // Left alone in the source, this shows that the two filter switches are stored separately.
    EXPECT_TRUE (restored.getUseControlFilter());
    EXPECT_FLOAT_EQ (restored.getCutoff().getPlainValue(), -40.0f);
    EXPECT_NEAR (restored.getSharpness().getPlainValue(), 80.0f, 1.0e-3f);
    EXPECT_NEAR (restored.getBend().getPlainValue(), 150.0f, 1.0e-3f);
    EXPECT_NEAR (restored.getAvgSize().getPlainValue(), 7.0f, 1.0e-3f);
    EXPECT_NEAR (restored.getRmsSize().getPlainValue(), 12.0f, 1.0e-3f);
    EXPECT_NEAR (restored.getThreshold().getPlainValue(), 0.03f, 1.0e-5f);
    EXPECT_NEAR (restored.getFreq().getPlainValue(), 30.0f, 1.0e-3f);
    EXPECT_NEAR (restored.getBandwidth().getPlainValue(), 20.0f, 1.0e-3f);
    EXPECT_NEAR (restored.getStrip().getVolumeParam().getPlainValue(), 12.0f, 1.0e-3f);

    EXPECT_EQ (restored.getFreq().getRangeStart(), 10.0f);
    EXPECT_EQ (restored.getFreq().getRangeEnd(), 40.0f);
    EXPECT_EQ (restored.getStrip().getVolumeParam().getRangeStart(), 0.0f);
    EXPECT_EQ (restored.getStrip().getVolumeParam().getRangeEnd(), 40.0f);

    // A tree without the child: an empty one is made and the defaults apply; a state read before
    // prepare changes the decoder's sizes without dividing by a rate of 0.
    VinylAdaptor fresh;
    juce::ValueTree empty ("turntable0");
    fresh.readState (empty);
    // readState adds the missing child to the caller's own tree, so a tree passed in for reading
    // can come back changed.
    EXPECT_TRUE (empty.getChildWithName ("VinylAdaptor").isValid());
    EXPECT_EQ (fresh.getVinylType(), 0);
    EXPECT_TRUE (fresh.isEnabled());
    // -1 means that no pair is chosen, and such an input decodes nothing.
    EXPECT_EQ (fresh.getChannel(), -1);
    EXPECT_TRUE (fresh.getUseNoiseFilter());
    fresh.getRmsSize().setPlainValue (5.0f);
    pumpMessages (20);
    // With no rate a size worked out from milliseconds would be 0 samples, so the decoder has to
    // keep at least 1.
    EXPECT_GE (fresh.getDecoder().getRmsSize(), 1);
}

TEST (VinylAdaptorInput, ReadsThePairOnChannelsTwoAndThreeAndFallsBackWhenThePairIsMissing)
{
    StandaloneProgram standalone (true);
    constexpr double rate = 44100.0;
    constexpr int block = 512;
    VinylAdaptor input;
    input.prepare (rate, block);
    input.setVinylType (1);

    TimecodeSignalGenerator record (rate, TimecodeSignalGenerator::carrierFor (1));
    record.setSpeed (1.0);
    // Four channels make two pairs. The record is rendered to channels 2 and 3, which leaves 0 and
    // 1 silent.
    juce::AudioBuffer<float> buffer (4, block);
    juce::MidiBuffer midi;

    auto decodeFor = [&] (int blocks)
    {
        bool decoded = true;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            record.render (buffer, 0, block, 2);
            // The call stands before the && so that each block is processed even after one has
            // returned false. The result is true only if every block was decoded.
            decoded = input.processInput (buffer, midi) && decoded;
        }
        return decoded;
    };

    EXPECT_FALSE (decodeFor (4)) << "no pair chosen: nothing is decoded";

    input.setChannel (2);
    // 40 blocks of 512 samples are about 0.46 s at 44100 Hz, time for the decoder to settle before
    // the last sample's speed is read.
    ASSERT_TRUE (decodeFor (40));
    EXPECT_NEAR (input.getSpeeds()[block - 1], 1.0f, 0.02f);
    EXPECT_GT (input.getLevelLeft(), 0.01f);

    input.setChannel (0);
    // The speed has to run down from 1 after the change of pair, so this takes twice as long,
    // about 0.93 s.
    decodeFor (80);
    EXPECT_NEAR (input.getSpeeds()[block - 1], 0.0f, 0.01f) << "channels 0 and 1 carry silence";

    // A pair starting at channel 3 would need a channel 4, which this buffer lacks. A block is
    // processed before the channel is read back.
    input.setChannel (3);
    decodeFor (1);
    EXPECT_EQ (input.getChannel(), 0) << "a pair past the last channel falls back to the first";

    input.setEnabled (false);
    EXPECT_FALSE (decodeFor (1));
    input.setEnabled (true);
    // Type 0 decodes nothing even with the input enabled and a valid pair chosen.
    input.setVinylType (0);
    EXPECT_FALSE (decodeFor (1));
}

TEST (VinylAdaptorInput, AStateReadBeforePrepareAndEveryNewRateDecodeAtTheRealRate)
{
    // Hosts restore state before they prepare, and prepare again whenever the rate or the layout
    // changes.
    VinylAdaptor source;
    source.setVinylType (1);
    source.setChannel (0);
    source.getRmsSize().setPlainValue (12.0f);
    source.getAvgSize().setPlainValue (7.0f);
    juce::ValueTree deckTree ("turntable0");
    source.writeState (deckTree);

    VinylAdaptor input;
    input.readState (deckTree);
    // Set again after the read, so the test does not depend on the channel coming back from the
    // state.
    input.setChannel (0);
    pumpMessages (20);
    juce::AudioBuffer<float> unprepared (2, 512);
    unprepared.clear();
    EXPECT_FALSE (input.processInput (unprepared, {})) << "nothing is decoded before prepare";

    struct Row
    {
        double rate;
        int block;
    };
    // One input goes through all three set-ups, with the block size growing and then shrinking, so
    // anything left from the previous prepare would show.
    for (const auto [rate, block] : {Row{44100.0, 512}, Row{96000.0, 1024}, Row{48000.0, 64}})
    {
        SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (block));
        input.prepare (rate, block);
        // The sizes are milliseconds turned into samples and cut to whole numbers: 12 ms is 529
        // samples at 44100 Hz (529.2) and 1152 at 96000 Hz.
        EXPECT_EQ (input.getDecoder().getRmsSize(), (int) (rate / 1000.0 * 12.0));
        EXPECT_EQ (input.getDecoder().getAvgSize(), (int) (rate / 1000.0 * 7.0));

        TimecodeSignalGenerator record (rate, TimecodeSignalGenerator::carrierFor (1));
        // Not 1, so that a speed that was merely assumed cannot pass. A decoder still working at
        // 44100 Hz would take this record at 96000 Hz for about 0.57.
        record.setSpeed (1.25);
        juce::AudioBuffer<float> buffer (2, block);
        const juce::MidiBuffer midi;
        bool decoded = true;
        for (int done = 0; done < (int) (0.3 * rate); done += block)
        {
            record.render (buffer, 0, block, 0);
            // Created after the record is rendered, so the generator's own allocations are not
            // counted.
            ScopedAllocationCounter counter;
            decoded = input.processInput (buffer, midi) && decoded;
            ASSERT_EQ (counter.count(), 0u);
        }
        EXPECT_TRUE (decoded);
        EXPECT_NEAR (input.getSpeeds()[block - 1], 1.25f, 0.01f);
    }
}

/** The clip read at ideal positions: linear interpolation of a mono buffer. */
float readAt (const juce::AudioBuffer<float>& clip, double position)
{
    // floor and not a plain cast, which would round -0.5 up to 0 and read the clip before its
    // start.
    const auto i = (int) std::floor (position);
    // Two neighbouring samples are needed, so a position on the last sample counts as outside and
    // gives silence.
    if (i < 0 || i + 1 >= clip.getNumSamples())
        return 0.0f;
    const auto f = (float) (position - i);
    // Position 10.25 takes 0.75 of sample 10 and 0.25 of sample 11.
    return clip.getSample (0, i) * (1.0f - f) + clip.getSample (0, i + 1) * f;
}

/** The best normalised correlation of a window of the output with the expected signal over a range
    of lags. */
double bestCorrelation (const std::vector<float>& out, const std::vector<float>& expected, int start, int length,
                        int maxLag)
{
    // Starting at 0 means that silence or a purely opposite signal gives 0 and never a negative
    // result.
    double best = 0.0;
    // Every second lag is tried to save time, so the best match may be one sample off.
    for (int lag = -maxLag; lag <= maxLag; lag += 2)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (int i = start; i < start + length; ++i)
        {
            const auto j = i + lag;
            // A pair outside the expected signal is left out of all three sums, which keeps the
            // normalisation right for the samples that remain.
            if (j < 0 || j >= (int) expected.size())
                continue;
            xy += out[(size_t) i] * expected[(size_t) j];
            xx += out[(size_t) i] * out[(size_t) i];
            yy += expected[(size_t) j] * expected[(size_t) j];
        }
        // A silent window has no energy and would lead to a division by zero.
        if (xx > 0.0 && yy > 0.0)
            best = std::max (best, xy / std::sqrt (xx * yy));
    }
    return best;
}

using TimecodeDeck = DeckFixture;

TEST_F (TimecodeDeck, ADeckFollowingTimecodePlaysItsTrackAtTheDecodedSpeedThroughAReversalAndAStop)
{
    // A chirp, so that every place of the clip sounds different.
    const int clipLength = (int) sampleRate() * 6;
    juce::AudioBuffer<float> clip (1, clipLength);
    double phase = 0.0;
    for (int i = 0; i < clipLength; ++i)
    {
        const auto hz = 200.0 + 1800.0 * i / clipLength;
        // The phase is summed step by step so that the wave stays continuous while its frequency
        // climbs from 200 to 2000 Hz; halfway through it is at 1100 Hz.
        phase += 2.0 * juce::MathConstants<double>::pi * hz / sampleRate();
        clip.setSample (0, i, 0.5f * (float) std::sin (phase));
    }
    loadClip (writeClip ("chirp.wav", clip));
    player->setLinkedDeck (deck);
    param (Turntable::slipModeIndex).setPlainValue (0.0f);

    auto& input = deck->getVinylAdaptor();
    input.setVinylType (1);
    input.setChannel (0);

    TimecodeSignalGenerator record (sampleRate(), TimecodeSignalGenerator::carrierFor (1));
    // Pairs of seconds and speed: forwards up to 1.2, backwards from 1.7 to 2.3, at rest from 2.5.
    // The windows measured below, from 0.8, 1.9 and 2.7 s, lie in these steady stretches.
    record.setSpeed ({{0.0, 1.0}, {1.2, 1.0}, {1.7, -1.0}, {2.3, -1.0}, {2.5, 0.0}, {3.0, 0.0}});

    press (SamplePlayer::playIndex);
    // Rounded down to whole blocks, so that the last copy does not run past the end of out.
    const int total = (int) (sampleRate() * 3.0) / blockSize * blockSize;
    std::vector<float> out ((size_t) total);
    std::vector<double> positions;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int done = 0; done < total; done += blockSize)
    {
        // The same buffer carries the record in and the deck's sound out, so it has to be cleared
        // before the next stretch is rendered.
        buffer.clear();
        record.render (buffer, 0, blockSize, 0);
        midi.clear();
        runInto (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize, out.begin() + done);
        // Read after the block, so entry b belongs to sample (b + 1) * blockSize. The comparisons
        // below rely on this.
        positions.push_back (player->getRenderPosition());
    }

    // Where an ideal deck would read: the integral of the record's speed, anchored half a second in
    // (after the platter and the decoder have come up to speed).
    std::vector<double> travelled ((size_t) total + 1, 0.0);
    // Entry i is the distance covered before sample i, counted in clip samples, so speed 1 adds
    // one per sample. The extra last entry allows a lookup at total itself.
    for (int i = 0; i < total; ++i)
        travelled[(size_t) i + 1] = travelled[(size_t) i] + record.speedAt ((double) i / sampleRate());

    const auto anchorBlock = (size_t) (0.5 * sampleRate()) / blockSize;
    // The + 1 matches the anchor's position, which was taken at the end of its block. Without it
    // the ideal line would be off by one block.
    const auto anchorSample = (anchorBlock + 1) * blockSize;
    // Starts from the measured position and adds the record's travel since then: 1000 samples
    // later at speed 1 it is 1000 further on, and at -1 it is 1000 back.
    auto ideal = [&] (size_t sample) { return positions[anchorBlock] + travelled[sample] - travelled[anchorSample]; };

    // The read position follows the record within the decoder's and platter's lag (a few 10 ms of
    // each change of speed).
    for (size_t b = anchorBlock; b < positions.size(); b += 10)
        EXPECT_NEAR (positions[b], ideal ((b + 1) * blockSize), 0.08 * sampleRate()) << "block " << b;

    // What the ideal deck would sound like, sample by sample. Positions outside the clip come out
    // as silence.
    std::vector<float> expected ((size_t) total);
    for (size_t i = 0; i < (size_t) total; ++i)
        expected[i] = readAt (clip, ideal (i));

    const auto window = (int) (0.2 * sampleRate());
    // The search covers 0.1 s to each side, more than the 0.08 s the position may be off, so a
    // permitted delay does not spoil the match and the test judges speed and direction.
    const auto lag = (int) (0.1 * sampleRate());
    EXPECT_GT (bestCorrelation (out, expected, (int) (0.8 * sampleRate()), window, lag), 0.8) << "forwards";
    EXPECT_GT (bestCorrelation (out, expected, (int) (1.9 * sampleRate()), window, lag), 0.8) << "backwards";

    // 0.2 s after the record has come to rest, which leaves the platter time to stop.
    const auto stopped = (int) (2.7 * sampleRate());
    double energy = 0.0;
    for (int i = stopped; i < total; ++i)
        energy += out[(size_t) i] * out[(size_t) i];
    EXPECT_LT (std::sqrt (energy / (total - stopped)), 0.01) << "the stopped record silences the track";
    // Compares with the position 19 blocks earlier. A few samples are allowed for the last of the
    // movement.
    EXPECT_NEAR (positions.back(), positions[positions.size() - 20], 5.0) << "and holds its place";
}

TEST_F (TimecodeDeck, NoAllocationWhileTheDeckFollowsTimecode)
{
    loadClip (writeClip ("tone.wav", sineClip (480000, sampleRate())));
    player->setLinkedDeck (deck);
    press (SamplePlayer::playIndex);
    deck->getVinylAdaptor().setVinylType (1);
    deck->getVinylAdaptor().setChannel (0);

    TimecodeSignalGenerator record (sampleRate(), TimecodeSignalGenerator::carrierFor (1));
    // Includes a reversal and a return to forwards, so changes of direction are covered by the
    // count as well.
    record.setSpeed ({{0.0, 1.0}, {0.5, -0.7}, {1.0, 1.2}});
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < 100; ++b)
    {
        buffer.clear();
        record.render (buffer, 0, blockSize, 0);
        // The first 20 blocks are not counted, so what is set up once when playback starts may
        // still allocate.
        if (b < 20)
        {
            runInto (buffer, midi);
            continue;
        }

        ScopedAllocationCounter counter;
        // The stages are called one by one in the order of a real block: the deck reads its input,
        // the decks advance, the player renders and mixes, and the manager processes the result.
        // The player needs the speeds from the earlier steps.
        deck->processInputs (buffer, midi);
        manager.advanceDecks (buffer, midi);
        // This buffer refers to memory that already exists, so building it does not add to the
        // count.
        player->processLiveInput (juce::AudioBuffer<float> (silence.getArrayOfWritePointers(), 2, blockSize), midi);
        player->mixInto (buffer);
        manager.processBlock (buffer, midi);
        ASSERT_EQ (counter.count(), 0u) << "block " << b;
        // Comes after the check, so moving the song position is not part of what is measured.
        moveHeadTo (songPosition + blockSize);
    }
}

} // namespace VinylAdaptorTests
