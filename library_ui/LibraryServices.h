#pragma once

#include <functional>
#include <memory>

class AudioPlayer;
class LibraryManager;
class PreviewRequests;

/** What the library views need of the process-wide shared state: the content library (with the web
    client the browser shares), the one preview player, and whether the signed-in user is staff.

    The shared state lives above these views, so they never name it: it installs a source here at
    start-up (`setSharedSource`), and each view holds the services it was given for its whole life,
    which keeps what stands behind them alive. Without a source (tests of this folder), a plain set
    answers with a library and a player of its own and nobody counted as staff.

    One services object exists while somebody holds it; views made meanwhile share it, and with it
    the preview requests, so that only one preview is pending or playing at a time in the process.

    Threads: made, used and released on the message thread.
*/
class LibraryServices
{
public:
    /** The services of the parts given; owner keeps them alive and goes last. */
    LibraryServices (std::shared_ptr<void> owner, LibraryManager& library, AudioPlayer& player,
                     std::function<bool()> staffTest);
    ~LibraryServices();

    /** The services in force: the live ones, else new ones from the installed source (or plain ones). */
    static std::shared_ptr<LibraryServices> getShared();

    /** Installs the source that getShared asks when no services are alive; an empty function goes
        back to the plain services. Services already handed out stay as they are. */
    static void setSharedSource (std::function<std::shared_ptr<LibraryServices>()> source);

    /** Plain services: a library and a preview player of their own (tests of this folder). */
    static std::shared_ptr<LibraryServices> makePlain();

    LibraryManager& getLibraryManager() noexcept { return library; }
    AudioPlayer& getAudioPlayer() noexcept { return player; }

    /** The previews the views start: one at a time, web reads off the message thread. */
    PreviewRequests& getPreview() noexcept { return *preview; }

    /** True when the signed-in user is one of the maker's staff (the staff menus only). */
    bool isStaffUser() const;

private:
    std::shared_ptr<void> owner; // first: goes last
    LibraryManager& library;
    AudioPlayer& player;
    std::function<bool()> staffTest;
    std::unique_ptr<PreviewRequests> preview; // after the player's owner: goes before it
};
