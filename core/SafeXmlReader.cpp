#include "core/SafeXmlReader.h"

#include <cstring>

namespace
{
using Text = juce::String::CharPointerType;

bool isNameChar (juce::juce_wchar c) noexcept
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

Text endOfName (Text p) noexcept
{
    while (isNameChar (*p))
        ++p;

    return p;
}

/** Moves past white space, comments and processing instructions, as the parser does between tokens;
    false when the text ends first. */
bool skipSpace (Text& p)
{
    for (;;)
    {
        p.incrementToEndOfWhitespace();

        if (p.isEmpty())
            return false;

        if (*p == '<' && p[1] == '!' && p[2] == '-' && p[3] == '-')
        {
            p += 4;
            const auto close = p.indexOf (juce::CharPointer_ASCII ("-->"));
            if (close < 0)
                return false;

            p += close + 3;
            continue;
        }

        if (*p == '<' && p[1] == '?')
        {
            p += 2;
            const auto close = p.indexOf (juce::CharPointer_ASCII ("?>"));
            if (close < 0)
                return false;

            p += close + 2;
            continue;
        }

        return true;
    }
}

/** Moves past the rest of a tag after its name, as the parser reads attributes. True when the tag
    opens an element whose children the parser then reads; false when it closes the element (an
    empty tag, or a fault after which the parser takes no children) or the text ends. */
bool readTagRest (Text& p)
{
    for (;;)
    {
        if (!skipSpace (p))
            return false;

        const auto c = *p;

        if (c == '/' && p[1] == '>')
        {
            p += 2;
            return false;
        }

        if (c == '>')
        {
            ++p;
            return true;
        }

        if (!isNameChar (c))
            return false;

        p = endOfName (p);

        if (!skipSpace (p) || p.getAndAdvance() != '=' || !skipSpace (p))
            return false;

        const auto quote = *p;
        if (quote != '"' && quote != '\'')
            return false;

        ++p;
        while (!p.isEmpty() && *p != quote)
            ++p;

        if (p.isEmpty())
            return false;

        ++p;
    }
}

/** The framework's character steps (its string functions' too) trust lead bytes: on broken UTF-8
    they step over the terminator. Valid text keeps every step inside the string. Counted with the
    raw bytes, as counting characters already steps. */
bool isValidUtf8 (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto numBytes = std::strlen (bytes);
    return numBytes <= (size_t) std::numeric_limits<int>::max()
           && juce::CharPointer_UTF8::isValidString (bytes, (int) numBytes);
}

/** True when every "&" starts a reference the parser reads exactly: one of the five named ones, or
    a decimal (up to 12 digits) or hexadecimal (up to 8 digits) character number, each ending in ";".
    The parser takes any other "&" as the name of an entity running to the next ";" anywhere in the
    text, swallowing the tags on the way (its closing tags too, so it would nest deeper than the tags
    show), and a hexadecimal number cut off by the end of the text makes it step past the end. The
    program's own files only ever hold the references the framework writes. */
bool hasOnlyExactReferences (const char* text)
{
    for (const char* p = std::strchr (text, '&'); p != nullptr; p = std::strchr (p + 1, '&'))
    {
        const auto* reference = p + 1;
        const auto named = [reference] (const char* name)
        { return std::strncmp (reference, name, std::strlen (name)) == 0; };

        if (named ("amp;") || named ("quot;") || named ("apos;") || named ("lt;") || named ("gt;"))
            continue;

        if (*reference != '#')
            return false;

        const bool hex = reference[1] == 'x' || reference[1] == 'X';
        const auto* digits = reference + (hex ? 2 : 1);
        const auto* end = digits;
        while (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) *end) >= 0
                   : (*end >= '0' && *end <= '9'))
            ++end;

        if (*end != ';' || end == digits || end - digits > (hex ? 8 : 12))
            return false;
    }

    return true;
}

/** True when the text holds no processing instruction but an XML declaration at its very start. The
    parser loops for ever on an instruction followed by text inside an element (it skips the
    instruction as white space, finds text, steps back to read the text, and stops at the
    instruction's "<" again); the framework only ever writes the declaration. */
bool hasNoInstructionButTheDeclaration (const char* text)
{
    const auto* first = std::strstr (text, "<?");
    if (first == nullptr)
        return true;

    const auto* start = text;
    while (juce::CharacterFunctions::isWhitespace (*start))
        ++start;

    return first == start && std::strncmp (start, "<?xml", 5) == 0 && std::strstr (first + 2, "<?") == nullptr;
}

bool skipPast (Text& p, const char* terminator)
{
    const auto found = p.indexOf (juce::CharPointer_ASCII (terminator));
    if (found < 0)
        return false;

    p += found + (int) std::strlen (terminator);
    return true;
}
} // namespace

bool SafeXmlReader::isWithinBounds (const juce::String& text, int maxDepth)
{
    if (!isValidUtf8 (text) || !hasOnlyExactReferences (text.toRawUTF8())
        || !hasNoInstructionButTheDeclaration (text.toRawUTF8()))
        return false;

    auto p = text.getCharPointer();
    int depth = 0; // the elements whose children the parser would be reading here

    for (;;)
    {
        if (!skipSpace (p))
            return true;

        if (*p != '<')
        {
            while (!p.isEmpty() && *p != '<')
                ++p;
            continue;
        }

        if (p[1] == '/')
        {
            // The parser ends the element it is reading at any closing tag.
            depth = juce::jmax (0, depth - 1);
            if (!skipPast (p, ">"))
                return true;
            continue;
        }

        if (p[1] == '!')
        {
            if (juce::CharacterFunctions::compareUpTo (p + 2, juce::CharPointer_ASCII ("[CDATA["), 7) != 0)
                return false; // document types and entity declarations

            p += 9;
            if (!skipPast (p, "]]>"))
                return true;
            continue;
        }

        ++p;
        if (endOfName (p) == p && (!skipSpace (p) || endOfName (p) == p))
            continue; // no name: the parser makes no element of it

        if (++depth > maxDepth)
            return false;

        p = endOfName (p);
        if (!readTagRest (p))
            --depth;
    }
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const juce::String& text, const Limits& limits)
{
    if (text.isEmpty() || std::strlen (text.toRawUTF8()) > limits.maxBytes || !isWithinBounds (text, limits.maxDepth))
        return {};

    return juce::XmlDocument (text).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const juce::String& text) { return parse (text, {}); }

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseFile (const juce::File& file, const Limits& limits)
{
    if (!file.existsAsFile() || file.getSize() <= 0 || (juce::uint64) file.getSize() > limits.maxBytes)
        return {};

    return parse (file.loadFileAsString(), limits);
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseFile (const juce::File& file) { return parseFile (file, {}); }
