#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PluginReferencer;

/** The menu of known effects that effect rows and the effects rack's selectors open, with its
    "Sort By" submenu. The sort mode is one process-wide value (not saved), shared by every row and
    selector: 1 alphabetical, 2 by category, 3 by manufacturer (at start), 5 by folder.

    Message thread only.
*/
namespace EffectMenu
{
int getSortMode() noexcept;
void setSortMode (int mode) noexcept;

/** The id of the "Manage Plugins" item, which opens the plug-in list. */
constexpr int managePluginsId = 204;

/** The known effects grouped by the sort mode (ids from PluginReferencer::menuIdBase), then
    "Manage Plugins" and the "Sort By" submenu (1001, 1002, 1003, 1005; the mode ticked). */
juce::PopupMenu build();

/** Carries out a result: 0 nothing; "Manage Plugins" opens the plug-in list; 1000 to 1100 set the sort
    mode; anything else goes to the slot (null when it went away: ignored). */
void handleResult (int result, PluginReferencer* slot);
} // namespace EffectMenu
