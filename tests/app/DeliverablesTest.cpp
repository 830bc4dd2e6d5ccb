/*
 * Tests the built products from outside: the standalone program as a child process judged by its
 * output and exit code, and the VST3 bundle loaded through JUCE's plug-in hosting. The program
 * gets a tone written by writeTone and then a path that does not exist. The plug-in is scanned,
 * fed audio block by block, and its state is carried into a second instance. A product that was
 * not built skips its test.
 */
#include "tests/app/BuiltDeliverables.h"
#include "tests/support/MessageLoop.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>

namespace DeliverablesTests
{
using gravik::test::standaloneProgram;
using gravik::test::vst3Bundle;

// What a run left behind; the defaults describe a program that never started, so finished must be
// checked before exitCode, whose 0 would otherwise look like success.
struct ProgramRun
{
    bool finished = false;
    juce::uint32 exitCode = 0;
    juce::String output;
};

/** Runs the standalone program with the arguments; it ends itself (--quit-after), and is killed if
    it has not ended in time, so a hanging start fails the test instead of the run. */
ProgramRun runStandalone (const juce::StringArray& arguments, int timeoutMs = 90000)
{
    juce::StringArray command;
    command.add (standaloneProgram().getFullPathName());
    command.addArray (arguments);

    ProgramRun run;
    juce::ChildProcess child;
    if (!child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // Output is drained while the program runs, because a child that fills its pipe would block on
    // writing and not end. The short sleep keeps the loop from spinning when there is nothing to
    // read.
    while (child.isRunning() && juce::Time::getMillisecondCounter() < deadline)
    {
        char buffer[4096];
        const auto read = child.readProcessOutput (buffer, sizeof (buffer));
        if (read > 0)
            run.output += juce::String::fromUTF8 (buffer, read);
        else
            juce::Thread::sleep (20);
    }

    // Recorded before the kill, so a program that had to be stopped still counts as unfinished.
    run.finished = !child.isRunning();
    if (!run.finished)
        child.kill();

    // Text written between the last read and the end of the process is still in the pipe and is
    // collected here.
    run.output += child.readAllProcessOutput();
    run.exitCode = child.getExitCode();
    return run;
}

// Writes a stereo 24-bit WAV with the same 441 Hz sine at half amplitude in both channels,
// replacing any file already there.
juce::File writeTone (const juce::File& file, double rate, int length)
{
    juce::AudioBuffer<float> audio (2, length);
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * i / rate));

    file.deleteFile();
    juce::WavAudioFormat format;
    // The writer takes over the released stream. Its destruction on return completes the WAV
    // header and closes the file before the caller hands it on.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (file.createOutputStream().release(), rate, 2, 24, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, length);
    return file;
}

TEST (Deliverables, TheStandaloneProgramStartsWithoutAnAudioDeviceAndLoadsItsCommandLineFile)
{
    if (!standaloneProgram().existsAsFile())
        GTEST_SKIP() << "the standalone program is not built here";

    // Deletes its file when it goes out of scope, so it has to outlive the program's run.
    const juce::TemporaryFile temporary (".wav");
    const auto tone = writeTone (temporary.getFile(), 44100.0, 44100);

    const auto run = runStandalone ({tone.getFullPathName(), "--quit-after=60000"});
    ASSERT_TRUE (run.finished) << run.output;
    EXPECT_EQ (run.exitCode, 0u) << run.output;
    EXPECT_TRUE (run.output.contains ("Loaded \"" + tone.getFileName() + "\" into player 1")) << run.output;

    // A file it cannot find is named, and the program still starts and ends cleanly.
    const auto missing = runStandalone ({"/nonexistent/folder/none.wav", "--quit-after=1500"});
    ASSERT_TRUE (missing.finished) << missing.output;
    EXPECT_EQ (missing.exitCode, 0u) << missing.output;
    EXPECT_TRUE (missing.output.contains ("Could not load \"/nonexistent/folder/none.wav\"")) << missing.output;
}

TEST (Deliverables, TheVst3BundleShowsItsParametersProcessesAndKeepsItsState)
{
    if (!vst3Bundle().isDirectory())
        GTEST_SKIP() << "the VST3 plug-in is not built here";

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, vst3Bundle().getFullPathName());
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, "KW Gravik");

    // ASSERT macros need a function returning void, so the lambda only records a failure and its
    // callers stop the test on null.
    auto make = [&]
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], 44100.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    };

    auto plugin = make();
    ASSERT_NE (plugin, nullptr);

    juce::StringArray names;
    for (auto* parameter : plugin->getParameters())
        names.add (parameter->getName (100));
    for (const auto* expected : {"Crossfade", "Scratch", "Play 1", "Play 2", "Play 3", "Play 4", "Play 5"})
        EXPECT_TRUE (names.contains (expected)) << expected << " in " << names.joinIntoString (", ");

    // The host's track on the main input is heard at the output.
    plugin->prepareToPlay (44100.0, 512);
    // processBlock reads its input from and writes its output to the same buffer, which therefore
    // needs the larger of the two channel counts.
    const auto channels = std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, 512);
    juce::MidiBuffer midi;
    double outputEnergy = 0.0;
    for (int block = 0; block < 200; ++block)
    {
        buffer.clear();
        // The sample index runs on across blocks, which keeps the sine free of jumps at block
        // edges. Only channel 0 carries it, and the buffer is cleared first because it still holds
        // the last output.
        for (int i = 0; i < 512; ++i)
            buffer.setSample (
                0, i,
                0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * (block * 512 + i) / 44100.0));
        plugin->processBlock (buffer, midi);
        // The first 100 blocks, about 1.2 seconds, are left out so that start-up does not affect
        // the level.
        if (block >= 100)
            outputEnergy += buffer.getRMSLevel (0, 0, 512);
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
    }
    // The mean RMS of the 100 measured blocks; the input sine's own RMS is 0.25 / sqrt(2), about
    // 0.18, so the limit leaves room for some loss.
    EXPECT_GT (outputEnergy / 100.0, 0.05);

    // A host parameter set in one instance comes back in a fresh one through the state block.
    auto* crossfade = plugin->getParameters()[names.indexOf ("Crossfade")];
    crossfade->setValueNotifyingHost (0.25f);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    plugin->releaseResources();
    // The first instance is gone before the second is made, so the value cannot be read from a
    // live one.
    plugin.reset();

    auto fresh = make();
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    auto* restored = fresh->getParameters()[names.indexOf ("Crossfade")];
    // Messages are pumped while waiting, which allows for a value that arrives after
    // setStateInformation has returned. The tolerance absorbs rounding in the stored parameter.
    EXPECT_TRUE (
        gravik::test::pumpUntil ([restored] { return std::abs (restored->getValue() - 0.25f) < 1.0e-3f; }, 10000))
        << restored->getValue();
}

} // namespace DeliverablesTests
