/*
 * Runs the built standalone program as a process of its own on a virtual display and judges it
 * from outside, by its window, its printed output, its exit code and the sound it captured. The
 * fixture prepares a temporary folder, the display and a probe connected to it; a test then starts
 * the program, waits for its window, acts on it and closes it. Waits for the window and for output
 * poll up to a limit and end early when the program exits. One test checks that the editor gets
 * painted, the other presses a pad and measures the tone in the captured file.
 */
#include "tests/app/BuiltDeliverables.h"
#include "tests/app/desktop/ProgramOnDisplay.h"
#include "tests/support/ViewRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace StandaloneWindowTests
{
using namespace gravik::test;

// At these two values one period of the tone is exactly 100 samples long.
constexpr double rate = 44100.0;
constexpr double toneHz = 441.0;

juce::File writeTone (const juce::File& file, int length)
{
    juce::AudioBuffer<float> audio (2, length);
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * toneHz * i / rate));

    juce::WavAudioFormat format;
    // The writer takes over the released stream and completes the file when it is destroyed at the
    // end of this function, so the program finds a finished file.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (file.createOutputStream().release(), rate, 2, 24, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, length);
    return file;
}

/** Waits, polling, for a condition; true when it held in time. */
bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // The condition is tested before the deadline, so it runs at least once, and one that came
    // true during the last sleep still counts.
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (25);
    }
    return true;
}

/** The standalone program on a display of its own, with its own (empty) user data and, when asked,
    its output captured into a file. */
class StandaloneRun : public ::testing::Test
{
protected:
    // Generous: a loaded machine may take long to start a sanitized program.
    static constexpr int startMs = 120000;

    void SetUp() override
    {
        if (!standaloneProgram().existsAsFile())
            GTEST_SKIP() << "the standalone program is not built here";

        // createTempFile only picks an unused name; the folder itself is made by the next line.
        folder = juce::File::createTempFile ("standalone-run");
        ASSERT_TRUE (folder.createDirectory());
        folder.getChildFile ("home").createDirectory();
        screen = std::make_unique<OwnDisplay> (folder);
        ASSERT_TRUE (screen->getName().isNotEmpty()) << "the virtual display started";
        probe = std::make_unique<DisplayProbe> (screen->getName());
        ASSERT_TRUE (probe->isOpen());
    }

    // This also runs when SetUp skipped or failed, so the pointers may be null and the folder
    // unset. The program and the probe both use the display and therefore go before it, and the
    // files are deleted last, once nothing writes to them.
    void TearDown() override
    {
        program.reset();
        probe.reset();
        screen.reset();
        // GRAVIK_KEEP_RUNS keeps the run's files (the program's output, its capture) for a look.
        if (folder != juce::File() && juce::SystemStats::getEnvironmentVariable ("GRAVIK_KEEP_RUNS", {}).isEmpty())
            folder.deleteRecursively();
    }

    void start (const juce::StringArray& arguments, bool capture)
    {
        juce::StringPairArray environment;
        // DISPLAY sends the program to the virtual display, and HOME gives it an empty home folder
        // in place of the user's own.
        environment.set ("DISPLAY", screen->getName());
        environment.set ("HOME", folder.getChildFile ("home").getFullPathName());
        if (capture)
            environment.set ("GRAVIK_CAPTURE_OUTPUT", captureFile().getFullPathName());
        program = std::make_unique<SpawnedProgram> (standaloneProgram(), arguments, environment,
                                                    folder.getChildFile ("output.txt"));
        ASSERT_TRUE (program->started());
    }

    /** The program's main window once it shows, or 0. */
    unsigned long waitForWindow()
    {
        unsigned long window = 0;
        waitFor (
            [&]
            {
                window = program->isRunning() ? probe->findWindow (program->getPid()) : 0;
                // The wait also ends when the program has exited, so a crash at the start yields 0
                // at once and not after two minutes. The result of waitFor is not needed, since
                // window already tells.
                return window != 0 || !program->isRunning();
            },
            startMs);
        return window;
    }

    bool waitForOutput (const juce::String& text, int timeoutMs = startMs)
    {
        // The text is looked for once more after the wait, because the wait also ends when the
        // program exits. This still finds text printed just before the exit.
        return waitFor ([&] { return program->getOutput().contains (text) || !program->isRunning(); }, timeoutMs)
               && program->getOutput().contains (text);
    }

    /** Closes the window as its close button would and waits for the program to end. */
    std::optional<int> closeAndWait (unsigned long window)
    {
        // An empty result compares unequal to 0, so a test that expects exit code 0 fails on it
        // just as on any other code.
        probe->requestClose (window);
        return program->waitForExit (startMs);
    }

    juce::File captureFile() const { return folder.getChildFile ("captured.wav"); }

    // Members are destroyed from the last to the first, so the declarations give the same order as
    // TearDown: program, probe, display.
    juce::File folder;
    std::unique_ptr<OwnDisplay> screen;
    std::unique_ptr<DisplayProbe> probe;
    std::unique_ptr<SpawnedProgram> program;
};

