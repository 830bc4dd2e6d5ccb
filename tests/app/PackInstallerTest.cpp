#include "app/PackInstaller.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

namespace
{
/** Writes an archive whose entries carry exactly the given stored names. */
void writeArchive (const juce::File& archive, const juce::StringArray& entryNames)
{
    juce::ZipFile::Builder builder;

    for (const auto& name : entryNames)
    {
        const auto content = "content of " + name;
        builder.addEntry (new juce::MemoryInputStream (content.toUTF8(), content.getNumBytesAsUTF8(), true), 0, name,
                          juce::Time::getCurrentTime());
    }

    ASSERT_TRUE (archive.getParentDirectory().createDirectory());
    juce::FileOutputStream out (archive);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (builder.writeToStream (out, nullptr));
}

/** Every file below the folder, as paths relative to it. */
juce::StringArray filesBelow (const juce::File& folder)
{
    juce::StringArray paths;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true))
        paths.add (f.getRelativePathFrom (folder));
    paths.sort (false);
    return paths;
}

class PackInstallerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (target.createDirectory());
        ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile.replaceWithText ("mine"));
    }

    gravik::test::TempDataRoot folders;
    const juce::File target = folders.root.getChildFile ("data").getChildFile ("inner");
    const juce::File settingsFile = target.getChildFile ("Settings").getChildFile ("user");
};
} // namespace

TEST_F (PackInstallerTest, GoodArchiveIsUnpackedIntoTheFolderAndDeleted)
{
    writeArchive (target.getChildFile ("pack.zip"), {"Presets/Pack/One.fx", "SampleBanks/Pack/kick.wav", "readme.txt"});

    const auto report = PackInstaller::installDroppedPacks (target);

    EXPECT_EQ (report.installed, juce::StringArray ("pack.zip"));
    EXPECT_TRUE (report.failed.isEmpty());
    EXPECT_FALSE (target.getChildFile ("pack.zip").exists());
    EXPECT_EQ (target.getChildFile ("Presets/Pack/One.fx").loadFileAsString(), "content of Presets/Pack/One.fx");
    EXPECT_TRUE (target.getChildFile ("SampleBanks/Pack/kick.wav").existsAsFile());
    EXPECT_TRUE (target.getChildFile ("readme.txt").existsAsFile());
}

TEST_F (PackInstallerTest, MaliciousArchivesWriteNothingAndAreKeptAsFailed)
{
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
        EXPECT_EQ (filesBelow (folders.root),
                   juce::StringArray ("data/inner/Settings/user", "data/inner/hostile.zip.failed"))
            << hostile;
        EXPECT_EQ (settingsFile.loadFileAsString(), "mine") << hostile;
        EXPECT_FALSE (juce::File ("/tmp/gravik-absolute.txt").exists());

        target.getChildFile ("hostile.zip.failed").deleteFile();
    }
}

TEST_F (PackInstallerTest, OnlyLowerCaseZipFilesDirectlyInTheFolderAreTaken)
{
    writeArchive (target.getChildFile ("upper.ZIP"), {"upper.txt"});
    writeArchive (target.getChildFile ("sub").getChildFile ("nested.zip"), {"nested.txt"});
    writeArchive (target.getChildFile (".hidden.zip"), {"hidden.txt"});

    const auto report = PackInstaller::installDroppedPacks (target);

    EXPECT_EQ (report.installed, juce::StringArray (".hidden.zip"));
    EXPECT_TRUE (target.getChildFile ("upper.ZIP").existsAsFile());
    EXPECT_FALSE (target.getChildFile ("upper.txt").exists());
    EXPECT_TRUE (target.getChildFile ("sub/nested.zip").existsAsFile());
    EXPECT_FALSE (target.getChildFile ("nested.txt").exists());
    EXPECT_TRUE (target.getChildFile ("hidden.txt").existsAsFile());
}

TEST_F (PackInstallerTest, DamagedArchiveIsKeptUnderANewNameEachTime)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        ASSERT_TRUE (target.getChildFile ("broken.zip").replaceWithText ("this is not an archive"));
        const auto report = PackInstaller::installDroppedPacks (target);
        EXPECT_EQ (report.failed, juce::StringArray ("broken.zip"));
    }

    EXPECT_FALSE (target.getChildFile ("broken.zip").exists());
    EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFiles, "broken.zip*.failed"), 2);
}

TEST_F (PackInstallerTest, EntryTargetsStayInsideTheFolder)
{
    struct Case
    {
        const char* entry;
        const char* expectedRelative; // nullptr: refused
    };

    const Case cases[]{
        {"Presets/Pack/One.fx", "Presets/Pack/One.fx"},
        {"Presets\\Pack\\Two.fx", "Presets/Pack/Two.fx"},
        {"Presets/Pack/", "Presets/Pack"},
        {"Settingsx/file", "Settingsx/file"},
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
