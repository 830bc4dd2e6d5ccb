/*
 * Drives the convolution effect through impulses written to disk as WAV files and compares what
 * comes out with references computed here. The usual path is prepare, loadImpulseFile,
 * waitForImpulse and then run: a successful load means that the file was accepted, while the
 * engine takes the impulse up later, so measuring before the wait would be too early. References
 * are scaled by engineGain, which for a one-sample impulse gives the 0.125 written out in two
 * tests. The other tests follow the current file and the load count through refused files, rate
 * changes, restored states, a download and loads during playback.
 */
#include "effects/time_pitch/ConvolutionProcessor.h"
#include "tests/effects/time_pitch/TimePitchTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <limits>
#include <thread>

namespace ConvolutionProcessorTests
{

using namespace gravik::test;

/** The engine scales every impulse to 0.125 / sqrt (energy of its loudest channel) (its normalising
    step), so measured outputs are compared with the impulse scaled alike. */
double engineGain (const juce::AudioBuffer<float>& ir)
{
    // One gain serves both channels, so their balance survives. Channel energies of 4 and 1 give
    // 0.125 / 2 = 0.0625 for each. The impulse needs at least one sample other than zero, or the
    // last line divides by zero.
    double loudest = 0.0;
    for (int channel = 0; channel < ir.getNumChannels(); ++channel)
    {
        double energy = 0.0;
        for (int i = 0; i < ir.getNumSamples(); ++i)
            energy += juce::square ((double) ir.getSample (channel, i));
        loudest = juce::jmax (loudest, energy);
    }
    return 0.125 / std::sqrt (loudest);
}

using ConvolutionTest = ImpulseTest;

TEST_F (ConvolutionTest, AUnitImpulseGivesTheInputBackWithoutDelay)
{
    ConvolutionProcessor convolution;
    prepare (convolution, rate, 512);
    EXPECT_EQ (convolution.getLatencySamples(), 0);

    const auto file = writeImpulse (elsewhere().getChildFile ("Unit.wav"), unitImpulse());
    ASSERT_TRUE (convolution.loadImpulseFile (file).wasOk());
    // The second argument is the impulse length in samples that the processor has to report.
    ASSERT_TRUE (waitForImpulse (convolution, 1));
    EXPECT_EQ (convolution.getImpulseFile(), file);

    const auto input = signals::noise (4096, 2, 0.5f, 8);
    const auto output = run (convolution, input, {512});
    // Comparing equal indices checks level and timing together, since a shift by one sample would
    // set unrelated noise values against each other.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (channel, i), 0.125f * input.getSample (channel, i), 1.0e-5f) << i;
}

TEST_F (ConvolutionTest, MatchesADirectConvolutionAtAnyHostBlockSize)
{
    const auto ir = decayingNoise (3000, 1000.0, 5);
    const auto file = writeImpulse (elsewhere().getChildFile ("Room.wav"), ir);
    const auto input = signals::noise (4096, 2, 0.5f, 6);
    const auto gain = engineGain (ir);

    // Computed once and unscaled, as neither depends on the block size; the gain comes in below.
    // Left is paired with left and right with right, so swapped channels would show as error.
    const std::vector<double> expected[] = {directConvolution (input, 0, ir, 0), directConvolution (input, 1, ir, 1)};

    // Three sizes lie below the prepared 512 and one is eight times as large. Each size gets a
    // fresh processor, so no tail of an earlier run leaks into the next.
    for (const auto size : {512, 1, 441, 480, 4096})
    {
        ConvolutionProcessor convolution;
        prepare (convolution, rate, 512);
        ASSERT_TRUE (convolution.loadImpulseFile (file).wasOk());
        ASSERT_TRUE (waitForImpulse (convolution, 3000));

        const auto output = run (convolution, input, {size});
        for (int channel = 0; channel < 2; ++channel)
        {
            double error = 0.0, level = 0.0;
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                const auto reference = gain * expected[channel][(size_t) i];
                error += juce::square (output.getSample (channel, i) - reference);
                level += juce::square (reference);
            }
            // Both sums are energies, hence the factor of 10. At -80 dB the error energy is 1e-8
            // of the reference, a typical deviation of 0.0001 of its level.
            EXPECT_LT (10.0 * std::log10 (error / level), -80.0) << "blocks of " << size << ", channel " << channel;
        }
    }
}

