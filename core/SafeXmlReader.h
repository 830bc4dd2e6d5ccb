#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Parses XML text that comes from outside the program (the XML of legacy state blocks, the settings
    file, the known plug-in list) with the framework's parser, within bounds that parser lacks.

    The framework's parser recurses once per nesting level, reads a file whole, expands entities that
    a document type declares (entities may name each other, and may name a file it then reads), takes
    an unknown "&..." as an entity name running to the next ";" across tags, steps through characters
    as their lead bytes say (past the end of broken UTF-8), and loops for ever on a processing
    instruction followed by text inside an element. So before parsing, a text is refused when
    - it is larger than the limit, or not valid UTF-8;
    - it declares anything ("<!" other than a comment or character data);
    - it holds a processing instruction other than the XML declaration at its start;
    - an "&" in it starts anything but an exact character reference;
    - a scan that reads tags as the parser does finds elements nested deeper than the limit (the scan
      never counts fewer levels than the parser enters).
    Within the size and depth limits, nothing the framework's writer produces is refused. Files are
    read here and parsed as text, so the parser never opens another file. Pure functions; any thread.
*/
class SafeXmlReader
{
public:
    struct Limits
    {
        /** Texts larger than this (in UTF-8 bytes) are refused unparsed. */
        size_t maxBytes = 64 * 1024 * 1024;
        /** Elements nested deeper than this are refused; the document element is depth 1. */
        int maxDepth = 64;
    };

    /** The document element of the text; null when the text is refused or does not parse. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits);
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** The document element of a file's text; null when the file is missing, larger than the limit,
        refused or does not parse. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, const Limits& limits);
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    /** True when the text is valid UTF-8, declares nothing, holds no processing instruction but the
        XML declaration at its start, holds only exact character references ("&amp;" and the like,
        "&#60;", "&#x3c;") and nests no deeper than maxDepth. */
    static bool isWithinBounds (const juce::String& text, int maxDepth);
};
