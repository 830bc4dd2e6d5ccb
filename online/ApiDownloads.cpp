/*
 * Runs each download in a slot that start() adds and finish() marks as settled. The data goes to a
 * partial file whose random name also ties an ended task back to its slot, and only an accepted
 * file is moved to the target. A settled slot keeps its task until a later start() or cancelAll()
 * deletes it, since finish() runs on that task's own thread.
 */
#include "online/ApiDownloads.h"

#include "online/ApiDownloadTask.h"

ApiDownloads::~ApiDownloads() { cancelAll(); }

std::optional<ApiDownloads::Outcome> ApiDownloads::start (const juce::URL& address, const juce::File& target,
                                                          juce::URL::DownloadTaskListener& listener)
{
    Slot* slot = nullptr;
    std::vector<std::unique_ptr<juce::URL::DownloadTask>> finishedTasks;

    {
        const juce::ScopedLock sl (taskLock);

        // Settled slots are reused; their finished tasks are deleted outside the lock, because a
        // task's destructor waits for its thread, which may still be on its way out of finish().
        int running = 0;
        for (auto& s : slots)
            if (!s->settled)
                ++running;

        // Ten unsettled slots refuse the eleventh download here, before it has a slot or a partial
        // file.
        if (running >= maximumDownloads)
            return Outcome{target, false, "too many downloads at once"};

        for (auto it = slots.begin(); it != slots.end();)
        {
            // A settled slot without a task stays: its start() still holds a raw pointer to it and
            // has yet to store the task.
            if ((*it)->settled && (*it)->task != nullptr)
            {
                finishedTasks.push_back (std::move ((*it)->task));
                it = slots.erase (it);
            }
            else
            {
                ++it;
            }
        }

        auto fresh = std::make_unique<Slot>();
        fresh->target = target;
        fresh->partial = partialFileFor (target);
        // The slot lives on the heap, so this pointer survives the vector growing or shifting.
        slot = fresh.get();
        slots.push_back (std::move (fresh));
    }

    finishedTasks.clear();

    auto task = std::make_unique<ApiDownloadTask> (address, slot->partial, listener, connectionTimeoutMs);

    const juce::ScopedLock sl (taskLock);
    slot->task = std::move (task);
    return std::nullopt;
}

ApiDownloads::Outcome ApiDownloads::finish (juce::URL::DownloadTask& task, bool transferSucceeded)
{
    auto partial = task.getTargetLocation();
    Slot* slot = nullptr;

    {
        const juce::ScopedLock sl (taskLock);

        // Matched by the partial file, not the task pointer: a short download can end before
        // start() has stored its task.
        for (auto& s : slots)
            if (!s->settled && s->partial == partial)
                slot = s.get();
    }

    if (slot == nullptr)
        return {{}, false, "unknown download"};

    Outcome outcome{slot->target, false, {}};
    auto status = task.statusCode();

    // A broken transfer is reported ahead of its status: a 404 that fails midway gives "the
    // transfer broke off", a completed one "the server answered 404". The move is tried last, once
    // the other checks have passed.
    if (!transferSucceeded || task.hadError())
        outcome.error = status > 0 ? "the transfer broke off" : "no connection";
    else if (status < 200 || status > 299)
        outcome.error = "the server answered " + juce::String (status);
    else if (partial.getSize() <= 0)
        outcome.error = "the server sent nothing";
    else if (!partial.replaceFileIn (slot->target))
        outcome.error = "the file could not be put in place";
    else
        outcome.succeeded = true;

    if (!outcome.succeeded)
        partial.deleteFile();

    const juce::ScopedLock sl (taskLock);
    // Set last, because from here on a later start() may erase the slot.
    slot->settled = true;
    return outcome;
}

bool ApiDownloads::isDownloading (const juce::String& targetPath) const
{
    const juce::ScopedLock sl (taskLock);

    for (auto& s : slots)
        if (!s->settled && (targetPath.isEmpty() || s->target == juce::File (targetPath)))
            return true;

    return false;
}

void ApiDownloads::cancelAll()
{
    std::vector<std::unique_ptr<Slot>> cancelled;

    {
        const juce::ScopedLock sl (taskLock);
        cancelled.swap (slots);
    }

    for (auto& slot : cancelled)
    {
        // Waits for the download's thread, so `settled` is final when it is read below. The lock
        // is free by now, as a finish() still under way needs it.
        slot->task.reset();

        if (!slot->settled)
            slot->partial.deleteFile();
    }
}

juce::File ApiDownloads::partialFileFor (const juce::File& target)
{
    // For "a.wav" and the suffix 1f this gives ".a.wav.1f.part". The random part keeps two
    // downloads to one target apart.
    auto suffix = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    return target.getSiblingFile ("." + target.getFileName() + "." + suffix + ".part");
}