TEST_F (ConvolutionTest, ALongImpulseIsCutToFourSecondsAtTheCurrentRate)
{
    ConvolutionProcessor convolution;
    prepare (convolution, rate, 512);

    // Six seconds of steady noise: nothing in it is silence to trim.
    const auto file =
        writeImpulse (elsewhere().getChildFile ("Long.wav"), signals::noise ((int) (6 * rate), 2, 0.5f, 2));
    ASSERT_TRUE (convolution.loadImpulseFile (file).wasOk());
    // Four seconds at 44100 Hz are 176400 samples, so this number is tied to the fixture's rate.
    // The file itself holds 264600.
    EXPECT_TRUE (waitForImpulse (convolution, 176400)) << convolution.getImpulseLength();
}

TEST_F (ConvolutionTest, BadFilesAreRefusedWithAReasonAndChangeNothing)
{
    ConvolutionProcessor convolution;
    prepare (convolution, rate, 512);
    // An accepted impulse has to be in place first, or the checks below could not show that a
    // refusal keeps the old file.
    const auto good = writeImpulse (elsewhere().getChildFile ("Good.wav"), decayingNoise (500, 100.0, 1));
    ASSERT_TRUE (convolution.loadImpulseFile (good).wasOk());

    // A directory with the ending of an audio file, so the name alone must not decide.
    const auto folder = elsewhere().getChildFile ("Folder.wav");
    folder.createDirectory();
    // Begins with the letters of a WAV header but has no valid header behind them.
    const auto text = elsewhere().getChildFile ("Text.wav");
    text.replaceWithText ("RIFF, but not really");
    const auto notAudio = elsewhere().getChildFile ("Notes.txt");
    notAudio.replaceWithText ("hello");
    // Silent and empty are both written as WAV files but hold no energy, which leaves the
    // normalising nothing to scale by.
    const auto silent = writeImpulse (elsewhere().getChildFile ("Silent.wav"), signals::dc (100, 2, 0.0f));
    const auto empty = writeImpulse (elsewhere().getChildFile ("Empty.wav"), juce::AudioBuffer<float> (2, 0));
    auto poisoned = decayingNoise (100, 50.0, 2);
    // One bad sample, in the second channel and away from the start, is enough for a refusal. This
    // relies on writeImpulse storing floating-point samples, as integer samples cannot hold a NaN.
    poisoned.setSample (1, 20, std::numeric_limits<float>::quiet_NaN());
    const auto nonFinite = writeImpulse (elsewhere().getChildFile ("NaN.wav"), poisoned);

    for (const auto& bad :
         {juce::File(), elsewhere().getChildFile ("Missing.wav"), folder, text, notAudio, silent, empty, nonFinite})
    {
        const auto result = convolution.loadImpulseFile (bad);
        EXPECT_TRUE (result.failed()) << bad.getFullPathName();
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
        EXPECT_EQ (convolution.getImpulseFile(), good);
        // Refused files do not count as loads, so the total stays at that of the good file.
        EXPECT_EQ (convolution.getNumImpulseLoads(), 1);
    }
}

TEST_F (ConvolutionTest, ThePreparedRateDecidesWhetherTheImpulseIsReadAgain)
{
    ConvolutionProcessor convolution;
    const auto file = writeImpulse (elsewhere().getChildFile ("Room.wav"), decayingNoise (2000, 500.0, 3));
    // Loading before any prepare is allowed and counts as the first read.
    ASSERT_TRUE (convolution.loadImpulseFile (file).wasOk());
    ASSERT_EQ (convolution.getNumImpulseLoads(), 1);

    struct Step
    {
        double sampleRate;
        // A running total since the processor was made, so the steps depend on their order.
        int loadsAfter;
    };

    // The first prepare sets the rate (a read at the rate's limit), the same rate again reads nothing.
    for (const auto step : {Step{44100.0, 2}, Step{44100.0, 2}, Step{48000.0, 3}, Step{48000.0, 3}, Step{44100.0, 4}})
    {
        prepare (convolution, step.sampleRate, 512);
        // Gives a read that is due the time to happen, and one that should not happen the time to
        // show in the count.
        pumpMessages (100);
        // Going back to 44100 Hz in the last step costs a fourth read, so the impulse read earlier
        // for that rate is not used again.
        EXPECT_EQ (convolution.getNumImpulseLoads(), step.loadsAfter) << step.sampleRate;
    }

    // After reset there is nothing to read again.
    convolution.reset();
    // A rate not used before, so a processor that still held its file would have to read it a
    // fifth time. The count itself survives the reset.
    prepare (convolution, 96000.0, 512);
    pumpMessages (100);
    EXPECT_EQ (convolution.getNumImpulseLoads(), 4);
    EXPECT_EQ (convolution.getImpulseFile(), juce::File());
}

