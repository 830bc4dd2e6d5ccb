#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The two menus that choose a filter design by family and type, shared by the dynamic filter's and
    the parametric EQ's editors. Ids are the numbering of the filter factory, so a menu choice is the
    pair the processor installs. Message thread only.
*/
namespace FilterDesignMenus
{
struct Item
{
    juce::String text;
    int id;
};

/** The families: "RBJ Biquad" 1 .. "Custom" 8. */
const std::vector<Item>& familyItems();
/** The types a family offers (empty for an unknown family). */
std::vector<Item> typeItems (int family);

/** Clears the box and fills it with the families; nothing is selected and no one is told. */
void fillFilterFamilyMenu (juce::ComboBox& box);
/** Clears the box and fills it with the family's types; nothing is selected and no one is told. */
void fillFilterTypeMenu (juce::ComboBox& box, int family);

/** The type a family's menu selects after a family change: the remembered one when the family offers
    it, else "Low Pass" (id 1). */
int typeAfterFamilyChange (int family, int rememberedType);
} // namespace FilterDesignMenus
