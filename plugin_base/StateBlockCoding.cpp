#include "plugin_base/StateBlockCoding.h"

namespace
{
constexpr juce::uint32 legacyXmlMagic = 0x21324356;
}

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
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes))
            return juce::ValueTree::fromXml (*xml);

    auto tree = juce::ValueTree::readFromData (data, (size_t) sizeInBytes);
    return tree.getType().isValid() ? tree : juce::ValueTree();
}

void StateBlockCoding::writeBlock (const juce::ValueTree& tree, juce::MemoryBlock& destination)
{
    juce::MemoryOutputStream stream (destination, false);
    tree.writeToStream (stream);
    stream.flush();
    destination.setSize (stream.getDataSize());
}
