/*
 * Checks the tiles that show packs and the rows that show presets and clips, from pure layout to
 * downloads, uploads and drawing. The tests build small ValueTree records, wrap them in a view and
 * read back what it shows or which file it resolves to. Links lead to a fake service through
 * address(), and putDownloaded() places a file where such a link maps on disk, so a test can
 * choose between a local copy and a fetch. Network results arrive through the message loop, so
 * they are pumped for before being read.
 */
#include "library_ui/DragImage.h"
#include "library_ui/PackItem.h"
#include "library_ui/PresetItem.h"

#include "tests/library_ui/LibraryViewTestSupport.h"

using namespace gravik::test;

namespace ItemViewsTest
{
using PackItem = SearchCols::PackColumn::PackItem;
using PresetItem = SearchCols::PresetColumn::PresetItem;

class ItemTest : public LibraryViewTest
{
protected:
    /** A tile laid out as the pack column does (square when selected). */
    std::unique_ptr<PackItem> tile (juce::ValueTree pack, bool selected, int width = 180)
    {
        auto t = std::make_unique<PackItem> (pack);
        // Set before the bounds, so the layout that follows from the new size already knows
        // whether the tile is selected. At a width of 180 the tile is 180 high when selected and
        // 90 when not.
        t->selected = selected;
        t->setBounds (0, 0, width, selected ? width : width / 2);
        return t;
    }
};
} // namespace ItemViewsTest

using ItemViewsTest::ItemTest;
using ItemViewsTest::PackItem;
using ItemViewsTest::PresetItem;

TEST (PackTile, ButtonsSitAtTheBottomOfTheSelectedTileOnly)
{
    const auto [explore, download] = PackItem::buttonBounds (180, 180);
    // The top is 180 - 30 - 4 = 146. The half-height check below shows that it does not come from
    // the tile's own height, as 90 - 34 would give 56 and leave the buttons in view.
    EXPECT_EQ (explore, juce::Rectangle<int> (22, 146, 30, 30));
    EXPECT_EQ (download, juce::Rectangle<int> (75, 146, 30, 30));

    // On a half-height tile they fall below it and are clipped away.
    EXPECT_GE (PackItem::buttonBounds (180, 90).first.getY(), 90);
}

TEST_F (ItemTest, TilesCountPresetsAndShowButtonsOnlyForRealPacks)
{
    juce::ValueTree pack ("pack", {{"id", 3}, {"name", "Vinyl Cuts"}, {"preset_count", 0}});
    // The list is a handle into the pack, so rows appended to it are in the pack that the tile is
    // given.
    auto rows = BrowserResults::getOrCreateRows (pack);
    for (int i = 0; i < 12; ++i)
        rows.appendChild (juce::ValueTree ("preset", {{"name", juce::String (i)}}), nullptr);

    auto plain = tile (pack, true);
    EXPECT_EQ (plain->getPresetCount(), 12) << "a count of 0 is replaced by the rows the pack holds";
    EXPECT_TRUE (plain->getExploreButton().isVisible());
    EXPECT_FALSE (plain->getDownloadButton().isVisible()) << "no installer, no download button";

    // There are two ways of not being a real pack: an id of -1, and no id at all. This tile is
    // selected, so its buttons cannot be hidden merely for want of a selection.
    auto all = tile (juce::ValueTree ("pack", {{"id", -1}, {"name", "All"}}), true);
    auto user = tile (juce::ValueTree ("pack", {{"name", "User"}}), false);
    for (auto* special : {all.get(), user.get()})
    {
        EXPECT_FALSE (special->getExploreButton().isVisible());
        EXPECT_FALSE (special->getDownloadButton().isVisible());
    }

    juce::ValueTree withInstaller ("pack", {{"id", 4},
                                            {"name", "Crab Chops"},
                                            {"preset_count", 7},
                                            {"installer_link_win", address ("installers/crab.exe")}});
    auto installer = tile (withInstaller, true);
    EXPECT_TRUE (installer->getDownloadButton().isVisible());
    // A count above zero is believed even though this pack holds no rows.
    EXPECT_EQ (installer->getPresetCount(), 7);
}

