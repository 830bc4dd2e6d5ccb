/*
 * Holds one process-wide map of window closers and runs them for an owner, directly on the message
 * thread or under the message lock elsewhere. The owner pointer is only passed on, never
 * dereferenced here.
 */
#include "plugin_base/ProcessorWindows.h"

#include "core/StoppableMessageLock.h"

#include <juce_events/juce_events.h>

#include <map>
#include <string>

namespace
{
std::map<std::string, ProcessorWindows::Closer>& closers()
{
    static std::map<std::string, ProcessorWindows::Closer> installed;
    return installed;
}
} // namespace

void ProcessorWindows::install (const char* key, Closer closer)
{
    JUCE_ASSERT_MESSAGE_THREAD
    closers()[key] = std::move (closer);
}

void ProcessorWindows::closeAllFor (const void* owner)
{
    // With no closers there is no need to wait for the message lock.
    if (closers().empty())
        return;

    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        // A processor that goes on a host's thread still must not leave a window behind.
        const StoppableMessageLock lock (nullptr);
        // If the lock is not gained, no closer runs and the call simply returns.
        if (lock.lockWasGained())
            for (const auto& [key, closer] : closers())
                if (closer)
                    closer (owner);
        return;
    }

    for (const auto& [key, closer] : closers())
        if (closer)
            closer (owner);
}
