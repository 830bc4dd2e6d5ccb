/*
 * Checks which dropped zip files the installer takes, where their entries land and what remains
 * when an archive is refused. Each test gets a fresh data folder holding just a settings file,
 * writes archives into it, runs the installer and compares its report and the files on disk with
 * what is expected. Tests that loop over a table remove what one case left behind, because the
 * next compares against an exact listing. One test instead asks directly which target an entry
 * name maps to, without an archive.
 */
#include "core/PackInstaller.h"
#include "core/PackArchive.h"
#include "tests/support/TempDataRoot.h"
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>

namespace PackInstallerTests
{

/** Writes an archive whose entries carry exactly the given stored names. */
void writeArchive (const juce::File& archive, const juce::StringArray& entryNames)
{
    // The ASSERT macros need a function that returns void. A failure here ends this helper but not
    // the calling test, which then goes on to its own checks.
    juce::ZipFile::Builder builder;

    for (const auto& name : entryNames)
    {
        // The content repeats the entry's name, so the text of an unpacked file tells which entry
        // it came from.
        const auto content = "content of " + name;
        // The stream must keep its own copy: content is gone at the end of this pass, while the
        // builder reads its streams later, in writeToStream.
        builder.addEntry (new juce::MemoryInputStream (content.toUTF8(), content.getNumBytesAsUTF8(), true), 0, name,
                          juce::Time::getCurrentTime());
    }

    ASSERT_TRUE (archive.getParentDirectory().createDirectory());
    // The stream appends to a file that already exists, so the archive must be absent when this is
    // called. In the loops below the installer has already moved or deleted the previous one.
    juce::FileOutputStream out (archive);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (builder.writeToStream (out, nullptr));
}

/** Every file below the folder, as paths relative to it. */
juce::StringArray filesBelow (const juce::File& folder)
{
    // Only files are listed, so an empty folder does not show up in a comparison.
    juce::StringArray paths;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true))
        paths.add (f.getRelativePathFrom (folder));
    paths.sort (false);
    return paths;
}

// The data folder lies two levels below the temporary root. An entry such as ../escaped.txt would
// land in data and ../../escaped.txt in the root itself, and both places are covered by a listing
// of the root.
class PackInstallerTest : public ::testing::Test
{
protected:
    // A failed ASSERT in here keeps the test body from running, so each test can rely on the
    // folder and the settings file being there.
    void SetUp() override
    {
        ASSERT_TRUE (target.createDirectory());
        ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile.replaceWithText ("mine"));
    }

    // The members are initialised in this order and each uses the one before it, so the
    // declarations must not be rearranged.
    gravik::test::TempDataRoot folders;
    const juce::File target = folders.root.getChildFile ("data").getChildFile ("inner");
    const juce::File settingsFile = target.getChildFile ("Settings").getChildFile ("user");
};

TEST_F (PackInstallerTest, GoodArchiveIsUnpackedIntoTheFolderAndDeleted)
{
    // The entries go to three different content folders, one of them several levels deep, and none
    // of these folders exists beforehand.
    writeArchive (target.getChildFile ("pack.zip"),
                  {"Presets/Pack/One.fx", "SampleBanks/Pack/kick.wav", "Downloads/API/Media/1/Pack/loop.wav"});

    const auto report = PackInstaller::installDroppedPacks (target);

    EXPECT_EQ (report.installed, juce::StringArray ("pack.zip"));
    EXPECT_TRUE (report.failed.isEmpty());
    EXPECT_FALSE (target.getChildFile ("pack.zip").exists());
    EXPECT_EQ (target.getChildFile ("Presets/Pack/One.fx").loadFileAsString(), "content of Presets/Pack/One.fx");
    EXPECT_TRUE (target.getChildFile ("SampleBanks/Pack/kick.wav").existsAsFile());
    EXPECT_TRUE (target.getChildFile ("Downloads/API/Media/1/Pack/loop.wav").existsAsFile());

    // Nothing of the unpacking is left behind.
    EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findDirectories, ".pack-unpacking-*"), 0);
}

