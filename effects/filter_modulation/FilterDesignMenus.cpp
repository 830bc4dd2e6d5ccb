/*
 * Supplies the family and type lists for the filter menus and decides which type stays selected
 * when the family changes. Both fill functions go through one helper, and selecting an entry
 * afterwards is left to the caller.
 */
#include "effects/filter_modulation/FilterDesignMenus.h"

namespace FilterDesignMenus
{
const std::vector<Item>& familyItems()
{
    static const std::vector<Item> items{{"RBJ Biquad", 1}, {"Butterworth", 2}, {"Chebyshev I", 3}, {"Chebyshev II", 4},
                                         {"Elliptic", 5},   {"Bessel", 6},      {"Legendre", 7},    {"Custom", 8}};
    return items;
}

std::vector<Item> typeItems (int family)
{
    // Ids keep their meaning across families 1 to 7, hence the gap at 3 where there is only one
    // band pass. Family 8 reuses 1 and 2 for its own types.
    switch (family)
    {
        case 1:
            return {{"Low Pass", 1},  {"High Pass", 2},  {"Band Pass 1", 3}, {"Band Pass 2", 4}, {"Band Stop", 5},
                    {"Low Shelf", 6}, {"High Shelf", 7}, {"Band Shelf", 8},  {"All Pass", 9}};
        case 2:
        case 3:
        case 4:
            return {{"Low Pass", 1},  {"High Pass", 2},  {"Band Pass", 4}, {"Band Stop", 5},
                    {"Low Shelf", 6}, {"High Shelf", 7}, {"Band Shelf", 8}};
        case 5:
        case 6:
        case 7:
            return {{"Low Pass", 1}, {"High Pass", 2}, {"Band Pass", 4}, {"Band Stop", 5}};
        case 8:
            return {{"Two-Pole", 1}, {"One-Pole", 2}};
        default:
            return {};
    }
}

namespace
{
void fill (juce::ComboBox& box, const std::vector<Item>& items)
{
    box.clear (juce::dontSendNotification);
    for (const auto& item : items)
        box.addItem (item.text, item.id);
}
} // namespace

void fillFilterFamilyMenu (juce::ComboBox& box) { fill (box, familyItems()); }

void fillFilterTypeMenu (juce::ComboBox& box, int family) { fill (box, typeItems (family)); }

int typeAfterFamilyChange (int family, int rememberedType)
{
    // Matches by id, not by text: 6 carried into family 5 falls back to 1, while 2 carried into
    // family 8 selects "One-Pole".
    for (const auto& item : typeItems (family))
        if (item.id == rememberedType)
            return rememberedType;
    return 1;
}
} // namespace FilterDesignMenus
