#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** A pack archive (a ZIP file) read for installing.

    The archive's directory is read here from its raw bytes rather than through the framework's zip
    reader, which turns entry names into text without checking them: a name that is not UTF-8 (an
    ordinary archive made on Windows, "Café" in code page 1252) then sends the framework's path
    handling past the end of the name, into an endless loop or a stack overflow. Every name is
    checked as bytes (strict UTF-8, no control characters) before it becomes text.

    Everything about the archive is known and bounded before a byte is unpacked: only stored and
    deflated entries, no encryption, no ZIP64, and sizes within the limits below. Unpacking checks
    that each entry yields exactly its stated size and checksum.

    Used by the pack installer.
*/
class PackArchive
{
public:
    /** A pack holds presets and samples; a single sample beyond 1 GiB is not a pack's. */
    static constexpr juce::int64 maximumEntryBytes = juce::int64 (1) << 30;

    /** What a whole pack may unpack to: the largest packs stay well below 2 GiB. */
    static constexpr juce::int64 maximumTotalBytes = juce::int64 (2) << 30;

    /** Beyond this much, a pack may unpack to at most `maximumRatio` times its archive's size.
        Presets and samples compress by far less (text about 10:1, audio less than 2:1), while an
        archive built to fill the disk (a few hundred kilobytes of zeros that unpack to hundreds
        of megabytes) reaches 1000:1. */
    static constexpr juce::int64 ratioFreeBytes = juce::int64 (16) << 20;
    static constexpr int maximumRatio = 100;

    /** More entries than any pack holds; keeps the directory read bounded. */
    static constexpr int maximumEntries = 20000;

    struct Entry
    {
        juce::String name; // as stored (checked UTF-8); folders end in "/"
        juce::int64 compressedSize = 0;
        juce::int64 size = 0; // unpacked size
        juce::int64 headerOffset = 0;
        juce::uint32 checksum = 0; // CRC-32 of the unpacked bytes
        bool deflated = false;
        bool isFolder = false;
        bool isSymbolicLink = false;
    };

    /** Reads and checks the archive's directory; getError() says whether it can be unpacked. */
    explicit PackArchive (const juce::File& archive);

    /** Why the archive cannot be unpacked; empty when its directory is sound. */
    const juce::String& getError() const noexcept { return error; }

    /** The entries in the archive's order (empty when getError() is not). */
    const std::vector<Entry>& getEntries() const noexcept { return entries; }

    /** Writes the unpacked content of a file entry to the stream. Fails when the data is damaged or
        does not match the size or checksum the directory states. */
    juce::Result unpackEntry (const Entry& entry, juce::OutputStream& out) const;

    /** True when the bytes are UTF-8 (shortest forms, no surrogates) without control characters. */
    static bool isAcceptableName (const char* bytes, size_t size);

private:
    juce::String readDirectory();

    juce::File file;
    juce::int64 directoryOffset = 0; // entry data must end before the directory
    std::vector<Entry> entries;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (PackArchive)
};
