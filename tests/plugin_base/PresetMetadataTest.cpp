#include "PresetTestSupport.h"

namespace PresetMetadataTests
{

using namespace gravik::test;

using Properties = std::vector<std::pair<const char*, juce::var>>;

// An empty list still gives a valid tree that has only its type. A key listed twice keeps its last
// value, because setProperty overwrites.
juce::ValueTree treeOf (const char* type, const Properties& properties)
{
    juce::ValueTree tree (type);
    for (const auto& [key, value] : properties)
        tree.setProperty (key, value, nullptr);
    return tree;
}

class PresetMetadataTest : public PresetFixture
{
protected:
    // Counts what arrived since the fixture was built, not since the last call. GoogleTest builds
    // a new fixture for each test, so totals add up within one test only.
    int requestsTo (const juce::String& path) const { return (int) service.getRequestsTo (path).size(); }

    // The path is appended as it stands, without a separator, so callers pass it with no leading
    // slash.
    juce::String link (const juce::String& path) const { return service.getBaseAddress() + path; }
};

TEST_F (PresetMetadataTest, MergeFollowsItsRulesOnProductIdAndVersion)
{
    struct Case
    {
        const char* what;
        Properties indexed;
        // Type of the incoming tree's root. The "ASSET" case matches the record in product and id
        // and must still change nothing.
        const char* type;
        Properties incoming;
        Properties expected;             // must hold on the index record afterwards
        std::vector<const char*> absent; // must not be on it
        // True if this case adds one request to the running total, not if the total is above zero.
        bool downloadAsked;
    };

    // Versions compare as decimals: 8.3 is newer than 8.29, although comparing part by part (29
    // against 3) would say the opposite. With another id, a matching name and pack, both
    // regardless of case, replace the record, so "extra" disappears; a different pack leaves it
    // alone. With the same id, properties are merged: an indexed download link stays, and an empty
    // incoming name does not wipe a filled one. A download needs a version on both sides, so an
    // index without one takes the new tags but asks for nothing.
    const Case cases[] = {
        {"other product",
         {{"id", 5}, {"tags", "old"}},
         "Preset",
         {{"name", "Lead"}, {"product_name", "Reverb"}, {"id", 5}, {"tags", "new"}},
         {{"tags", "old"}},
         {},
         false},
        {"no id",
         {{"id", 5}, {"tags", "old"}},
         "Preset",
         {{"name", "Lead"}, {"product_name", "Delay"}, {"tags", "new"}},
         {{"tags", "old"}},
         {},
         false},
        {"other id, same pack",
         {{"id", 12}, {"pack", "User"}, {"tags", "old"}, {"extra", "x"}},
         "Preset",
         {{"name", "lead"}, {"product_name", "Delay"}, {"id", 13}, {"pack", "user"}, {"tags", "new"}},
         {{"tags", "new"}, {"id", 13}},
         {"extra"},
         false},
        {"other id, other pack",
         {{"id", 12}, {"pack", "User"}, {"tags", "old"}},
         "Preset",
         {{"name", "Lead"}, {"product_name", "Delay"}, {"id", 13}, {"pack", "Drums"}, {"tags", "new"}},
         {{"tags", "old"}, {"id", 12}},
         {},
         false},
        {"index newer",
         {{"id", 7}, {"product_version", "8.3"}, {"tags", "old"}},
         "Preset",
         {{"name", "Lead"}, {"product_name", "Delay"}, {"id", 7}, {"product_version", "8.29"}, {"tags", "new"}},
         {{"tags", "old"}},
         {},
         false},
        {"record newer",
         {{"id", 7}, {"product_version", "8.1"}, {"tags", "old"}},
         "Preset",
         {{"name", "Lead"}, {"product_name", "Delay"}, {"id", 7}, {"product_version", "8.29"}, {"tags", "new"}},
         {{"tags", "new"}, {"product_version", "8.29"}},
         {},
         true},
        {"index without version",
         {{"id", 7}, {"tags", "old"}},
         "Preset",
         {{"name", "Lead"}, {"product_name", "Delay"}, {"id", 7}, {"product_version", "8.29"}, {"tags", "new"}},
         {{"tags", "new"}},
         {},
         false},
        {"asset record",
         {{"id", 7}, {"tags", "old"}},
         "ASSET",
         {{"name", "Lead"}, {"product_name", "Delay"}, {"id", 7}, {"tags", "new"}},
         {{"tags", "old"}},
         {},
         false},
        {"links, empty names, state",
         {{"id", 7}, {"download_link", "a.wav"}, {"preset_name", "Lead"}},
         "Preset",
         {{"name", "Lead"},
          {"product_name", "Delay"},
          {"id", 7},
          {"download_link", "b.fx"},
          {"preset_name", ""},
          {"state", "00"},
          {"Dirty", true},
          {"comments", "c"}},
         {{"download_link", "a.wav"}, {"preset_name", "Lead"}, {"comments", "c"}},
         {"state", "Dirty"},
         false},
        {"stripped keys",
         {{"id", 7}, {"group", "g"}, {"userEmail", "u"}},
         "Preset",
         {{"name", "Lead"},
          {"product_name", "Delay"},
          {"id", 7},
          {"presetGroup", "p"},
          {"pluginVersion", "v"},
          {"vendorio_asset_id", 3},
          {"tags", "t"}},
         {{"tags", "t"}},
         {"group", "userEmail", "presetGroup", "pluginVersion", "vendorio_asset_id"},
         false},
        // Stored and web numbers beyond what an int or a float holds: 2^32 + 12 must not wrap round
        // to the indexed 12, and a version beyond a float's range is no version (no newer one to fetch).
        {"id beyond the int range",
         {{"id", 12}, {"pack", "User"}, {"tags", "old"}},
         "Preset",
         {{"name", "Lead"},
          {"product_name", "Delay"},
          {"id", (juce::int64) 4294967308LL},
          {"pack", "Drums"},
          {"tags", "new"}},
         {{"tags", "old"}, {"id", 12}},
         {},
         false},
        {"version beyond the float range",
         {{"id", 7}, {"product_version", "8.1"}, {"tags", "old"}},
         "Preset",
         {{"name", "Lead"}, {"product_name", "Delay"}, {"id", 7}, {"product_version", 1.0e300}, {"tags", "new"}},
         {{"tags", "old"}, {"product_version", "8.1"}},
         {},
         false},
    };

    // Written before the loop because each new processor has to find a "Lead" record in its index.
    const auto localFile = writePreset (folderOf().getChildFile ("User/Lead.fx"), "Lead", {0.5f, 0.5f, 0.5f});
    int downloads = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PresetProcessor processor;
        // A ValueTree is a handle to shared data. The checks below rely on this being the
        // processor's own record, so that whatever the merge writes shows up here.
        auto record = processor.findPresetByName ("Lead");
        // Properties left from the scanned file, such as its version, could decide the outcome
        // instead of the ones listed in the case. The name goes back in because the incoming
        // record is matched by it.
        record.removeAllProperties (nullptr);
        record.setProperty ("name", "Lead", nullptr);
        for (const auto& [key, value] : c.indexed)
            record.setProperty (key, value, nullptr);

        processor.readPresetMetadata (treeOf (c.type, c.incoming));

        // Comparing as text lets the number 13 equal "13". A missing property also reads as empty
        // text, which is why absence is checked separately with hasProperty.
        for (const auto& [key, value] : c.expected)
            EXPECT_EQ (record[key].toString(), value.toString()) << key;
        for (const auto* key : c.absent)
            EXPECT_FALSE (record.hasProperty (key)) << key;

        downloads += c.downloadAsked ? 1 : 0;
        // The request travels through the web client's thread: wait for it (a loaded machine may take
        // longer than a fixed pause), then long enough to see a second one that should not come.
        pumpUntil ([&] { return requestsTo ("presets/download_preset/") >= downloads; }, 5000);
        // In a case that asks for no download the condition above already holds, so this pause
        // alone gives an unwanted request time to appear.
        pumpMessages (150);
        EXPECT_EQ (requestsTo ("presets/download_preset/"), downloads);
        EXPECT_TRUE (localFile.existsAsFile()) << "a newer version never deletes the local preset";
    }
}

