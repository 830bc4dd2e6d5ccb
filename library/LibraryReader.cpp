/*
 * Collects the read outcome of each section in a local vector and moves it to the callback in one
 * call, so the receiver gets all sections or none.
 */
#include "library/LibraryReader.h"

LibraryReader::LibraryReader (std::function<void (std::vector<Section>)> onFinished)
    : juce::Thread ("Library Reader"), finished (std::move (onFinished))
{
}

LibraryReader::~LibraryReader()
{
    signalThreadShouldExit();
    // No timeout: run() still uses the callback member.
    waitForThreadToExit (-1);
}

void LibraryReader::run()
{
    std::vector<Section> sections;

    for (const auto& name : LibrarySectionFiles::sectionNames())
    {
        if (threadShouldExit())
            return;

        sections.push_back ({name, LibrarySectionFiles::read (name)});
    }

    if (!threadShouldExit() && finished != nullptr)
        finished (std::move (sections));
}
