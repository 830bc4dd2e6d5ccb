/*
 * Turns typed arguments into request addresses by chaining copies of a URL, each with one more
 * field at its end, so the order of the calls is the order of the fields. The small helpers decide
 * whether an optional field is sent, and the e-mail has several such rules that differ between
 * requests. The last functions work on the other side of a request: they pick a link from a
 * received record, judge an answer and check a file's size before an upload.
 */
#include "online/ContentRequests.h"

#include "core/LocalPath.h"
#include "core/SharedConstants.h"
#include "core/StoredValue.h"
#include "online/AccountRequests.h"
#include "online/ApiSettings.h"

#include <cstdio>

namespace
{
juce::URL withField (const juce::URL& address, const char* name, const juce::String& value)
{
    // Returns a changed copy and leaves the address alone, so callers must use the result.
    return address.withParameter (name, value);
}

/** The e-mail field only while somebody is logged in (and not as the logged-out placeholder). */
juce::URL withEmailWhenLoggedIn (const juce::URL& address, const char* name)
{
    // With the logged-out placeholder as e-mail this sends no field, while the two helpers below
    // would send it.
    return ApiSettings::isLoggedIn() ? withField (address, name, ApiSettings::getUserEmail()) : address;
}

/** The e-mail field whenever the user data holds a non-empty e-mail (placeholder included). */
juce::URL withEmailWhenNotEmpty (const juce::URL& address, const char* name)
{
    const auto email = ApiSettings::getUserEmail();
    return email.isNotEmpty() ? withField (address, name, email) : address;
}

/** The e-mail field whenever the user data has an "email" property, even an empty one. */
juce::URL withEmailWhenPresent (const juce::URL& address, const char* name)
{
    // Asks for the property itself: an empty "email" is sent as an empty field here, but left out
    // by withEmailWhenNotEmpty().
    return ApiSettings::getUserData().hasProperty ("email") ? withField (address, name, ApiSettings::getUserEmail())
                                                            : address;
}

juce::URL withOptional (const juce::URL& address, const char* name, const juce::String& value)
{
    return value.isNotEmpty() ? withField (address, name, value) : address;
}
} // namespace

juce::String ContentRequests::withoutFamilyPrefix (const juce::String& productName)
{
    // Case-sensitive, and cuts the three characters once: "KW Drums" gives "Drums", "KW KW Drums"
    // gives "KW Drums".
    return productName.startsWith ("KW ") ? productName.substring (3) : productName;
}

juce::String ContentRequests::tempoText (float bpm)
{
    char text[32] = {};
    // "%g" rounds to six significant digits, so 128.1234 becomes "128.123", and changes to an
    // exponent from a million up ("1e+06"). Even then the text is far shorter than the buffer.
    std::snprintf (text, sizeof (text), "%g", (double) bpm);
    return text;
}

//==============================================================================
juce::URL ContentRequests::presetsOfPack (int packId)
{
    // The empty search is sent as a field of its own, and the page is fixed at the first.
    auto address = ApiSettings::endpoint ("presets/get_presets/")
                       .withParameter ("pack_id", juce::String (packId))
                       .withParameter ("search", {})
                       .withParameter ("page", "1");
    return withEmailWhenNotEmpty (address, "user_email");
}

juce::URL ContentRequests::presetSearch (const SearchQuery& query)
{
    // The e-mail goes out unconditionally here, even when it is empty or the placeholder.
    auto address = ApiSettings::endpoint ("presets/get_presets/")
                       .withParameter ("product_name", query.productName)
                       .withParameter ("user_email", ApiSettings::getUserEmail())
                       .withParameter ("page", juce::String (query.page));

    // -1 stands for no particular pack; any other number, 0 included, is sent.
    if (query.packId != -1)
        address = address.withParameter ("pack_id", juce::String (query.packId));

    return withOptional (address, "search", query.search);
}

juce::URL ContentRequests::packList (const juce::String& productName)
{
    // This field is "product" and takes the name without its prefix, whereas packByName() sends
    // "product_name" exactly as given.
    return ApiSettings::endpoint ("presets/list_packs/").withParameter ("product", withoutFamilyPrefix (productName));
}

juce::URL ContentRequests::packById (int packId)
{
    return ApiSettings::endpoint ("presets/get_pack/").withParameter ("pack_id", juce::String (packId));
}