TEST_F (ItemTest, InstallersComeOnlyFromTheService)
{
    // The service would deliver this file to whoever asks, so the outcome of each case depends on
    // the link alone.
    service.setAnswer ("installers/crab.exe", Answer::file (juce::MemoryBlock ("MZ", 2)));
    const struct
    {
        juce::String link;
        bool downloaded;
    } cases[] = {
        {"dj@crab.example", false},
        {"https://elsewhere.example/installers/crab.exe", false},
        {address ("installers/crab.exe"), true},
    };

    for (const auto& c : cases)
    {
        auto t = tile (juce::ValueTree ("pack", {{"id", 4}, {"name", "Crab"}, {"installer_link_win", c.link}}), true);
        t->downloadInstaller();
        const auto local = localFileOfLink (juce::URL (c.link));
        // A refusal can only be shown by waiting for a file that never comes, so those cases take
        // half a second each. The accepted link gets up to ten seconds but ends as soon as its
        // file exists.
        EXPECT_EQ (pumpUntil ([&] { return local.existsAsFile(); }, c.downloaded ? 10000 : 500), c.downloaded)
            << c.link;
    }
}

TEST_F (ItemTest, CoversAreDrawnAtHalfOpacityAndABrokenOneIsFetchedAgain)
{
    const auto link = address ("covers/crab.png");
    const auto png = pngBytes (40, juce::Colours::red, juce::Colours::red);
    // With the file already on disk the tile has its picture as soon as it is made, so nothing
    // needs to be pumped for.
    putDownloaded (link, png);

    // Two tiles of one cover: each halves its own copy, never the other's.
    const juce::ValueTree pack ("pack", {{"id", 4}, {"name", "Crab"}, {"image_link", link}});
    auto first = tile (pack, true);
    auto second = tile (pack.createCopy(), false);
    ASSERT_TRUE (first->getImage().isValid());
    // Full alpha of 255 halves to 127. Copies of a juce::Image share their pixels, so if both
    // tiles had halved the same image, it would read about 63 by now; that is why this is checked
    // after the second tile is made.
    EXPECT_EQ (first->getImage().getPixelAt (5, 5).getAlpha(), 127);
    EXPECT_EQ (second->getImage().getPixelAt (5, 5).getAlpha(), 127);

    // A cover that does not decode goes from the download folder, and the next refresh fetches it.
    const auto broken = putDownloaded (address ("covers/broken.png"), juce::MemoryBlock ("not a png", 9));
    service.setAnswer ("covers/broken.png", Answer::file (png, "image/png"));
    auto third = tile (
        juce::ValueTree ("pack", {{"id", 5}, {"name", "Tear"}, {"image_link", address ("covers/broken.png")}}), true);
    EXPECT_FALSE (third->getImage().isValid());
    EXPECT_FALSE (broken.existsAsFile());

    // The broken file is gone by now, so this refresh finds nothing on disk and has to ask the
    // service, which was given a good picture above.
    third->refreshImage();
    ASSERT_TRUE (pumpUntil ([&] { return third->getImage().isValid(); }, 10000)) << "shown once its download finished";

    // A cover link may map outside the download folder (a sample bank's file is named by the link
    // itself): such a file is the user's, and is never deleted for not being a picture.
    const auto bank = roots.user ("SampleBanks/bank.png");
    bank.getParentDirectory().createDirectory();
    bank.replaceWithText ("a sample bank, not a picture");
    const auto bankLink = address ("presets/download_preset/?preset_name=bank.png&product_name=SFZ");
    // The rest of the case means nothing unless the link really maps to this file outside the
    // download folder, so the test stops here if it does not.
    ASSERT_EQ (localFileOfLink (juce::URL (bankLink)), bank);
    auto fourth = tile (juce::ValueTree ("pack", {{"id", 6}, {"name", "Bank"}, {"image_link", bankLink}}), true);
    EXPECT_FALSE (fourth->getImage().isValid());
    EXPECT_TRUE (bank.existsAsFile());
}

