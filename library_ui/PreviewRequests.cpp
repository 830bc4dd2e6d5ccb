/*
 * Reads web previews one after another on a fetch thread and returns their bytes to the message
 * thread for playing. play leaves a Job in waiting, run takes it, reads it and puts it in arrived,
 * and handleAsyncUpdate plays it. Each request or stop raises generation under jobLock, and a job
 * carrying an older number is discarded at the next check it meets.
 */
#include "library_ui/PreviewRequests.h"

#include "library/AudioPlayer.h"
#include "library_ui/ContentLink.h"
#include "online/ApiSettings.h"
#include "online/ServiceConnection.h"

struct PreviewRequests::Job
{
    int generation = 0;
    std::optional<juce::URL> address; // replaced, never copy-assigned (see ApiResult)
    size_t limit = 0;
    juce::MemoryBlock bytes;
};

PreviewRequests::PreviewRequests (AudioPlayer& playerToUse) : juce::Thread ("Preview Fetch"), player (playerToUse) {}

PreviewRequests::~PreviewRequests()
{
    // The exit flag is set before the wake-up below, so a thread sleeping in run sees it as soon
    // as it wakes.
    signalThreadShouldExit();
    dropPendingRead();
    notify();
    // The read under way was cancelled, so the thread ends at once: never ended by force.
    stopThread (-1);
    // Comes after the thread has ended, when no further update can be triggered.
    cancelPendingUpdate();
}

void PreviewRequests::play (const juce::String& source)
{
    dropPendingRead();
    requestedSource = source;
    playedSource.clear();

    if (juce::File::isAbsolutePath (source))
    {
        playLocalFile (juce::File (source));
        return;
    }

    if (!isWebAddress (source))
    {
        player.stop();
        return;
    }

    const juce::URL address (source);

    // Tested before the service check below, so a local copy plays whatever host the address
    // names.
    if (const auto local = localFileOfLink (address);
        isExistingFile (local) && isAudioFileName (local.getFullPathName()))
    {
        playLocalFile (local);
        return;
    }

    // What plays stops now: the click is answered at once, the new preview follows.
    player.stop();

    if (!ApiSettings::isServiceAddress (address))
        return;

    auto job = std::make_unique<Job>();
    job->address.emplace (address);
    job->limit = player.getDownloadLimit();
    playedSource = address.toString (true);

    {
        const juce::ScopedLock sl (jobLock);
        // dropPendingRead has already raised the number, so this job carries the newest one.
        job->generation = generation;
        waiting = std::move (job);
    }

    pending = true;

    // The thread starts with the first web request and then sleeps between jobs. A notify sent
    // during a read is kept by the thread's event, so the next wait returns at once.
    if (!isThreadRunning())
        startThread();
    else
        notify();
}

void PreviewRequests::stop()
{
    dropPendingRead();
    player.stop();
}

bool PreviewRequests::isPreviewing (const juce::String& source) const
{
    if (source.isEmpty() || source != requestedSource)
        return false;

    return pending || (player.isPlaying() && player.getCurrentSource() == playedSource);
}

void PreviewRequests::dropPendingRead()
{
    const juce::ScopedLock sl (jobLock);
    ++generation;
    waiting.reset();
    arrived.reset();
    pending = false;

    // run clears active under this same lock before its connection is destroyed, so a non-null
    // pointer here refers to a living connection.
    if (active != nullptr)
        active->cancel();
}

void PreviewRequests::playLocalFile (const juce::File& file)
{
    playedSource = file.getFullPathName();
    player.playFile (playedSource);
}

void PreviewRequests::run()
{
    while (!threadShouldExit())
    {
        std::unique_ptr<Job> job;
        {
            const juce::ScopedLock sl (jobLock);
            job = std::move (waiting);
        }

        if (job == nullptr)
        {
            wait (-1);
            continue;
        }

        ServiceConnection connection (*job->address, false, AudioPlayer::webTimeoutMs);
        {
            const juce::ScopedLock sl (jobLock);
            // A request dropped after its job was taken, but before active was set, could not be
            // cancelled; it is caught here before any reading starts.
            if (job->generation != generation)
                continue;
            active = &connection;
        }

        job->bytes = AudioPlayer::readStart (connection, *job->address, job->limit);

        const juce::ScopedLock sl (jobLock);
        active = nullptr;

        if (job->generation == generation)
        {
            arrived = std::move (job);
            triggerAsyncUpdate();
        }
    }
}

void PreviewRequests::handleAsyncUpdate()
{
    std::unique_ptr<Job> job;
    {
        const juce::ScopedLock sl (jobLock);
        // A drop can still fall between the trigger and this call, hence one more check. The job
        // is moved out so that the player runs without the lock.
        if (arrived == nullptr || arrived->generation != generation)
            return;
        job = std::move (arrived);
    }

    pending = false;
    player.playData (*job->address, job->bytes);
}
