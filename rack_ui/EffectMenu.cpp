/*
 * Builds the effects menu and acts on the number it returns. Both halves agree through id ranges:
 * handleResult tests 0, the manage id and 1000 to 1100 first, and leaves the rest to the slot as
 * an effect choice. The sort mode lives in one variable, so a new choice shows from the next build
 * on.
 */
#include "rack_ui/EffectMenu.h"

#include "effect_chain/KnownPlugins.h"
#include "effect_chain/PluginListWindow.h"
#include "effect_chain/PluginReferencer.h"
#include "plugin_base/ProcessorServices.h"

namespace EffectMenu
{
namespace
{
int sortMode = juce::KnownPluginList::sortByManufacturer; // message thread
}

int getSortMode() noexcept { return sortMode; }
void setSortMode (int mode) noexcept { sortMode = mode; }

juce::PopupMenu build()
{
    juce::PopupMenu menu;
    auto services = ProcessorServices::getShared();
    const auto effects = KnownPlugins::getKnownEffects (services->getKnownPluginList());
    juce::KnownPluginList::addToMenu (menu, effects, (juce::KnownPluginList::SortMethod) sortMode);

    menu.addSeparator();
    menu.addItem (managePluginsId, "Manage Plugins");

    juce::PopupMenu sortBy;
    // An id is 1000 plus its mode, which handleResult subtracts again: Folder returns 1005 and
    // sets mode 5.
    sortBy.addItem (1001, "ABC", true, sortMode == 1);
    sortBy.addItem (1002, "Category", true, sortMode == 2);
    sortBy.addItem (1003, "Manufacturer", true, sortMode == 3);
    sortBy.addItem (1005, "Folder", true, sortMode == 5);
    menu.addSubMenu ("Sort By", sortBy);
    return menu;
}

void handleResult (int result, PluginReferencer* slot)
{
    if (result == 0)
        return;

    if (result == managePluginsId)
    {
        auto services = ProcessorServices::getShared();
        PluginListWindow::open (services->getFormatManager(), services->getKnownPluginList());
        return;
    }

    if (result >= 1000 && result <= 1100)
    {
        sortMode = result - 1000;
        return;
    }

    if (slot != nullptr)
        slot->chooseFromMenu (result);
}
} // namespace EffectMenu