TEST_F (ItemTest, AStaffCoverDropGoesToThePacksEndpoint)
{
    const auto cover = roots.user ("Desktop/cover.png");
    cover.getParentDirectory().createDirectory();
    const auto png = pngBytes (20, juce::Colours::blue, juce::Colours::green);
    cover.replaceWithData (png.getData(), png.getSize());
    service.setAnswer ("clips/pack/update/", Answer::json ("{}"));

    juce::ValueTree clipPack ("pack", {{"id", 9}, {"name", "Crate"}, {"producer", "Crate 9"}});
    auto t = tile (clipPack, true);

    EXPECT_FALSE (t->isInterestedInFileDrag ({cover.getFullPathName()}));
    // The drop is delivered although the tile just declined it, because the handler has to refuse
    // by its own check as well.
    t->filesDropped ({cover.getFullPathName()}, 10, 10);

    staff = true;
    EXPECT_TRUE (t->isInterestedInFileDrag ({cover.getFullPathName()}));
    // Both refused drops come before the accepted one, so the count of uploads below is taken
    // after all three.
    t->filesDropped ({cover.getSiblingFile ("cover.jpg").getFullPathName()}, 10, 10);
    t->filesDropped ({cover.getFullPathName()}, 10, 10);

    ASSERT_TRUE (waitForRequestTo ("clips/pack/update/"));
    // An accepted drop also asks for the pack's details. Waiting for both requests lets the
    // exchange finish before the counts are read.
    ASSERT_TRUE (waitForRequestTo ("pack/get_pack_info/"));
    const auto uploads = service.getRequestsTo ("clips/pack/update/");
    ASSERT_EQ (uploads.size(), 1u) << "neither the non-staff drop nor the .jpg went out";
    EXPECT_EQ (uploads.front().field ("id"), "9");
    ASSERT_EQ (uploads.front().files.size(), 1u);
    EXPECT_EQ (uploads.front().files[0].name, "pack_image");
    EXPECT_EQ (uploads.front().files[0].fileName, "cover.png");
    EXPECT_EQ (uploads.front().files[0].contentType, "image");
    // The clip endpoint was used for this pack, and the preset one must not have been tried as
    // well.
    EXPECT_TRUE (service.getRequestsTo ("presets/pack/update/").empty());
}

//==============================================================================
TEST_F (ItemTest, RowsPreviewWhatIsOnDiskBeforeTheWeb)
{
    const auto clip = roots.user ("Samples/crate/kick.wav");
    clip.getParentDirectory().createDirectory();
    clip.replaceWithData (wavBytes (0.2).getData(), wavBytes (0.2).getSize());
    // This needs a file system that tells capitals apart; elsewhere it would overwrite kick.wav
    // with text. The file exists, so its row can only fall back to the web because of its
    // extension.
    const auto capitals = roots.user ("Samples/crate/KICK.WAV");
    capitals.replaceWithText ("x");

    const auto assetLink = address ("clips/previews/crab_p.mp3");
    juce::ValueTree downloadedAsset ("preset", {{"name", "Crab"}});
    downloadedAsset.appendChild (juce::ValueTree ("asset", {{"download_link", address ("clips/crab.wav")}}), nullptr);
    // Only this link has a file in the download folder. The row with the same kind of asset but
    // just a preview link therefore gives the link itself.
    const auto assetFile = putDownloaded (address ("clips/crab.wav"), wavBytes (0.2));
    juce::ValueTree streamedAsset ("preset", {{"name", "Tear"}});
    streamedAsset.appendChild (juce::ValueTree ("asset", {{"preview_link", assetLink}}), nullptr);

    const struct
    {
        juce::ValueTree item;
        juce::String source;
    } cases[] = {
        {juce::ValueTree ("clip", {{"path", clip.getFullPathName()}, {"download_link", address ("clips/other.wav")}}),
         clip.getFullPathName()},
        {downloadedAsset, assetFile.getFullPathName()},
        {streamedAsset, assetLink},
        {juce::ValueTree ("clip", {{"path", capitals.getFullPathName()}, {"preview_link", assetLink}}), assetLink},
        {juce::ValueTree ("clip", {{"name", "nothing"}}), ""},
    };

    // The order is the record's own path, then the downloaded copy of its link, then the link. The
    // first case has a usable path and so ignores its download link, and a record with none of
    // these gives an empty text.
    for (const auto& c : cases)
        EXPECT_EQ (PresetItem::previewSourceOf (c.item), c.source) << c.item.toXmlString();

    // Only the first 20 pixels preview.
    PresetItem row (cases[0].item);
    row.setBounds (0, 0, 200, 20);
    // Pixels 0 to 19 make up the preview zone, so 20 is the first one outside it and 19 the last
    // one inside. The outside press comes first, while nothing is playing yet.
    row.mouseDown (mouseAt (row, {20.0f, 10.0f}, {20.0f, 10.0f}));
    EXPECT_FALSE (player().isPlaying());
    row.mouseDown (mouseAt (row, {19.0f, 10.0f}, {19.0f, 10.0f}));
    EXPECT_TRUE (player().isPlaying());
    EXPECT_EQ (player().getCurrentSource(), clip.getFullPathName());
}

