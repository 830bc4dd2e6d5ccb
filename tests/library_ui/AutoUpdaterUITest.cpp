/*
 * Checks the updater in two layers: the plain rules for names, offers, layout and retry delays,
 * then a whole panel talking to a test service. The panel tests set up installed versions,
 * installer files and the service's answers first, since building the panel cleans old installers
 * and asks for the versions. When the answer arrives, each product becomes a row whose button
 * depends on the installed version, the offered version and the installer on disk. Files go to the
 * shared updates folder and texts for the user are recorded, so the tests can compare both with
 * the number of requests sent.
 */
#include "library_ui/AutoUpdaterUI.h"
#include "core/SharedConstants.h"
#include "tests/library_ui/AccountViewTestSupport.h"

namespace AutoUpdaterUITests
{
using namespace gravik::test;
using Offer = UpdateRules::Offer;

class UpdatePanelTest : public AccountViewTest
{
protected:
    /** Records an installed product in the user data, as the products do. */
    void install (const juce::String& product, double version)
    {
        // The product name becomes a tree type, which cannot hold spaces, so it goes through the
        // same rule that is tested below: "KW Gravik" is stored as "KWGravik".
        juce::ValueTree child (UpdateRules::legalProductName (product));
        child.setProperty ("version", version, nullptr);
        user.appendChild (child, nullptr);
    }

    // Links point at the test service itself. A download from another host is refused, as the
    // Elsewhere row further down shows.
    juce::String link (const juce::String& name) const { return service.getBaseAddress() + "files/" + name; }

    // Puts a small file into the updates folder and backdates it, because the panel's cleanup goes
    // by the modification time. The name may contain a subfolder, and ageDays may be a fraction
    // such as 3.5.
    juce::File putInstaller (const juce::String& name, double ageDays)
    {
        const auto file = SharedConstants::updatesFolder().getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("installer bytes");
        // Must come after the write, which sets the time to now.
        file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (ageDays));
        return file;
    }

    /** Four products: one up to date, one with an update to fetch, one with its update fetched, one
        not installed. */
    void serveVersions()
    {
        service.setAnswer ("updates/get_all_current_versions/",
                           Answer::json ("[{\"product\":\"KW Gravik\",\"version\":\"8.29\",\"download\":\""
                                         + link ("Gravik_Setup.exe")
                                         + "\"},"
                                           "{\"product\":\"KW Crab Rack\",\"version\":\"2.10\",\"download\":\""
                                         + link ("CrabRack_Setup.exe")
                                         + "\"},"
                                           "{\"product\":\"Flare FX\",\"version\":\"1.50\",\"download\":\""
                                         + link ("FlareFX_Setup.exe")
                                         + "\"},"
                                           "{\"product\":\"Tear Drops\",\"version\":\"3.00\",\"download\":\""
                                         + link ("TearDrops_Setup.pkg") + "\"}]"));
        // CrabRack is the one installer that a test really downloads, so it alone needs a file
        // answer.
        service.setAnswer ("files/CrabRack_Setup.exe", Answer::file (juce::MemoryBlock ("MZ installer", 12)));
        // Against the offered versions, Gravik is equal at 8.29, Crab Rack is behind with 2.0
        // against 2.10, and Flare FX is behind with 1.0 against 1.50. Tear Drops is left out and
        // so counts as not installed. The fetched Flare FX installer has to be added by the test
        // itself.
        install ("KW Gravik", 8.29);
        install ("KW Crab Rack", 2.0);
        install ("Flare FX", 1.0);
    }

    // The row must exist, so wait for getNumRows before calling this.
    static juce::String textOf (AutoUpdaterUI& panel, int row) { return panel.getActionButton (row)->getButtonText(); }
};

