#include "app/standalone/SingleInstance.h"

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
constexpr int longestCommandLine = 8192; // a longer one is cut there; it only feeds an alert
}

SingleInstance::SingleInstance (const juce::File& folder, const juce::String& name)
    : lockFile (folder.getChildFile ("." + name + ".lock")), pipeFile (folder.getChildFile ("." + name + ".pipe"))
{
}

#if JUCE_LINUX || JUCE_BSD

SingleInstance::~SingleInstance()
{
    if (pipeHandle >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (pipeHandle);
        ::close (pipeHandle);
    }

    if (createdPipe)
        ::unlink (pipeFile.getFullPathName().toRawUTF8());

    // Closing the lock file lets go of the lock; the file stays for the next start.
    if (lockHandle >= 0)
        ::close (lockHandle);
}

bool SingleInstance::acquire()
{
    if (lockHandle >= 0)
        return true;

    if (!lockFile.getParentDirectory().createDirectory())
        return true; // without a data folder there is nothing to share, so nothing to guard

    lockHandle = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockHandle < 0)
        return true;

    if (::flock (lockHandle, LOCK_EX | LOCK_NB) == 0)
        return true;

    const auto heldElsewhere = errno == EWOULDBLOCK;
    ::close (lockHandle);
    lockHandle = -1;
    return !heldElsewhere;
}

void SingleInstance::notifyRunningInstance (const juce::String& commandLine)
{
    // Only a pipe is written to, never a file or a link that happens to have the pipe's name; a
    // pipe without a reader refuses the open, so a start cannot block here.
    const auto handle = ::open (pipeFile.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (handle < 0)
        return;

    struct stat info
    {
    };
    if (::fstat (handle, &info) == 0 && S_ISFIFO (info.st_mode))
    {
        // The reader may go away meanwhile; this start ends anyway, so a broken pipe must not
        // end it with a signal.
        ::signal (SIGPIPE, SIG_IGN);
        const auto line = commandLine.replaceCharacters ("\r\n", "  ").substring (0, longestCommandLine) + "\n";
        [[maybe_unused]] const auto written = ::write (handle, line.toRawUTF8(), line.getNumBytesAsUTF8());
    }

    ::close (handle);
}

void SingleInstance::listen (std::function<void (const juce::String&)> onAnotherStart)
{
    if (lockHandle < 0 || pipeHandle >= 0)
        return;

    listener = std::move (onAnotherStart);
    const auto path = pipeFile.getFullPathName().toRawUTF8();

    // A pipe left by an instance that crashed is replaced; anything else of that name is left alone.
    struct stat info
    {
    };
    if (::lstat (path, &info) == 0)
    {
        if (!S_ISFIFO (info.st_mode))
            return;
        ::unlink (path);
    }

    if (::mkfifo (path, 0600) != 0)
        return;
    createdPipe = true;

    // Opened for writing too, so that the pipe never reports an end when a writer closes it.
    pipeHandle = ::open (path, O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (pipeHandle < 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (pipeHandle, [this] (int) { readPipe(); });
}

void SingleInstance::readPipe()
{
    char buffer[1024];
    for (;;)
    {
        const auto n = ::read (pipeHandle, buffer, sizeof (buffer));
        if (n <= 0)
            break;

        pending.append (buffer, (size_t) n);
    }

    for (auto end = pending.find ('\n'); end != std::string::npos; end = pending.find ('\n'))
    {
        const auto line = juce::String::fromUTF8 (pending.data(), (int) end);
        pending.erase (0, end + 1);

        if (listener != nullptr)
            listener (line);
    }

    if (pending.size() > (size_t) longestCommandLine)
        pending.clear();
}

#else

SingleInstance::~SingleInstance() = default;
bool SingleInstance::acquire() { return true; }
void SingleInstance::notifyRunningInstance (const juce::String&) {}
void SingleInstance::listen (std::function<void (const juce::String&)>) {}
void SingleInstance::readPipe() {}

#endif