TEST_F (ItemTest, ALocalPresetFileCountsAsOnDiskAndHostileNamesNever)
{
    const auto preset = roots.user ("Presets/Gravik/Vinyl Cuts/Crab.fx");
    preset.getParentDirectory().createDirectory();
    preset.replaceWithText ("<preset/>");

    const juce::ValueTree local ("preset", {{"name", "Crab"},
                                            {"pack", "Vinyl Cuts"},
                                            {"product_name", "Gravik"},
                                            {"download_link", address ("presets/files/crab.fx")}});
    // The file is found by product, pack and name, in the folder made above. Nothing was
    // downloaded for the record's link.
    EXPECT_EQ (PresetItem::localFileOf (local), preset);

    const juce::ValueTree hostile ("preset",
                                   {{"name", "../../../Settings/user"}, {"pack", ".."}, {"product_name", "Gravik"}});
    // A name that climbs out of the preset folder gives an empty File and not a path elsewhere, so
    // a caller can treat it like a preset that is not on disk.
    EXPECT_EQ (PresetItem::localFileOf (hostile), juce::File());

    // A library item without a link counts by its own files.
    const auto source = roots.user ("Samples/source.wav");
    source.replaceWithText ("x");
    // The path names a file that does not exist, so the source is tried next.
    EXPECT_EQ (PresetItem::localFileOf (
                   juce::ValueTree ("clip", {{"path", "/nowhere/x.wav"}, {"source", source.getFullPathName()}})),
               source);

    EXPECT_EQ (PresetItem::displayNameOf (juce::ValueTree ("clip", {{"name", "kick_01"}, {"title", "Kick One"}})),
               "Kick One");
}

TEST_F (ItemTest, RendersTilesAndRowsInTheirStates)
{
    const auto results = GeneratedLibrary::makeResults (service.getBaseAddress(), roots.user ("Samples"));
    const auto packs = results.getChildWithName ("packs");

    juce::Component board;
    board.setBounds (0, 0, 420, 420);
    // The board does not own its children, so this array deletes them. It is declared after the
    // board, so they go first, while their parent still exists.
    juce::OwnedArray<juce::Component> views;
    const auto add = [&] (juce::Component* c, juce::Rectangle<int> bounds)
    {
        board.addAndMakeVisible (views.add (c));
        c->setBounds (bounds);
        return c;
    };

    // The selected tile, a half one, the "All" tile and one whose cover has not arrived.
    auto* selected = new PackItem (BrowserResults::findPack (packs, "Crab Chops"));
    // Set before add(), which gives the tile its bounds and so runs its layout.
    selected->selected = true;
    add (selected, {0, 0, 200, 200});
    add (new PackItem (BrowserResults::findPack (packs, "Scratch Tools")), {0, 202, 200, 100});
    add (new PackItem (BrowserResults::findPack (packs, "All")), {0, 304, 200, 100});
    add (new PackItem (BrowserResults::findPack (packs, "Tape Stops")), {210, 304, 200, 100});

    // Rows: on disk, online, library sample, missing, selected.
    const auto rows = BrowserResults::getRows (BrowserResults::findPack (packs, "All"));
    int y = 0;
    // The indices follow the order of states named above, so the last one, 3, is the selected row.
    // Rows are 20 high and 24 apart: they start at 0, 24, 48, 72 and 96, and y ends at 120.
    for (int i : {5, 1, 6, 12, 3})
    {
        auto* row = new PresetItem (rows.getChild (i));
        row->selected = i == 3;
        add (row, {210, y, 200, 20});
        y += 24;
    }

    const auto drag = createDragImage (board, "Crab Chops 006");
    // This view lives on the stack, so it goes straight to the board; handing it to the array
    // would delete it twice.
    juce::ImageComponent dragView;
    dragView.setImage (drag);
    board.addAndMakeVisible (dragView);
    dragView.setBounds (210, y + 10, 200, 20);

    // There are no expectations here: the test passes once everything has been drawn, and the
    // picture is there to be looked at.
    renderOnWindow (board, "library_ui_tiles_and_rows");
}
