/*
 * Reads a ZIP archive's directory into a list of entries and later unpacks single entries against
 * what that list states. The constructor does all directory work once; its error text decides
 * whether the list is kept. Each later unpackEntry opens the file anew, finds the data through the
 * entry's local header, and relies on the directory's sizes, checksum and directoryOffset rather
 * than the local header's copies. Numbers from the file are compared with the bounds of the buffer
 * or file before they are used as positions.
 */
#include "core/PackArchive.h"

#include "core/StrictUtf8.h"

#include <zlib.h>

namespace
{
// Signatures as read32 returns them: 0x06054b50 lies in the file as the bytes 50 4b 05 06.
constexpr juce::uint32 endOfDirectorySignature = 0x06054b50;
constexpr juce::uint32 directoryEntrySignature = 0x02014b50;
constexpr juce::uint32 localHeaderSignature = 0x04034b50;
constexpr int endOfDirectoryBytes = 22;
constexpr int directoryEntryBytes = 46;
constexpr int localHeaderBytes = 30;
constexpr int maximumCommentBytes = 65535;
constexpr juce::int64 maximumDirectoryBytes = juce::int64 (32) << 20;
constexpr int chunkBytes = 65536;

// Built byte by byte, lowest first, so neither alignment nor the machine's byte order matters: the
// bytes 34 12 give 0x1234. The caller makes sure that the bytes exist.
juce::uint32 read16 (const juce::uint8* p) noexcept { return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8); }

juce::uint32 read32 (const juce::uint8* p) noexcept
{
    return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
}

/** Reads exactly the given number of bytes at the position; false when the file is shorter. */
bool readAt (juce::InputStream& in, juce::int64 position, void* destination, size_t size)
{
    if (!in.setPosition (position))
        return false;

    auto* bytes = static_cast<char*> (destination);

    while (size > 0)
    {
        // A stream may return fewer bytes than asked, hence the loop. The cap also keeps the size
        // within an int.
        const auto got = in.read (bytes, (int) juce::jmin (size, (size_t) chunkBytes));

        if (got <= 0)
            return false;

        bytes += got;
        size -= (size_t) got;
    }

    return true;
}
} // namespace

PackArchive::PackArchive (const juce::File& archive) : file (archive)
{
    // Entries are appended while the directory is still being read, so a failure halfway leaves
    // some behind; they are cleared to keep the list empty whenever there is an error.
    error = readDirectory();

    if (error.isNotEmpty())
        entries.clear();
}

