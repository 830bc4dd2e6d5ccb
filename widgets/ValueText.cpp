/*
 * Turns a parameter value into display text. format() works in steps that each rewrite the value,
 * prefix or unit for the next: fractions and ratios first, then thousands, then note names or a
 * plain number.
 */
#include "widgets/ValueText.h"

#include <cmath>

using namespace juce;

namespace
{
// n & (n - 1) clears the lowest set bit, which leaves zero only for a power of two.
bool isPowerOfTwoAboveOne (int64 n) noexcept { return n > 1 && (n & (n - 1)) == 0; }

int64 roundAway (float v) noexcept { return (int64) std::round (v); }

// Larger numbers get fewer decimals, and whole ones none: 0.5 gives "0.50", 3.14 gives "3.1" and
// 12.7 is cut to "12".
String numberText (float v)
{
    if (!std::isfinite (v))
        return String (v);

    if (std::trunc (v) == v && std::abs (v) < 9.0e18f)
        return String ((int64) v);

    if (v > 10.0f || v < -10.0f)
        return String ((int64) std::trunc (v));

    if (v > 1.0f || v < -1.0f)
        return String (v, 1);

    return String (v, 2);
}
} // namespace

String ValueText::noteName (int note)
{
    static const char* const names[]{"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

    if (note < 0 || note > 127)
        return {};

    // Note 60 gives "C4" and note 0 gives "C-1".
    return String (names[note % 12]) + String (note / 12 - 1);
}

String ValueText::format (const Inputs& in)
{
    auto v = in.value;
    auto prefix = in.valueFormat;
    auto unit = in.unit;

    if (in.beatType == 6)
        v = std::round (v);

    // A tempo-synced value without a beat type shows a plain number.
    if (unit == "meas")
        prefix = in.beatType != 0 ? "1/" : "";

    bool kiloScaling = true;

    if (prefix == "1/" || prefix == "1:")
    {
        if (v < 0.0f)
        {
            v = -v;
            prefix = "-" + prefix;
        }

        // Near zero the division below would blow up, and from 1 upwards there is no fraction to
        // show, so 2 with the unit "meas" reads "2 meas".
        if (v < 0.0001f || v + 0.0001f > 1.0f)
        {
            prefix = {};
        }
        else
        {
            v = 1.0f / v;
            unit = {};

            // 1/12 becomes 12, and 12 / 3 = 4 is a power of two, so it shows as "1/8 trip".
            if (isPowerOfTwoAboveOne (roundAway (v / 3.0f)))
            {
                v = std::round (v * 2.0f / 3.0f);
                unit = "trip";
            }

            // 3/8 becomes 2.667, and three times that is 8, so it shows as "1/4 dot".
            if (isPowerOfTwoAboveOne (roundAway (v * 3.0f)))
            {
                v = std::round (v * 3.0f * 0.5f);
                unit = "dot";
            }
        }
    }
    else if (prefix == ":1")
    {
        // 0.75 leaves 0.25 and reads "4.0:1". At exactly 1 the division has no result, so a fixed
        // prefix is used.
        const auto rest = 1.0f - v;
        prefix = rest == 0.0f ? String (CharPointer_UTF8 ("\xe2\x88\x9e:")) : String (1.0f / rest, 1) + ":";
        v = 1.0f;
        kiloScaling = false;
    }

    if (kiloScaling && v >= 1000.0f)
    {
        // 1500 ms becomes "1.5 s" and 2000 Hz becomes "2 kHz".
        unit = unit == "ms" ? String ("s") : "k" + unit;
        v /= 1000.0f;
    }

    // Only a semitone range that starts at 0 or above and ends beyond 24 is read as note numbers;
    // others print as plain numbers. Fractions are cut, so 60.9 is still "C4".
    if (unit == "semis" && in.rangeStart >= 0.0f && in.rangeEnd > 24.0f)
        return std::isfinite (v) && std::abs (v) < 1.0e6f ? noteName ((int) v) : String();

    return prefix + numberText (v) + " " + unit;
}
