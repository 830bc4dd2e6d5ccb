/*
 * Tests the processor as a host sees it: buses, parameters, input routing, the mix of players and
 * deck, output limits, file loading and allocations. Most tests push blocks through the fixture
 * and measure the returned buffer. Constant signals are used where a level must be read from a
 * mean or a single sample, and sines where only loudness matters. Because players, deck and
 * crossfader need time to settle, tests that play clips run some audio first and judge only the
 * later part.
 */
#include "tests/app/MainProcessorFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalGenerators.h"

namespace MainProcessorTests
{

using namespace gravik::test;

/** Four input channels, each holding its own constant. */
juce::AudioBuffer<float> fourConstants (int numSamples, std::array<float, 4> values)
{
    juce::AudioBuffer<float> input (4, numSamples);
    for (int c = 0; c < 4; ++c)
        juce::FloatVectorOperations::fill (input.getWritePointer (c), values[(size_t) c], numSamples);
    return input;
}

float meanOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    // Summed in double so that rounding stays small over long buffers. The buffer must hold at
    // least one sample, since its length is the divisor.
    double sum = 0.0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        sum += buffer.getSample (channel, i);
    return (float) (sum / buffer.getNumSamples());
}

class MainProcessor : public MainProcessorFixture
{
};

TEST_F (MainProcessor, TheHostSeesItsNameBusesAndParameters)
{
    EXPECT_EQ (processor->getName(), "Gravik");
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Vinyl In");
    EXPECT_EQ (processor->getBus (true, 1)->getName(), "Live In");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Out");

    const auto& parameters = processor->getParameters();
    const juce::StringArray expected{"Crossfade", "Scratch", "Play 1", "Play 2", "Play 3", "Play 4", "Play 5"};
    // Further parameters may follow these seven, but the seven must come first and in this order.
    // Stops the test when there are fewer, as the loop would otherwise index past the end.
    ASSERT_GE (parameters.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (parameters[i]->getName (100), expected[i]) << i;

    // Each is registered with the host once, however often the registration runs.
    processor->finishConstruction();
    juce::StringArray names;
    for (auto* parameter : processor->getParameters())
        names.add (parameter->getName (100));
    for (const auto& name : expected)
    {
        // Counts by name, so a parameter that finishConstruction registered a second time gives 2
        // and fails.
        int count = 0;
        for (const auto& registered : names)
            count += registered == name ? 1 : 0;
        EXPECT_EQ (count, 1) << name;
    }

    // "Scratch" moves the deck's scratch target over -16..16.
    auto& scratch = *processor->getParamAt (GravikProcessor::scratchIndex);
    scratch.setValueNotifying (scratch.getNormalisableRange().convertTo0to1 (-4.0f), true, 0.0);
    // No block is rendered in between, so the host parameter has to pass its value on to the deck
    // at once.
    EXPECT_NEAR (processor->getDeck().getParameter (Turntable::scratchIndex).getPlainValue(), -4.0f, 1.0e-3f);
}

TEST_F (MainProcessor, AcceptsTwoToFourChannelsOnTheMainBusesAndNamesItsChannels)
{
    struct Case
    {
        juce::AudioChannelSet in, out;
        bool supported;
    };
    const auto four = juce::AudioChannelSet::discreteChannels (4);
    const auto five = juce::AudioChannelSet::discreteChannels (5);
    // The main buses need not match: three channels in and two out are accepted. One side out of
    // range is enough to refuse a layout, shown by one channel in and by five out.
    const Case cases[] = {{juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true},
                          {four, four, true},
                          {juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::stereo(), true},
                          {juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false},
                          {juce::AudioChannelSet::stereo(), five, false}};

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        // The second input stays stereo in each case, so the outcome depends on the main buses
        // alone.
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.supported)
            << c.in.size() << " in, " << c.out.size() << " out";
    }

    // Indexes 0 to 3 run across both stereo inputs, and 4 is the first one past them. Output names
    // count from 1, so index 1 is called "2".
    EXPECT_EQ (processor->getInputChannelName (0), "Vinyl L");
    EXPECT_EQ (processor->getInputChannelName (3), "REC R");
    EXPECT_EQ (processor->getInputChannelName (4), "none");
    EXPECT_EQ (processor->getOutputChannelName (1), "2");
}

