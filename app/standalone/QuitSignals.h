#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** Turns the signals that ask a program to end (SIGTERM, SIGINT, SIGHUP) into the program's normal
    quit on the message thread, so that ending it from a shell, a session manager or a service
    saves its settings and user data as closing the window does.

    The signal handler only writes one byte into a pipe (async-signal-safe); the message thread
    reads the pipe (on Linux through the framework's event loop, elsewhere with a short timer) and
    calls the quit request. The crash log's handlers take the fatal signals, which this class
    leaves alone, so the two work side by side.

    Standalone program only; one object at a time, created and destroyed on the message thread.
    Windows has no such signals for a windowed program: there the class does nothing.
*/
class QuitSignals : private juce::Timer
{
public:
    /** Installs the handlers; onQuitRequest runs on the message thread after each signal (signals
        that arrive together ask once). */
    explicit QuitSignals (std::function<void()> onQuitRequest);

    /** Puts the earlier handlers back. */
    ~QuitSignals() override;

private:
    void timerCallback() override;
    void takeSignals();

    std::function<void()> quitRequest;
    bool installed = false;

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