juce::URL ContentRequests::packByName (const juce::String& productName, const juce::String& packName)
{
    return ApiSettings::endpoint ("presets/get_pack/")
        .withParameter ("product_name", productName)
        .withParameter ("pack_name", packName);
}

juce::URL ContentRequests::packInfoById (int packId)
{
    // A different endpoint from packById(), with the number in "id" instead of "pack_id".
    return ApiSettings::endpoint ("pack/get_pack_info/").withParameter ("id", juce::String (packId));
}

juce::URL ContentRequests::packInfoByName (const juce::String& packName)
{
    return ApiSettings::endpoint ("pack/get_pack_info/").withParameter ("name", packName);
}

juce::URL ContentRequests::presetRecord (const juce::String& productName, const juce::String& presetName)
{
    auto address = ApiSettings::endpoint ("presets/get_preset/")
                       .withParameter ("preset_name", presetName)
                       .withParameter ("product_name", productName);
    // Uses the strictest e-mail rule, so the placeholder of a logged-out user is not sent.
    return withEmailWhenLoggedIn (address, "user_email");
}

juce::URL ContentRequests::presetDownload (const juce::String& presetName, const juce::String& productName)
{
    // The prefix is removed here but not in presetRecord(), so the same product name can go out in
    // two forms.
    return ApiSettings::endpoint ("presets/download_preset/")
        .withParameter ("preset_name", presetName)
        .withParameter ("product_name", withoutFamilyPrefix (productName));
}

juce::URL ContentRequests::addPresetToPack (int presetId, int packId)
{
    return ApiSettings::endpoint ("presets/add_preset_to_pack/")
        .withParameter ("preset_id", juce::String (presetId))
        .withParameter ("pack_id", juce::String (packId));
}

juce::URL ContentRequests::presetUpload (juce::ValueTree metadata, const juce::File& presetFile)
{
    // The parameter is a handle on the caller's tree, so the version stays there after the call,
    // and without an undo manager the change cannot be undone. It is set before the loop so that
    // the loop sends it with the other properties.
    metadata.setProperty ("product_version", juce::String (SharedConstants::productVersion, 2), nullptr);

    auto address = ApiSettings::endpoint ("presets/upload_preset/");

    for (int i = 0; i < metadata.getNumProperties(); ++i)
    {
        const auto name = metadata.getPropertyName (i);
        const auto value = metadata[name].toString();

        // The preset's state travels in the preset file.
        if (name == juce::Identifier ("state") || value.isEmpty())
            continue;

        address = address.withParameter (name.toString(), value);
    }

    const auto asset = metadata.getChildWithName ("asset");
    // A missing id is read as -1, which means no clip. The converted number serves only this test;
    // the field carries the stored id as text.
    if (asset.isValid() && StoredValue::toIntClamped (asset.getProperty ("id", -1), -1) != -1)
        address = address.withParameter ("audio_clip", asset["id"].toString());

    // The address only refers to the file, whose content is read when the request is sent, so the
    // file must still exist then.
    return address.withParameter ("user_email", ApiSettings::getUserEmail())
        .withFileToUpload ("preset_file", presetFile, "txt");
}

//==============================================================================
juce::URL ContentRequests::clipsOfPack (int packId, int page)
{
    // Sends an empty search like presetsOfPack(), but the caller chooses the page. The title keeps
    // its prefix.
    auto address = ApiSettings::endpoint ("audioclip/search_audio/")
                       .withParameter ("pack", juce::String (packId))
                       .withParameter ("search", {})
                       .withParameter ("searchPlatform", productTitle)
                       .withParameter ("page", juce::String (page));
    return withEmailWhenNotEmpty (address, "email");
}

juce::URL ContentRequests::clipSearch (const SearchQuery& query)
{
    auto address = ApiSettings::endpoint ("audioclip/search_audio/")
                       .withParameter ("search", query.search)
                       .withParameter ("searchPlatform", productTitle);

    // `pages` decides whether the field is sent, `page` is the number that goes into it.
    if (query.pages > 0)
        address = address.withParameter ("page", juce::String (query.page));
    // Tempos below these two bounds count as no filter: a low of 79.5 is left out and 80 is sent
    // as "80", a high of 84.5 is left out and 85 is sent as "85".
    if (query.bpmLow >= 80.0f)
        address = address.withParameter ("bpm_low", tempoText (query.bpmLow));
    if (query.bpmHigh >= 85.0f)
        address = address.withParameter ("bpm_high", tempoText (query.bpmHigh));

    // One field carries either the id or the name. The id wins when both are set, and with neither
    // the field is left out.
    if (query.artistId != -1)
        address = address.withParameter ("artist", juce::String (query.artistId));
    else
        address = withOptional (address, "artist", query.artistName);

    address = withOptional (address, "type", query.type);
    address = withOptional (address, "genre", query.genre);
    return withEmailWhenNotEmpty (address, "email");
}

