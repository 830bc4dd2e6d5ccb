#pragma once

#include <juce_core/juce_core.h>

/** The one rule by which a parameter's plain value becomes the text its controls show: beat
    fractions with triplet and dotted marks, ratios, kilo and second scaling, note names, and a
    number of decimals chosen by magnitude. Pure; any thread.
*/
namespace ValueText
{
/** What the text is made from, all read from the parameter and its shared value. */
struct Inputs
{
    float value = 0.0f;       // the current plain value
    juce::String valueFormat; // "1/", "1:", ":1" or empty
    juce::String unit;        // "Hz", "ms", "meas", "semis", ...
    int beatType = 0;         // the beat quantisation type
    float rangeStart = 0.0f;  // the active range, for note names
    float rangeEnd = 1.0f;
};

/** The value as text, e.g. "1.5 kHz", "1/8 trip", "4.0:1 ", "C4". The number is always followed by
    one blank and the unit, also when the unit is empty. */
juce::String format (const Inputs& in);

/** The flat name and octave of a MIDI note ("C4" for 60); empty outside 0..127. */
juce::String noteName (int note);
} // namespace ValueText
