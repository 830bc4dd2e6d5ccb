#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Parses XML text that comes from outside the program (the XML of legacy state blocks, the settings
    file, the known plug-in list) with the framework's parser, within bounds that parser lacks.

    The framework's parser recurses once per nesting level, expands entities declared in a document
    type (one entity may name others, and a declared external file is read), and reads a file whole.
    So before parsing, the text is refused when it is larger than the limit, when it declares
    anything ("<!" other than a comment or a character-data section: document types, entities) or
    when a scan that follows the parser's own reading of tags finds elements nested deeper than the
    limit. The scan never counts fewer levels than the parser would enter. Files are read here and
    parsed as text, so the parser never opens another file. Pure functions; any thread.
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

    /** True when the text declares nothing and nests no deeper than maxDepth. */
    static bool isWithinBounds (const juce::String& text, int maxDepth);
};
