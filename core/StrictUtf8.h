#pragma once

#include <juce_core/juce_core.h>

/** UTF-8 as the standard defines it, for bytes from outside the program: every character in its
    shortest form, no UTF-16 surrogate halves, nothing beyond U+10FFFF, nothing cut short.

    The framework's own check lets longer forms through (two bytes for a dot, or for the terminator),
    which its string then turns into the short form or cuts at: text read that way is not the text
    written back. Readers of names and texts refuse what this refuses. Pure functions; any thread.
*/
namespace StrictUtf8
{
/** Walks the bytes, handing each character's code point to `accept` in order; false at the first
    malformed character or the first one `accept` refuses. */
template <typename Accept>
bool forEachCharacter (const void* data, size_t numBytes, Accept&& accept)
{
    const auto* p = static_cast<const juce::uint8*> (data);
    const auto* const end = p + numBytes;

    while (p < end)
    {
        const auto lead = *p++;
        juce::uint32 value = lead;
        juce::uint32 smallest = 0;
        int extra = 0;

        if (lead >= 0x80)
        {
            if ((lead & 0xe0) == 0xc0)
            {
                extra = 1;
                value = lead & 0x1f;
                smallest = 0x80;
            }
            else if ((lead & 0xf0) == 0xe0)
            {
                extra = 2;
                value = lead & 0x0f;
                smallest = 0x800;
            }
            else if ((lead & 0xf8) == 0xf0)
            {
                extra = 3;
                value = lead & 0x07;
                smallest = 0x10000;
            }
            else
            {
                return false; // a continuation byte without a lead, or no UTF-8 lead at all
            }

            if (end - p < extra)
                return false;

            for (int i = 0; i < extra; ++i)
            {
                const auto next = *p++;

                if ((next & 0xc0) != 0x80)
                    return false;

                value = (value << 6) | (next & 0x3f);
            }

            if (value < smallest || (value >= 0xd800 && value <= 0xdfff) || value > 0x10ffff)
                return false;
        }

        if (!accept (value))
            return false;
    }

    return true;
}

/** True when the bytes are well-formed UTF-8 (see above). */
inline bool isWellFormed (const void* data, size_t numBytes)
{
    return forEachCharacter (data, numBytes, [] (juce::uint32) { return true; });
}
} // namespace StrictUtf8
