#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace gravik::test
{
extern int allocationHooksLinked;
}

namespace
{
/** Every test process gets a throw-away home folder, so nothing a test does can reach the user's
    real data folders even where a test forgets to redirect them. */
class ThrowAwayHome
{
public:
    ThrowAwayHome()
    {
        char pattern[] = "/tmp/gravik-test-home-XXXXXX";
        if (auto* made = mkdtemp (pattern))
        {
            folder = made;
            setenv ("HOME", made, 1);
            unsetenv ("XDG_CONFIG_HOME");
            unsetenv ("XDG_DATA_HOME");
            unsetenv ("XDG_CACHE_HOME");
        }
    }

    ~ThrowAwayHome()
    {
        if (folder.isNotEmpty())
            juce::File (folder).deleteRecursively();
    }

private:
    juce::String folder;
};

/** Ends the process's children that are still there when the tests are done.

    The framework starts short helper programs by fork and exec (the display's scale query, for one);
    under the sanitizers a child forked while another thread holds the allocator's lock hangs before
    its exec and spins for ever. A test process leaves none of them behind.
*/
std::string readSmallFile (const std::string& path)
{
    std::string text;
    const int file = open (path.c_str(), O_RDONLY);
    if (file < 0)
        return text;

    char buffer[1024];
    ssize_t got = 0;
    while ((got = read (file, buffer, sizeof (buffer))) > 0)
        text.append (buffer, (size_t) got);
    close (file);
    return text;
}

void endLeftoverChildren()
{
    const auto self = (int) getpid();
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto pid = entry.getFileName().getIntValue();
        if (pid <= 0)
            continue;

        // The parent's pid follows the state after the command name, which may hold spaces.
        // Read with plain calls: the framework's reading trusts the size, which is 0 for these files,
        // and a stream throws when the process ends while it reads.
        const auto stat = readSmallFile (entry.getChildFile ("stat").getFullPathName().toStdString());
        const auto afterName = stat.rfind (')');
        if (afterName == std::string::npos)
            continue;

        std::istringstream rest (stat.substr (afterName + 1));
        std::string state;
        int parent = 0;
        if ((rest >> state >> parent) && parent == self)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    (void) gravik::test::allocationHooksLinked;
    ThrowAwayHome home;
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    ::testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();
    endLeftoverChildren();
    return result;
}
