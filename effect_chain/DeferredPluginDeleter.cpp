#include "effect_chain/DeferredPluginDeleter.h"

#if JUCE_LINUX || JUCE_BSD
#include <sys/eventfd.h>
#include <unistd.h>
#endif

JUCE_IMPLEMENT_SINGLETON (DeferredPluginDeleter)

namespace
{
// Set once the deleter has gone at shutdown: later instances are deleted at once, not given to a
// new deleter nobody would delete.
bool shutDown = false; // message thread
} // namespace

DeferredPluginDeleter::DeferredPluginDeleter()
{
#if JUCE_LINUX || JUCE_BSD
    signal = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (signal >= 0)
        juce::LinuxEventLoop::registerFdCallback (signal,
                                                  [this] (int descriptor)
                                                  {
                                                      eventfd_t count = 0;
                                                      eventfd_read (descriptor, &count);
                                                      deletePending();
                                                  });
#endif
}

DeferredPluginDeleter::~DeferredPluginDeleter()
{
#if JUCE_LINUX || JUCE_BSD
    if (signal >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (signal);
        close (signal);
    }
#endif

    shutDown = true;
    deletePending();
    clearSingletonInstance();
}

void DeferredPluginDeleter::deleteSoon (std::unique_ptr<juce::AudioPluginInstance> instance)
{
    // Off the message thread, or once it is gone, there is no turn to wait for.
    if (instance == nullptr || shutDown || !juce::MessageManager::existsAndIsCurrentThread())
        return;

    auto& deleter = *getInstance();
    if (deleter.signal < 0)
        return; // nothing to wait for: the instance goes now

    deleter.pending.push_back (std::move (instance));
#if JUCE_LINUX || JUCE_BSD
    eventfd_write (deleter.signal, 1);
#endif
}

int DeferredPluginDeleter::getNumPending()
{
    auto* deleter = getInstanceWithoutCreating();
    return deleter != nullptr ? (int) deleter->pending.size() : 0;
}

void DeferredPluginDeleter::deletePending()
{
    // Taken out first: a plug-in's destructor may run the message loop, and with it this again.
    auto doomed = std::move (pending);
    pending.clear();
    doomed.clear();
}
