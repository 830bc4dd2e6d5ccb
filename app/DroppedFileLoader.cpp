/*
 * Resolves each path handed in and either reports its fate at once or queues it with the player
 * that took it. A timer polls the queue, and an entry leaves it once its clip has stopped loading.
 * The timer starts with the first entry and stops when the queue empties.
 */
#include "app/DroppedFileLoader.h"

#include "app/GravikProcessor.h"
#include "sampler/SamplePlayer.h"
#include "turntable/Turntable.h"

#include <algorithm>

namespace
{
constexpr int watchIntervalMs = 100;
} // namespace

DroppedFileLoader::DroppedFileLoader (GravikProcessor& owner, Report reportFunction)
    : processor (owner), report (std::move (reportFunction))
{
}

DroppedFileLoader::~DroppedFileLoader() { stopTimer(); }

void DroppedFileLoader::add (const juce::String& path)
{
    const auto plain = path.trim();
    if (plain.isEmpty())
        return;

    const auto file = juce::File::isAbsolutePath (plain)
                          ? juce::File (plain)
                          : juce::File::getCurrentWorkingDirectory().getChildFile (plain);

    // Tested before `existsAsFile`, which is false for a folder and would have it reported as
    // missing.
    if (file.isDirectory())
    {
        // The deck says itself why a folder was refused.
        if (processor.getDeck().addLibraryFolder (file.getFullPathName()))
            report ("Added the folder \"" + file.getFileName() + "\" to the library.", false);
        return;
    }

    if (!file.existsAsFile())
    {
        report ("Could not load \"" + plain + "\": no such file.", true);
        return;
    }

    const auto player = processor.loadAudioFileIntoPlayer (file.getFullPathName());
    if (player < 0)
    {
        report ("Could not load \"" + file.getFileName() + "\": no empty player.", true);
        return;
    }

    waiting.push_back ({file, player});
    // Starting a running timer restarts its interval, so a quick run of drops would keep putting
    // the check off.
    if (!isTimerRunning())
        startTimer (watchIntervalMs);
}

bool DroppedFileLoader::settle (const Waiting& entry)
{
    auto& player = processor.getPlayer (entry.player);
    auto& clip = player.getClip();
    if (clip.isLoading())
        return false;

    const auto name = entry.file.getFileName();
    // The file is compared because the player may have been given another one since.
    if (player.getClipFile() == entry.file && player.getClipLengthInSamples() > 0)
    {
        report ("Loaded \"" + name + "\" into player " + juce::String (entry.player + 1), false);
        return true;
    }

    // The clip keeps why it gave up; without a reason the player was given something else since.
    if (const auto reason = clip.getLastError(); reason.isNotEmpty())
        report ("Could not load \"" + name + "\". " + reason, true);

    return true;
}

void DroppedFileLoader::timerCallback()
{
    // `remove_if` tests each entry once, so an outcome is reported once. The report function must
    // not call `add` or `giveUp` from here, as both change the vector being walked.
    waiting.erase (
        std::remove_if (waiting.begin(), waiting.end(), [this] (const Waiting& entry) { return settle (entry); }),
        waiting.end());

    if (waiting.empty())
        stopTimer();
}

void DroppedFileLoader::giveUp()
{
    // Ends the watching; nothing here cancels the load in the player.
    for (const auto& entry : waiting)
        report ("Could not load \"" + entry.file.getFileName() + "\" in time.", true);

    waiting.clear();
    stopTimer();
}
