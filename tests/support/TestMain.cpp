#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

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
} // namespace

int main (int argc, char** argv)
{
    (void) gravik::test::allocationHooksLinked;
    ThrowAwayHome home;
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
