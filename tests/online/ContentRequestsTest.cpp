/*
 * Drives API_Adaptor against the fixture's local service and checks what is sent, what the client
 * stores and what lands on disk. A table of calls fixes method, path, ordered fields and file
 * parts; further tests cover paging, refused uploads, the choice of clip link and the folders of
 * downloads. They share the fixture's recording service with its prepared answers, its user tree,
 * which decides the e-mail and user id fields, and its folder roots. Requests can arrive after a
 * call returns, so the tests pump messages before judging the count.
 */
#include "online/ContentRequests.h"
#include "tests/online/WebClientFixture.h"

#include <functional>

namespace ContentRequestsTests
{

using gravik::test::pumpMessages;
using gravik::test::pumpUntil;

using Fields = std::vector<std::pair<juce::String, juce::String>>;

// The states without a real login are kept apart because the calls treat them differently: the
// file lookup sends an empty email field when the property exists but is empty, and no email field
// when the property is absent.
enum class User
{
    loggedIn,   // "email" and "id" set
    loggedOut,  // no "email" property at all
    emptyEmail, // an "email" property with empty text
    placeholder // the logged-out placeholder address stored as e-mail
};

// One row of the request table: the user state to set up, the call to make and the single request
// expected from it. Rows that leave out fileParts expect a request without file parts, since the
// empty list is compared too.
struct RequestCase
{
    const char* name;
    User user;
    // Receives a fresh client and the scratch folder. Rows that upload write their file inside the
    // call, so it exists just before it is needed.
    std::function<void (API_Adaptor&, const juce::File& scratch)> call;
    juce::String method, path;
    // Compared as a list, so a changed order fails as well as a changed name or value.
    Fields fields;
    juce::StringArray fileParts; // "field|content type"
};

// Creates the parent folder first, so names with a subfolder such as "loops/kick.wav" work in a
// scratch folder that does not exist yet. An existing file of that name gets its content replaced.
juce::File writeFile (const juce::File& folder, const juce::String& name, const juce::String& text)
{
    auto file = folder.getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

// Starts from a default SearchQuery and lets the caller change single members, so a row shows just
// what differs from the defaults.
SearchQuery query (std::function<void (SearchQuery&)> fill)
{
    SearchQuery q;
    fill (q);
    return q;
}

class ContentRequests_ : public WebClientFixture
{
protected:
    // Brings the shared user tree into one of the four states. It changes the fixture's tree in
    // place and does not replace it, so whoever holds the same tree sees the new state.
    void setUser (User who)
    {
        // Clearing first makes rows independent of their order; without it, a logged-out row after
        // a logged-in one would keep the old e-mail and id. For loggedOut this is the whole job.
        user.removeAllProperties (nullptr);
        if (who == User::loggedIn)
        {
            user.setProperty ("email", "dj@veltrin.example", nullptr);
            user.setProperty ("id", 42, nullptr);
        }
        else if (who == User::emptyEmail)
            user.setProperty ("email", "", nullptr);
        else if (who == User::placeholder)
            user.setProperty ("email", ApiSettings::getLoggedOutEmail(), nullptr);
    }

    static Fields fieldsOf (const Service::Request& request) { return request.fields; }
};

// Runs each table row with its own client against the one service, then compares the newest
// recorded request with the row. The user state is set before the client is created, and the
// service keeps the requests of earlier rows, so counts are taken relative to the start of a row.
TEST_F (ContentRequests_, EveryBuilderSendsItsPathWithItsFieldsInOrder)
{
    const juce::String mail = "dj@veltrin.example";

    // Neighbouring rows show rules that are easy to break. The family prefix is dropped once by
    // the pack list ("KW KW Gravik" gives "KW Gravik") and by the preset download, but kept by the
    // pack lookup by name. An upload's title is the file name without extension, "kick" for
    // kick.wav, while a file named just ".wav" keeps its full name as title.
    const std::vector<RequestCase> cases = {
        {"presets of a pack, logged in",
         User::loggedIn,
         [] (API_Adaptor& c, auto&) { c.getPresets (12); },
         "POST",
         "presets/get_presets/",
         {{"pack_id", "12"}, {"search", ""}, {"page", "1"}, {"user_email", mail}}},
        {"presets of a pack, logged out",
         User::loggedOut,
         [] (API_Adaptor& c, auto&) { c.getPresets (12); },
         "POST",
         "presets/get_presets/",
         {{"pack_id", "12"}, {"search", ""}, {"page", "1"}}},
        {"preset search without pack or text",
         User::loggedOut,
         [] (API_Adaptor& c, auto&)
         {
             // No pack and no text are set, so pack_id and search are left out. Unlike getPresets,
             // this search sends user_email even when logged out, with empty text.
             c.searchPresets (query (
                 [] (SearchQuery& q)
                 {
                     q.productName = "Gravik";
                     q.page = 2;
                 }));
         },
         "POST",
         "presets/get_presets/",
         {{"product_name", "Gravik"}, {"user_email", ""}, {"page", "2"}}},
        {"preset search with pack and text",
         User::loggedIn,
         [] (API_Adaptor& c, auto&)
         {
             // The page is not set here and goes out as 1. The optional pack_id and search follow
             // after the page, in that order.
             c.searchPresets (query (
                 [] (SearchQuery& q)
                 {
                     q.productName = "Gravik";
                     q.packId = 3;
                     q.search = "dirty kick";
                 }));
         },
         "POST",
         "presets/get_presets/",
         {{"product_name", "Gravik"}, {"user_email", mail}, {"page", "1"}, {"pack_id", "3"}, {"search", "dirty kick"}}},
        {"pack list drops one family prefix",
         User::loggedIn,
         [] (API_Adaptor& c, auto&) { c.listPacks ("KW KW Gravik"); },
         "POST",
         "presets/list_packs/",
         {{"product", "KW Gravik"}}},
        {"pack by id",
         User::loggedIn,
         [] (API_Adaptor& c, auto&) { c.getPack (7); },
         "POST",
         "presets/get_pack/",
         {{"pack_id", "7"}}},
        {"pack by name keeps the product name",
         User::loggedIn,
         [] (API_Adaptor& c, auto&) { c.getPackByName ("KW Gravik", "Drums"); },
         "POST",
         "presets/get_pack/",
         {{"product_name", "KW Gravik"}, {"pack_name", "Drums"}}},
        {"pack information by id",
         User::loggedIn,
         [] (API_Adaptor& c, auto&) { c.getPackInfo (5); },
         "POST",
         "pack/get_pack_info/",
         {{"id", "5"}}},
        {"pack information by name",
         User::loggedIn,
         [] (API_Adaptor& c, auto&) { c.getPackInfoByName ("Drums"); },
         "POST",
         "pack/get_pack_info/",
         {{"name", "Drums"}}},
        {"preset record, logged in",
         User::loggedIn,
         [] (API_Adaptor& c, auto&) { c.getPresetByName ("Gravik", "Crunch", false); },
         "POST",
         "presets/get_preset/",
         {{"preset_name", "Crunch"}, {"product_name", "Gravik"}, {"user_email", mail}}},
        {"preset record, placeholder e-mail",
         User::placeholder,
         [] (API_Adaptor& c, auto&) { c.getPresetByName ("Gravik", "Crunch", false); },
         "POST",
         "presets/get_preset/",
         {{"preset_name", "Crunch"}, {"product_name", "Gravik"}}},
        {"preset download",
         User::loggedIn,
         [] (API_Adaptor& c, auto&) { c.downloadPreset ("Crunch", "KW Gravik"); },
         "GET",
         "presets/download_preset/",
         {{"preset_name", "Crunch"}, {"product_name", "Gravik"}}},
        {"preset upload",
         User::loggedIn,
         [] (API_Adaptor& c, const juce::File& scratch)
         {
             // Not every property is passed on: state and the empty tags are missing from the
             // expected fields, and product_version goes out as 8.29 instead of the 1.0 given
             // here.
             juce::ValueTree meta ("preset");
             meta.setProperty ("preset_name", "Crunch", nullptr);
             meta.setProperty ("state", "00ff", nullptr);
             meta.setProperty ("tags", "", nullptr);
             meta.setProperty ("product_version", "1.0", nullptr);
             // The id of the asset child becomes the audio_clip field, here 77.
             juce::ValueTree asset ("asset");
             asset.setProperty ("id", 77, nullptr);
             meta.appendChild (asset, nullptr);
             c.uploadPreset (meta, writeFile (scratch, "Crunch.fx", "<preset/>").getFullPathName());
         },
         "POST",
         "presets/upload_preset/",
         {{"preset_name", "Crunch"}, {"product_version", "8.29"}, {"audio_clip", "77"}, {"user_email", mail}},
         {"preset_file|txt"}},
        {"preset into a pack",
         User::loggedIn,
         [] (API_Adaptor& c, auto&) { c.addPresetToPack (3, 4); },
         "POST",
         "presets/add_preset_to_pack/",
         {{"preset_id", "3"}, {"pack_id", "4"}}},
        {"clips of a pack",
         User::loggedIn,
         [] (API_Adaptor& c, auto&) { c.searchAudio (5, 1); },
         "POST",
         "audioclip/search_audio/",
         {{"pack", "5"}, {"search", ""}, {"searchPlatform", "KW Gravik"}, {"page", "1"}, {"email", mail}}},
        {"clip search below the tempo floors, artist by name",
         User::loggedOut,
         [] (API_Adaptor& c, auto&)
         {
             // Each tempo bound has its own floor, below which its field is left out: a low bound
             // of 79.9 is dropped here while a high bound of 85 is sent. The next row has it the
             // other way round, with 95.5 sent as low and 84 dropped as high.
             c.searchClips (query (
                 [] (SearchQuery& q)
                 {
                     q.search = "kick";
                     q.bpmLow = 79.9f;
                     q.bpmHigh = 85.0f;
                     q.artistName = "Mo";
                     q.genre = "House";
                 }));
         },
         "POST",
         "audioclip/search_audio/",
         {{"search", "kick"},
          {"searchPlatform", "KW Gravik"},
          {"page", "1"},
          {"bpm_high", "85"},
          {"artist", "Mo"},
          {"genre", "House"}}},
        {"clip search at the tempo floors, artist by id",
         User::loggedIn,
         [] (API_Adaptor& c, auto&)
         {
             c.searchClips (query (
                 [] (SearchQuery& q)
                 {
                     q.bpmLow = 95.5f;
                     q.bpmHigh = 84.0f;
                     // With an id and a name both given, the id fills the artist field and the
                     // name is not sent.
                     q.artistId = 9;
                     q.artistName = "ignored";
                     q.type = "loop";
                     // With zero pages the request carries no page field, unlike the row before,
                     // which leaves pages at its default and sends page 1.
                     q.pages = 0;
                 }));
         },
         "POST",
         "audioclip/search_audio/",
         {{"search", ""},
          {"searchPlatform", "KW Gravik"},
          {"bpm_low", "95.5"},
          {"artist", "9"},
          {"type", "loop"},
          {"email", mail}}},
        {"clip search of a pack ignores the filters",
         User::loggedOut,
         [] (API_Adaptor& c, auto&)
         {
             // Once a pack is set, the genre is not sent, but the page is still honoured: 3 goes
             // out as 3.
             c.searchClips (query (
                 [] (SearchQuery& q)
                 {
                     q.packId = 5;
                     q.page = 3;
                     q.genre = "House";
                 }));
         },
         "POST",
         "audioclip/search_audio/",
         {{"pack", "5"}, {"search", ""}, {"searchPlatform", "KW Gravik"}, {"page", "3"}}},
        {"audio information by file name",
         User::loggedIn,
         [] (API_Adaptor& c, auto&) { c.getAudioInfo ("ir.wav", "Cavernix"); },
         "POST",
         "audioclip/get_audio_info/",
         {{"pack", "Cavernix"}, {"file", "ir.wav"}, {"email", mail}}},
        {"audio information for a file, empty e-mail property",
         User::emptyEmail,
         [] (API_Adaptor& c, auto&) { c.getAudioInfoForFile ("kick.wav", false, "Drums"); },
         "POST",
         "audioclip/get_audio_info/",
         {{"pack", "Drums"}, {"email", ""}, {"filename", "kick.wav"}}},
        {"audio information for a file, no e-mail property",
         User::loggedOut,
         [] (API_Adaptor& c, auto&) { c.getAudioInfoForFile ("kick.wav", true, {}); },
         "POST",
         "audioclip/get_audio_info/",
         {{"filename", "kick.wav"}}},
        {"audio information for a clip",
         User::loggedIn,
         [] (API_Adaptor& c, auto&) { c.getAudioInfoForClip (9, false); },
         "POST",
         "audioclip/get_audio_info/",
         {{"id", "9"}, {"email", mail}}},
        {"clip download record",
         User::emptyEmail,
         [] (API_Adaptor& c, auto&) { c.downloadAudioClip (-1, "Drums"); },
         "POST",
         "audioclip/get_audio_info/",
         {{"id", "-1"}, {"email", ""}, {"pack", "Drums"}}},
        {"audio upload",
         User::loggedIn,
         [] (API_Adaptor& c, const juce::File& scratch)
         { c.uploadAudio (writeFile (scratch, "loops/kick.wav", "RIFF").getFullPathName(), "User"); },
         "POST",
         "audioclip/upload_audio/",
         {{"user_id", "42"}, {"title", "kick"}, {"pack", "User"}},
         {"audio_file|audio/wav"}},
        {"audio upload of a dot name",
         User::loggedIn,
         [] (API_Adaptor& c, const juce::File& scratch)
         { c.uploadAudio (writeFile (scratch, "loops/.wav", "RIFF").getFullPathName(), {}); },
         "POST",
         "audioclip/upload_audio/",
         {{"user_id", "42"}, {"title", ".wav"}},
         {"audio_file|audio/wav"}},
        {"clip thumbnail",
         User::loggedIn,
         [] (API_Adaptor& c, const juce::File& scratch)
         { c.setAudioThumbnail (9, writeFile (scratch, "thumb.png", "png").getFullPathName()); },
         "POST",
         "audioclip/set_audio_thumbnail/",
         {{"id", "9"}},
         {"thumb_file|image/png"}},
    };

    // Gives the preset download row a file to receive; the other rows set up no answer of their
    // own.
    service.setAnswer ("presets/download_preset/", Service::Answer::file (juce::MemoryBlock ("fx", 2)));
    const auto scratch = roots.root.getChildFile ("scratch");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setUser (c.user);
        // Requests of earlier rows stay recorded, so this row's request is recognised by the count
        // rising above this value.
        const auto before = service.getNumRequests();

        {
            // The client lives only inside this block, so it is already destroyed when the
            // requests are read and counted below.
            API_Adaptor client;
            c.call (client, scratch);
            // Stops the test if nothing arrives within ten seconds. Going on would compare the
            // request of an earlier row, or take the last element of an empty list in the first
            // row.
            ASSERT_TRUE (pumpUntil ([&] { return service.getNumRequests() > before; }, 10000));
        }

        const auto requests = service.getRequests();
        // Exactly one more is required: a row that starts with 3 recorded requests must end with
        // 4, so a call that sends twice fails here.
        ASSERT_EQ ((int) requests.size(), before + 1) << "one request per operation";
        const auto& sent = requests.back();
        EXPECT_EQ (sent.method, c.method);
        // The service records paths with a leading slash, which the table leaves out.
        EXPECT_EQ (sent.path, "/" + c.path);
        EXPECT_EQ (fieldsOf (sent), c.fields);

        // File parts are flattened to "field|content type" to match the table; file names and
        // contents are not compared.
        juce::StringArray parts;
        for (const auto& file : sent.files)
            parts.add (file.name + "|" + file.contentType);
        EXPECT_EQ (parts, c.fileParts);
    }
}

// Follows the client's stored query through two pack searches. nextSearchPage returns 0 when it
// sends a request for a further page, and the current page number when there is none left.
TEST_F (ContentRequests_, PackSearchesResetTheStoredQueryAndPagingFollowsIt)
{
    API_Adaptor client;

    client.getPresets (12);
    // Held by reference, so the later checks see the client's changes, and the test can itself
    // write a position into the query.
    auto& stored = client.getSearchQuery();
    EXPECT_EQ (stored.packId, 12);
    EXPECT_EQ (stored.page, 0);
    EXPECT_EQ (stored.pages, 1);
    EXPECT_EQ (stored.kind, (int) SearchQuery::presets);
    // The first request must have arrived before paging starts, otherwise the count of 2 awaited
    // below would not clearly belong to the next page.
    ASSERT_TRUE (service.waitForRequests (1, 5000));

    // Page 0 of 1: the next page is the pack's preset search, page 1.
    EXPECT_EQ (client.nextSearchPage(), 0);
    ASSERT_TRUE (pumpUntil ([&] { return service.getNumRequests() == 2; }, 5000));
    EXPECT_EQ (service.getRequests().back().field ("page"), "1");
    EXPECT_EQ (service.getRequests().back().field ("pack_id"), "12");

    // Last page: nothing is sent and the page is returned.
    EXPECT_EQ (client.nextSearchPage(), 1);

    // The same stored query now switches from presets to clips, and its pack and page start over:
    // pack 12 becomes 5 and page 1 returns to 0.
    client.searchAudio (5, 1);
    EXPECT_EQ (stored.kind, (int) SearchQuery::audioClips);
    EXPECT_EQ (stored.packId, 5);
    EXPECT_EQ (stored.page, 0);

    // Pretends that page 1 of 3 has been reached, so paging can be tested without an answer that
    // reports several pages. The calls below then go 1 to 2, 2 to 3, and stop.
    stored.page = 1;
    stored.pages = 3;
    EXPECT_EQ (client.nextSearchPage(), 0);
    EXPECT_EQ (stored.page, 2);
    // Two requests are expected because searchAudio has already sent the first one to this path.
    ASSERT_TRUE (pumpUntil ([&] { return service.getRequestsTo ("audioclip/search_audio/").size() == 2; }, 5000));
    EXPECT_EQ (service.getRequestsTo ("audioclip/search_audio/").back().field ("page"), "2");

    // A pack's clip paging moves on (the pack search keeps the page it was asked for).
    EXPECT_EQ (client.nextSearchPage(), 0);
    EXPECT_EQ (stored.page, 3);
    ASSERT_TRUE (pumpUntil ([&] { return service.getRequestsTo ("audioclip/search_audio/").size() == 3; }, 5000));
    EXPECT_EQ (service.getRequestsTo ("audioclip/search_audio/").back().field ("page"), "3");

    EXPECT_EQ (client.nextSearchPage(), 3);
    // On page 3 of 3 no request may follow. The wait gives a stray one time to arrive before the
    // count is checked.
    pumpMessages (300);
    EXPECT_EQ (service.getRequestsTo ("audioclip/search_audio/").size(), 3u);
}

// Collects calls that must send nothing, checks once that the service saw no request, and then
// sends one good upload to show that the same client does work.
TEST_F (ContentRequests_, UploadsAreRefusedLoggedOutMissingOrAboveTheirLimits)
{
    const auto scratch = roots.root.getChildFile ("scratch");
    // Small and present, so the first refusal below can only come from the missing user.
    const auto small = writeFile (scratch, "kick.wav", "RIFF");

    // Sparse files: only their size matters here.
    auto sized = [&] (const juce::String& name, juce::int64 bytes)
    {
        // Writes one byte at the last position, which gives the file its full length: for limit +
        // 1 bytes that position equals the limit. The size must be at least 1. The stream closes
        // when the lambda returns, so the length is on disk before the caller uses the file.
        auto file = scratch.getChildFile (name);
        juce::FileOutputStream out (file);
        out.setPosition (bytes - 1);
        out.writeByte (0);
        return file;
    };

    const auto atAudioLimit = sized ("at.wav", ContentRequests::audioUploadLimitBytes);
    const auto aboveAudioLimit = sized ("above.wav", ContentRequests::audioUploadLimitBytes + 1);
    // The limit itself is still allowed and one byte more is not. A folder does not fit whatever
    // the limit.
    EXPECT_TRUE (ContentRequests::fitsUploadLimit (atAudioLimit, ContentRequests::audioUploadLimitBytes));
    EXPECT_FALSE (ContentRequests::fitsUploadLimit (aboveAudioLimit, ContentRequests::audioUploadLimitBytes));
    EXPECT_FALSE (ContentRequests::fitsUploadLimit (scratch, ContentRequests::audioUploadLimitBytes));

    API_Adaptor client;

    // Logged out: no user id.
    EXPECT_FALSE (client.uploadAudio (small.getFullPathName(), "User").isValid());

    // The existing client picks up this login through the shared user tree. From here on the user
    // is valid, so the uploads below are refused because of their file: too large, missing, or a
    // folder.
    user.setProperty ("email", "dj@veltrin.example", nullptr);
    user.setProperty ("id", 42, nullptr);
    EXPECT_FALSE (client.uploadAudio (aboveAudioLimit.getFullPathName(), "User").isValid());
    EXPECT_FALSE (client.uploadAudio (scratch.getChildFile ("missing.wav").getFullPathName(), "User").isValid());
    EXPECT_FALSE (client.uploadAudio (scratch.getFullPathName(), "User").isValid());
    // The thumbnail has its own limit, and its refusal is judged only by the request count below.
    client.setAudioThumbnail (9, sized ("big.png", ContentRequests::thumbnailUploadLimitBytes + 1).getFullPathName());
    // A clip id of -1 sends nothing with either flag, whereas downloadAudioClip in the table above
    // does send -1.
    client.getAudioInfoForClip (-1, false);
    client.getAudioInfoForClip (-1, true);

    // Waits for requests that might still be on their way, so the zero below covers all the calls
    // above.
    pumpMessages (300);
    EXPECT_EQ (service.getNumRequests(), 0);

    // Logged in with a small file: sent, and the answer comes back as a tree.
    service.setAnswer ("audioclip/upload_audio/", Service::Answer::json ("{\"id\": 123}"));
    // The answer is returned directly by the call, with the JSON member id readable as a property
    // of the tree.
    const auto answer = client.uploadAudio (small.getFullPathName(), "User");
    EXPECT_EQ ((int) answer["id"], 123);
    EXPECT_EQ (service.getNumRequests(), 1);
}

// Checks the choice of link on bare records first, then the whole way from clip id to stored file.
TEST_F (ContentRequests_, ClipRecordsDownloadTheirFullClipElseThePreview)
{
    struct LinkCase
    {
        const char* json;
        const char* expected;
    };

    // The preview is used only when download_link is absent. If that member exists with empty
    // text, the result is empty and the preview is not taken; a record with neither link gives
    // empty text too.
    for (const auto& [json, expected] :
         {LinkCase{R"({"download_link":"a/full.wav","preview_link":"a/p_p.mp3"})", "a/full.wav"},
          LinkCase{R"({"preview_link":"a/p_p.mp3"})", "a/p_p.mp3"},
          LinkCase{R"({"download_link":"","preview_link":"a/p_p.mp3"})", ""}, LinkCase{R"({"id":3})", ""}})
    {
        SCOPED_TRACE (json);
        auto parsed = juce::JSON::parse (json);
        juce::ValueTree record ("resp");
        // Copies the top-level JSON members into a tree, as downloadLinkOf reads its links from
        // tree properties.
        if (auto* object = parsed.getDynamicObject())
            for (const auto& property : object->getProperties())
                record.setProperty (property.name, property.value, nullptr);
        EXPECT_EQ (ContentRequests::downloadLinkOf (record), juce::String (expected));
    }

    // End to end: the record's full clip lands in the downloads folder.
    service.setAnswer ("audioclip/get_audio_info/",
                       Service::Answer::json ("{\"download_link\": \"" + service.getBaseAddress()
                                              + "clips/Drums/kick.wav\", \"preview_link\": \""
                                              + service.getBaseAddress() + "clips/Drums/kick_p.mp3\"}"));
    // The record above points to this path, so the client's second request finds a file to store.
    service.setAnswer ("clips/Drums/kick.wav", Service::Answer::file (juce::MemoryBlock ("RIFF", 4)));

    API_Adaptor client;
    client.downloadAudioClip (9, "Drums");

    // The path behind the service's base address is kept below the downloads folder:
    // clips/Drums/kick.wav ends up as Downloads/clips/Drums/kick.wav.
    const auto expectedFile = roots.user ("Downloads/clips/Drums/kick.wav");
    EXPECT_TRUE (pumpUntil ([&] { return expectedFile.existsAsFile(); }, 10000));
    // With a full clip on offer, the preview must not be fetched at all.
    EXPECT_TRUE (service.getRequestsTo ("clips/Drums/kick_p.mp3").empty());
}

// One ordinary download shows the target folder; the names after it would lead out of that folder
// and must not even cause a request.
TEST_F (ContentRequests_, PresetDownloadsLandInTheirPresetFolderAndHostileNamesAreRefused)
{
    service.setAnswer ("presets/download_preset/", Service::Answer::file (juce::MemoryBlock ("fx", 2)));
    API_Adaptor client;

    client.downloadPreset ("Crunch", "KW Gravik");
    // The product folder has lost its family prefix, so "KW Gravik" stores under Presets/Gravik,
    // and the preset name gains the .fx extension.
    EXPECT_TRUE (pumpUntil ([&] { return roots.user ("Presets/Gravik/Crunch.fx").existsAsFile(); }, 10000));

    // From Presets/SFZ, the name "../../evil" would climb two folders and land beside Presets in
    // the user folder, which is one of the places checked below.
    for (auto name : {"../../evil", "..", "a/../../evil"})
        client.downloadPreset (name, "SFZ");

    // The product name forms part of the path as well, so it is held to the same rule.
    client.downloadPreset ("x", "../..");
    pumpMessages (500);

    // The one request is that of Crunch. The wait before it lets a late request still be counted.
    EXPECT_EQ (service.getRequestsTo ("presets/download_preset/").size(), 1u);
    EXPECT_FALSE (roots.root.getChildFile ("evil").exists());
    EXPECT_FALSE (roots.user ("evil").exists());
}

} // namespace ContentRequestsTests