TEST_F (PackInstallerTest, MaliciousArchivesWriteNothingAndAreKeptAsFailed)
{
    // The names cover more than paths that leave the folder. Settings/user appears in two
    // spellings because some file systems ignore case, and a..b.fx must be refused although its
    // dots sit inside a name and do not step up a folder.
    const char* const hostileEntries[]{
        "../escaped.txt",
        "../../escaped.txt",
        "Presets/../../escaped.txt",
        "..\\escaped.txt",
        "/tmp/gravik-absolute.txt",
        "C:/Windows/escaped.txt",
        "C:escaped.txt",
        "~/escaped.txt",
        "Settings/user",
        "settings/user",
        "plugins.xml",
        "crashLog",
        "Presets/a..b.fx",
        // The program's own folders and the data folder itself: only content folders take packs.
        "Library/Samples",
        "Updates/update.zip",
        "Midi Maps/KW Gravik",
        "readme.txt",
        "presets/Pack/lower.fx",
    };

    for (const auto* hostile : hostileEntries)
    {
        const auto archive = target.getChildFile ("hostile.zip");
        // A harmless entry before the hostile one: the whole archive must still be refused.
        writeArchive (archive, {"Presets/Pack/fine.fx", hostile});

        const auto report = PackInstaller::installDroppedPacks (target);

        EXPECT_EQ (report.failed, juce::StringArray ("hostile.zip")) << hostile;
        EXPECT_TRUE (report.installed.isEmpty()) << hostile;
        EXPECT_FALSE (archive.exists()) << hostile;
        EXPECT_TRUE (target.getChildFile ("hostile.zip.failed").existsAsFile()) << hostile;
        // The listing starts at the root and not at the target, so a file written one or two
        // levels up would appear in it. The absolute path lies outside the root and is checked
        // separately below.
        EXPECT_EQ (filesBelow (folders.root),
                   juce::StringArray ("data/inner/Settings/user", "data/inner/hostile.zip.failed"))
            << hostile;
        EXPECT_EQ (settingsFile.loadFileAsString(), "mine") << hostile;
        EXPECT_FALSE (juce::File ("/tmp/gravik-absolute.txt").exists());

        // A failed archive that stays would make the next one take a different name, as the test
        // of damaged archives shows, and the exact listing would no longer match.
        target.getChildFile ("hostile.zip.failed").deleteFile();
    }
}

TEST_F (PackInstallerTest, OnlyLowerCaseZipFilesDirectlyInTheFolderAreTaken)
{
    writeArchive (target.getChildFile ("upper.ZIP"), {"Samples/upper.txt"});
    writeArchive (target.getChildFile ("sub").getChildFile ("nested.zip"), {"Samples/nested.txt"});
    writeArchive (target.getChildFile (".hidden.zip"), {"Samples/hidden.txt"});

    const auto report = PackInstaller::installDroppedPacks (target);

    // A leading dot does not exclude an archive, but an upper case extension or a subfolder does.
    // The two skipped archives hold acceptable entries, so their staying under their own names
    // shows that they were not tried.
    EXPECT_EQ (report.installed, juce::StringArray (".hidden.zip"));
    EXPECT_TRUE (target.getChildFile ("upper.ZIP").existsAsFile());
    EXPECT_FALSE (target.getChildFile ("Samples/upper.txt").exists());
    EXPECT_TRUE (target.getChildFile ("sub/nested.zip").existsAsFile());
    EXPECT_FALSE (target.getChildFile ("Samples/nested.txt").exists());
    EXPECT_TRUE (target.getChildFile ("Samples/hidden.txt").existsAsFile());
}

TEST_F (PackInstallerTest, DamagedArchiveIsKeptUnderANewNameEachTime)
{
    // The second attempt finds the failed file of the first still in place.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        ASSERT_TRUE (target.getChildFile ("broken.zip").replaceWithText ("this is not an archive"));
        const auto report = PackInstaller::installDroppedPacks (target);
        // The report gives the name under which the archive was dropped, not the one it was
        // renamed to.
        EXPECT_EQ (report.failed, juce::StringArray ("broken.zip"));
    }

    EXPECT_FALSE (target.getChildFile ("broken.zip").exists());
    // The star also matches nothing, so the pattern covers broken.zip.failed as well as a name
    // with something added in the middle. A count of 2 shows that the second failure did not
    // overwrite the first.
    EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFiles, "broken.zip*.failed"), 2);
}

