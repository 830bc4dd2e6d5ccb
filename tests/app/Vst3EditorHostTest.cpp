#include "tests/app/BuiltDeliverables.h"
#include "tests/support/IgnoreXErrors.h"
#include "tests/support/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Vst3EditorHostTests
{
using gravik::test::pumpMessages;
using gravik::test::pumpUntil;
using gravik::test::vst3Bundle;

/** Points the plug-in's user data (settings, "user" file, editor sizes) at a throw-away folder while
    the test runs, so opening its editor in a test never writes into the machine's real ones. */
class ScopedHome
{
public:
    ScopedHome()
    {
        folder.createDirectory();
        for (auto* name : {"HOME", "XDG_CONFIG_HOME"})
        {
            const auto* value = std::getenv (name);
            saved.push_back ({name, value != nullptr ? std::optional<std::string> (value) : std::nullopt});
        }
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        for (const auto& [name, value] : saved)
        {
            if (value.has_value())
                ::setenv (name.c_str(), value->c_str(), 1);
            else
                ::unsetenv (name.c_str());
        }
        folder.deleteRecursively();
    }

private:
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("gravik-host-" + juce::Uuid().toDashedString());
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

/** The host's audio thread: runs blocks of a tone on both input buses through the plug-in until it
    is stopped, and notes whether any output sample was not finite. */
class HostAudioThread
{
public:
    HostAudioThread (juce::AudioPluginInstance& pluginToRun, int blockSizeToUse)
        : plugin (pluginToRun), blockSize (blockSizeToUse),
          channels (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()))
    {
        thread = std::thread ([this] { run(); });
    }

    ~HostAudioThread() { stop(); }

    void stop()
    {
        keepRunning = false;
        if (thread.joinable())
            thread.join();
    }

    int blocksRun() const noexcept { return blocks.load(); }
    bool outputWasFinite() const noexcept { return finite.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        juce::int64 sample = 0;

        while (keepRunning)
        {
            for (int i = 0; i < blockSize; ++i, ++sample)
            {
                const auto value =
                    0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * (double) sample / 44100.0);
                for (int c = 0; c < channels; ++c)
                    buffer.setSample (c, i, value);
            }
            midi.clear();
            plugin.processBlock (buffer, midi);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < blockSize; ++i)
                    if (!std::isfinite (buffer.getSample (c, i)))
                        finite = false;
            ++blocks;
        }
    }

    juce::AudioPluginInstance& plugin;
    const int blockSize, channels;
    std::atomic<bool> keepRunning{true}; // test thread writes, audio thread reads
    std::atomic<int> blocks{0};          // audio thread writes, test thread reads
    std::atomic<bool> finite{true};      // audio thread writes, test thread reads
    std::thread thread;
};

std::vector<float> parameterValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* parameter : plugin.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

juce::String describeDifferences (juce::AudioPluginInstance& plugin, const std::vector<float>& before,
                                  const std::vector<float>& after)
{
    juce::StringArray lines;
    const auto& parameters = plugin.getParameters();
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] != after[i])
            lines.add (parameters[(int) i]->getName (64) + ": " + juce::String (before[i]) + " -> "
                       + juce::String (after[i]));
    return lines.joinIntoString ("\n");
}

/** Opens the plug-in's editor as a host does: the host-side window made from the plug-in's view,
    placed in a desktop window, which attaches the plug-in's view to it; then closes it again. */
void openAndCloseEditor (juce::AudioPluginInstance& plugin, int round)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr) << "round " << round;

    {
        juce::DocumentWindow window ("KW Gravik (host test)", juce::Colours::black, juce::DocumentWindow::closeButton);
        window.setContentNonOwned (editor.get(), true);
        window.addToDesktop();
        window.setVisible (true);

        ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing(); }, 30000)) << "round " << round;
        // The plug-in's view takes its editor's size once attached (the host's window starts at 10 x 10).
        EXPECT_TRUE (pumpUntil ([&] { return editor->getWidth() > 100 && editor->getHeight() > 100; }, 30000))
            << "round " << round << ": " << editor->getWidth() << " x " << editor->getHeight();
        // Let the plug-in's own messages and paints run through the host's run loop while it shows.
        pumpMessages (50);

        window.clearContentComponent();
    }

    editor.reset();
    pumpMessages (10);
}

TEST (Vst3EditorHost, TheEditorOpensAndClosesTwentyTimesWhileProcessingAndLeavesStateAndParametersAlone)
{
    if (!vst3Bundle().isDirectory())
        GTEST_SKIP() << "the VST3 plug-in is not built here";

    gravik::test::ignoreXErrors(); // the test display has no window manager
    const ScopedHome home;

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, vst3Bundle().getFullPathName());
    ASSERT_EQ (found.size(), 1);

    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], rate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->hasEditor());

    plugin->enableAllBuses();
    plugin->prepareToPlay (rate, blockSize);

    {
        HostAudioThread audio (*plugin, blockSize);
        ASSERT_TRUE (pumpUntil ([&] { return audio.blocksRun() >= 50; }, 60000));

        juce::MemoryBlock stateBefore;
        plugin->getStateInformation (stateBefore);
        ASSERT_GT (stateBefore.getSize(), 0u);
        const auto valuesBefore = parameterValues (*plugin);

        for (int round = 0; round < 20; ++round)
        {
            const auto blocksBefore = audio.blocksRun();
            openAndCloseEditor (*plugin, round);
            if (HasFatalFailure())
                return;
            // The audio thread went on while the editor opened and closed.
            ASSERT_TRUE (pumpUntil ([&] { return audio.blocksRun() > blocksBefore; }, 30000)) << "round " << round;
        }

        juce::MemoryBlock stateAfter;
        plugin->getStateInformation (stateAfter);
        const auto valuesAfter = parameterValues (*plugin);

        EXPECT_TRUE (stateAfter == stateBefore)
            << "the state block changed: " << stateBefore.getSize() << " -> " << stateAfter.getSize() << " bytes";
        EXPECT_EQ (valuesAfter, valuesBefore) << describeDifferences (*plugin, valuesBefore, valuesAfter);

        audio.stop();
        EXPECT_TRUE (audio.outputWasFinite());
    }

    plugin->releaseResources();
    plugin.reset();
    pumpMessages (10);
}
} // namespace Vst3EditorHostTests
