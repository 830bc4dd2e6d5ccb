/*
 * Feeds 2500 damaged zip archives to the installer and checks after each that it was either
 * installed or kept as failed, within bounds on time and allocated memory. Two intact archives are
 * built once; each round copies one, damages it, writes it as pack.zip into a temporary data
 * folder and runs the installer on that folder. The folder is then listed and cleared of all but
 * the settings, because the next round compares against an exact listing. The mutator starts from
 * a constant seed, so the input number in a failure can be reached again by running the same
 * sequence.
 */
#include "core/PackArchive.h"
#include "core/PackInstaller.h"
#include "tests/support/ZipFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ByteMutator.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

namespace PackArchiveRobustnessTests
{

using Zip = gravik::test::ZipFixture;

// The size is passed along because archive bytes contain zeros, which would end a plain C string
// early.
std::string toBytes (const juce::MemoryBlock& block)
{
    return {static_cast<const char*> (block.getData()), block.getSize()};
}

/** Real packs: one as the framework's archiver writes it, one with stored and deflated entries and
    a folder entry. */
std::vector<std::string> realArchives()
{
    juce::String preset;
    for (int i = 0; i < 200; ++i)
        preset << "<PARAM id=\"p" << i << "\" value=\"" << (i * 0.37) << "\"/>\n";

    std::string samples;
    // An amplitude of 100 keeps every sample within a signed 8-bit value, so the cast to char
    // loses only the fraction.
    for (int i = 0; i < 6000; ++i)
        samples.push_back ((char) (std::sin (i * 0.05) * 100.0));

    juce::ZipFile::Builder builder;
    // The builder owns the stream and reads it in writeToStream; the stream keeps its own copy of
    // the data. Months count from 0, so this is January. The date is fixed because a changing one
    // would alter the archive's bytes, and with them what the seeded mutations do.
    builder.addEntry (new juce::MemoryInputStream (preset.toRawUTF8(), preset.getNumBytesAsUTF8(), true), 9,
                      "Presets/Pack/One.fx", juce::Time (2024, 0, 1, 12, 0));
    // Compression level 0 stores the samples as they are, so this archive holds both kinds of
    // entry.
    builder.addEntry (new juce::MemoryInputStream (samples.data(), samples.size(), true), 0,
                      "SampleBanks/Pack/kick.wav", juce::Time (2024, 0, 1, 12, 0));
    juce::MemoryOutputStream built;
    builder.writeToStream (built, nullptr);

    return {toBytes (built.getMemoryBlock()), toBytes (Zip::build ({{"Presets/Pack/", ""},
                                                                    {"Presets/Pack/Two.fx", preset.toStdString(), true},
                                                                    {"Samples/Caf\xC3\xA9/snare.wav", samples, false},
                                                                    {"readme.txt", "Thanks for downloading.", true}}))};
}

/** Positions of the archive's headers, where a changed field does the most harm. */
std::vector<std::size_t> headerPositions (const std::string& archive)
{
    std::vector<std::size_t> positions;

    // The bound is written as a sum because size() - 4 would wrap around for an archive shorter
    // than four bytes. It also guarantees that the three bytes after each returned position can be
    // read.
    for (std::size_t i = 0; i + 4 <= archive.size(); ++i)
        if (archive[i] == 'P' && archive[i + 1] == 'K'
            && (archive[i + 2] == 1 || archive[i + 2] == 3 || archive[i + 2] == 5))
            positions.push_back (i);

    return positions;
}

/** One mutated archive: one to three mutations of one of the real archives. */
std::string mutate (gravik::test::ByteMutator& mutator, const std::vector<std::string>& archives)
{
    // This is a copy, so the intact archives stay available for later rounds.
    auto bytes = archives[mutator.below (archives.size())];

    for (auto steps = 1 + mutator.below (3); steps > 0; --steps)
    {
        // The search is repeated for each step because the step before may have moved, cut off or
        // duplicated headers.
        const auto headers = headerPositions (bytes);

        switch (mutator.below (7))
        {
            case 0:
                mutator.flipBits (bytes);
                break;
            case 1:
                mutator.truncate (bytes);
                break;
            case 2:
                mutator.splice (bytes, archives[mutator.below (archives.size())]);
                break;
            case 3:
                mutator.repeatSlice (bytes, 64 * 1024);
                break;
            case 4:
            case 5:
            {
                // Huge counts, sizes and offsets in a header field.
                if (headers.empty())
                    break;

                const juce::uint32 values[]{0xffffffffu, 0xffffu, 0x7fffffffu, 0x80000000u,
                                            0u,          1u,      0x10000u,    0x40000001u};
                const auto value = values[mutator.below (std::size (values))];
                // Skipping the 4 signature bytes and adding 0 to 41 reaches offsets 4 to 45, the
                // rest of a central directory header's 46 fixed bytes. In a local header, which
                // has 30, the higher offsets land in the name or the data.
                const auto at = headers[mutator.below (headers.size())] + 4 + mutator.below (42);
                const auto width = mutator.below (2) == 0 ? 2u : 4u;

                // Zip fields are little-endian, so the lowest byte goes first. With 0x40000001, a
                // width of 4 writes 01 00 00 40, while a width of 2 writes 01 00 and so the plain
                // value 1. Bytes past the archive's end are dropped.
                for (std::size_t b = 0; b < width && at + b < bytes.size(); ++b)
                    bytes[at + b] = (char) ((value >> (8 * b)) & 0xff);
                break;
            }
            default:
            {
                // Names that are not UTF-8: bytes of 0x80 to 0xff inside an entry's name.
                if (headers.empty())
                    break;

                const auto at = headers[mutator.below (headers.size())];
                // The name follows the fixed part of a header: 46 bytes in the central directory,
                // marked by a 1 in its third byte, and 30 in a local header.
                const auto nameStart = at + (bytes[at + 2] == 1 ? 46 : 30);

                if (nameStart + 4 < bytes.size())
                    bytes[nameStart + mutator.below (4)] = (char) (0x80 + mutator.below (0x80));
                break;
            }
        }
    }

    return bytes;
}

/** Every file and folder below the folder, with the total size of the files. */
juce::StringArray contentsOf (const juce::File& folder, juce::int64& totalBytes)
{
    // File sizes are added to totalBytes, so the caller must set it to zero first.
    juce::StringArray paths;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        paths.add (entry.getFile().getRelativePathFrom (folder));
        totalBytes += entry.isDirectory() ? 0 : entry.getFileSize();
    }