TEST_F (PresetMetadataTest, AssetInfoIsTakenOnlyForTheSameAssetAndItsFileIsFetchedWhenMissing)
{
    const auto clipLink = link ("clips/kick.wav");
    const auto presentLink = link ("clips/snare.wav");
    // File::create also makes the missing parent folders. An empty file is enough to count as
    // present, so only kick.wav is left to fetch.
    roots.user ("Downloads/clips/snare.wav").create();

    struct Case
    {
        const char* what;
        Properties asset;
        Properties info;
        const char* expectedTitle;
        int clipDownloads; // requests for clips/kick.wav so far
    };

    // Two missing ids do not count as the same asset, whereas an asset without properties accepts
    // info that has an id. The last case keeps the total at 1: its link points to the file already
    // on disk, and the one request comes from the case before.
    const Case cases[] = {
        {"another asset",
         {{"id", 7}, {"title", "old"}},
         {{"id", 5}, {"title", "new"}, {"download_link", clipLink}},
         "old",
         0},
        {"no id", {{"title", "old"}}, {{"title", "new"}}, "old", 0},
        {"new asset, file missing", {}, {{"id", 5}, {"title", "new"}, {"download_link", clipLink}}, "new", 1},
        {"same asset, file present",
         {{"id", 5}},
         {{"id", 5}, {"title", "new"}, {"download_link", presentLink}},
         "new",
         1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PresetProcessor processor;
        // This handle is filled first and read again after applyPresetInfo, so it has to stay the
        // processor's current asset throughout.
        auto asset = processor.getAsset();
        for (const auto& [key, value] : c.asset)
            asset.setProperty (key, value, nullptr);

        processor.applyPresetInfo (treeOf ("asset", c.info));
        EXPECT_EQ (asset["title"].toString(), c.expectedTitle);

        pumpUntil ([&] { return requestsTo ("clips/kick.wav") >= c.clipDownloads; }, 2000);
        pumpMessages (100);
        EXPECT_EQ (requestsTo ("clips/kick.wav"), c.clipDownloads);
        EXPECT_EQ (requestsTo ("clips/snare.wav"), 0);
    }
}

TEST_F (PresetMetadataTest, LinksArePickedByPresenceAndMarketLinksRefreshTheAsset)
{
    struct Case
    {
        Properties asset;
        const char* expected;
    };

    // The first link property that exists wins, even if it is empty: with an empty download_link
    // the result is empty, although audio_link holds an address.
    const Case cases[] = {
        {{{"download_link", "https://h/d.wav"}, {"preview_link", "https://h/p.mp3"}}, "https://h/d.wav"},
        {{{"preview_link", "https://h/p.mp3"}}, "https://h/p.mp3"},
        {{{"download_link", ""}, {"audio_link", "https://h/a.wav"}}, ""},
        {{}, ""},
    };

    for (const auto& c : cases)
    {
        PresetProcessor processor;
        auto asset = processor.getAsset();
        for (const auto& [key, value] : c.asset)
            asset.setProperty (key, value, nullptr);
        EXPECT_EQ (processor.getPresetLinks().toString (true), c.expected);
    }

    PresetProcessor processor;
    // No call here asks for the refresh by name; it follows from setting up and reading an asset
    // whose link lies under audio-market.
    processor.getAsset()
        .setProperty ("id", 31, nullptr)
        .setProperty ("audio_link", link ("audio-market/x.wav"), nullptr);
    EXPECT_EQ (processor.getPresetId(), 31);
    EXPECT_TRUE (processor.getPresetLinks().toString (true).contains ("audio-market"));
    EXPECT_TRUE (processor.getDownloadLink().endsWith ("Downloads/API/audio-market/x.wav"));

    ASSERT_TRUE (pumpUntil ([this] { return requestsTo ("audioclip/get_audio_info/") == 1; }, 3000));
    EXPECT_EQ (service.getRequestsTo ("audioclip/get_audio_info/").front().field ("id"), "31");
    EXPECT_EQ (processor.getPresetId(), 31) << "the known record stays until the answer arrives";
}

TEST_F (PresetMetadataTest, AHostStateHandOverSendsNothingBeforeItReturns)
{
    // A state whose web asset's file is missing leads to a download; it is neither sent nor even queued
    // inside the host's call.
    PresetProcessor source;
    // Only the state block carries these values over to the second processor; the two share no
    // tree.
    auto meta = source.getCurrentPresetTree();
    meta.setProperty ("name", "Lead", nullptr).setProperty ("product_version", "8.1", nullptr);
    source.getAsset().setProperty ("id", 5, nullptr).setProperty ("download_link", link ("clips/kick.wav"), nullptr);
    juce::MemoryBlock block;
    source.getStateInformation (block);

    PresetProcessor restored;
    restored.createEffectsHost();
    // Loading has to be finished before the state is handed over, or the counts below could
    // include work that the hand-over did not cause.
    ASSERT_TRUE (waitForLoad (restored));

    restored.setStateInformation (block.getData(), (int) block.getSize());
    // Nothing may pump the message loop between the hand-over and these two checks, since a
    // deferred download would then get its chance to start.
    EXPECT_EQ (restored.getWebClient().getNumQueuedRequests(), 0);
    EXPECT_EQ (service.getNumRequests(), 0);

    // Shows that the zeros above mean postponed and not dropped: the download goes out once the
    // message loop runs.
    ASSERT_TRUE (pumpUntil ([this] { return requestsTo ("clips/kick.wav") == 1; }, 3000));
}

} // namespace PresetMetadataTests
