#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The comparator with which the library's menus and the browser's table sort the children of a
    tree: by one property as text in natural order (runs of digits by value, letter case ignored), or
    by tree type when no property is set. Use it with juce::ValueTree::sort.
*/
class ValueTreeSorter
{
public:
    ValueTreeSorter() = default;
    ValueTreeSorter (const juce::Identifier& property, bool forwardsOrder)
    {
        setSortProperty (property, forwardsOrder);
    }

    void setSortProperty (const juce::Identifier& property, bool forwardsOrder)
    {
        sortProperty = property;
        forwards = forwardsOrder;
    }

    /** Negative, 0 or positive, as juce::ValueTree::sort expects. Invalid trees compare equal; with a
        property, a first tree without any property compares equal too. */
    int compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const;

private:
    juce::Identifier sortProperty;
    bool forwards = true;
};
