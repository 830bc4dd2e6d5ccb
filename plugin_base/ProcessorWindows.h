#pragma once

#include <functional>

/** Closes the windows that belong to a processor before the processor goes, so no panel outlives
    what it shows. Windows live in floors above the processors (the settings windows of the widget
    kit), so those floors install a closer here; the processor calls `closeAllFor` as its
    background work stops, which happens first in every processor's destructor.

    Only the windows of that processor close: in a host with several instances, the others keep
    theirs. Message thread only.
*/
class ProcessorWindows
{
public:
    using Closer = std::function<void (const void* owner)>;

    /** Installs a closer under a key; installing again under the same key replaces it. */
    static void install (const char* key, Closer closer);

    /** Runs every installed closer for the owner. */
    static void closeAllFor (const void* owner);
};
