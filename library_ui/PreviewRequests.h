#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <optional>

class AudioPlayer;
class ServiceConnection;

/** The previews the library views start, all through the process's one preview player, one at a
    time.

    A local audio file plays at once. A web address plays its local copy when that is on disk;
    otherwise the start of it is read on this object's thread "Preview Fetch" and handed to the
    player on the message thread when it arrives, so the message thread never waits for the web. A
    newer request or a stop cancels a read under way, and its bytes are never played. Only addresses
    on the web service are read (the player's rule).

    Views ask `isPreviewing` for the source they started, to draw a stop icon while it is pending or
    sounding. A view may go while its preview is pending: nothing here refers to views.

    Threads: everything on the message thread except the read, which runs on the fetch thread.
*/
class PreviewRequests : private juce::Thread, private juce::AsyncUpdater
{
public:
    explicit PreviewRequests (AudioPlayer& player);
    /** Cancels a read under way and waits for the fetch thread to end (it ends at once). */
    ~PreviewRequests() override;

    /** Starts a preview of a source: an absolute path of a local file, or a web address. Anything
        else stops what plays. */
    void play (const juce::String& source);

    /** Stops what plays and drops a pending read. */
    void stop();

    /** True from `play` of the source until it has stopped sounding (or failed to load), while no
        other source was asked for meanwhile. */
    bool isPreviewing (const juce::String& source) const;

    /** True while the read of the last requested web address has not arrived. */
    bool isPending() const noexcept { return pending; }

private:
    struct Job;

    void run() override;
    void handleAsyncUpdate() override;
    void dropPendingRead();
    void playLocalFile (const juce::File& file);

    AudioPlayer& player;
    juce::String requestedSource; // message thread: what a view asked for
    juce::String playedSource;    // message thread: what the player reports while it plays that
    bool pending = false;         // message thread

    juce::CriticalSection jobLock;       // guards the three below (message and fetch thread)
    std::unique_ptr<Job> waiting;        // a read not yet taken by the fetch thread
    std::unique_ptr<Job> arrived;        // a read done, not yet played
    ServiceConnection* active = nullptr; // the connection of the read under way, for cancelling
    int generation = 0;                  // raised by every request and stop; a read of an older one is dropped

    JUCE_DECLARE_NON_COPYABLE (PreviewRequests)
};
