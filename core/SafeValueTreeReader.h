#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Reads the framework's binary value-tree stream (the form `juce::ValueTree::writeToStream` writes)
    from bytes that come from outside the program: host state blocks, preset and instance-settings
    files, the user data file.

    The framework's own reader trusts the counts in the bytes: a damaged property or child count
    makes it loop for minutes or reserve gigabytes, and a damaged binary size allocates whatever it
    says. This reader refuses any count that the remaining bytes could not hold, any tree nested
    deeper than the limit, any property or type name or string that is not terminated or not UTF-8,
    any value whose size does not match its kind and any unknown kind. On any such fault the whole
    tree is refused: the result is an invalid tree, never a part of one. Bytes after a complete tree
    are ignored, as the framework's reader ignores them.

    Work and memory are linear in the size of the input, which is itself capped. Pure functions; any
    thread.
*/
class SafeValueTreeReader
{
public:
    struct Limits
    {
        /** Inputs larger than this are refused unread. */
        size_t maxBytes = 128 * 1024 * 1024;
        /** Trees (and arrays inside values) nested deeper than this are refused; the outer tree is
            depth 1. Real states stay well below it. */
        int maxDepth = 64;
        /** When true, bytes left over after the tree make the input count as damaged (files that hold
            exactly one tree); otherwise they are ignored, as the framework's reader ignores them. */
        bool requireWholeInput = false;
    };

    /** The tree in the bytes; an invalid tree when they do not hold a complete, well-formed one. */
    static juce::ValueTree read (const void* data, size_t numBytes, const Limits& limits);
    static juce::ValueTree read (const void* data, size_t numBytes);

    /** The tree in a file; an invalid tree when the file is missing, unreadable, larger than the
        limit or does not hold a well-formed tree. */
    static juce::ValueTree readFile (const juce::File& file, const Limits& limits);
    static juce::ValueTree readFile (const juce::File& file);
};
