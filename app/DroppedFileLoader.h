#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

class GravikProcessor;

/** Takes the files a user hands the program from outside (dropped on its window, named on its
    command line) and says what became of each of them.

    A file goes into the first free sample player (`GravikProcessor::loadAudioFileIntoPlayer`) and is
    watched until the player holds it or its clip gives up; a file that cannot be decoded is then
    reported with the clip's own reason. A folder is added to the content library's scan folders
    through the deck, which refuses anything that is not a folder with a message of its own. A
    missing file and a drop no player can take are reported at once.

    Each outcome goes to the report function: the text, and whether it is a failure.

    Message thread only; the watch runs on a timer while any file is being loaded.
*/
class DroppedFileLoader : private juce::Timer
{
public:
    using Report = std::function<void (const juce::String& text, bool isFailure)>;

    DroppedFileLoader (GravikProcessor& processor, Report report);
    ~DroppedFileLoader() override;

    /** A file or folder; a relative path counts from the working folder. */
    void add (const juce::String& path);

    /** Files handed to players whose outcome is not known yet. */
    int getNumWaiting() const noexcept { return (int) waiting.size(); }

    /** Reports every file still loading as not loaded in time and stops watching them. */
    void giveUp();

private:
    struct Waiting
    {
        juce::File file;
        int player;
    };

    void timerCallback() override;
    /** Reports the outcome when there is one; true when the file is done with. */
    bool settle (const Waiting& entry);

    GravikProcessor& processor;
    Report report;
    std::vector<Waiting> waiting;
};
