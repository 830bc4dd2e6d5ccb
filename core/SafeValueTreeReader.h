#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Reads the framework's binary value-tree stream (the form `juce::ValueTree::writeToStream` writes)
    from bytes that come from outside the program: host state blocks, preset and instance-settings
    files, the user data file.

    The framework's own reader trusts the counts in the bytes: a damaged property or child count
    makes it loop for minutes or reserve gigabytes, and a damaged binary size allocates whatever it
    says. This reader refuses any count that the remaining bytes could not hold, any tree nested
    deeper than the limit or holding more properties than the limit, any property or type name or
    string that is not terminated or not well-formed UTF-8 (StrictUtf8: a longer form than needed
    would be written back in its short form, and the tree read would not be the tree written), any
    value whose size does not match its kind and any unknown kind. On any such fault the whole tree
    is refused: the result is an invalid tree, never a part of one. Bytes after a complete tree are
    ignored, as the framework's reader ignores them.

    Work and memory are linear in the size of the input, which is itself capped. The framework makes
    two steps quadratic, and the reader works around both: a tree adds each property by searching the
    ones it has (hence the limit on properties per tree), and each new name goes into the framework's
    sorted pool of names, moving the names after it (hence the input is first checked whole, which
    also gathers its names, and the new names are then pooled in sorted order, each landing after the
    others). Pure functions; any thread.
*/
class SafeValueTreeReader
{
public:
    static constexpr int defaultMaxDepth = 64;
    static constexpr int defaultMaxPropertiesPerTree = 1024;

    struct Limits
    {
        /** Inputs larger than this are refused unread. */
        size_t maxBytes = 128 * 1024 * 1024;
        /** Trees (and arrays inside values) nested deeper than this are refused; the outer tree is
            depth 1. Real states stay well below it. */
        int maxDepth = defaultMaxDepth;
        /** Trees stating more properties than this are refused. The program's trees hold a few dozen;
            those made of web answers stay within it (JsonToJuceReader). */
        int maxPropertiesPerTree = defaultMaxPropertiesPerTree;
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
