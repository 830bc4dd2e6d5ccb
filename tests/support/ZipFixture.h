/*
 * Assembles an archive in memory in one pass: each entry's local header and data go to the output
 * while its central directory record is collected in a second stream, which is appended at the end
 * and followed by the end record. Stated sizes and checksums replace the real ones in both
 * headers, but the packed size and the data stay real.
 */
#pragma once

#include <juce_core/juce_core.h>
#include <zlib.h>

#include <optional>
#include <string>
#include <vector>

namespace gravik::test
{
/** Builds ZIP archives byte by byte, so tests can store names, sizes and checksums that no archiver
    would write. */
struct ZipFixture
{
    struct Entry
    {
        std::string name; // stored exactly as given
        std::string content;
        bool deflate = false;
        std::optional<juce::uint32> statedSize;     // unpacked size written in the headers
        std::optional<juce::uint32> statedChecksum; // CRC-32 written in the headers
        // Written only to the central directory. As that record says it was made on Unix, the
        // upper 16 bits hold the file mode: 0xA1FF0000 marks a symbolic link.
        juce::uint32 externalAttributes = 0;
    };

    static juce::MemoryBlock build (const std::vector<Entry>& entries)
    {
        juce::MemoryOutputStream out;
        juce::MemoryOutputStream directory;

        for (const auto& entry : entries)
        {
            const auto data = entry.deflate ? deflated (entry.content) : entry.content;
            // The CRC-32 covers the unpacked content even when the entry is deflated, as the ZIP
            // format demands.
            const auto checksum = entry.statedChecksum.value_or ((juce::uint32) crc32 (
                0L, reinterpret_cast<const Bytef*> (entry.content.data()), (uInt) entry.content.size()));
            const auto size = entry.statedSize.value_or ((juce::uint32) entry.content.size());
            // Taken before the local header is written, because the directory record must point at
            // that header's first byte.
            const auto offset = (juce::uint32) out.getPosition();
            // ZIP method 8 is deflate and 0 is stored.
            const auto method = (short) (entry.deflate ? 8 : 0);

            // JUCE writes integers in little-endian order, as ZIP needs, so this signature begins
            // with the bytes "PK".
            out.writeInt (0x04034b50);
            out.writeShort (20);
            out.writeShort (0);
            out.writeShort (method);
            out.writeInt (0); // time and date
            out.writeInt ((int) checksum);
            out.writeInt ((int) data.size());
            out.writeInt ((int) size);
            // Name lengths and the entry count are 16-bit fields, so they can state at most 65535.
            out.writeShort ((short) entry.name.size());
            out.writeShort (0);
            out.write (entry.name.data(), entry.name.size());
            out.write (data.data(), data.size());

            directory.writeInt (0x02014b50);
            directory.writeShort (0x031e); // made on Unix
            directory.writeShort (20);
            directory.writeShort (0);
            directory.writeShort (method);
            directory.writeInt (0);
            directory.writeInt ((int) checksum);
            directory.writeInt ((int) data.size());
            directory.writeInt ((int) size);
            directory.writeShort ((short) entry.name.size());
            directory.writeShort (0);
            directory.writeShort (0);
            directory.writeShort (0);
            directory.writeShort (0);
            directory.writeInt ((int) entry.externalAttributes);
            directory.writeInt ((int) offset);
            directory.write (entry.name.data(), entry.name.size());
        }

        // Must be read before the directory is appended, since the end record gives the position
        // where the directory starts.
        const auto directoryOffset = (int) out.getPosition();
        out << directory;
        out.writeInt (0x06054b50);
        out.writeShort (0);
        out.writeShort (0);
        // The count appears twice: entries on this disk, then entries in the whole archive.
        out.writeShort ((short) entries.size());
        out.writeShort ((short) entries.size());
        out.writeInt ((int) directory.getDataSize());
        out.writeInt (directoryOffset);
        out.writeShort (0);
        return out.getMemoryBlock();
    }

    static bool write (const juce::File& file, const std::vector<Entry>& entries)
    {
        const auto bytes = build (entries);
        return file.getParentDirectory().createDirectory() && file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    static std::string deflated (const std::string& content)
    {
        juce::MemoryOutputStream compressed;

        {
            // ZIP holds a bare deflate stream, hence the raw window bits, which leave out the zlib
            // header and trailer. The inner scope destroys the compressor, which flushes its last
            // bytes, before the result is read.
            juce::GZIPCompressorOutputStream deflater (compressed, 9, juce::GZIPCompressorOutputStream::windowBitsRaw);
            deflater.write (content.data(), content.size());
        }

        return {static_cast<const char*> (compressed.getData()), compressed.getDataSize()};
    }
};
} // namespace gravik::test