TEST_F (StandaloneRun, ShowsTheMainEditorInItsWindow)
{
    start ({}, false);
    const auto window = waitForWindow();
    ASSERT_NE (window, 0u) << program->getOutput();

    // The frame around the main view: at least the view's own 900 x 300 plus the top bar.
    const auto bounds = probe->getBounds (window);
    EXPECT_GE (bounds.getWidth(), 900);
    EXPECT_GE (bounds.getHeight(), 300 + 34);

    // What shows once the editor has painted: many colours, not a blank or one-colour window.
    probe->raise (window);
    juce::Image shot;
    const bool painted = waitFor (
        [&]
        {
            // The latest capture is kept outside the lambda, so there is a picture to save even
            // when the wait runs out.
            shot = probe->capture (window);
            return shot.isValid() && countColours (shot, 64) >= 64;
        },
        startMs);
    ASSERT_TRUE (shot.isValid());
    const auto file = renderFolder().getChildFile ("standalone_window.png");
    // The output stream appends to an existing file, so a picture from an earlier run has to go
    // first.
    file.deleteFile();
    {
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
        juce::PNGImageFormat().writeImageToStream (shot, stream);
    }
    // This check comes after the picture is saved, so that a window that stayed blank can be
    // looked at.
    EXPECT_TRUE (painted) << "colours shown: " << countColours (shot, 64);

    EXPECT_EQ (closeAndWait (window), std::optional<int> (0)) << program->getOutput();
}

/** The strongest frequency's closeness to the tone: counts the rising zero crossings of channel 0. */
double crossingsPerSecond (const juce::AudioBuffer<float>& audio, int start, int length)
{
    int crossings = 0;
    // Starting one sample in keeps i - 1 inside the stretch. A quarter second is 11025 samples and
    // holds about 110 rises of the tone, which gives 110 * 44100 / 11025 = 440. One rise more or
    // less shifts the result by 4 Hz.
    for (int i = start + 1; i < start + length; ++i)
        if (audio.getSample (0, i - 1) < 0.0f && audio.getSample (0, i) >= 0.0f)
            ++crossings;
    return crossings * rate / length;
}

float rms (const juce::AudioBuffer<float>& audio, int start, int length)
{
    return audio.getRMSLevel (0, start, length);
}

TEST_F (StandaloneRun, PressingTheFirstPadPlaysTheLoadedClip)
{
    // Four seconds of tone outlast the second of playing that the test waits for.
    const auto tone = writeTone (folder.getChildFile ("Tone.wav"), (int) (rate * 4));
    start ({tone.getFullPathName()}, true);
    const auto window = waitForWindow();
    ASSERT_NE (window, 0u) << program->getOutput();
    ASSERT_TRUE (waitForOutput ("Loaded \"Tone.wav\" into player 1")) << program->getOutput();
    ASSERT_TRUE (waitForOutput ("Pad 1 launch zone at ")) << program->getOutput();
    EXPECT_FALSE (program->getOutput().contains ("Output heard")) << "nothing plays before the pad is pressed";

    const auto where = program->getOutput()
                           .fromFirstOccurrenceOf ("Pad 1 launch zone at ", false, false)
                           .upToFirstOccurrenceOf ("\n", false, false);
    // The program prints the position as two numbers with a comma: 120,340 would give x 120 and y
    // 340. The check against the window's bounds below catches text that does not parse to a point
    // inside it.
    const juce::Point<int> at (where.upToFirstOccurrenceOf (",", false, false).getIntValue(),
                               where.fromFirstOccurrenceOf (",", false, false).getIntValue());
    ASSERT_TRUE (probe->getBounds (window).contains (at)) << where;

    // Held until a second has played since the output was first heard.
    probe->raise (window);
    probe->press (at);
    // The second wait is skipped when the first one fails.
    const bool heard = waitForOutput ("Output heard at frame ") && waitForOutput ("A second played since");
    // The release comes before the check, because a failed ASSERT leaves the test and the button
    // would stay down.
    probe->release (at);
    ASSERT_TRUE (heard) << program->getOutput();

    const auto heardFrame = program->getOutput()
                                .fromFirstOccurrenceOf ("Output heard at frame ", false, false)
                                .upToFirstOccurrenceOf ("\n", false, false)
                                .getLargeIntValue();
    // The capture is read after the program has ended, so that nothing is still being written to
    // it.
    ASSERT_EQ (closeAndWait (window), std::optional<int> (0)) << program->getOutput();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (captureFile()));
    ASSERT_NE (reader, nullptr) << "the capture was written";
    juce::AudioBuffer<float> played (2, (int) reader->lengthInSamples);
    reader->read (&played, 0, played.getNumSamples(), 0, true, true);

    // Text without a number is read as 0 and is caught here, before the frame is used as a length.
    ASSERT_GT (heardFrame, 0);
    EXPECT_LT (rms (played, 0, (int) heardFrame), 1.0e-4f) << "silence until the press";

    // A stretch of the clip after it started: the tone at its pitch and a clear level.
    const auto from = (int) heardFrame + 2048;
    // The stretch is a quarter second or whatever is left. When the capture ends too early this
    // can even be negative, and the check below stops the test before the value is used.
    const auto length = juce::jmin ((int) (rate / 4), played.getNumSamples() - from);
    ASSERT_GT (length, (int) (rate / 10)) << "the program played on after the press";
    juce::String levels;
    // These levels are just for the failure message. The bounds keep each block of 4410 frames, a
    // tenth of a second, inside the capture.
    for (auto at = juce::jmax ((juce::int64) 0, heardFrame - 4410);
         at < juce::jmin (heardFrame + 44100, (juce::int64) played.getNumSamples() - 4410); at += 4410)
        levels << juce::String (rms (played, (int) at, 4410), 4) << " ";
    SCOPED_TRACE ("levels every 0.1 s from just before the output was heard: " + levels.toStdString() + " of "
                  + juce::String (played.getNumSamples()).toStdString() + " frames");
    // Five percent allows about 419 to 463 Hz. A clip played at 48000 Hz without conversion would
    // come out at 480 and fail.
    EXPECT_NEAR (crossingsPerSecond (played, from, length), toneHz, toneHz * 0.05);
    // The written tone has an RMS level of 0.5 / sqrt(2), about 0.35, so the limit leaves room for
    // a lower gain on the way out.
    EXPECT_GT (rms (played, from, length), 0.05f);
}
} // namespace StandaloneWindowTests