TEST_F (ConvolutionTest, RestoredPathsResolveOnlyToAudioFilesInsideTheirFolders)
{
    const auto media = ConvolutionProcessor::mediaFolder();
    const auto ir = decayingNoise (400, 100.0, 4);
    const auto hall = writeImpulse (media.getChildFile ("Hall.wav"), ir);
    const auto elm = writeImpulse (media.getChildFile ("Elm_Underpass.wav"), ir);
    const auto plate = writeImpulse (elsewhere().getChildFile ("Plate.wav"), ir);
    // This file and the next are real impulses, so a case that refuses them does so for their
    // place and not because they are missing or unreadable.
    writeImpulse (media.getParentDirectory().getChildFile ("secret.wav"), ir);
    writeImpulse (media.getChildFile ("sub").getChildFile ("deep.wav"), ir);
    const auto fake = elsewhere().getChildFile ("fake.wav");
    fake.replaceWithText ("not audio");

    struct Case
    {
        juce::String stored, presetName;
        juce::File expected;
    };

    // A preset name becomes a file name before the search: "Elm Underpass" finds
    // Elm_Underpass.wav, with the space as an underscore and the ending added. The last row shows
    // that it only helps out when a file was stored.
    const Case cases[] = {
        {plate.getFullPathName(), {}, plate},               // an absolute audio file
        {"Hall.wav", {}, hall},                             // a bare name in the media folder
        {"C:\\\\Users\\\\dj\\\\IRs\\\\Hall.wav", {}, hall}, // another machine's path: its file name
        {"Gone.wav", "Elm Underpass", elm},                 // the preset's name
        {fake.getFullPathName(), {}, {}},                   // absolute, but not audio
        {"../secret.wav", {}, {}},                          // climbing out of the folder
        {"..\\secret.wav", {}, {}},
        {"sub/../../secret.wav", {}, {}},
        {"Gone.wav", "../secret", {}}, // a preset name that climbs
        {"Gone.wav", "sub/deep", {}},  // a preset name with a folder
        {"..", {}, {}},
        {{}, "Elm Underpass", {}}, // nothing stored: nothing restored
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored + " / " + c.presetName);
        ConvolutionProcessor convolution;
        juce::ValueTree state ("state");
        state.setProperty ("file", c.stored, nullptr);
        state.setProperty ("preset_name", c.presetName, nullptr);

        convolution.loadExtraState (state);
        // No messages are pumped before this check, so restoring from disk has to finish inside
        // loadExtraState.
        EXPECT_EQ (convolution.getImpulseFile(), c.expected);
        EXPECT_EQ (convolution.getNumImpulseLoads(), c.expected == juce::File() ? 0 : 1);
        EXPECT_EQ (convolution.getWebClient().getNumQueuedRequests(), 0) << "a request from inside the load";
    }

    // A saved impulse comes back as "file".
    ConvolutionProcessor saver;
    ASSERT_TRUE (saver.loadImpulseFile (plate).wasOk());
    juce::ValueTree saved ("state");
    saver.saveExtraState (saved);
    EXPECT_EQ (saved["file"].toString(), plate.getFullPathName());

    // The processor still has this impulse as its choice, but a state saved now must not point at
    // a file that is gone.
    plate.deleteFile();
    juce::ValueTree afterDelete ("state");
    saver.saveExtraState (afterDelete);
    EXPECT_FALSE (afterDelete.hasProperty ("file"));
}

