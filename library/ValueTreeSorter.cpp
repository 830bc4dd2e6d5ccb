/*
 * Compares two trees by type name or by one property's text, so that "Pad 2" comes before "Pad
 * 10".
 */
#include "library/ValueTreeSorter.h"

int ValueTreeSorter::compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    if (!first.isValid() || !second.isValid())
        return 0;

    int result = 0;

    if (!sortProperty.isValid() || sortProperty.toString().isEmpty())
        result = first.getType().toString().compareNatural (second.getType().toString(), false);
    else if (first.getNumProperties() == 0)
        return 0;
    else
        result = first[sortProperty].toString().compareNatural (second[sortProperty].toString(), false);

    // Negating turns the order round and leaves equal trees at 0.
    return forwards ? result : -result;
}