// With timecode off, the two input pairs are summed into the live buffer: 0.1 + 0.3 on the left
// and 0.2 + 0.4 on the right. Standalone, the configured channel picks the timecode pair and the
// other pair is live. As a plug-in the same channel setting of 2 has no effect: the timecode pair
// stays at 0 and 1, and the live pair is 2 and 3.
TEST_F (MainProcessor, TheTimecodePairAndTheLiveInputFollowTheRoutingTable)
{
    struct Case
    {
        const char* name;
        bool standalone;
        int vinylType;
        int vinylChannel;
        float liveLeft, liveRight;   // expected means of the live buffer
        float vinylLeft, vinylRight; // expected RMS of the timecode pair
    };

    // Channel values 0.1, 0.2, 0.3 and 0.4 keep every sum distinct.
    const Case cases[] = {
        {"timecode off: every input is live", false, 0, 0, 0.1f + 0.3f, 0.2f + 0.4f, 0.1f, 0.2f},
        {"standalone, pair at channel 2", true, 1, 2, 0.1f, 0.2f, 0.3f, 0.4f},
        {"plug-in, timecode on", false, 1, 2, 0.3f, 0.4f, 0.1f, 0.2f},
    };

    // The RMS of a positive constant is the constant itself, so the channel values also serve as
    // the expected timecode levels.
    const auto input = fourConstants (blockSize, {0.1f, 0.2f, 0.3f, 0.4f});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A static setting that outlives the processor. Each case sets it anew, and the last one
        // leaves it at false for the tests that follow; keep that in mind when adding or
        // reordering cases.
        VinylAdaptor::setStandaloneProgram (c.standalone);
        processor->setVinylType (c.vinylType);
        processor->getDeck().getVinylAdaptor().setChannel (c.vinylChannel);

        runBlock (&input);

        const auto& live = processor->getLiveBuffer();
        EXPECT_NEAR (meanOf (live, 0), c.liveLeft, 1.0e-5f);
        EXPECT_NEAR (meanOf (live, 1), c.liveRight, 1.0e-5f);
        EXPECT_NEAR (processor->getVinylLevel (0), c.vinylLeft, 1.0e-4f);
        EXPECT_NEAR (processor->getVinylLevel (1), c.vinylRight, 1.0e-4f);
    }
}

TEST_F (MainProcessor, LinkedPlayersAreHeardThroughTheDeckAndUnlinkedOnesBesideIt)
{
    auto& player = processor->getPlayer (0);
    const auto file = writeWav ("level.wav", constant ((int) rate * 70, 0.25f));
    ASSERT_TRUE (processor->loadAudioFile (file.getFullPathName()));
    ASSERT_TRUE (waitForClip (player, file));
    play (player);

    auto out = runFor (44100);
    // The clip is constant, so one sample taken after the deck has had a second to get going is
    // enough to read its level.
    const auto throughDeck = std::abs (out.getSample (0, out.getNumSamples() - 1));
    ASSERT_GT (throughDeck, 0.1f) << "the linked player plays through the deck";

    // The crossfader on the far side silences the deck and with it the linked player...
    processor->getDeckManager().getCrossfade().setValueNotifying (1.0f, true, 0.0);
    out = runFor (8192);
    // Only the second half of the run is judged, which leaves the first 4096 samples for the
    // crossfader's move to take effect. Sample 8000 below is chosen late in its run for the same
    // reason.
    EXPECT_LT (out.getMagnitude (0, 4096, 4096), 1.0e-4f);

    // ...but not a player that follows no deck: it is heard beside the crossfader.
    player.setLinkedDeck (nullptr);
    out = runFor (8192);
    EXPECT_NEAR (out.getSample (0, 8000), throughDeck, 0.02f);
}

TEST_F (MainProcessor, TheOutputIsSoftClippedAndNeverNonFinite)
{
    // The clip law itself: continuous at the knee, +-1 beyond.
    struct Case
    {
        float in, out;
    };
    const Case cases[] = {{0.0f, 0.0f}, {0.5f, 0.6875f}, {1.0f, 1.0f}, {2.0f, 1.0f}, {-2.0f, -1.0f}};
    for (const auto& c : cases)
    {
        // softClip works in place on the samples it is given, so the input is copied out of the
        // constant table first.
        float x = c.in;
        GravikProcessor::softClip (&x, 1);
        EXPECT_NEAR (x, c.out, 1.0e-6f) << c.in;
    }
    // The table fits the curve 1.5x - 0.5x³: at 0.5 that is 0.75 - 0.0625 = 0.6875. At 0.999 the
    // same curve gives about 0.9999985, so anything clearly lower would mean a jump at 1.
    float justBelow = 0.999f;
    GravikProcessor::softClip (&justBelow, 1);
    EXPECT_GT (justBelow, 0.9999f) << "no step at the knee";

    // A loud player never drives the output past full scale.
    auto& player = processor->getPlayer (0);
    const auto file = writeWav ("loud.wav", sine ((int) rate * 70, 220.0, 0.99f));
    processor->loadAudioFile (file.getFullPathName());
    ASSERT_TRUE (waitForClip (player, file));
    play (player);
    processor->getDeckManager().getCrossfade().setValueNotifying (0.5f, true, 0.0);
    auto out = runFor (44100);
    // Loudness is checked in the second half only, once the clip is up to speed, whereas the limit
    // of 1 has to hold for the whole run.
    EXPECT_GT (out.getMagnitude (0, 22050, 22050), 0.5f);
    EXPECT_LE (out.getMagnitude (0, 0, out.getNumSamples()), 1.0f);

    // Non-finite input never reaches the output.
    auto poisoned = fourConstants (blockSize, {0.1f, 0.1f, 0.1f, 0.1f});
    // The NaN goes into the first input pair and the infinity into the second, so both inputs are
    // covered.
    poisoned.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    poisoned.setSample (2, 20, std::numeric_limits<float>::infinity());
    // The same block is sent eight times, so a bad value kept in some internal state would also
    // surface in a later block.
    for (int i = 0; i < 8; ++i)
    {
        out = runBlock (&poisoned);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < blockSize; ++s)
                ASSERT_TRUE (std::isfinite (out.getSample (c, s)));
    }
}

