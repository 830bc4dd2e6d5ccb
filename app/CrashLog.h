#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** The crash log: the stack backtrace of the thread that crashed, written as UTF-8 text with CR LF
    line ends to "crashLog" in the user data folder. The next start of the web client sends the file
    and deletes it.

    Only the standalone program installs the handler (`installHandler`): a plug-in must not replace its
    host's. On Linux and macOS the handler is a signal handler for the fatal signals; everything it
    needs (the file names, the backtrace buffer, its own stack) is prepared at installation, so the
    handler itself only makes async-signal-safe calls. It writes the log beside the final file and
    renames it into place, then lets the signal end the process as it would have. On Windows the
    framework's unhandled-exception filter calls `write`.
*/
class CrashLog
{
public:
    /** The log file: "crashLog" in the user data folder. */
    static juce::File getFile();

    /** The backtrace as it is stored: white space trimmed at both ends, every line feed not already
        preceded by a carriage return turned into CR LF. */
    static juce::String toLogText (const juce::String& backtrace);

    /** Replaces the file by the backtrace in log form (through a temporary file). Writes nothing and
        returns false when the trimmed backtrace is empty, so an earlier log is kept. */
    static bool write (const juce::File& file, const juce::String& backtrace);

    /** Installs the process's crash handler, writing to the given file (the data folder's log by
        default). Standalone program only; call it once at start-up on the main thread. */
    static void installHandler();
    static void installHandler (const juce::File& logFile);

    /** Copies bytes, turning each lone line feed into CR LF. `previous` carries the last byte seen
        from one call to the next, so a text can be converted in pieces; the output must have room for
        twice the input. Returns the bytes written. Async-signal-safe. */
    static size_t convertLineEnds (const char* input, size_t length, char* output, char& previous) noexcept;
};
