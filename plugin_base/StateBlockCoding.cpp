/*
 * Converts state trees to bytes and back. Reading looks for the legacy header first and hands the
 * XML behind it to the bounded XML reader; other blocks, and legacy ones that give no valid tree,
 * go to the binary reader. Writing produces the binary form.
 */
#include "plugin_base/StateBlockCoding.h"

#include "core/SafeValueTreeReader.h"
#include "core/SafeXmlReader.h"

#include <cstring>

namespace
{
constexpr juce::uint32 legacyXmlMagic = 0x21324356;
constexpr int legacyHeaderBytes = 8;

/** The tree of a legacy block's XML: the text is at most as long as the header says and as the block
    holds, and ends at its first zero byte. */
juce::ValueTree readLegacyXml (const char* block, int sizeInBytes)
{
    const auto statedLength = juce::ByteOrder::littleEndianInt (block + 4);
    const auto available = (size_t) (sizeInBytes - legacyHeaderBytes);
    // The stated length is capped by what the block holds: a header saying 500 in a block of 108
    // bytes gives 100. hasLegacyHeader has required more than 8 bytes, so the subtraction above
    // cannot wrap.
    auto length = juce::jmin ((size_t) statedLength, available);

    const auto* text = block + legacyHeaderBytes;
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, length)))
        length = (size_t) (zero - text);

    // Checked before the String is built, as fromUTF8 expects valid UTF-8. Text that starts with a
    // zero byte has length 0 and ends here too.
    if (length == 0 || !juce::CharPointer_UTF8::isValidString (text, (int) length))
        return {};

    if (auto xml = SafeXmlReader::parse (juce::String::fromUTF8 (text, (int) length)))
        return juce::ValueTree::fromXml (*xml);

    return {};
}
} // namespace

juce::Identifier StateBlockCoding::makeStateId (const juce::String& processorName)
{
    const auto id = processorName.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
    return id.isEmpty() ? juce::Identifier ("Plugin") : juce::Identifier (id);
}

bool StateBlockCoding::hasLegacyHeader (const void* data, int sizeInBytes) noexcept
{
    return data != nullptr && sizeInBytes > 8 && juce::ByteOrder::littleEndianInt (data) == legacyXmlMagic;
}

juce::ValueTree StateBlockCoding::readBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return {};

    if (hasLegacyHeader (data, sizeInBytes))
        if (auto tree = readLegacyXml (static_cast<const char*> (data), sizeInBytes); tree.isValid())
            return tree;

    return SafeValueTreeReader::read (data, (size_t) sizeInBytes);
}

void StateBlockCoding::writeBlock (const juce::ValueTree& tree, juce::MemoryBlock& destination)
{
    juce::MemoryOutputStream stream (destination, false);
    tree.writeToStream (stream);
    stream.flush();
    // The stream grows the block ahead of its writes, so the block is cut back to the bytes
    // written.
    destination.setSize (stream.getDataSize());
}
