/*
 * Pins down how loosely typed stored values, held as juce::var, become ints, floats, flags and
 * texts. Each test hands a converter values of several kinds together with a fallback and compares
 * the result exactly. Not-a-number and void values give the fallback; numbers out of range are
 * clamped for ints but replaced by the fallback for floats.
 */
#include "core/StoredValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace StoredValueTests
{

constexpr auto notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr auto inf = std::numeric_limits<double>::infinity();
constexpr auto intMax = std::numeric_limits<int>::max();
constexpr auto intMin = std::numeric_limits<int>::min();

TEST (StoredValue, IntegersAreClampedBeforeTheCastAndNotANumberTakesTheFallback)
{
    struct Case
    {
        juce::var stored;
        int expected;
    };

    const Case cases[] = {
        {notANumber, -7},
        {inf, intMax},
        {-inf, intMin},
        {2147483648.0, intMax},
        {-2147483649.0, intMin},
        {1.0e300, intMax},
        {-1.0e300, intMin},
        {2.9, 2}, // truncated toward zero, as a cast
        {-2.9, -2},
        {(juce::int64) 1 << 40, intMax},
        {-((juce::int64) 1 << 40), intMin},
        {true, 1},
        {"12", 12},
        {"  -3.7 ", -3},
        {"nan", -7},
        {"-inf", intMin},
        {"1e99999999999", intMax}, // an exponent the framework's text reader cannot count
        {"-1e99999999999", intMin},
        {"1e-99999999999", 0},
        {"0e99999999999", 0},
        {"99999999999999999999", intMax},
        {"words", 0},
        {juce::var(), -7},
        {juce::var (juce::Array<juce::var>{1, 2}), -7},
    };

    // No case reaches -7 by conversion, so it shows up only where the value was refused. A text
    // without a number, such as "words", is not refused but reads as 0.
    for (const auto& c : cases)
        EXPECT_EQ (StoredValue::toIntClamped (c.stored, -7), c.expected) << c.stored.toString();

    // The same numbers go in once bare and once wrapped in a var, and both calls have to agree.
    for (const auto value : {notANumber, inf, -inf, 2147483648.0, -2147483649.0, 1.0e300})
        EXPECT_EQ (StoredValue::toIntClamped (value, -7), StoredValue::toIntClamped (juce::var (value), -7)) << value;
}

TEST (StoredValue, FloatsAreFiniteOrTheFallback)
{
    struct Case
    {
        juce::var stored;
        float expected;
    };

    const Case cases[] = {
        {0.25, 0.25f},    {-3.0e38, -3.0e38f},     {3.5e38, 9.0f}, // a float would overflow to infinity
        {-1.0e300, 9.0f}, {notANumber, 9.0f},      {inf, 9.0f},    {2147483648.0, 2147483648.0f}, {"0.5", 0.5f},
        {"1e400", 9.0f},  {"1e99999999999", 9.0f}, {"-inf", 9.0f}, {juce::var(), 9.0f},
    };

    for (const auto& c : cases)
        EXPECT_EQ (StoredValue::toFiniteFloat (c.stored, 9.0f), c.expected) << c.stored.toString();

    // 3.5e38 is above the largest float, about 3.4e38, but well within a double, so it is kept
    // here where toFiniteFloat gives its fallback.
    EXPECT_EQ (StoredValue::toFiniteDouble (3.5e38, 9.0), 3.5e38);
    EXPECT_EQ (StoredValue::toFiniteDouble ("nan", 9.0), 9.0);
    EXPECT_EQ (StoredValue::toFiniteDouble ("-1e99999999999", 9.0), 9.0);
}

TEST (StoredValue, FlagsReadAsTheFrameworkReadsThemExceptBrokenNumbers)
{
    struct Case
    {
        juce::var stored;
        bool fallback, expected;
    };

    // Not-a-number is listed with both fallbacks, because one case alone could not tell the
    // fallback from a fixed answer. The number 0.5 is true because it is not zero, while the text
    // "0.5" has the whole part 0 and is false.
    const Case cases[] = {
        {true, false, true},        {0, true, false},
        {0.5, false, true},         {notANumber, true, true},
        {notANumber, false, false}, {"TRUE", false, true},
        {" yes", false, true},      {"0.5", true, false}, // a text by its whole part
        {"2", false, true},         {"-2147483648", false, true},
        {"words", true, false},     {"nan", true, true},
        {juce::var(), true, true},
    };

    for (const auto& c : cases)
        EXPECT_EQ (StoredValue::toBool (c.stored, c.fallback), c.expected) << c.stored.toString();
}

TEST (StoredValue, TextsAreTakenOnlyFromTexts)
{
    EXPECT_EQ (StoredValue::toText ("meas", "s"), "meas");
    // An empty text is still a text and comes back empty. Numbers are not turned into their digits
    // but give the fallback.
    EXPECT_EQ (StoredValue::toText ("", "s"), "");
    for (const auto& other : {juce::var (notANumber), juce::var (3.0), juce::var (7), juce::var()})
        EXPECT_EQ (StoredValue::toText (other, "s"), "s");
}

} // namespace StoredValueTests
