#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <string>

/** Keeps the standalone program to one running instance per user data folder and lets a refused
    start tell the running instance about itself.

    The framework does this on Windows and macOS. On Linux its check takes a machine-wide lock file
    (so one user's program refuses every other user's start) and it never tells the running
    instance, so there the program uses this instead: an exclusive lock on a file in the user data
    folder, and a named pipe beside it through which a refused start sends its command line. The
    running instance hears of it on the message thread and shows its alert.

    The application object creates it in `initialise` and keeps it until `shutdown` ends. Message
    thread only.
*/
class SingleInstance
{
public:
    /** Nothing is locked or created yet. folder: where the lock and the pipe live; name: the
        program's name, which names both. */
    SingleInstance (const juce::File& folder, const juce::String& name);

    /** Stops listening, removes the pipe and lets go of the lock. */
    ~SingleInstance();

    /** Takes the lock: true when no other instance holds it (or the platform's own check applies);
        false when another instance runs. */
    bool acquire();

    /** In a refused start: hands the command line to the running instance, which hears of it
        through its listener. Does nothing when that instance does not listen (yet). */
    void notifyRunningInstance (const juce::String& commandLine);

    /** In the running instance (after acquire): calls onAnotherStart on the message thread with the
        command line of every refused start. */
    void listen (std::function<void (const juce::String& commandLine)> onAnotherStart);

    /** True where this class does the check itself; elsewhere the framework's check applies. */
    static constexpr bool isOwnCheck() noexcept
    {
#if JUCE_LINUX || JUCE_BSD
        return true;
#else
        return false;
#endif
    }

private:
    void readPipe();

    juce::File lockFile, pipeFile;
    int lockHandle = -1;
    int pipeHandle = -1;
    bool createdPipe = false;
    std::string pending; // bytes of a command line still to be ended by a line feed
    std::function<void (const juce::String&)> listener;

    JUCE_DECLARE_NON_COPYABLE (SingleInstance)
};