juce::String PackArchive::readDirectory()
{
    juce::FileInputStream in (file);

    if (!in.openedOk())
        return "the archive cannot be opened";

    const auto archiveSize = in.getTotalLength();

    // Also keeps the search below from starting before the tail buffer.
    if (archiveSize < endOfDirectoryBytes)
        return "not a ZIP archive";

    // The end-of-directory record sits at the end, followed only by a comment of at most 65535 bytes.
    const auto tailSize = (int) juce::jmin (archiveSize, (juce::int64) (endOfDirectoryBytes + maximumCommentBytes));
    juce::HeapBlock<juce::uint8> tail ((size_t) tailSize);

    if (!readAt (in, archiveSize - tailSize, tail.get(), (size_t) tailSize))
        return "the archive cannot be read";

    int record = -1;

    // Searches backwards, starting where a record without a comment would lie, so the fixed 22
    // bytes are within the buffer at every step. A signature counts only if its stated comment
    // fits too: with a 10-byte comment the record starts 32 bytes before the end.
    for (int i = tailSize - endOfDirectoryBytes; i >= 0 && record < 0; --i)
        if (read32 (tail + i) == endOfDirectorySignature
            && i + endOfDirectoryBytes + (int) read16 (tail + i + 20) <= tailSize)
            record = i;

    if (record < 0)
        return "not a ZIP archive";

    const auto* end = tail + record;
    const auto count = read16 (end + 10);
    const auto directorySize = (juce::int64) read32 (end + 12);
    directoryOffset = (juce::int64) read32 (end + 16);

    // The disk numbers must be zero, and the entries on this disk must equal the total.
    if (read16 (end + 4) != 0 || read16 (end + 6) != 0 || read16 (end + 8) != count)
        return "archives split over several files are not supported";

    // A field with all bits set means that the real value is in a ZIP64 record. This comes before
    // the limits below so that the user gets the fitting message.
    if (count == 0xffff || read32 (end + 12) == 0xffffffff || read32 (end + 16) == 0xffffffff)
        return "ZIP64 archives are not supported";

    if ((int) count > maximumEntries)
        return "the archive holds too many entries";

    // The right-hand side is the end record's position in the file, so the directory has to end at
    // or before it. The 32-bit fields were widened to 64 bits, so the sum cannot wrap.
    if (directorySize > maximumDirectoryBytes || directoryOffset + directorySize > archiveSize - tailSize + record)
        return "the archive's directory is damaged";

    // The extra byte keeps the allocation from being empty when the directory is; an archive with
    // no entries is accepted here and yields an empty list.
    juce::HeapBlock<juce::uint8> directory ((size_t) directorySize + 1);

    if (!readAt (in, directoryOffset, directory.get(), (size_t) directorySize))
        return "the archive cannot be read";

    // Beyond a small allowance, an archive may unpack to at most a fixed multiple of its size.
    const auto allowedTotal =
        juce::jmin (maximumTotalBytes, juce::jmax (ratioFreeBytes, (juce::int64) maximumRatio * archiveSize));
    // Sum of the stated sizes, held against allowedTotal after each entry. A 100 KiB archive may
    // reach 16 MiB, a 1 MiB archive 100 MiB, and from about 20.5 MiB upwards the 2 GiB cap
    // applies.
    juce::int64 total = 0;
    juce::int64 position = 0;

    for (juce::uint32 i = 0; i < count; ++i)
    {
        if (position + directoryEntryBytes > directorySize)
            return "the archive's directory is damaged";

        const auto* header = directory + position;

        if (read32 (header) != directoryEntrySignature)
            return "the archive's directory is damaged";

        const auto flags = read16 (header + 8);
        const auto method = read16 (header + 10);
        const auto nameBytes = read16 (header + 28);
        // The name, extra field and comment follow the fixed 46 bytes; their lengths lead to the
        // next record. The whole record must lie inside the buffer before the name is touched.
        const auto recordBytes =
            (juce::int64) directoryEntryBytes + nameBytes + read16 (header + 30) + read16 (header + 32);

        if (position + recordBytes > directorySize)
            return "the archive's directory is damaged";

        const auto* name = reinterpret_cast<const char*> (header + directoryEntryBytes);

        // The name is checked as bytes before anything treats it as text.
        if (nameBytes == 0 || !isAcceptableName (name, nameBytes))
            return "an entry's name is not UTF-8 text";

        if ((flags & 1) != 0)
            return "encrypted archives are not supported";

        if (method != 0 && method != 8)
            return "an entry is compressed in a way that is not supported";

        if (read32 (header + 20) == 0xffffffff || read32 (header + 24) == 0xffffffff
            || read32 (header + 42) == 0xffffffff)
            return "ZIP64 archives are not supported";

        Entry entry;
        entry.name = juce::String::fromUTF8 (name, (int) nameBytes);
        entry.checksum = read32 (header + 16);
        entry.compressedSize = (juce::int64) read32 (header + 20);
        entry.size = (juce::int64) read32 (header + 24);
        entry.headerOffset = (juce::int64) read32 (header + 42);
        entry.deflated = method == 8;
        entry.isFolder = entry.name.endsWithChar ('/') || entry.name.endsWithChar ('\\');
        entry.isSymbolicLink = ((read32 (header + 38) >> 28) & 0xf) == 0xa; // Unix file type "link"

        if (!entry.deflated && entry.compressedSize != entry.size)
            return "the archive's directory is damaged";

        // A first bound only: the local header's own name and extra lengths are not known yet, so
        // unpackEntry repeats the test with the real start of the data.
        if (entry.headerOffset + localHeaderBytes + entry.compressedSize > directoryOffset)
            return "the archive's directory is damaged";

        if (entry.size > maximumEntryBytes)
            return "an entry is too large";

        total += entry.size;

        if (total > allowedTotal)
            return "the archive unpacks to more than is allowed";

        entries.push_back (std::move (entry));
        position += recordBytes;
    }

    return {};
}

