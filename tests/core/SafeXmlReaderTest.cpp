#include "core/SafeXmlReader.h"

#include <gtest/gtest.h>

namespace SafeXmlReaderTests
{

juce::String nestedXml (int depth, const juce::String& openTag = "<e>", const juce::String& closeTag = "</e>")
{
    return juce::String::repeatedString (openTag, depth) + juce::String::repeatedString (closeTag, depth);
}

// The scan must count at least the levels the framework's parser enters, reading tags as it does:
// quoted attribute values, comments, character data and empty tags neither open nor close levels,
// and only references the parser reads exactly may appear.
TEST (SafeXmlReader, NestingIsCountedAsTheParserReadsTags)
{
    struct Case
    {
        const char* what;
        juce::String text;
        int maxDepth;
        bool accepted;
    };

    const Case cases[] = {
        {"as deep as the limit", nestedXml (8), 8, true},
        {"one level deeper", nestedXml (9), 8, false},
        {"thousands of empty siblings", "<r>" + juce::String::repeatedString ("<a x='1'/>", 5000) + "</r>", 2, true},
        {"tags inside quoted values", "<r a='<b><c><d>' b=\"/>\"><s/></r>", 2, true},
        {"tags inside comments and character data", "<r><!-- <a><b><c> --><![CDATA[<a><b><c>]]></r>", 1, true},
        {"an unquoted value ends the tag without children", "<r><a x=1><b><c/></b></a></r>", 3, true},
        {"a comment inside a tag does not hide the levels after it", "<r <!-- x -->><a><b/></a></r>", 2, false},
        {"a closing tag at the top does not make room", "</x></x></x>" + nestedXml (3), 2, false},
        {"levels opened inside a declared entity's text", "<!DOCTYPE r [<!ENTITY e '<a><a><a>'>]><r>&e;</r>", 8, false},
        {"a document type that names a file", "<!DOCTYPE r SYSTEM \"/etc/hostname\"><r/>", 8, false},
        {"a lead byte whose character the text does not hold", juce::String::fromUTF8 ("<r>\xf0", 4), 8, false},
        {"exact character references", "<r a=\"&amp;&quot;&#60;&#x3C;\">&lt;&gt;&apos;&#1234;</r>", 1, true},
        {"an unknown entity, which the parser reads across closing tags", "<r><x>&e</x></r>;<c><d/></c>", 3, false},
        {"a character number cut off by the end of the text", "<r>&#x", 8, false},
        {"a processing instruction before text, on which the parser loops", "<r><?pi?>text</r>", 8, false},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (SafeXmlReader::isWithinBounds (c.text, c.maxDepth), c.accepted) << c.what;

        SafeXmlReader::Limits limits;
        limits.maxDepth = c.maxDepth;
        if (!c.accepted)
            EXPECT_EQ (SafeXmlReader::parse (c.text, limits), nullptr) << c.what;
    }

    const auto parsed = SafeXmlReader::parse (
        "<?xml version=\"1.0\"?><!-- saved --><PROPERTIES><VALUE name=\"a\" val=\"1\"/></PROPERTIES>");
    ASSERT_NE (parsed, nullptr) << "a header and comments are no declarations";
    EXPECT_EQ (parsed->getChildByName ("VALUE")->getStringAttribute ("val"), "1");

    EXPECT_EQ (SafeXmlReader::parse (nestedXml (100000)), nullptr) << "the default limit holds without being asked for";
}

TEST (SafeXmlReader, TextsAndFilesLargerThanTheLimitAreRefused)
{
    const auto text = "<r>" + juce::String::repeatedString ("<a/>", 1000) + "</r>";
    SafeXmlReader::Limits small;
    small.maxBytes = 1000;

    EXPECT_NE (SafeXmlReader::parse (text), nullptr);
    EXPECT_EQ (SafeXmlReader::parse (text, small), nullptr);

    const juce::TemporaryFile temporary;
    ASSERT_TRUE (temporary.getFile().replaceWithText (text));
    EXPECT_NE (SafeXmlReader::parseFile (temporary.getFile()), nullptr);
    EXPECT_EQ (SafeXmlReader::parseFile (temporary.getFile(), small), nullptr);
}

// A legacy block's stated length comes from outside: the text is taken only from the block's own
// bytes, up to its first zero, and must be UTF-8 and within the XML bounds. (A block whose XML is
// refused is still tried as a binary stream, which the header bytes may form; that tree holds none of
// the XML's content.)

} // namespace SafeXmlReaderTests