TEST_F (ConvolutionTest, AMissingImpulseIsDownloadedOnceAndLoadedOnlyWhenItWasAskedFor)
{
    const auto ir = decayingNoise (800, 200.0, 7);
    const auto wavFile = elsewhere().getChildFile ("served.wav");
    ASSERT_TRUE (writeWav (wavFile, ir, rate));
    juce::MemoryBlock wavBytes;
    ASSERT_TRUE (wavFile.loadFileAsData (wavBytes));

    const auto base = service.getBaseAddress();
    service.setAnswer ("audioclip/get_audio_info/",
                       StandInWebService::Answer::json (R"({"id":7,"download_link":")" + base
                                                        + R"(media/Remote_Room.wav","preview_link":")" + base
                                                        + R"(media/Remote_Room_p.mp3"})"));
    // Both links answer with the same WAV bytes, so the sound could not tell which one was used;
    // the request log checked further down can.
    service.setAnswer ("media/Remote_Room.wav", StandInWebService::Answer::file (wavBytes, "audio/wav"));
    service.setAnswer ("media/Remote_Room_p.mp3", StandInWebService::Answer::file (wavBytes, "audio/mpeg"));

    ConvolutionProcessor convolution;
    prepare (convolution, rate, 512);

    // The stored file is not here, neither is the preset's clip: the fallback name asks the service.
    juce::ValueTree state ("state");
    state.setProperty ("file", "Remote_Room_Old.wav", nullptr);
    state.setProperty ("preset_name", "", nullptr);
    state.setProperty ("presetName", "Remote Room", nullptr);
    convolution.loadExtraState (state);
    // Nothing may have reached the service by the time loadExtraState returns; the request goes
    // out while pumpUntil runs the messages.
    EXPECT_EQ (service.getNumRequests(), 0);

    // The name comes from the download link, not from the stored Remote_Room_Old.wav, and the file
    // has to land in the media folder.
    const auto expected = ConvolutionProcessor::mediaFolder().getChildFile ("Remote_Room.wav");
    ASSERT_TRUE (pumpUntil ([&] { return convolution.getImpulseFile() == expected; }, 10000));
    EXPECT_TRUE (waitForImpulse (convolution, 800));

    const auto records = service.getRequestsTo ("audioclip/get_audio_info/");
    ASSERT_EQ (records.size(), 1u);
    EXPECT_EQ (records[0].field ("filename"), "Remote Room");
    EXPECT_EQ (records[0].field ("pack"), "Cavernix");
    EXPECT_EQ (service.getRequestsTo ("media/Remote_Room.wav").size(), 1u);
    EXPECT_TRUE (service.getRequestsTo ("media/Remote_Room_p.mp3").empty()) << "the preview is no impulse";
    // Nothing may be awaited once the clip is in, so that later reports from the client have
    // nothing left to load.
    EXPECT_TRUE (convolution.getAwaitedClip().isEmpty());

    // The user's later choice stays, whatever the client reports afterwards.
    const auto chosen = writeImpulse (elsewhere().getChildFile ("Chosen.wav"), ir);
    ASSERT_TRUE (convolution.loadImpulseFile (chosen).wasOk());
    const auto loads = convolution.getNumImpulseLoads();
    for (int i = 0; i < 5; ++i)
    {
        // An answer to an unrelated request and a bare change message, each round followed by time
        // for the messages to be handled.
        convolution.getWebClient().handleResponse (ApiSettings::endpoint ("presets/get_pack/"), "{}");
        convolution.getWebClient().sendChangeMessage();
        pumpMessages (50);
    }
    EXPECT_EQ (convolution.getImpulseFile(), chosen);
    // Catches a reload that ends on the same file, which the check above would miss.
    EXPECT_EQ (convolution.getNumImpulseLoads(), loads);
    EXPECT_EQ (service.getRequestsTo ("media/Remote_Room.wav").size(), 1u);
}