    // The order of a directory iteration depends on the file system; sorting makes the list
    // comparable with a fixed one.
    paths.sort (false);
    return paths;
}

TEST (PackArchiveRobustness, MutatedArchivesAreInstalledOrRefusedQuicklyAndSafely)
{
    constexpr int inputs = 2500;
    constexpr double perInputLimitMs = 10000.0;                  // generous: sanitizers slow unpacking down
    constexpr std::size_t perInputBytesLimit = 64 * 1024 * 1024; // buffers and the directory, never the content

    gravik::test::TempDataRoot folders;
    const auto data = folders.root.getChildFile ("data");
    const auto neighbour = folders.root.getChildFile ("neighbour");
    ASSERT_TRUE (data.getChildFile ("Settings/user").create());
    ASSERT_TRUE (data.getChildFile ("Settings/user").replaceWithText ("mine"));
    ASSERT_TRUE (neighbour.getChildFile ("keep.txt").create());

    const auto archives = realArchives();
    gravik::test::ByteMutator mutator (0x5eed0002);
    int installed = 0;

    for (int i = 0; i < inputs; ++i)
    {
        const auto bytes = mutate (mutator, archives);
        SCOPED_TRACE ("input " + juce::String (i));
        ASSERT_TRUE (data.getChildFile ("pack.zip").replaceWithData (bytes.data(), bytes.size()));

        PackInstaller::Report report;
        double elapsedMs = 0;
        std::size_t allocatedBytes = 0;

        {
            // The counter lives in a scope of its own around the installer call, so the listing
            // and checks below do not count towards the limit.
            gravik::test::ScopedAllocationCounter counter;
            const auto start = juce::Time::getMillisecondCounterHiRes();
            report = PackInstaller::installDroppedPacks (data);
            elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
            allocatedBytes = counter.bytes();
        }

        ASSERT_LT (elapsedMs, perInputLimitMs);
        ASSERT_LT (allocatedBytes, perInputBytesLimit);
        // One archive was dropped, so one result is due. This rules out an archive that is passed
        // over in silence or reported twice, and makes the two branches below cover every outcome.
        ASSERT_EQ (report.installed.size() + report.failed.size(), 1);
        ASSERT_FALSE (data.getChildFile ("pack.zip").exists());

        juce::int64 totalBytes = 0;
        const auto contents = contentsOf (data, totalBytes);
        installed += report.installed.size();

        if (report.failed.size() == 1)
        {
            // A refused archive leaves nothing but itself, renamed.
            ASSERT_EQ (contents, juce::StringArray ("Settings", "Settings/user", "pack.zip.failed"));
        }
        else
        {
            ASSERT_LE (totalBytes, PackArchive::ratioFreeBytes);

            for (const auto& path : contents)
                ASSERT_FALSE (data.getChildFile (path).isSymbolicLink()) << path;
        }

        // Nothing outside the data folder, nor the program's own file, was touched.
        ASSERT_EQ (data.getChildFile ("Settings/user").loadFileAsString(), "mine");
        // The two children are data and neighbour; a third would be something written beside the
        // data folder.
        ASSERT_EQ (folders.root.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
        ASSERT_EQ (neighbour.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

        // A folder sorts before its own contents, so many of these paths are already gone when
        // their turn comes, which is why the result is not checked.
        for (const auto& path : contents)
            if (!path.startsWith ("Settings"))
                data.getChildFile (path).deleteRecursively();
    }

    // The real archives survive some mutations (a changed date, a flipped bit in a comment), so
    // installing is exercised too.
    EXPECT_GT (installed, 0);
}

} // namespace PackArchiveRobustnessTests
