#include "online/JsonToJuceReader.h"

#include <array>
#include <cstring>
#include <limits>

namespace
{
bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

/** The text as the framework reads an answer off the network: UTF-8 when it is valid, else
    Windows-1252. A text holding broken UTF-8 would make the parser's character steps disagree,
    and some of them skip the end of the text. */
juce::String readableText (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto size = std::strlen (bytes);

    if (juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return text;

    return juce::String::createStringFromData (bytes, (int) size);
}
} // namespace

bool JsonToJuceReader::parseToValueTree (const juce::String& jsonText, juce::ValueTree& tree)
{
    lastError.clear();

    const auto text = readableText (jsonText);

    if (auto problem = findUnsafeInput (text); problem.isNotEmpty())
    {
        lastError = problem;
        return false;
    }

    juce::var value;
    auto result = juce::JSON::parse (text, value);

    if (result.failed())
    {
        lastError = result.getErrorMessage();
        return false;
    }

    if (hasTooManyPlainValues (value))
    {
        lastError =
            "JSON holds more than " + juce::String (maximumPlainValues) + " plain values in one object or array";
        return false;
    }

    parsed = value;
    convertObject (parsed, tree);
    return true;
}

bool JsonToJuceReader::hasTooManyPlainValues (const juce::var& value)
{
    auto isContainer = [] (const juce::var& v) { return v.isArray() || v.getDynamicObject() != nullptr; };
    int plain = 0;

    if (const auto* elements = value.getArray())
    {
        for (const auto& element : *elements)
            if (isContainer (element) ? hasTooManyPlainValues (element) : ++plain > maximumPlainValues)
                return true;
    }
    else if (auto* object = value.getDynamicObject())
    {
        for (const auto& member : object->getProperties())
            if (isContainer (member.value) ? hasTooManyPlainValues (member.value) : ++plain > maximumPlainValues)
                return true;
    }

    return false;
}

bool JsonToJuceReader::convertObject (const juce::var& value, juce::ValueTree& tree)
{
    if (value.isArray())
    {
        convertArray (value, tree);
        return true;
    }

    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return false;

    const auto& members = object->getProperties();

    for (int i = members.size(); --i >= 0;)
    {
        auto name = members.getName (i);
        const auto& member = members.getValueAt (i);

        // A member with an empty name cannot name a property or a child.
        if (name.isNull())
            continue;

        if (member.isArray() || member.getDynamicObject() != nullptr)
        {
            juce::ValueTree child (name);
            tree.appendChild (child, nullptr);
            convertObject (member, child);
        }
        else
        {
            tree.setProperty (name, member, nullptr);
        }
    }

    return true;
}

void JsonToJuceReader::convertArray (const juce::var& array, juce::ValueTree& tree)
{
    const auto* elements = array.getArray();
    if (elements == nullptr)
        return;

    for (int i = 0; i < elements->size(); ++i)
    {
        const auto& element = elements->getReference (i);

        if (element.isArray() || element.getDynamicObject() != nullptr)
        {
            juce::ValueTree child ("object");
            tree.appendChild (child, nullptr);
            convertObject (element, child);
        }
        else
        {
            tree.setProperty (juce::Identifier (juce::String (i)), element.toString(), nullptr);
        }
    }
}

juce::String JsonToJuceReader::findUnsafeInput (const juce::String& jsonText)
{
    // Walks the text as the framework's parser reads it (the same characters, both quote marks,
    // backslash escapes) as far as that parser would read: up to the end of the first object or
    // array. Where the parser would fail anyway, what the walk finds after that point does not matter.
    std::array<int, maximumDepth + 1> entries{}; // separators seen in each open object or array
    int depth = 0;
    auto p = jsonText.getCharPointer();

    while (!p.isEmpty())
    {
        const auto c = p.getAndAdvance();

        if (c == '"' || c == '\'')
        {
            for (;;)
            {
                if (p.isEmpty())
                    return {}; // the text ends inside a string: the parser fails there

                const auto inString = p.getAndAdvance();

                if (inString == c)
                    break;

                if (inString == '\\')
                {
                    if (p.isEmpty())
                        return {};

                    p.getAndAdvance();
                }
            }
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > maximumDepth)
                return "JSON nests deeper than " + juce::String (maximumDepth) + " levels";

            entries[(size_t) depth] = 0;
        }
        else if (c == '}' || c == ']')
        {
            // The first object or array closes here (the parser reads no further), or a closer comes
            // where the parser fails.
            if (--depth <= 0)
                return {};
        }
        else if (c == ',')
        {
            if (depth > 0 && ++entries[(size_t) depth] >= maximumEntries)
                return "JSON holds more than " + juce::String (maximumEntries) + " members in one object or array";
        }
        else if (c == '-' || isDigit (c))
        {
            if (auto problem = checkNumber (c, p); problem.isNotEmpty())
                return problem;
        }
    }

    return {};
}

juce::String JsonToJuceReader::checkNumber (juce::juce_wchar first, juce::String::CharPointerType& p)
{
    auto c = first;

    if (c == '-')
    {
        // The parser skips blanks after a minus and then reads whatever comes as the first digit, even
        // the end of the text.
        while (p.isWhitespace())
            ++p;

        if (!isDigit (*p))
            return "JSON has a minus without a number";

        c = p.getAndAdvance();
    }

    // The parser gathers the digits before any point or exponent in a signed 64-bit integer.
    constexpr auto largest = (juce::uint64) std::numeric_limits<juce::int64>::max();
    auto value = (juce::uint64) (c - '0');

    while (isDigit (*p))
    {
        const auto digit = (juce::uint64) (p.getAndAdvance() - '0');

        if (value > (largest - digit) / 10)
            return "JSON has a number beyond 64 bits";

        value = value * 10 + digit;
    }

    if (*p == '.')
        for (++p; isDigit (*p); ++p)
        {
        }

    if (*p == 'e' || *p == 'E')
    {
        ++p;

        if (*p == '+' || *p == '-')
            ++p;

        // The exponent is gathered in an int; leading zeros are skipped.
        int significantDigits = 0;

        for (; isDigit (*p); ++p)
            if ((*p != '0' || significantDigits > 0) && ++significantDigits > maximumExponentDigits)
                return "JSON has a number with an exponent too large";
    }

    return {};
}