TEST_F (MainProcessor, AudioOnTheMainInputAloneIsHeardWithTimecodeOff)
{
    // Channels 2 and 3 stay cleared throughout, so whatever is heard came in on the first pair.
    juce::AudioBuffer<float> input (4, blockSize);
    input.clear();
    const auto tone = sine (blockSize * 64, 441.0, 0.25f);

    juce::AudioBuffer<float> out (2, blockSize * 64);
    for (int b = 0; b < 64; ++b)
    {
        for (int c = 0; c < 2; ++c)
            input.copyFrom (c, 0, tone, 0, b * blockSize, blockSize);
        const auto block = runBlock (&input);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, b * blockSize, block, c, 0, blockSize);
    }

    // The first 32 blocks are left out to let levels settle. A sine of amplitude 0.25 has an RMS
    // of about 0.177, so the bound of 0.1 allows for some loss on the way.
    EXPECT_GT (measure::rms (out, 0, blockSize * 32, blockSize * 32), 0.1);
    EXPECT_GT (measure::rms (out, 1, blockSize * 32, blockSize * 32), 0.1);
}

TEST_F (MainProcessor, LoadFileFillsTheFirstEmptyPlayerAndSaysWhenAllAreFull)
{
    // Set up before the first load, so that it is in place when the message appears.
    ShownMessages shown;
    const auto file = writeWav ("one.wav", sine (4410, 441.0));

    // Players 0 and 1 are filled directly, which makes player 2 the first empty one that
    // loadAudioFile has to choose.
    for (int i = 0; i < 2; ++i)
    {
        processor->getPlayer (i).loadFile (file);
        ASSERT_TRUE (waitForClip (processor->getPlayer (i), file));
    }

    ASSERT_TRUE (processor->loadAudioFile (file.getFullPathName()));
    ASSERT_TRUE (waitForClip (processor->getPlayer (2), file));
    EXPECT_TRUE (processor->getPlayer (2).isFocused());
    EXPECT_EQ (processor->getDeck().getMainPlayer(), &processor->getPlayer (2));
    EXPECT_FALSE (processor->getPlayer (3).hasClip());

    // Each clip is awaited before the next load, because the choice of player depends on which
    // ones are still empty.
    for (int i = 3; i < GravikProcessor::numPlayers; ++i)
    {
        ASSERT_TRUE (processor->loadAudioFile (file.getFullPathName()));
        ASSERT_TRUE (waitForClip (processor->getPlayer (i), file));
    }

    EXPECT_FALSE (processor->loadAudioFile (file.getFullPathName()));
    // The refusal is reported through the message loop, which has to run before the shown texts
    // are read.
    pumpMessages (50);
    EXPECT_TRUE (shown.texts.contains ("No Empty Players"));
}

TEST_F (MainProcessor, NoAllocationPerBlockOnceWarmedUp)
{
    auto& player = processor->getPlayer (0);
    const auto file = writeWav ("tone.wav", sine ((int) rate * 70, 441.0));
    processor->loadAudioFile (file.getFullPathName());
    ASSERT_TRUE (waitForClip (player, file));
    play (player);
    runFor (44100);

    // The input is prepared once, and the block is sized and refilled ahead of the counter, so
    // only processBlock's own allocations are seen. Playing for a second beforehand gets
    // first-time allocations out of the way.
    const auto input = fourConstants (blockSize, {0.1f, 0.1f, 0.1f, 0.1f});
    block.setSize (4, blockSize);
    for (int b = 0; b < 50; ++b)
    {
        for (int c = 0; c < 4; ++c)
            block.copyFrom (c, 0, input, c, 0, blockSize);
        midi.clear();
        ScopedAllocationCounter counter;
        processor->processBlock (block, midi);
        // Checked for each block rather than as a total, so a failure names the block in which it
        // happened.
        ASSERT_EQ (counter.count(), 0u) << "block " << b;
    }
}

} // namespace MainProcessorTests
