#include "core/DisplayMessage.h"
#include "library/LibraryManager.h"
#include "online/ApiSettings.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/StandInWebService.h"
#include "tests/support/TempDataRoot.h"
#include "tests/support/ZipFixture.h"
#include "tests/support/ShownMessages.h"

#include <gtest/gtest.h>

namespace LibraryWebRepliesTests
{

using namespace gravik::test;

using Answer = StandInWebService::Answer;

// Writes each child as type{key=value,...}. Records stay in list order, because the tests check
// where a merged pack lands, while properties are sorted so that the order in which they were set
// does not matter: a pack given name=Drums and then id=3 still reads pack{id=3,name=Drums}.
juce::String describe (const juce::ValueTree& list)
{
    juce::StringArray records;
    for (const auto& pack : list)
    {
        juce::StringArray properties;
        for (int i = 0; i < pack.getNumProperties(); ++i)
            properties.add (pack.getPropertyName (i).toString() + "=" + pack[pack.getPropertyName (i)].toString());
        properties.sort (false);
        records.add (pack.getType().toString() + "{" + properties.joinIntoString (",") + "}");
    }
    return records.joinIntoString (" ");
}

class LibraryWebReplies : public ::testing::Test
{
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no test goes on with a service
    // that is not there. The answer holds three packs, and the one without an id must not reach
    // the list.
    void SetUp() override
    {
        ASSERT_TRUE (service.isRunning());
        ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));
        service.setAnswer ("presets/list_packs/",
                           Answer::json (R"({"packs":[{"id":3,"name":"Drums","preset_count":12},)"
                                         R"({"name":"No Id"},{"id":1,"name":"User"}]})"));
    }

    std::unique_ptr<LibraryManager> openLibrary()
    {
        auto library = std::make_unique<LibraryManager>();
        // EXPECT is used because the ASSERT macros only work in functions returning void; after a
        // timeout the caller still gets the library, and the test is marked as failed.
        EXPECT_TRUE (pumpUntil ([&] { return library->isLoaded(); }));
        return library;
    }

    /** Lets the library read its client's results again, as at any later change. */
    static void replayResults (LibraryManager& library)
    {
        // sendChangeMessage only posts the notification, so the loop has to run before the library
        // has reacted to it.
        library.getWebClient().sendChangeMessage();
        pumpMessages (100);
    }

    // Members are destroyed in reverse order: the service first, then the data folder, then the
    // web settings. A test's library is a local variable and is gone before all three.
    ScopedWebSettings webSettings;
    TempDataRoot roots;
    StandInWebService service;
};

TEST_F (LibraryWebReplies, PackListsMergeIdempotentlyAndFollowTheLatestAnswer)
{
    auto library = openLibrary();
    auto list = library->getPackListFor ("Gravik");
    // A ValueTree is a handle to shared data, so this one copy shows the answer arriving and the
    // later merges too. Two records are expected from three packs because the one without an id is
    // left out.
    ASSERT_TRUE (pumpUntil ([&] { return list.getNumChildren() == 2; }, 10000));

    const auto sent = service.getRequestsTo ("presets/list_packs/");
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent.front().field ("product"), "Gravik");

    const auto merged = describe (list);
    EXPECT_EQ (merged, "pack{id=3,name=Drums,preset_count=12} pack{id=1,name=User}");

    replayResults (*library);
    EXPECT_EQ (describe (list), merged) << "the same answer again changes nothing";

    // A property the answer no longer has goes; a new id under a known name replaces that record at the end.
    juce::ValueTree drums ("object");
    drums.setProperty ("id", 3, nullptr);
    drums.setProperty ("name", "Drums", nullptr);
    library->storePack ("Gravik", drums);
    // Id 3 is already stored, so that record is updated where it stands: it stays first and loses
    // preset_count. It still reads pack, although the tree handed over has the type object.
    EXPECT_EQ (describe (list), "pack{id=3,name=Drums} pack{id=1,name=User}");

    juce::ValueTree renumbered ("object");
    renumbered.setProperty ("id", 8, nullptr);
    renumbered.setProperty ("name", "Drums", nullptr);
    library->storePack ("Gravik", renumbered);
    // Id 8 is unknown but the name Drums is not, so the ids go from 3, 1 to 1, 8: the old record
    // is removed and the new one appended.
    EXPECT_EQ (describe (list), "pack{id=1,name=User} pack{id=8,name=Drums}");

    juce::ValueTree nameless ("object");
    nameless.setProperty ("id", 9, nullptr);
    library->storePack ("Gravik", nameless);
    // An id alone is not enough either: a record without a name is not stored, and the count stays
    // at two.
    EXPECT_EQ (list.getNumChildren(), 2);
}

