/*
 * Turns a memory block into spaced hex text and back; the reader carries one pending digit between
 * characters, so it depends on no fixed spacing.
 */
#include "effect_chain/HexStateText.h"

juce::String HexStateText::fromBytes (const juce::MemoryBlock& bytes)
{
    // The framework writes lower-case digits with one space after each byte but the last.
    return juce::String::toHexString (bytes.getData(), (int) bytes.getSize(), 1);
}

juce::MemoryBlock HexStateText::toBytes (const juce::String& text)
{
    juce::MemoryBlock bytes;
    // A byte takes at least two characters, so this bound keeps the writes below in range: "3f a"
    // reserves 2 bytes, fills 1 and is trimmed to 1.
    bytes.ensureSize ((size_t) text.length() / 2);

    size_t numBytes = 0;
    int pending = -1;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance());
        if (digit < 0)
            continue;

        if (pending < 0)
        {
            pending = digit;
            continue;
        }

        bytes[numBytes++] = (char) ((pending << 4) | digit);
        pending = -1;
    }

    bytes.setSize (numBytes);
    return bytes;
}
