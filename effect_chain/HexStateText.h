#pragma once

#include <juce_core/juce_core.h>

/** The text form of a processor's state block inside a chain's slot tree: lower-case hexadecimal, two
    digits per byte, bytes separated by single spaces.

    Reading is lenient about layout and strict about digits: pairs of hex digits make bytes, any other
    character is skipped, and a lone last digit is dropped. Pure functions; any thread.
*/
struct HexStateText
{
    static juce::String fromBytes (const juce::MemoryBlock& bytes);
    static juce::MemoryBlock toBytes (const juce::String& text);
};
