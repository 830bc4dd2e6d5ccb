#pragma once

#include <juce_core/juce_core.h>

/** Numbers read back from stored states (host blocks, presets, settings files), which may hold
    anything: not-a-number, infinities, values beyond any integer, texts. A plain cast of such a
    number is undefined behaviour; these conversions never are, and say what a broken number
    becomes. Any thread but the audio thread (reading a text allocates).

    Readers of stored states (parameter states, MIDI maps, the oscillator) use them for every
    stored value they turn into an int, a float, a flag or a text.
*/
namespace StoredValue
{
/** The value truncated toward zero like a cast, clamped to the int range first; not a number
    gives the fallback. */
int toIntClamped (double value, int fallback = 0) noexcept;

/** The same for a stored value: ints and flags as they are, 64-bit ints clamped, texts read as
    numbers; anything else (nothing, objects, arrays, data) gives the fallback. */
int toIntClamped (const juce::var& stored, int fallback = 0) noexcept;

/** The stored value as a finite double; texts are read as numbers. Not a number, an infinity or
    anything that is no number gives the fallback. */
double toFiniteDouble (const juce::var& stored, double fallback) noexcept;

/** The value as a float when it is finite and a float holds it; otherwise (an overflow would make
    it infinite) the fallback. */
float toFiniteFloat (double value, float fallback) noexcept;
float toFiniteFloat (const juce::var& stored, float fallback) noexcept;

/** The stored value as a flag: flags as they are; numbers true when their whole part is not 0;
    texts "true" and "yes" (any case) true, others read as numbers. Not a number and anything that
    is no number give the fallback. */
bool toBool (const juce::var& stored, bool fallback) noexcept;
/** The stored value when it is a text; anything else gives the fallback. (The framework's text of
    a stored not-a-number is itself undefined behaviour, and no writer stores texts as numbers.) */
juce::String toText (const juce::var& stored, const juce::String& fallback);
} // namespace StoredValue