// Bytes reach the stream before the checksum can be compared, so after a failure the caller has to
// discard what was written.
juce::Result PackArchive::unpackEntry (const Entry& entry, juce::OutputStream& out) const
{
    juce::FileInputStream in (file);
    juce::uint8 header[localHeaderBytes];

    if (!in.openedOk() || !readAt (in, entry.headerOffset, header, sizeof (header))
        || read32 (header) != localHeaderSignature)
        return juce::Result::fail ("the entry cannot be read");

    // The local header has its own name and extra lengths, which may differ from the directory's,
    // so the data start cannot be worked out from the directory alone.
    const auto dataStart = entry.headerOffset + localHeaderBytes + read16 (header + 26) + read16 (header + 28);

    if (dataStart + entry.compressedSize > directoryOffset || !in.setPosition (dataStart))
        return juce::Result::fail ("the entry's data is damaged");

    juce::HeapBlock<juce::uint8> input (chunkBytes), output (chunkBytes);
    auto remainingInput = entry.compressedSize;
    juce::int64 written = 0;
    uLong checksum = crc32 (0L, Z_NULL, 0);

    // Counts before writing, so the stream never receives more than entry.size bytes, whatever the
    // data expands to.
    auto take = [&] (const juce::uint8* bytes, size_t size)
    {
        written += (juce::int64) size;

        if (written > entry.size)
            return false;

        checksum = crc32 (checksum, bytes, (uInt) size);
        return out.write (bytes, size);
    };

    // Stops at the entry's compressed size, so bytes of the next entry are never taken as input;
    // returns 0 once that is used up.
    auto readInput = [&]() -> int
    {
        const auto wanted = (int) juce::jmin (remainingInput, (juce::int64) chunkBytes);
        const auto got = wanted > 0 ? in.read (input.get(), wanted) : 0;

        if (got > 0)
            remainingInput -= got;

        return got;
    };

    if (!entry.deflated)
    {
        while (remainingInput > 0)
        {
            const auto got = readInput();

            if (got <= 0 || !take (input.get(), (size_t) got))
                return juce::Result::fail ("the entry's data is damaged");
        }
    }
    else
    {
        z_stream stream{};

        // Negative window bits select raw deflate data, because ZIP entries carry no zlib header
        // or trailer.
        if (inflateInit2 (&stream, -MAX_WBITS) != Z_OK)
            return juce::Result::fail ("the entry cannot be unpacked");

        auto ended = false;
        auto broken = false;

        while (!ended && !broken)
        {
            if (stream.avail_in == 0)
            {
                const auto got = readInput();

                if (got <= 0)
                {
                    broken = true; // the data ends before the deflated stream does
                    break;
                }

                stream.next_in = input.get();
                stream.avail_in = (uInt) got;
            }

            // The output buffer is offered whole each round, so the space left afterwards tells
            // how much this round produced.
            stream.next_out = output.get();
            stream.avail_out = (uInt) chunkBytes;

            const auto result = inflate (&stream, Z_NO_FLUSH);
            const auto produced = (size_t) chunkBytes - stream.avail_out;

            if (result == Z_STREAM_END)
                ended = true;
            else if (result != Z_OK)
                broken = true;

            // Runs after the result is judged, since the call that reports the end of the stream
            // can also deliver the last bytes.
            if (produced > 0 && !take (output.get(), produced))
                broken = true;
        }

        // Both ways out of the loop come through here, which frees the decoder's memory before any
        // return.
        inflateEnd (&stream);

        if (broken)
            return juce::Result::fail ("the entry's data is damaged or larger than stated");
    }

    // Catches output that is too short as well as altered bytes. The cast is needed where uLong
    // has 64 bits.
    if (written != entry.size || (juce::uint32) checksum != entry.checksum)
        return juce::Result::fail ("the entry's data does not match its size or checksum");

    return juce::Result::ok();
}

// The ranges apply to characters, not bytes: "À" is stored as C3 80 and passes, although 80 alone
// would fall in the refused C1 range.
bool PackArchive::isAcceptableName (const char* bytes, size_t size)
{
    // Well-formed UTF-8 without control characters (C0, DEL, C1).
    return StrictUtf8::forEachCharacter (
        bytes, size, [] (juce::uint32 c) { return c >= 0x20 && c != 0x7f && !(c >= 0x80 && c < 0xa0); });
}
