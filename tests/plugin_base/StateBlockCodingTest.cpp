/*
 * Feeds hand-made legacy blocks to StateBlockCoding::readBlock and checks whether the XML in them
 * comes back as a tree. The stated length is written apart from the real bytes, so the two can
 * disagree. A case passes when the child's property is read, or not read, as the table says.
 */
#include "plugin_base/StateBlockCoding.h"

#include <gtest/gtest.h>

namespace StateBlockCodingTests
{

/** A legacy XML-in-binary block: magic, stated text length, then the bytes given. */
juce::MemoryBlock legacyBlock (const void* text, size_t size, juce::uint32 statedLength)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) statedLength);
    out.write (text, size);
    return out.getMemoryBlock();
}

TEST (StateBlockCoding, LegacyXmlBlocksAreReadOnlyWithinTheirBytes)
{
    const juce::String xml ("<State a=\"1\"><child b=\"2\"/></State>");
    const auto* text = xml.toRawUTF8();
    const auto length = (juce::uint32) xml.getNumBytesAsUTF8();

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        bool readsXml;
    };

    const auto deep = juce::String::repeatedString ("<e>", 200) + juce::String::repeatedString ("</e>", 200);
    // The array has no terminating zero, and its last byte opens a four-byte UTF-8 character whose
    // other three bytes are absent.
    const char endsInLead[] = {'<', 'S', '/', '>', ' ', (char) 0xf0};

    // The byte count excludes the terminating zero, hence length + 1 in the first case. The text
    // has 35 bytes, so length - 12 keeps 23 and stops right after the opening quote of the child's
    // attribute.
    const Case cases[] = {
        {"as the framework writes it", legacyBlock (text, length + 1, length + 1), true},
        {"a stated length past the block's end", legacyBlock (text, length, 0xffffffffu), true},
        {"a stated length that cuts the text inside a tag", legacyBlock (text, length, length - 12), false},
        {"text that ends in a multi-byte lead", legacyBlock (endsInLead, sizeof (endsInLead), sizeof (endsInLead)),
         false},
        {"text nested deeper than the limit", legacyBlock (deep.toRawUTF8(), deep.getNumBytesAsUTF8(), 1000000), false},
    };

    for (const auto& c : cases)
    {
        const auto tree = StateBlockCoding::readBlock (c.block.getData(), (int) c.block.getSize());
        // An invalid tree has no type and its missing child yields an empty string, so a refused
        // block compares as false.
        EXPECT_EQ (tree.hasType ("State") && tree.getChildWithName ("child")["b"].toString() == "2", c.readsXml)
            << c.what;
    }
}

} // namespace StateBlockCodingTests