TEST_F (PackInstallerTest, EntryTargetsStayInsideTheFolder)
{
    struct Case
    {
        const char* entry;
        const char* expectedRelative; // nullptr: refused
    };

    // Backslashes count as separators and a trailing slash is dropped, so both forms map to
    // ordinary paths. The first folder decides: Samples/Downloads/kick.wav is accepted for its
    // Samples, while Settingsx/file is refused although it merely resembles the settings folder.
    const Case cases[]{
        {"Presets/Pack/One.fx", "Presets/Pack/One.fx"},
        {"Presets\\Pack\\Two.fx", "Presets/Pack/Two.fx"},
        {"Presets/Pack/", "Presets/Pack"},
        {"Samples/Downloads/kick.wav", "Samples/Downloads/kick.wav"},
        {"Downloads/API/Media/1/Pack/loop.wav", "Downloads/API/Media/1/Pack/loop.wav"},
        {"SampleBanks/", "SampleBanks"},
        {"Settingsx/file", nullptr},
        {"Library/Samples", nullptr},
        {"Midi Maps/KW Gravik", nullptr},
        {"readme.txt", nullptr},
        {"", nullptr},
        {"/abs", nullptr},
        {"D:\\x", nullptr},
        {"a/../b", nullptr},
        {"Settings", nullptr},
        {"CRASHLOG", nullptr},
    };

    for (const auto& c : cases)
    {
        const auto result = PackInstaller::targetForEntry (c.entry, target);

        if (c.expectedRelative == nullptr)
            EXPECT_EQ (result, juce::File()) << c.entry;
        else
            EXPECT_EQ (result, target.getChildFile (c.expectedRelative)) << c.entry;
    }
}

using Zip = gravik::test::ZipFixture;

/** The folder holds only the program's settings file and the failed archive. */
void expectOnlyTheFailedArchive (const juce::File& root)
{
    // The comparison is exact, so a leftover of the harmless entry that precedes the bad one in
    // these archives would fail it too. As an EXPECT it lets the calling loop go on to its next
    // case.
    EXPECT_EQ (filesBelow (root), juce::StringArray ("data/inner/Settings/user", "data/inner/pack.zip.failed"));
}

TEST_F (PackInstallerTest, EntryNamesThatAreNotUtf8FailTheArchiveAtOnce)
{
    // In UTF-8, 0xE9 announces a sequence of three bytes, but here the name ends or a slash
    // follows. C0 AE would decode to 0x2E, a dot, so two of them spell the step to the parent
    // folder. ED A0 80 would be U+D800, and F0 9F 8E lacks its fourth byte.
    const char* const names[]{
        "Caf\xE9", // code page 1252, as archivers on Windows store it
        "Presets/Caf\xE9/One.fx",
        "Presets/\xC0\xAE\xC0\xAE/x.fx", // dots in a longer form than UTF-8 allows
        "Presets/\xED\xA0\x80.fx",       // a UTF-16 surrogate
        "Presets/\xF0\x9F\x8E",          // cut short at the end
        "Presets/a\x01b.fx",             // a control character
        "Presets/\xC2\x85.fx",           // a C1 control character
    };

    for (const auto* name : names)
    {
        // The trace shows the name in hexadecimal because these bytes cannot be printed reliably
        // as text.
        SCOPED_TRACE (juce::String::toHexString (name, (int) strlen (name)));
        // The names are handed over as plain bytes. The helper writeArchive takes juce::String,
        // which would not carry bytes above 0x7f unchanged.
        ASSERT_TRUE (Zip::write (target.getChildFile ("pack.zip"), {{"Presets/Pack/fine.fx", "fine"}, {name, "x"}}));

        const auto report = PackInstaller::installDroppedPacks (target);

        EXPECT_EQ (report.failed, juce::StringArray ("pack.zip"));
        expectOnlyTheFailedArchive (folders.root);
        target.getChildFile ("pack.zip.failed").deleteFile();
    }

    // A name in UTF-8 is a name like any other.
    ASSERT_TRUE (Zip::write (target.getChildFile ("pack.zip"), {{"Presets/Caf\xC3\xA9.fx", "fine"}}));
    EXPECT_EQ (PackInstaller::installDroppedPacks (target).installed, juce::StringArray ("pack.zip"));
    // Without CharPointer_UTF8 the two bytes C3 A9 would be read as two characters, and the test
    // would look for a file of another name.
    EXPECT_EQ (target.getChildFile (juce::CharPointer_UTF8 ("Presets/Caf\xC3\xA9.fx")).loadFileAsString(), "fine");
}