//==============================================================================
TEST (UpdatePanelRules, OnlyAPlainInstallerNameLandsInTheUpdatesFolder)
{
    struct Case
    {
        const char* address;
        const char* expected;
    };
    // The name is decoded first, then cut to its last segment, and kept only if it ends in an
    // installer extension with something before it. The extension matches in any case, so ".MSI"
    // passes with its spelling kept, and a query such as "?v=2" is dropped. "..%5C.." decodes to
    // "..\..", whose last segment is "..", so the result is empty. An empty result means there is
    // nothing to download.
    const Case cases[] = {
        {"https://api.veltrin.example/files/KW_Gravik_Setup.exe", "KW_Gravik_Setup.exe"},
        {"https://api.veltrin.example/files/Crab%20Rack%20Setup.MSI", "Crab Rack Setup.MSI"},
        {"https://api.veltrin.example/files/tears.pkg?v=2", "tears.pkg"},
        {"https://api.veltrin.example/files/..", ""},
        {"https://api.veltrin.example/files/%2E%2E", ""},
        {"https://api.veltrin.example/files/..%5C..", ""},
        // Only the last segment counts, so decoded separators and climbs leave a plain name.
        {"https://api.veltrin.example/files/a%2F..%2F..%2Fevil.exe", "evil.exe"},
        {"https://api.veltrin.example/files/C%3A%5Cevil.exe", "evil.exe"},
        {"https://api.veltrin.example/files/evil.exe%3A%3Astream", ""},
        {"https://api.veltrin.example/files/", ""},
        {"https://api.veltrin.example/files/readme.txt", ""},
        {"https://api.veltrin.example/files/.exe", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ (UpdateRules::installerNameFor (c.address), juce::String (c.expected)) << c.address;

    // Spaces, brackets and the exclamation mark go, while letters and digits stay in order.
    EXPECT_EQ (UpdateRules::legalProductName ("KW Gravik 8 (beta)!"), "KWGravik8beta");
}

TEST (UpdatePanelRules, TheButtonOffersWhatTheProductNeeds)
{
    struct Case
    {
        bool installed;
        float have, available;
        bool installer;
        Offer expected;
    };
    // The versions decide before the installer does: equal versions give upToDate with or without
    // a file, and an installed 9.0 against an offered 8.29 is left unchanged. A fetched installer
    // matters only when there is something newer or nothing installed, where it turns getUpdate or
    // download into install.
    const Case cases[] = {
        {true, 2.0f, 2.1f, true, Offer::install},     {true, 2.0f, 2.1f, false, Offer::getUpdate},
        {true, 8.29f, 8.29f, true, Offer::upToDate},  {true, 8.29f, 8.29f, false, Offer::upToDate},
        {true, 9.0f, 8.29f, false, Offer::unchanged}, {false, 0.0f, 1.0f, true, Offer::install},
        {false, 0.0f, 1.0f, false, Offer::download},
    };
    for (const auto& c : cases)
        EXPECT_EQ (UpdateRules::offerFor (c.installed, c.have, c.available, c.installer), c.expected)
            << c.installed << " " << c.have << " " << c.available << " " << c.installer;
}

TEST (UpdatePanelRules, RowsGrowThePanelAndUnansweredRequestsWaitLonger)
{
    // The arguments are width, row and column. Four columns share 500 - 40 = 460 pixels, 115 each
    // with a 2 pixel gap, and rows are 22 apart. Row 4, column 3 therefore starts at 20 + 3 * 115
    // = 365 and 34 + 4 * 22 = 122.
    EXPECT_EQ (UpdateRules::cellBounds (500, 0, 0), juce::Rectangle<int> (20, 34, 113, 20));
    EXPECT_EQ (UpdateRules::cellBounds (500, 4, 3).getPosition(), juce::Point<int> (365, 122));
    // The height is 22 for each row plus 79: 5 * 22 + 79 = 189 and 30 * 22 + 79 = 739.
    EXPECT_EQ (UpdateRules::neededHeight (5), 189);
    EXPECT_EQ (UpdateRules::neededHeight (30), 739);

    // The delay starts at 2000 ms and doubles with each unanswered request up to a cap of 60000,
    // so the sixth gives 60000 instead of 64000. The row for 40 guards the arithmetic, since 2000
    // doubled 39 times does not fit an int.
    const std::pair<int, int> delays[] = {{1, 2000}, {2, 4000}, {3, 8000}, {5, 32000}, {6, 60000}, {40, 60000}};
    for (auto [unanswered, expected] : delays)
        EXPECT_EQ (UpdateRules::retryDelayMs (unanswered), expected) << unanswered;
}

//==============================================================================
TEST_F (UpdatePanelTest, OldInstallersAreRemovedWhenThePanelOpens)
{
    // The ages lie on both sides of the limit: 2 days is kept, 3.5 and 4 are removed. The file in
    // "sub" shows that subfolders are searched too.
    const auto old = putInstaller ("Old_Setup.exe", 4.0);
    const auto fresh = putInstaller ("Fresh_Setup.exe", 2.0);
    const auto oldPkg = putInstaller ("sub/Old.pkg", 3.5);
    const auto notes = putInstaller ("notes.txt", 10.0);

    // The cleanup is done inside the constructor, so the files can be checked without pumping
    // messages.
    AutoUpdaterUI panel (user);
    EXPECT_FALSE (old.exists());
    EXPECT_FALSE (oldPkg.exists());
    EXPECT_TRUE (fresh.existsAsFile());
    EXPECT_TRUE (notes.existsAsFile()) << "only installers are cleaned up";
}

TEST_F (UpdatePanelTest, VersionsGiveEachProductItsButtonAndADownloadIsNeverStarted)
{
    serveVersions();
    const auto fetched = putInstaller ("FlareFX_Setup.exe", 2.0);
    // One day is too young for the age cleanup, so if this file disappears it is because version
    // 8.29 is already installed.
    const auto stale = putInstaller ("Gravik_Setup.exe", 1.0);

    AutoUpdaterUI panel (user);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (500, 550));
    ASSERT_TRUE (pumpUntil ([&] { return panel.getNumRows() == 4; }));

    EXPECT_EQ (textOf (panel, 0), "Up To Date");
    EXPECT_FALSE (panel.getActionButton (0)->isEnabled());
    EXPECT_FALSE (stale.exists()) << "an installer of the installed version is removed";
    EXPECT_EQ (textOf (panel, 1), "Get Update");
    EXPECT_EQ (textOf (panel, 2), "Install");
    EXPECT_EQ (textOf (panel, 3), "Download");
    EXPECT_EQ (panel.getInstalledVersion ("Tear Drops"), 0.0f);
    EXPECT_FALSE (panel.isInstalled ("Tear Drops"));
    EXPECT_EQ (panel.getActionButton (3)->getBounds(), UpdateRules::cellBounds (500, 3, 3));
    EXPECT_EQ (panel.getProductLink (1)->getButtonText(), "KW Crab Rack");
    renderToPng (panel, "library_ui_update_panel_logged_in");

    // "Install" only tells where the installer lies; nothing is run or fetched.
    const auto before = service.getNumRequests();
    panel.getActionButton (2)->triggerClick();
    ASSERT_TRUE (waitForShown ("Installer saved in " + fetched.getFullPathName()));
    EXPECT_TRUE (fetched.existsAsFile());
    EXPECT_EQ (service.getNumRequests(), before);

    // "Get Update" downloads into the Updates folder, and the finished file turns it into "Install".
    panel.getActionButton (1)->triggerClick();
    const auto target = SharedConstants::updatesFolder().getChildFile ("CrabRack_Setup.exe");
    // The file is read straight after this wait, so the text may appear only once the installer
    // has been fully written.
    ASSERT_TRUE (waitForShown ("Installer saved in " + target.getFullPathName()));
    EXPECT_EQ (target.loadFileAsString(), "MZ installer");
    // The button may change later than the text is shown, so it gets its own wait.
    ASSERT_TRUE (pumpUntil ([&] { return textOf (panel, 1) == "Install"; }));
    EXPECT_EQ (panel.getVersions().getNumChildren(), 4) << "a finished download never empties the table";
}

TEST_F (UpdatePanelTest, HostileInstallerNamesAreRefusedAndNothingIsDeleted)
{
    const auto dataFile = SharedConstants::userDataFolder().getChildFile ("Layouts/battle.layout");
    dataFile.create();
    const auto inTheWay = SharedConstants::updatesFolder().getChildFile ("Blocked_Setup.exe");
    // Creating the child makes its parent folders, so "Blocked_Setup.exe" becomes a folder at the
    // very path where the installer would be saved.
    inTheWay.getChildFile ("keep.txt").create();

    // Each row fails for its own reason. Climber's link decodes to a last segment "Library"
    // without an installer extension, Elsewhere has a proper name on another host, and Blocked has
    // a folder at its target.
    service.setAnswer ("updates/get_all_current_versions/",
                       Answer::json ("[{\"product\":\"Climber\",\"version\":\"1\",\"download\":\""
                                     + link ("..%5C..%5CLibrary")
                                     + "\"},"
                                       "{\"product\":\"Elsewhere\",\"version\":\"1\",\"download\":"
                                       "\"https://elsewhere.example/Else_Setup.exe\"},"
                                       "{\"product\":\"Blocked\",\"version\":\"1\",\"download\":\""
                                     + link ("Blocked_Setup.exe") + "\"}]"));

    AutoUpdaterUI panel (user);
    ASSERT_TRUE (pumpUntil ([&] { return panel.getNumRows() == 3; }));
    // Counted after the versions have arrived, so that any further request must come from the
    // clicks.
    const auto before = service.getNumRequests();

    for (int row = 0; row < 3; ++row)
        panel.getActionButton (row)->triggerClick();

    // Compares only the start of each text, so the details that follow it do not matter here.
    const auto told = [&] (const juce::String& start)
    {
        for (const auto& text : shown.texts)
            if (text.startsWith (start))
                return true;
        return false;
    };
    // Waits for the text of the row clicked last. Clicks are handled in the order they were
    // posted, so the other two rows have had their turn by then.
    ASSERT_TRUE (pumpUntil ([&] { return told ("Cannot save the installer"); }));
    EXPECT_TRUE (told ("No installer to download for Climber"));
    EXPECT_TRUE (told ("Download refused"));
    // Gives an unwanted request time to reach the service before the count is compared.
    pumpMessages (300);
    EXPECT_EQ (service.getNumRequests(), before);
    EXPECT_TRUE (dataFile.existsAsFile());
    EXPECT_TRUE (inTheWay.getChildFile ("keep.txt").existsAsFile()) << "a folder in the way is never deleted";
}

TEST_F (UpdatePanelTest, OfflineThePanelWaitsLongerAndLongerBeforeAskingAgain)
{
    auto dropped = Answer::json ("[]");
    // Dropping the connection leaves every request unanswered, so the delay keeps growing.
    dropped.dropConnection = true;
    service.setAnswer ("updates/get_all_current_versions/", dropped);

    // The panel reads this variable through the lambda, so the test moves time by hand and fifteen
    // seconds pass without real waiting.
    juce::uint32 now = 1000;
    AutoUpdaterUI panel (user, [&] { return now; });
    renderToPng (panel, "library_ui_update_panel_waiting");

    // Fifteen seconds of timer ticks (66 ms apart), each after the client has gone idle.
    for (int tick = 0; tick < 15000 / 66; ++tick)
    {
        // The client must be idle before the clock moves, or a request still under way would fall
        // into a later tick and shift the schedule.
        pumpUntil ([&]
                   { return !panel.getWebClient().isWorking() && panel.getWebClient().getNumQueuedRequests() == 0; });
        now += 66;
        panel.tick (now);
    }
    // Lets the last request fail before the unanswered ones are counted.
    pumpUntil ([&] { return !panel.getWebClient().isWorking(); });

    // Asked when opened, then 2, 4 and 8 seconds after each unanswered request: 4 requests, not 227.
    EXPECT_EQ (service.getRequestsTo ("updates/get_all_current_versions/").size(), 4u);
    // The waits add up to 2 + 4 + 8 = 14 seconds, inside the 227 * 66 = 14982 ms that were played.
    // The next wait would be 16 seconds, so no fifth request fits.
    EXPECT_EQ (panel.getUnansweredRequests(), 4);
    EXPECT_EQ (panel.getNumRows(), 0);
}

TEST_F (UpdatePanelTest, ManyProductsMakeThePanelTaller)
{
    juce::String json = "[";
    // The opening height of 550 holds 21 rows, which need 541, but not 22, which need 563. Thirty
    // products therefore force the panel to grow.
    for (int i = 0; i < 30; ++i)
        json << (i > 0 ? "," : "") << "{\"product\":\"Product " << i << "\",\"version\":\"1.0\",\"download\":\""
             << link ("P" + juce::String (i) + ".exe") << "\"}";
    service.setAnswer ("updates/get_all_current_versions/", Answer::json (json + "]"));

    AutoUpdaterUI panel (user);
    ASSERT_TRUE (pumpUntil ([&] { return panel.getNumRows() == 30; }));
    EXPECT_EQ (panel.getHeight(), 739);
    EXPECT_EQ (panel.getWidth(), 500);
    renderToPng (panel, "library_ui_update_panel_logged_out");
}
} // namespace AutoUpdaterUITests
