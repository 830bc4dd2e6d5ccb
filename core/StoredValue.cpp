#include "core/StoredValue.h"

#include <cmath>
#include <limits>

namespace StoredValue
{
namespace
{
/** A number text as a double. The framework's reader counts exponent digits in an int, which
    overflows for a text such as "1e99999999999"; an exponent that long is far beyond any double,
    so it is answered here as 0 or an infinity instead. */
double readNumberText (const juce::String& text) noexcept
{
    constexpr int longestExponentDigits = 6;
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';

    bool nonZeroMantissa = false;
    for (; p.isDigit() || *p == '.'; ++p)
        nonZeroMantissa = nonZeroMantissa || (*p >= '1' && *p <= '9');

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        bool negativeExponent = false;
        if (*p == '-' || *p == '+')
            negativeExponent = *p++ == '-';

        while (*p == '0')
            ++p;

        int digits = 0;
        for (; p.isDigit(); ++p)
            ++digits;

        if (digits > longestExponentDigits)
        {
            const auto magnitude = (negativeExponent || !nonZeroMantissa) ? 0.0 : infinity;
            return negative ? -magnitude : magnitude;
        }
    }

    return text.getDoubleValue();
}

/** A stored number as a double (not checked for finiteness); false when it is no number. */
bool readNumber (const juce::var& stored, double& result) noexcept
{
    if (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool())
    {
        result = (double) stored;
        return true;
    }

    if (stored.isString())
    {
        result = readNumberText (stored.toString());
        return true;
    }

    return false;
}
} // namespace

int toIntClamped (double value, int fallback) noexcept
{
    if (std::isnan (value))
        return fallback;
    if (value >= (double) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value <= (double) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return (int) value;
}

int toIntClamped (const juce::var& stored, int fallback) noexcept
{
    if (stored.isInt() || stored.isBool())
        return (int) stored;

    if (stored.isInt64())
        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                   (juce::int64) std::numeric_limits<int>::max(), (juce::int64) stored);

    double value = 0.0;
    return readNumber (stored, value) ? toIntClamped (value, fallback) : fallback;
}

double toFiniteDouble (const juce::var& stored, double fallback) noexcept
{
    double value = 0.0;
    return readNumber (stored, value) && std::isfinite (value) ? value : fallback;
}

float toFiniteFloat (double value, float fallback) noexcept
{
    return std::abs (value) <= (double) std::numeric_limits<float>::max() ? (float) value : fallback;
}

float toFiniteFloat (const juce::var& stored, float fallback) noexcept
{
    double value = 0.0;
    return readNumber (stored, value) ? toFiniteFloat (value, fallback) : fallback;
}

bool toBool (const juce::var& stored, bool fallback) noexcept
{
    if (stored.isBool() || stored.isInt() || stored.isInt64())
        return (bool) stored;

    if (stored.isString())
    {
        const auto text = stored.toString().trim();
        if (text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes"))
            return true;

        // As the framework reads a text as a flag: by the whole part of its number.
        const auto value = readNumberText (text);
        return std::isnan (value) ? fallback : std::trunc (value) != 0.0;
    }

    double value = 0.0;
    if (!readNumber (stored, value) || std::isnan (value))
        return fallback;
    return value != 0.0;
}

juce::String toText (const juce::var& stored, const juce::String& fallback)
{
    return stored.isString() ? stored.toString() : fallback;
}
} // namespace StoredValue
