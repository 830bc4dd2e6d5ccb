/*
 * Hands out one shared set of services while somebody holds it, and makes a new one from the
 * installed source, or a plain one, when nobody does. The registry keeps a weak pointer, so the
 * holders' own pointers decide how long the set lives.
 */
#include "library_ui/LibraryServices.h"

#include "library/AudioPlayer.h"
#include "library/LibraryManager.h"
#include "library_ui/PreviewRequests.h"
#include "plugin_base/ProcessorServices.h"

#include <juce_events/juce_events.h>

namespace
{
struct Registry
{
    std::function<std::shared_ptr<LibraryServices>()> source;
    std::weak_ptr<LibraryServices> live;
};

Registry& registry()
{
    static Registry r; // message thread only
    return r;
}

/** What the plain services own: made and destroyed on the message thread. */
struct PlainParts
{
    AudioPlayer player;
    LibraryManager library;
};
} // namespace

LibraryServices::LibraryServices (std::shared_ptr<void> ownerToKeep, LibraryManager& libraryToUse,
                                  AudioPlayer& playerToUse, std::function<bool()> staffTestToUse)
    : owner (std::move (ownerToKeep)), library (libraryToUse), player (playerToUse),
      staffTest (std::move (staffTestToUse)), preview (std::make_unique<PreviewRequests> (player))
{
}

LibraryServices::~LibraryServices() = default;

std::shared_ptr<LibraryServices> LibraryServices::getShared()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& r = registry();
    if (auto live = r.live.lock())
        return live;

    auto made = r.source ? r.source() : makePlain();
    r.live = made;
    return made;
}

void LibraryServices::setSharedSource (std::function<std::shared_ptr<LibraryServices>()> source)
{
    auto& r = registry();
    r.source = std::move (source);
    // Forgetting the live set makes the next getShared ask the new source, even while earlier
    // views still hold the old set.
    r.live.reset();
}

std::shared_ptr<LibraryServices> LibraryServices::makePlain()
{
    auto parts = std::make_shared<PlainParts>();
    // Both references are taken before parts is moved from; they stay good because the move hands
    // on the pointer, not the object.
    auto& library = parts->library;
    auto& player = parts->player;
    return std::make_shared<LibraryServices> (std::move (parts), library, player,
                                              [] { return ProcessorServices::getShared()->isStaffUser(); });
}

bool LibraryServices::isStaffUser() const { return staffTest != nullptr && staffTest(); }
