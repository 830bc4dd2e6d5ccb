#pragma once

#include "library/LibrarySectionFiles.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** The "Library Reader" thread: reads the saved section files once, when the library starts, into
    private trees, and hands them over through a callback (the library takes them in on the message
    thread). It never touches the library's own trees.

    The library owns it (it is on no shutdown list) and waits for it before saving. Asked to stop, it
    ends between two files and hands nothing over.
*/
class LibraryReader : public juce::Thread
{
public:
    struct Section
    {
        juce::String name;
        LibrarySectionFiles::Read read;
    };

    /** Called on this thread once, with every section file's outcome in section order. */
    explicit LibraryReader (std::function<void (std::vector<Section>)> onFinished);
    /** Asks the thread to stop and waits for it without killing it. */
    ~LibraryReader() override;

private:
    void run() override;

    std::function<void (std::vector<Section>)> finished;

    JUCE_DECLARE_NON_COPYABLE (LibraryReader)
};