TEST_F (LibraryWebReplies, MissingPacksAreAskedForAndMergedWhenTheAnswerArrives)
{
    service.setAnswer ("pack/get_pack_info/", Answer::json (R"({"id":5,"name":"Breaks","producer":"X"})"));
    auto library = openLibrary();

    // The lookup returns an invalid tree at once and sends a request as a side effect. The answer
    // is merged into the list later, which is why the pack then turns up under id 5 as well.
    EXPECT_FALSE (library->findPackByName (LibraryManager::samplePlayerList, "Breaks").isValid());
    ASSERT_TRUE (
        pumpUntil ([&] { return library->findPackById (LibraryManager::samplePlayerList, 5).isValid(); }, 10000));
    EXPECT_EQ (library->findPackByName (LibraryManager::samplePlayerList, "Breaks")["producer"].toString(), "X");

    const auto infoRequests = service.getRequestsTo ("pack/get_pack_info/");
    // The wait above repeats a lookup by id, and such a lookup may ask again while the pack is
    // missing, so only a lower limit is checked. The first request is the one made by name.
    ASSERT_GE (infoRequests.size(), 1u);
    EXPECT_EQ (infoRequests.front().field ("name"), "Breaks");

    // A preset pack is asked for by product and name, once per call.
    EXPECT_FALSE (library->findPackByName ("Overdrive 5", "Dirt").isValid());
    // Waiting for each request before the next lookup keeps the counts apart. No answer is set for
    // this path, so the pack stays missing and the second lookup asks again, taking the count from
    // 1 to 2.
    ASSERT_TRUE (pumpUntil ([&] { return service.getRequestsTo ("presets/get_pack/").size() == 1; }, 5000));
    EXPECT_FALSE (library->findPackByName ("Overdrive 5", "Dirt").isValid());
    ASSERT_TRUE (pumpUntil ([&] { return service.getRequestsTo ("presets/get_pack/").size() == 2; }, 5000));
    EXPECT_EQ (service.getRequestsTo ("presets/get_pack/").back().field ("product_name"), "Overdrive 5");
    EXPECT_EQ (service.getRequestsTo ("presets/get_pack/").back().field ("pack_name"), "Dirt");

    EXPECT_FALSE (library->findPackById ("Overdrive 5", 44).isValid());
    ASSERT_TRUE (pumpUntil ([&] { return service.getRequestsTo ("presets/get_pack/").size() == 3; }, 5000));
    EXPECT_EQ (service.getRequestsTo ("presets/get_pack/").back().field ("pack_id"), "44");
}

TEST_F (LibraryWebReplies, DownloadedPacksInstallOnceAndHostileOnesWriteNothingOutside)
{
    ShownMessages shown;
    auto zipAnswer = [] (const std::vector<ZipFixture::Entry>& entries)
    { return Answer::file (ZipFixture::build (entries), "application/zip"); };

    service.setAnswer ("packs/good.zip", zipAnswer ({{"Presets/Gravik/P/a.fx", "<preset/>"}}));
    // The harmless entry comes first on purpose: an installer that wrote entries as it went would
    // leave ok.fx behind before it met the climbing one, and the check below would fail.
    service.setAnswer ("packs/evil.zip", zipAnswer ({{"Presets/Gravik/ok.fx", "fine"}, {"../../evil.txt", "gotcha"}}));
    service.setAnswer ("packs/absolute.zip", zipAnswer ({{"/tmp/gravik-evil-absolute.txt", "gotcha"}}));
    service.setAnswer ("packs/UPPER.ZIP", zipAnswer ({{"Presets/Gravik/Q/b.fx", "<preset/>"}}));

    auto library = openLibrary();
    const auto base = service.getBaseAddress();

    library->downloadFile (juce::URL (base + "packs/good.zip"));
    ASSERT_TRUE (pumpUntil ([&] { return roots.user ("Presets/Gravik/P/a.fx").existsAsFile(); }, 10000));
    ASSERT_TRUE (pumpUntil ([&] { return shown.texts.contains ("New Presets Installed"); }, 5000));
    EXPECT_FALSE (roots.user ("Downloads/packs/good.zip").exists()) << "the archive is deleted";
    // A download result left in the client would be read again at its next change message, and the
    // archive it names is already deleted.
    for (const auto& result : library->getWebClient().getResults())
        EXPECT_FALSE (result.isDownload) << "the installed download's result is consumed";

    for (auto name : {"packs/evil.zip", "packs/absolute.zip"})
        library->downloadFile (juce::URL (base + name));
    // One message from the good archive plus one for each refusal makes three. Both refusals show
    // the same text, so it does not matter which download finishes first.
    ASSERT_TRUE (pumpUntil ([&] { return shown.texts.size() == 3; }, 10000));
    EXPECT_EQ (shown.texts, juce::StringArray ({"New Presets Installed", "Install Failed", "Install Failed"}));
    // Where two steps up end depends on the folder the entry is resolved against, so more than one
    // place is checked.
    EXPECT_FALSE (roots.root.getChildFile ("evil.txt").exists());
    EXPECT_FALSE (roots.user ("../evil.txt").exists());
    EXPECT_FALSE (juce::File ("/tmp/gravik-evil-absolute.txt").exists());
    EXPECT_FALSE (roots.user ("Presets/Gravik/ok.fx").exists()) << "a refused archive installs nothing at all";
    EXPECT_FALSE (roots.user ("Downloads/packs/evil.zip").exists());

    // An extension in capitals is not an archive the library installs.
    library->downloadFile (juce::URL (base + "packs/UPPER.ZIP"));
    ASSERT_TRUE (pumpUntil ([&] { return roots.user ("Downloads/packs/UPPER.ZIP").existsAsFile(); }, 10000));
    // There is no event to wait for when nothing should happen, so the loop runs for 300 ms in
    // which a wrong install could show itself.
    pumpMessages (300);
    EXPECT_FALSE (roots.user ("Presets/Gravik/Q/b.fx").exists());
    EXPECT_EQ (shown.texts.size(), 3);

    // Text that does not look like a web address starts no download.
    const auto before = service.getNumRequests();
    // The text ends in .zip, so it is the missing web address that stops it and not the extension.
    library->downloadFile (juce::URL ("not a web address.zip"));
    pumpMessages (300);
    EXPECT_EQ (service.getNumRequests(), before);
}

} // namespace LibraryWebRepliesTests
