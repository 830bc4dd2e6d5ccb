/*
 * Checks how a parameter value becomes text, using a table of inputs with their expected strings
 * and then the limits of the note names. The unit, the format, the beat type and the range
 * together choose the notation.
 */
#include "widgets/ValueText.h"

#include <gtest/gtest.h>

namespace ValueTextTests
{

using namespace juce;

// The defaults stand for a parameter with no special format, no beat type and a range of 0 to 1,
// so a row names only what its rule depends on.
ValueText::Inputs make (float v, String unit, String format = {}, int beatType = 0, float start = 0.0f,
                        float end = 1.0f)
{
    ValueText::Inputs in;
    in.value = v;
    in.unit = std::move (unit);
    in.valueFormat = std::move (format);
    in.beatType = beatType;
    in.rangeStart = start;
    in.rangeEnd = end;
    return in;
}

TEST (ValueText, FollowsTheNotationRulesOfEveryUnit)
{
    // The bytes are UTF-8, which String must be told, since it takes a plain literal as ASCII.
    const String infinity (CharPointer_UTF8 ("\xe2\x88\x9e"));

    struct Case
    {
        ValueText::Inputs in;
        String text;
    };

    // Some results are cut and not rounded: 999.9 Hz gives 999. A triplet eighth is 1/8 * 2/3 =
    // 1/12 and a dotted quarter is 1/4 * 1.5 = 0.375. A ratio is 1 / (1 - value), so 0.75 gives 4
    // and 1 gives infinity. Semitones become note names with the range 0 to 127 but stay a number
    // with -24 to 24. The trailing spaces are part of the expected text.
    const Case cases[]{
        {make (440.0f, "Hz"), "440 Hz"},
        {make (1500.0f, "Hz"), "1.5 kHz"},
        {make (1000.0f, "Hz"), "1 kHz"},
        {make (999.9f, "Hz"), "999 Hz"},
        {make (12.7f, "%"), "12 %"},
        {make (5.33f, "dB"), "5.3 dB"},
        {make (-0.5f, "dB"), "-0.50 dB"},
        {make (0.5f, "%"), "0.50 %"},
        {make (2500.0f, "ms"), "2.5 s"},
        {make (1000.0f, "ms"), "1 s"},
        {make (0.25f, "meas", {}, 5), "1/4 "},
        {make (1.0f / 12.0f, "meas", {}, 5), "1/8 trip"},
        {make (0.375f, "meas", {}, 5), "1/4 dot"},
        {make (2.0f, "meas", {}, 5), "2 meas"},
        {make (0.25f, "meas", {}, 0), "0.25 meas"},
        {make (-0.25f, {}, "1/"), "-1/4 "},
        {make (0.75f, {}, ":1"), "4.0:1 "},
        {make (0.5f, {}, ":1"), "2.0:1 "},
        {make (0.0f, {}, ":1"), "1.0:1 "},
        {make (1.0f, {}, ":1"), infinity + ":1 "},
        {make (60.0f, "semis", {}, 0, 0.0f, 127.0f), "C4"},
        {make (61.0f, "semis", {}, 0, 0.0f, 127.0f), "Db4"},
        {make (7.0f, "semis", {}, 0, -24.0f, 24.0f), "7 semis"},
        {make (3.6f, "", {}, 6), "4 "},
    };

    for (const auto& c : cases)
        EXPECT_EQ (ValueText::format (c.in), c.text) << "value " << c.in.value << " unit " << c.in.unit;
}

TEST (ValueText, NoteNamesCoverTheMidiRangeOnly)
{
    EXPECT_EQ (ValueText::noteName (0), "C-1");
    // 127 = 10 * 12 + 7, the seventh semitone above C, in octave 10 - 1 = 9.
    EXPECT_EQ (ValueText::noteName (127), "G9");
    EXPECT_EQ (ValueText::noteName (128), "");
    EXPECT_EQ (ValueText::noteName (-1), "");
    EXPECT_EQ (ValueText::format (make (200.0f, "semis", {}, 0, 0.0f, 127.0f)), "");
}

} // namespace ValueTextTests