TEST_F (PackInstallerTest, ArchivesThatUnpackBeyondTheirLimitsOrTheirStatedSizesAreRefused)
{
    const auto megabyte = std::string (1 << 20, 'a');
    // The shift turns megabytes into bytes: 32 becomes 33554432. The cast comes first so that the
    // shift is done in size_t.
    const auto zeros = [] (int megabytes) { return std::string ((size_t) megabytes << 20, '\0'); };

    struct Case
    {
        const char* name;
        Zip::Entry entry;
        bool installed;
    };

    // Each refused case has one thing wrong. The huge entry holds a single byte and only states
    // its size, so no large file is needed. The megabyte of 1048576 bytes claims to be 1000, and
    // the 5 bytes of "short" claim to be 6, once deflated and once stored. The checksum case
    // leaves the size unset, so that just the checksum is off.
    const Case cases[]{
        // Zeros compress about 1000:1: a few tens of kilobytes would fill the disk.
        {"zeros beyond the ratio", {"Samples/zeros.wav", zeros (32), true}, false},
        {"zeros within the allowance", {"Samples/zeros.wav", zeros (15), true}, true},
        {"one entry beyond 1 GiB",
         {"Samples/huge.wav", "x", true, juce::uint32 (PackArchive::maximumEntryBytes + 1)},
         false},
        {"more than stated", {"Samples/more.wav", megabyte, true, 1000u}, false},
        {"less than stated", {"Samples/less.wav", "short", true, 6u}, false},
        {"stored, less than stated", {"Samples/less.wav", "short", false, 6u}, false},
        {"wrong checksum", {"Samples/crc.wav", megabyte, true, std::nullopt, 1234u}, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The harmless entry comes first, so a refusal has to cover an entry that was fine by
        // itself.
        ASSERT_TRUE (Zip::write (target.getChildFile ("pack.zip"), {{"Presets/Pack/fine.fx", "fine"}, c.entry}));

        const auto report = PackInstaller::installDroppedPacks (target);

        EXPECT_EQ (report.installed.size(), c.installed ? 1 : 0);

        if (c.installed)
        {
            EXPECT_EQ (target.getChildFile (c.entry.name).getSize(), (juce::int64) c.entry.content.size());
            // Installed files would otherwise turn up in the exact listing of the next case.
            target.getChildFile ("Samples").deleteRecursively();
            target.getChildFile ("Presets").deleteRecursively();
        }
        else
        {
            expectOnlyTheFailedArchive (folders.root);
            target.getChildFile ("pack.zip.failed").deleteFile();
        }
    }
}

TEST_F (PackInstallerTest, NothingIsWrittenThroughALinkInTheDataFolder)
{
    // This folder is a sibling of data, outside the folder the installer is given, and stands for
    // files that belong to someone else.
    const auto outside = folders.root.getChildFile ("outside");
    ASSERT_TRUE (outside.getChildFile ("readme.txt").create());
    ASSERT_TRUE (outside.getChildFile ("readme.txt").replaceWithText ("theirs"));

    struct Case
    {
        const char* link;
        juce::File pointsAt;
        const char* entry;
    };

    const Case cases[]{
        {"Presets", outside, "Presets/readme.txt"}, // a folder above the entry
        {"SampleBanks/readme.txt", outside.getChildFile ("readme.txt"), "SampleBanks/readme.txt"}, // the file itself
        {"Samples", outside.getChildFile ("gone"), "Samples/Pack/kick.wav"},                       // a dangling link
        {"Presets", outside, "Presets/"},                                                          // a folder entry
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        const auto link = target.getChildFile (c.link);
        // The link inside SampleBanks needs that folder to exist; for the other links the parent
        // is the data folder itself.
        ASSERT_TRUE (link.getParentDirectory().createDirectory());
        // The call is made on the file being pointed at and takes the link as its argument. The
        // true lets it replace something already there.
        ASSERT_TRUE (c.pointsAt.createSymbolicLink (link, true));
        ASSERT_TRUE (Zip::write (target.getChildFile ("pack.zip"), {{"Downloads/fine.fx", "fine"}, {c.entry, "ours"}}));

        const auto report = PackInstaller::installDroppedPacks (target);

        EXPECT_EQ (report.failed, juce::StringArray ("pack.zip"));
        EXPECT_FALSE (target.getChildFile ("Downloads/fine.fx").exists());
        // The link has to survive as a link: it may be neither followed nor replaced by a real
        // file or folder.
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (outside.getChildFile ("readme.txt").loadFileAsString(), "theirs");
        // The one child is readme.txt. Writing through the dangling link would have created gone
        // and raised the count.
        EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

        // This removes the link and not what it points at. It has to go because two cases use the
        // name Presets.
        link.deleteFile();
        target.getChildFile ("pack.zip.failed").deleteFile();
    }
}

} // namespace PackInstallerTests
