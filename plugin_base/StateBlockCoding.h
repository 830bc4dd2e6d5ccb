#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The byte form of a processor's state tree: what a host stores with its project and what a preset
    file carries as hex text.

    Blocks are written as the framework's binary value-tree stream. Two forms are read: that one, and
    the older XML-in-binary form (a little-endian magic word, the text length, then the XML of the
    same tree), which is never written. Pure functions; any thread.
*/
struct StateBlockCoding
{
    /** The tree type of a processor's state: its name with everything but A-Z, a-z, 0-9 and "_"
        removed ("Overdrive 5" gives Overdrive5). A name with none of those gives "Plugin". */
    static juce::Identifier makeStateId (const juce::String& processorName);

    /** The tree held in a block of either form; an invalid tree when the block holds neither (empty,
        damaged, or a tree without a type). A legacy block whose XML does not parse is tried as a binary
        block, as the bytes may still be one. Blocks come from hosts and files, so both forms are read
        with the bounded readers (SafeValueTreeReader, SafeXmlReader): a damaged block costs time and
        memory in proportion to its size and gives no tree. */
    static juce::ValueTree readBlock (const void* data, int sizeInBytes);

    /** True when the block starts with the legacy XML-in-binary header. */
    static bool hasLegacyHeader (const void* data, int sizeInBytes) noexcept;

    /** Replaces the block's content by the binary stream of the tree, trimmed to the bytes written. */
    static void writeBlock (const juce::ValueTree& tree, juce::MemoryBlock& destination);
};
