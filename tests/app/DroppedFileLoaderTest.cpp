/*
 * Drops a mixed batch on a DroppedFileLoader working with a real processor and checks what becomes
 * of each item. The loader's callback collects its messages in reports, and the test pumps until
 * nothing is waiting before it looks at players, messages and the library. Two good files, a
 * damaged one, a folder and a missing path cover the different outcomes.
 */
#include "app/DroppedFileLoader.h"
#include "library/LibraryManager.h"
#include "tests/app/MainProcessorFixture.h"

using namespace gravik::test;

namespace DroppedFileLoaderTests
{
struct Reported
{
    juce::String text;
    bool failure;
};

class DroppedFileLoaderTest : public MainProcessorFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the loader is built on the processor it provides.
        MainProcessorFixture::SetUp();
        loader = std::make_unique<DroppedFileLoader> (*processor,
                                                      [this] (const juce::String& text, bool failure) {
                                                          reports.push_back ({text, failure});
                                                      });
    }

    void TearDown() override
    {
        // The loader refers to the processor and its callback to this fixture, so it goes before
        // the base class takes the rest down.
        loader.reset();
        MainProcessorFixture::TearDown();
    }

    std::unique_ptr<DroppedFileLoader> loader;
    std::vector<Reported> reports;

    /** The one report that mentions the text. */
    const Reported* reportAbout (const juce::String& text) const
    {
        // The result points into the reports vector, so it is valid only until another report is
        // added.
        const Reported* found = nullptr;
        for (const auto& report : reports)
            if (report.text.contains (text))
                found = found == nullptr ? &report : nullptr;
        return found;
    }
};
} // namespace DroppedFileLoaderTests

using DroppedFileLoaderTests::DroppedFileLoaderTest;

TEST_F (DroppedFileLoaderTest, EachDroppedItemIsLoadedAddedOrRefusedWithItsReason)
{
    const auto first = writeWav ("first.wav", sine (4410, 441.0));
    const auto second = writeWav ("second.wav", sine (4410, 882.0));
    const auto broken = folder.getChildFile ("broken.wav");
    // The name and the first four letters look like a WAV file, so the refusal has to come from
    // trying to read the content.
    ASSERT_TRUE (broken.replaceWithText ("RIFF and then nothing an audio reader could use"));
    const auto scanFolder = folder.getChildFile ("More Loops");
    ASSERT_TRUE (scanFolder.createDirectory());

    // Dropped together, as several files arrive: each goes to a player of its own.
    for (const auto& path : {first.getFullPathName(), second.getFullPathName(), broken.getFullPathName(),
                             scanFolder.getFullPathName(), folder.getChildFile ("gone.wav").getFullPathName()})
        loader->add (path);

    // The checks below need finished loads, so the test waits up to 20 seconds for the queue to
    // empty.
    ASSERT_TRUE (pumpUntil ([this] { return loader->getNumWaiting() == 0; }, 20000));
    // The players are filled in the order of the drop, and the failing items after the two good
    // files do not disturb them.
    EXPECT_EQ (processor->getPlayer (0).getClipFile(), first);
    EXPECT_EQ (processor->getPlayer (1).getClipFile(), second);

    struct Expected
    {
        const char* about;
        bool failure;
        const char* says;
    };
    // Messages are looked up by item name, so the order in which they arrive does not matter; the
    // text is matched by a fragment and the failure flag exactly.
    for (const auto& e : {Expected{"first.wav", false, "into player 1"}, Expected{"second.wav", false, "into player 2"},
                          Expected{"broken.wav", true, "not an audio file"}, Expected{"More Loops", false, "library"},
                          Expected{"gone.wav", true, "no such file"}})
    {
        SCOPED_TRACE (e.about);
        const auto* report = reportAbout (e.about);
        ASSERT_NE (report, nullptr);
        EXPECT_EQ (report->failure, e.failure);
        EXPECT_TRUE (report->text.contains (e.says)) << report->text;
    }
    // Together with the five lookups above, this shows that each item was reported once and
    // nothing else was.
    EXPECT_EQ (reports.size(), 5u);

    // The folder is one of the library's folders now.
    auto& library = MySharedData::getInstance()->getLibraryManager();
    EXPECT_TRUE (library.getDirectories().getChildWithProperty ("path", scanFolder.getFullPathName()).isValid());
}
