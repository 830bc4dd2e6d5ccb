#include "app/CrashLog.h"

#include "core/AtomicFile.h"

#include "core/SharedConstants.h"

#include <atomic>

#if !JUCE_WINDOWS
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

size_t CrashLog::convertLineEnds (const char* input, size_t length, char* output, char& previous) noexcept
{
    size_t written = 0;

    for (size_t i = 0; i < length; ++i)
    {
        const auto c = input[i];

        if (c == '\n' && previous != '\r')
            output[written++] = '\r';

        output[written++] = c;
        previous = c;
    }

    return written;
}

juce::File CrashLog::getFile() { return SharedConstants::userDataFolder().getChildFile ("crashLog"); }

juce::String CrashLog::toLogText (const juce::String& backtrace)
{
    const auto trimmed = backtrace.trim();
    const auto length = trimmed.getNumBytesAsUTF8();

    juce::HeapBlock<char> converted (length * 2 + 1);
    char previous = 0;
    const auto written = convertLineEnds (trimmed.toRawUTF8(), length, converted.get(), previous);
    return juce::String::fromUTF8 (converted.get(), (int) written);
}

bool CrashLog::write (const juce::File& file, const juce::String& backtrace)
{
    const auto text = toLogText (backtrace);

    if (text.isEmpty())
        return false;

    return AtomicFile::replaceWithText (file, text);
}

void CrashLog::installHandler() { installHandler (getFile()); }

#if JUCE_WINDOWS

namespace
{
juce::File& windowsLogFile()
{
    static juce::File file;
    return file;
}

void writeFromExceptionFilter (void*) { CrashLog::write (windowsLogFile(), juce::SystemStats::getStackBacktrace()); }
} // namespace

void CrashLog::installHandler (const juce::File& logFile)
{
    windowsLogFile() = logFile;
    juce::SystemStats::setApplicationCrashHandler (writeFromExceptionFilter);
}

#else

namespace
{
// Everything the signal handler touches is made before it can run: nothing here is allocated,
// locked or looked up by the framework while the process is failing.
constexpr size_t maxPathBytes = 4096;
char logPath[maxPathBytes]{};
char rawPath[maxPathBytes]{};  // the backtrace as the system prints it
char partPath[maxPathBytes]{}; // the converted log before it is renamed into place
void* frames[256]{};
std::atomic<bool> crashing{false};
alignas (16) char alternateStack[1 << 16]; // lets a stack overflow still be logged

const int fatalSignals[]{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS};

bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool writeAll (int fd, const char* data, size_t length) noexcept
{
    while (length > 0)
    {
        const auto n = ::write (fd, data, length);

        if (n <= 0)
            return false;

        data += n;
        length -= (size_t) n;
    }

    return true;
}

/** Copies the raw backtrace's bytes between the first and last non-space into the log with CR LF
    line ends. */
bool convertRawBacktrace (int raw, off_t first, off_t last) noexcept
{
    const auto out = ::open (partPath, O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);

    if (out < 0)
        return false;

    char buffer[2048];
    char converted[2 * sizeof (buffer)];
    char previous = 0;
    auto remaining = last - first + 1;
    auto ok = ::lseek (raw, first, SEEK_SET) == first;

    while (ok && remaining > 0)
    {
        const auto wanted = (size_t) juce::jmin ((off_t) sizeof (buffer), remaining);
        const auto n = ::read (raw, buffer, wanted);

        if (n <= 0)
            break;

        ok = writeAll (out, converted, CrashLog::convertLineEnds (buffer, (size_t) n, converted, previous));
        remaining -= n;
    }

    ::close (out);
    return ok && remaining == 0;
}

void writeLogFromSignal() noexcept
{
    const auto count = ::backtrace (frames, (int) std::size (frames));

    if (count <= 0)
        return;

    const auto raw = ::open (rawPath, O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, 0600);

    if (raw < 0)
        return;

    ::backtrace_symbols_fd (frames, count, raw);

    // Find the trimmed range first, so leading and trailing white space never reach the log.
    char buffer[2048];
    off_t offset = 0, first = -1, last = -1;
    ::lseek (raw, 0, SEEK_SET);

    for (;;)
    {
        const auto n = ::read (raw, buffer, sizeof (buffer));

        if (n <= 0)
            break;

        for (ssize_t i = 0; i < n; ++i)
            if (!isSpace (buffer[i]))
            {
                if (first < 0)
                    first = offset + i;

                last = offset + i;
            }

        offset += n;
    }

    // An empty backtrace writes nothing, so an earlier log waits to be sent.
    if (first >= 0 && convertRawBacktrace (raw, first, last))
        ::rename (partPath, logPath);
    else
        ::unlink (partPath);

    ::close (raw);
    ::unlink (rawPath);
}

void handleFatalSignal (int signalNumber)
{
    if (!crashing.exchange (true))
        writeLogFromSignal();

    // The action was reset on entry; raising again ends the process as the signal would have.
    ::signal (signalNumber, SIG_DFL);
    ::raise (signalNumber);
}

bool copyPath (char* destination, const juce::String& path)
{
    const auto bytes = path.getNumBytesAsUTF8();

    if (bytes + 1 > maxPathBytes)
        return false;

    std::memcpy (destination, path.toRawUTF8(), bytes + 1);
    return true;
}
} // namespace

void CrashLog::installHandler (const juce::File& logFile)
{
    if (!logFile.getParentDirectory().createDirectory())
        return;

    const auto path = logFile.getFullPathName();

    if (!(copyPath (logPath, path) && copyPath (rawPath, path + ".raw") && copyPath (partPath, path + ".part")))
        return;

    // The first backtrace loads the unwinder, which allocates: do that now, not while crashing.
    void* warmUp[2];
    ::backtrace (warmUp, 2);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof (alternateStack);
    ::sigaltstack (&stack, nullptr);

    struct sigaction action
    {
    };
    action.sa_handler = handleFatalSignal;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset (&action.sa_mask);

    for (const auto signalNumber : fatalSignals)
        ::sigaction (signalNumber, &action, nullptr);
}

#endif