TEST_F (ConvolutionTest, NonFiniteBlockIsSilencedAndAllocationFreeOnceTheImpulseIsIn)
{
    // Prepared for the largest block: the base's frame keeps a dry copy of each block.
    ConvolutionProcessor convolution;
    prepare (convolution, rate, 4096);
    const auto file = writeImpulse (elsewhere().getChildFile ("Room.wav"), decayingNoise (2000, 500.0, 9));
    ASSERT_TRUE (convolution.loadImpulseFile (file).wasOk());
    ASSERT_TRUE (waitForImpulse (convolution, 2000));

    // The engine reads, trims and resamples impulses on its own background thread (excepted here);
    // the audio thread's blocks allocate nothing.
    juce::MidiBuffer midi;
    for (const auto size : {512, 1, 441, 480, 4096})
    {
        // Made before the counter starts, because creating the buffer allocates.
        auto input = signals::noise (size, 2, 0.5f, size);
        ScopedAllocationCounter counter;
        convolution.processBlock (input, midi);
        EXPECT_EQ (counter.count(), 0u) << size;
    }

    auto poisoned = signals::noise (512, 2, 0.5f, 4);
    // Only the left channel is hit, yet both must come out silent: the block is dropped as a
    // whole.
    poisoned.setSample (0, 3, std::numeric_limits<float>::infinity());
    convolution.processBlock (poisoned, midi);
    EXPECT_EQ (measure::peak (poisoned, 0), 0.0);
    EXPECT_EQ (measure::peak (poisoned, 1), 0.0);

    // The impulse is longer than a block, so an infinity kept in the convolution's history would
    // spoil this block too. The lower limit on the level shows that the processor has not just
    // stayed silent.
    auto after = signals::noise (512, 2, 0.5f, 5);
    convolution.processBlock (after, midi);
    EXPECT_TRUE (measure::allFinite (after));
    EXPECT_GT (measure::rms (after, 0), 0.001);
}

// The framework's engine must not be loaded while it processes: loads on the message thread during
// playback leave the impulse for the audio thread, which hands it over between its own blocks (the
// thread checker reports any overlap). The last impulse loaded is the one that plays.
TEST_F (ConvolutionTest, ImpulsesLoadedDuringPlaybackReachTheEngineBetweenItsBlocks)
{
    ConvolutionProcessor convolution;
    prepare (convolution, rate, 512);

    const auto room = writeImpulse (elsewhere().getChildFile ("Room.wav"), decayingNoise (3000, 1000.0, 4));
    // The lengths differ, 3000 samples against 1, so each load in the loop gives the engine
    // something else to work with.
    const auto unit = writeImpulse (elsewhere().getChildFile ("Unit.wav"), unitImpulse());

    std::atomic<bool> playing{true};
    std::atomic<int> blocks{0};
    std::thread audioThread (
        [&]
        {
            juce::AudioBuffer<float> block (2, 512);
            juce::MidiBuffer midi;
            while (playing.load())
            {
                // processBlock works in place, so the sine is written afresh each time; otherwise
                // the output would become the next input.
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < 512; ++i)
                        block.setSample (channel, i, 0.25f * std::sin (0.01f * (float) i));
                convolution.processBlock (block, midi);
                ++blocks;
            }
        });

    for (int load = 0; load < 20; ++load)
    {
        // Taken before the load, so the wait ends after at least one, two or three further blocks
        // in turn (load % 3 + 1).
        const auto before = blocks.load();
        ASSERT_TRUE (convolution.loadImpulseFile (load % 2 == 0 ? room : unit).wasOk());
        // Loads meet the engine at different points of its work.
        ASSERT_TRUE (pumpUntil ([&] { return blocks.load() > before + load % 3; }, 10000));
    }

    ASSERT_TRUE (convolution.loadImpulseFile (unit).wasOk());
    const auto handedOver = blocks.load();
    // Asks for three or more blocks after the last load, so the audio thread can take the impulse
    // over before it stops.
    ASSERT_TRUE (pumpUntil ([&] { return blocks.load() > handedOver + 2; }, 10000));
    playing = false;
    // From here on this thread is the only one that calls processBlock, which the run below
    // depends on.
    audioThread.join();

    // The loop's 20 loads plus the final one.
    EXPECT_EQ (convolution.getNumImpulseLoads(), 21);
    ASSERT_TRUE (waitForImpulse (convolution, 1)) << convolution.getImpulseLength();
    const auto input = signals::noise (2048, 2, 0.5f, 9);
    const auto output = run (convolution, input, {512});
    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_NEAR (output.getSample (1, i), 0.125f * input.getSample (1, i), 1.0e-5f) << i;
}
} // namespace ConvolutionProcessorTests
