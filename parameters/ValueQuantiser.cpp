/*
 * Pulls beat lengths and semitone values onto musical grids and builds the menus that offer those
 * choices. quantiseValue works on the magnitude, picks a rule by beat type and puts the sign back;
 * its dotted, straight, triplet and common rules start from nearestPowerOfTwo. snapToScale
 * searches a 12-bit mask upwards from the value's place above the base key. Apart from constant
 * tables, nothing is kept between calls.
 */
#include "parameters/ValueQuantiser.h"

#include <cmath>

namespace ValueQuantiser
{
// 2741 is 2048 + 512 + 128 + 32 + 16 + 4 + 1, so major holds 0, 2, 4, 5, 7, 9 and 11 semitones.
// The mask also forms the menu id and decides the tick, so no two entries may share one.
const std::array<Scale, 18>& scales()
{
    static const std::array<Scale, 18> all{{{"none", 1},
                                            {"semis", 4095},
                                            {"major", 2741},
                                            {"minor", 1453},
                                            {"maj pent", 661},
                                            {"min pent", 1193},
                                            {"maj blue", 669},
                                            {"min blue", 1257},
                                            {"spanish", 1459},
                                            {"gypsy", 2483},
                                            {"mixolydian", 1717},
                                            {"dorian", 1709},
                                            {"phrygian", 1451},
                                            {"locrian", 2773},
                                            {"whole tone", 1365},
                                            {"diminished", 2925},
                                            {"half Dim", 1755},
                                            {"Mel Minor Asc", 2733}}};
    return all;
}

const std::array<const char*, 12>& keyNames()
{
    static const std::array<const char*, 12> names{"C ", "C#", "D ", "Eb", "E ", "F ",
                                                   "F#", "G ", "Ab", "A ", "Bb", "B "};
    return names;
}

double nearestPowerOfTwo (double x)
{
    if (x == 0.0)
        return 0.0;

    return std::pow (2.0, std::round (std::log2 (std::abs (x))));
}

namespace
{
/** Dotted and triplet lengths: the power of two at or just above x. */
double powerOfTwoAtOrAbove (double x)
{
    // The nearest power may lie below x. Up to 10 percent above it is tolerated: 1.05 stays at 1,
    // while 1.2 moves to 2 and so becomes 1.5 when dotted.
    auto c = nearestPowerOfTwo (x);
    return x > 1.1 * c ? 2.0 * c : c;
}

double commonLength (double x)
{
    const auto reciprocal = x > 1.0 ? 1.0 / x : x;

    // Afterwards x lies between 0.55 and 1.1 times c, except that 0 gives c = 0 and leaves through
    // the first branch as 0. For example, 0.3 gets c = 0.5 and ratio 0.6, hence 1/3; 0.36 has
    // ratio 0.72, hence 0.375; 0.45 has ratio 0.9, hence 0.5.
    auto c = nearestPowerOfTwo (x);
    if (x >= 1.1 * c)
        c *= 2.0;

    double result;
    if (x <= 0.52 * c)
        result = reciprocal;
    else if (x <= 0.68 * c)
        result = 2.0 * c / 3.0;
    else if (x <= 0.8 * c)
        result = 0.75 * c;
    else
        result = c;

    // Lengths above one measure are whole multiples, never fractions.
    if (x > 1.0 && result < 1.0)
        result = 1.0 / result;

    return result;
}

/** The remainder with the sign of the dividend, as the stored types have always computed it. */
double truncatedModulo (double n, double divisor) { return std::fmod (n, divisor); }
} // namespace

double quantiseValue (double value, int beatType)
{
    // Returns before the 1/256 floor, so unquantised values keep their small magnitudes.
    if (beatType == beatNone)
        return value;

    // Working on the magnitude makes rounding symmetric: 2.5 and -2.5 become 3 and -3 as whole
    // numbers.
    const double sign = value < 0.0 ? -1.0 : 1.0;
    auto x = std::abs (value);
    if (x < 1.0 / 256.0)
        x = 0.0;

    double result;
    switch (beatType)
    {
        case beatDotted:
            result = 0.75 * powerOfTwoAtOrAbove (x);
            break;
        case beatStraight:
            result = nearestPowerOfTwo (x);
            break;
        case beatTriplets:
            result = 2.0 * powerOfTwoAtOrAbove (x) / 3.0;
            break;
        case beatCommon:
            result = commonLength (x);
            break;
        case beatAllInts:
        case beatWholeNumber:
            result = std::round (x);
            break;
        case beatEvenAbove:
        {
            const auto n = std::trunc (x);
            // The result is strictly above the whole part: 3.7 gives 3 - 1 + 2 = 4, and 4 gives 6.
            result = n - truncatedModulo (n, 2.0) + 2.0;
            break;
        }
        case beatOddAbove:
        {
            const auto n = std::trunc (x);
            const auto m = std::trunc (x - 1.0);
            result = n - truncatedModulo (m, 2.0) + 1.0;
            break;
        }
        case beatRatio:
            // 0 has no reciprocal; it stays 0 rather than becoming infinite.
            result = x > 1.0 ? std::round (x) : (x > 0.0 ? std::round (1.0 / x) : 0.0);
            break;
        case beatFiveSteps:
        {
            const auto n = std::trunc (x);
            // Lands on 1, 6, 11 and so on: 4 gives 1, while 5 and 7.9 both give 6.
            result = n - truncatedModulo (n, 5.0) + 1.0;
            break;
        }
        default:
            return x;
    }

    return sign * result;
}

double snapToScale (int baseKey, int mask, double semitones)
{
    // Mask 1 has only the base key's bit and would otherwise pull values onto octaves. A value
    // that is not finite could not be converted to int below.
    if (mask <= noScaleMask || !std::isfinite (semitones))
        return semitones;

    // Lower the key by whole octaves until it is not above the value.
    double key = baseKey;
    // Keeps n - key from going negative, which would make the fmod result a negative bit index.
    // Key 2 with -5.5: the gap 7.5 rounds up to one octave, so key = -10, n = -5 and j = 5.
    if (key > semitones)
        key -= 12.0 * std::ceil ((key - semitones) / 12.0);

    const auto n = std::trunc (semitones);
    const auto j = (int) std::fmod (n - key, 12.0);
    const auto base = n - j;

    // Major on key 0 with 6.7: j = 6 is not in the mask, 7 is, so the result is 7.
    for (int pitchClass = j; pitchClass < 12; ++pitchClass)
        if ((mask >> pitchClass) & 1)
            return base + pitchClass;

    // Nothing was left in this octave, so the search goes on in the next: "maj pent" ends at 9, so
    // 10 on key 0 becomes 12.
    for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
        if ((mask >> pitchClass) & 1)
            return base + 12.0 + pitchClass;

    return semitones; // no pitch class in the mask at all
}

juce::PopupMenu makeQuantizationMenu (int current, bool pitch)
{
    juce::PopupMenu menu;

    if (pitch)
    {
        for (const auto& scale : scales())
            menu.addItem (MenuIds::scaleBase + scale.mask, scale.name, true, scale.mask == current);

        return menu;
    }

    // The stored-only types 7 to 11 tick nothing, as they are above 0 but have no entry below.
    menu.addItem (MenuIds::beatBase + beatNone, "none", true, current <= 0);

    const std::pair<int, const char*> beatItems[]{{beatDotted, "dotted"},
                                                  {beatStraight, "straight"},
                                                  {beatTriplets, "triplets"},
                                                  {beatCommon, "common"},
                                                  {beatAllInts, "all ints"}};
    for (const auto& [type, text] : beatItems)
        menu.addItem (MenuIds::beatBase + type, text, true, current == type);

    return menu;
}
} // namespace ValueQuantiser
