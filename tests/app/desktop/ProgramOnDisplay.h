#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>

namespace gravik::test
{
/** A program started by a test with its own environment (added to the test's), its standard output
    and error gathered in a file, and its process id known, so that its windows can be found and it
    can be asked to end. Killed when it is still running at destruction. */
class SpawnedProgram
{
public:
    SpawnedProgram (const juce::File& program, const juce::StringArray& arguments,
                    const juce::StringPairArray& environment, const juce::File& outputFile);
    ~SpawnedProgram();

    bool started() const noexcept { return pid > 0; }
    int getPid() const noexcept { return pid; }
    bool isRunning();
    /** Everything the program wrote so far. */
    juce::String getOutput() const;
    /** Waits until the program has ended; its exit code, or nothing when it is still running. */
    std::optional<int> waitForExit (int timeoutMs);
    void terminate();

private:
    int pid = -1;
    std::optional<int> exitCode;
    juce::File outputFile;
};

/** A virtual X display of the test's own (Xvfb, 1280 x 1024, 24 bits), so no other test's windows
    lie over the program's. */
class OwnDisplay
{
public:
    explicit OwnDisplay (const juce::File& folder);
    ~OwnDisplay();

    /** ":<number>", or empty when the server did not start. */
    juce::String getName() const { return name; }

private:
    std::unique_ptr<SpawnedProgram> server;
    juce::String name;
};

/** The X side of a test: finds a process's top-level window, reads it from the screen, and moves and
    presses the pointer as a user would (XTest). */
class DisplayProbe
{
public:
    explicit DisplayProbe (const juce::String& displayName);
    ~DisplayProbe();

    bool isOpen() const noexcept { return display != nullptr; }

    /** The process's mapped top-level window of at least that size, or 0. */
    unsigned long findWindow (int pid, int minimumWidth = 100, int minimumHeight = 100);
    /** The window's place on the screen. */
    juce::Rectangle<int> getBounds (unsigned long window);
    /** What the screen shows of the window now. */
    juce::Image capture (unsigned long window);
    void raise (unsigned long window);
    void press (juce::Point<int> screenPosition);
    void release (juce::Point<int> screenPosition);
    /** Asks the window to close as the title bar's close button would (WM_DELETE_WINDOW). */
    void requestClose (unsigned long window);

private:
    void* display = nullptr;
};
} // namespace gravik::test
