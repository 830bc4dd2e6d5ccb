#include "app/standalone/QuitSignals.h"

#if !JUCE_WINDOWS
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
const int quitSignals[]{SIGTERM, SIGINT, SIGHUP};

// The pipe between the handler and the message thread, and the handlers it replaced. The pipe is
// made before the handlers are first installed and stays open for the process's life: a handler
// that is running on another thread while they are removed must never write into a closed or
// reused descriptor.
int pipeRead = -1;
int pipeWrite = -1;
struct sigaction previous[std::size (quitSignals)];

void handleQuitSignal (int)
{
    // Only async-signal-safe calls here: one write, errno kept for the code it interrupted. A
    // full pipe already holds a request, so a failed write loses nothing.
    const auto savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (pipeWrite, &byte, 1);
    errno = savedErrno;
}

bool makePipe()
{
    int handles[2];
    if (::pipe (handles) != 0)
        return false;

    for (const auto handle : handles)
    {
        ::fcntl (handle, F_SETFL, ::fcntl (handle, F_GETFL) | O_NONBLOCK);
        ::fcntl (handle, F_SETFD, FD_CLOEXEC);
    }

    pipeRead = handles[0];
    pipeWrite = handles[1];
    return true;
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> onQuitRequest) : quitRequest (std::move (onQuitRequest))
{
    if (pipeRead < 0 && !makePipe())
        return;

    struct sigaction action
    {
    };
    action.sa_handler = handleQuitSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);

    for (size_t i = 0; i < std::size (quitSignals); ++i)
        ::sigaction (quitSignals[i], &action, &previous[i]);

    installed = true;

#if JUCE_LINUX || JUCE_BSD
    juce::LinuxEventLoop::registerFdCallback (pipeRead, [this] (int) { takeSignals(); });
#else
    startTimer (100);
#endif
}

QuitSignals::~QuitSignals()
{
    if (!installed)
        return;

    stopTimer();

    for (size_t i = 0; i < std::size (quitSignals); ++i)
        ::sigaction (quitSignals[i], &previous[i], nullptr);

#if JUCE_LINUX || JUCE_BSD
    juce::LinuxEventLoop::unregisterFdCallback (pipeRead);
#endif
}

void QuitSignals::timerCallback() { takeSignals(); }

void QuitSignals::takeSignals()
{
    // Several signals before the message thread came round ask for one quit.
    char bytes[64];
    bool any = false;
    for (ssize_t n; (n = ::read (pipeRead, bytes, sizeof (bytes))) > 0;)
        any = true;

    if (any && quitRequest != nullptr)
        quitRequest();
}

#else

QuitSignals::QuitSignals (std::function<void()> onQuitRequest) : quitRequest (std::move (onQuitRequest)) {}
QuitSignals::~QuitSignals() = default;
void QuitSignals::timerCallback() {}
void QuitSignals::takeSignals() {}

#endif