juce::URL ContentRequests::audioInfoByFile (const juce::String& fileName, const juce::String& packName)
{
    // Looks like audioInfoForFile() but differs in field name ("file"), in order (the e-mail comes
    // last) and in leaving out an empty e-mail, so the two cannot stand in for each other.
    auto address = withOptional (ApiSettings::endpoint ("audioclip/get_audio_info/"), "pack", packName);
    return withEmailWhenNotEmpty (address.withParameter ("file", fileName), "email");
}

juce::URL ContentRequests::audioInfoForFile (const juce::String& fileName, const juce::String& packName)
{
    auto address = withOptional (ApiSettings::endpoint ("audioclip/get_audio_info/"), "pack", packName);
    // The name goes into "filename" and follows the e-mail, which is sent even when empty as long
    // as the property exists.
    return withEmailWhenPresent (address, "email").withParameter ("filename", fileName);
}

juce::URL ContentRequests::audioInfoForClip (int clipId)
{
    auto address = ApiSettings::endpoint ("audioclip/get_audio_info/").withParameter ("id", juce::String (clipId));
    return withEmailWhenNotEmpty (address, "email");
}

juce::URL ContentRequests::clipDownloadInfo (int clipId, const juce::String& packName)
{
    // Same endpoint and id as audioInfoForClip(), but an existing empty e-mail is sent too, and
    // the pack is added when it is known.
    auto address = ApiSettings::endpoint ("audioclip/get_audio_info/").withParameter ("id", juce::String (clipId));
    return withOptional (withEmailWhenPresent (address, "email"), "pack", packName);
}

juce::URL ContentRequests::audioUpload (const juce::File& audioFile, const juce::String& packName, int userId)
{
    // The size is not checked here, so fitsUploadLimit() has to be asked before the request is
    // built.
    auto address = ApiSettings::endpoint ("audioclip/upload_audio/")
                       .withParameter ("user_id", juce::String (userId))
                       .withParameter ("title", baseNameOf (audioFile.getFullPathName()));
    return withOptional (address, "pack", packName).withFileToUpload ("audio_file", audioFile, "audio/wav");
}

juce::URL ContentRequests::audioThumbnail (int clipId, const juce::File& picture)
{
    // The type is declared as PNG without looking at the picture, and its size is not checked here
    // either.
    return ApiSettings::endpoint ("audioclip/set_audio_thumbnail/")
        .withParameter ("id", juce::String (clipId))
        .withFileToUpload ("thumb_file", picture, "image/png");
}

juce::String ContentRequests::downloadLinkOf (const juce::ValueTree& clipRecord)
{
    if (clipRecord.hasProperty ("download_link"))
        return clipRecord["download_link"].toString();

    // An invalid record has neither property, so it gives empty text.
    return clipRecord["preview_link"].toString();
}

juce::Result ContentRequests::outcomeOf (const ApiResult& result)
{
    // Comes first because without a status there was no answer to look into.
    if (result.statusCode == 0)
        return juce::Result::fail ("no connection");

    // Checked before the status, so a 400 with an error text reports that text and one without it
    // reports "status 400". A 200 that carries an error text fails as well.
    if (const auto error = AccountRequests::errorOf (result.tree); error.isNotEmpty())
        return juce::Result::fail (error);

    if (result.statusCode < 200 || result.statusCode > 299)
        return juce::Result::fail ("status " + juce::String (result.statusCode));

    // Reached with a 2xx status and no error text, for example when the answer was not JSON.
    if (!result.succeeded)
        return juce::Result::fail (result.error.isNotEmpty() ? result.error : "no answer");

    return juce::Result::ok();
}

bool ContentRequests::fitsUploadLimit (const juce::File& file, juce::int64 limitBytes)
{
    // A missing file has size 0 and would pass the size test alone, hence the check that it
    // exists. The limit itself still fits: with 200000000, a file of that size passes and one byte
    // more does not. An empty file passes too.
    return file.existsAsFile() && file.getSize() <= limitBytes;
}
