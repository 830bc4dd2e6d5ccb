/*
 * Checks which link a library record yields, which file names count as audio, and how the pack
 * named "All" is made on demand. The first two tests are tables run through free functions, with
 * the failing input printed beside the result. The last starts from a bare results tree and asks
 * for the pack twice, so the second call has to find what the first one added.
 */
#include "library_ui/ContentLink.h"
#include "library_ui/BrowserResults.h"

#include <gtest/gtest.h>

namespace ContentLinkTest
{
// The asset child is added only when withAsset is true, so a case can tell an absent asset from
// one that is present but has no link, such as the one holding just an id of 7.
juce::ValueTree item (std::initializer_list<juce::NamedValueSet::NamedValue> properties,
                      std::initializer_list<juce::NamedValueSet::NamedValue> asset = {}, bool withAsset = false)
{
    juce::ValueTree tree ("preset", properties);
    if (withAsset)
        tree.appendChild (juce::ValueTree ("asset", asset), nullptr);
    return tree;
}
} // namespace ContentLinkTest

TEST (ContentLink, TheAssetDecidesWhenThereIsOneAndDownloadLinksComeFirst)
{
    using ContentLinkTest::item;
    const struct
    {
        juce::ValueTree tree;
        juce::String expected;
    } cases[] = {
        {item ({{"download_link", "https://s/a.wav"}, {"preview_link", "https://s/a_p.mp3"}}), "https://s/a.wav"},
        {item ({{"preview_link", "https://s/a_p.mp3"}}), "https://s/a_p.mp3"},
        // A present but empty download link wins over a preview.
        {item ({{"download_link", ""}, {"preview_link", "https://s/a_p.mp3"}}), ""},
        {item ({{"download_link", "https://s/item.fx"}}, {{"preview_link", "https://s/asset_p.mp3"}}, true),
         "https://s/asset_p.mp3"},
        // An asset without a link gives nothing, even when the item has one.
        {item ({{"download_link", "https://s/item.fx"}}, {{"id", 7}}, true), ""},
        {item ({{"name", "no links"}}), ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ (getContentLink (c.tree).toString (true), c.expected) << c.tree.toXmlString();
}

TEST (ContentLink, AudioNamesAreTheSharedExtensionsInSmallLetters)
{
    // Only the end of the file name counts, and its case matters: kick.WAV fails, and so does
    // /a.wav/kick, where the dot belongs to a folder.
    const struct
    {
        const char* path;
        bool audio;
    } cases[] = {
        {"/music/kick.wav", true},  {"/music/kick.aiff", true},  {"C:\\music\\kick.mp3", true},
        {"/music/kick.WAV", false}, {"/music/kick.fx", false},   {"/music/kick", false},
        {"/a.wav/kick", false},     {"C:\\a.flac\\kick", false}, {"", false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (isAudioFileName (c.path), c.audio) << c.path;
}

TEST (BrowserResults, TheAllPackIsMadeOnceWithItsEmptyList)
{
    juce::ValueTree results ("results");
    EXPECT_FALSE (results.getChildWithName ("packs").isValid()) << "nothing filed, no packs";

    const juce::ScopedLock sl (BrowserResults::getBrowserLock());
    const auto all = BrowserResults::getOrCreateAllPack (results);
    // The result is dropped because this call is only here to show that asking again adds no
    // second pack.
    BrowserResults::getOrCreateAllPack (results);

    const auto packs = results.getChildWithName ("packs");
    ASSERT_EQ (packs.getNumChildren(), 1);
    // ValueTree equality compares the shared node, not the contents, so the returned handle must
    // be the stored pack itself.
    EXPECT_EQ (all, packs.getChild (0));
    EXPECT_EQ (all["name"].toString(), "All");
    EXPECT_EQ ((int) all["id"], -1);
    EXPECT_EQ (all.getNumChildren(), 1);
    EXPECT_EQ (BrowserResults::getRows (all).getNumChildren(), 0);

    // A clip answer's list is read when a pack has no "presets".
    juce::ValueTree clipPack ("pack");
    clipPack.appendChild (juce::ValueTree ("clips"), nullptr);
    EXPECT_TRUE (BrowserResults::getRows (clipPack).hasType ("clips"));
}
