#include "app/CrashLog.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace CrashLogTests
{

/** True when every line feed of the text follows a carriage return and every carriage return is
    followed by a line feed. */
bool hasOnlyCrLfLineEnds (const juce::String& text)
{
    for (int i = 0; i < text.length(); ++i)
    {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
        if (text[i] == '\r' && (i + 1 >= text.length() || text[i + 1] != '\n'))
            return false;
    }
    return true;
}

TEST (CrashLog, LogTextIsTrimmedWithCrLfBetweenLines)
{
    struct Case
    {
        const char* backtrace;
        const char* expected;
    };

    const Case cases[]{
        {"0: main\n1: start\r\n2: libc", "0: main\r\n1: start\r\n2: libc"},
        {"  \n0: main\n1: start\n\n", "0: main\r\n1: start"},
        {"one line", "one line"},
        {"a\n\nb", "a\r\n\r\nb"},
        {"a\r\n\r\nb", "a\r\n\r\nb"},
        {" \r\n\t ", ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ (CrashLog::toLogText (c.backtrace), juce::String (c.expected)) << c.backtrace;
}

TEST (CrashLog, LineEndsConvertAcrossPieces)
{
    // A CR at the end of one piece and its LF at the start of the next stay one line end.
    const juce::String text ("a\r\nb\nc\r\nd");
    const auto* bytes = text.toRawUTF8();
    const auto length = (size_t) text.getNumBytesAsUTF8();

    for (size_t split = 0; split <= length; ++split)
    {
        char output[64]{};
        char previous = 0;
        auto written = CrashLog::convertLineEnds (bytes, split, output, previous);
        written += CrashLog::convertLineEnds (bytes + split, length - split, output + written, previous);
        EXPECT_EQ (juce::String (output, written), "a\r\nb\r\nc\r\nd") << "split at " << split;
    }
}

TEST (CrashLog, EmptyBacktraceKeepsTheEarlierLog)
{
    gravik::test::TempDataRoot folders;
    const auto file = folders.root.getChildFile ("crashLog");

    ASSERT_TRUE (CrashLog::write (file, "0: first\n1: crash"));
    EXPECT_EQ (file.loadFileAsString(), "0: first\r\n1: crash");

    EXPECT_FALSE (CrashLog::write (file, " \n "));
    EXPECT_EQ (file.loadFileAsString(), "0: first\r\n1: crash");

    ASSERT_TRUE (CrashLog::write (file, "0: second"));
    EXPECT_EQ (file.loadFileAsString(), "0: second");
    EXPECT_EQ (folders.root.getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST (CrashLog, DefaultFileIsInTheUserDataFolder)
{
    gravik::test::TempDataRoot folders;
    EXPECT_EQ (CrashLog::getFile(), SharedConstants::userDataFolder().getChildFile ("crashLog"));
}

TEST (CrashLog, FatalSignalWritesTheBacktraceAndStillEndsTheProcess)
{
    gravik::test::TempDataRoot folders;

    for (const auto signalNumber : {SIGSEGV, SIGABRT, SIGFPE})
    {
        const auto file = folders.root.getChildFile ("logs").getChildFile ("crashLog");
        file.deleteFile();

        const auto child = fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            CrashLog::installHandler (file);
            std::raise (signalNumber);
            _exit (0); // only reached when the signal did not end the process
        }

        int status = 0;
        ASSERT_EQ (waitpid (child, &status, 0), child);
        EXPECT_TRUE (WIFSIGNALED (status)) << "signal " << signalNumber;
        if (WIFSIGNALED (status))
            EXPECT_EQ (WTERMSIG (status), signalNumber);

        const auto log = file.loadFileAsString();
        EXPECT_TRUE (log.contains ("\r\n")) << log;
        EXPECT_TRUE (log.contains ("[0x")) << log; // frame addresses of the backtrace
        EXPECT_TRUE (hasOnlyCrLfLineEnds (log));
        EXPECT_EQ (log, log.trim());
        // Only the log is left: the working files beside it are gone.
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
    }
}

} // namespace CrashLogTests
