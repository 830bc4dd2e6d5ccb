#include "core/LocalWebFiles.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

namespace LocalWebFilesTests
{

const juce::String service = "https://api.veltrin.example/";

struct Case
{
    const char* url;
    const char* expected; // relative to the user data folder, or "<refused>"
};

const Case cases[] = {
    // Preset downloads of the service land in the presets folder, sample banks in their own.
    {"https://api.veltrin.example/presets/download_preset/?preset_name=Deep%20Cut&product_name=Gravik",
     "Presets/Gravik/Deep Cut.fx"},
    {"https://api.veltrin.example/presets/download_preset/?preset_name=Vinyl+Kit&product_name=sfz",
     "SampleBanks/Vinyl Kit"},
    {"https://api.veltrin.example/presets/download_preset/?product_name=Gravik&preset_name=Late",
     "Presets/Gravik/Late.fx"},
    // Names from the address cannot climb out or name other folders.
    {"https://api.veltrin.example/presets/download_preset/?preset_name=..%2F..%2F..%2Fevil&product_name=Gravik",
     "Presets/Gravik/......evil.fx"},
    {"https://api.veltrin.example/presets/download_preset/?preset_name=x&product_name=..", "<refused>"},
    {"https://api.veltrin.example/presets/download_preset/?preset_name=..&product_name=SFZ", "<refused>"},
    {"https://api.veltrin.example/presets/download_preset/", "<refused>"},
    // Any other address: its path inside Downloads, decoded, below "API" for the audio market.
    {"https://api.veltrin.example/media/covers/pack%201.png", "Downloads/media/covers/pack 1.png"},
    {"https://cdn.veltrin.example/audio-market/clips/Kick+Hard.wav?x=1",
     "Downloads/API/audio-market/clips/Kick Hard.wav"},
    {"https://api.veltrin.example//clips//a.wav", "Downloads/clips/a.wav"},
    {"https://api.veltrin.example/clips\\\\b.wav", "Downloads/clips/b.wav"},
    {"https://api.veltrin.example/./clips/./c.wav", "Downloads/clips/c.wav"},
    {"https://api.veltrin.example/~/clips/~d.wav", "<refused>"},
    {"https://api.veltrin.example/clips/~d.wav", "Downloads/clips/d.wav"},
    // Paths that would leave Downloads are refused, however they are spelt.
    {"https://api.veltrin.example/../secret.txt", "<refused>"},
    {"https://api.veltrin.example/clips/..%2F..%2F..%2Fsecret.txt", "<refused>"},
    {"https://api.veltrin.example/clips/%2e%2e/%2e%2e/secret.txt", "<refused>"},
    {"https://api.veltrin.example/clips\\..\\..\\secret.txt", "<refused>"},
    {"https://api.veltrin.example/clips/%2E%2E%5Csecret.txt", "<refused>"},
    {"https://api.veltrin.example/", "<refused>"},
    {"", "<refused>"},
};

TEST (LocalWebFiles, MapsAddressesInsideTheirDataFolderOrRefusesThem)
{
    gravik::test::TempDataRoot roots;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.url);
        auto file = getLocalFileForUrl (juce::URL (c.url), service);
        EXPECT_EQ (gravik::test::TempDataRoot::relativeToUserData (file), juce::String (c.expected));
    }
}

TEST (LocalWebFiles, PreviewCopyGivesTheFullClipBesideItInListOrder)
{
    gravik::test::TempDataRoot roots;
    const juce::URL preview ("https://api.veltrin.example/clips/loop_p.mp3");

    // Without the full clip the preview copy itself is the answer.
    EXPECT_EQ (gravik::test::TempDataRoot::relativeToUserData (getLocalFileForUrl (preview, service)),
               "Downloads/clips/loop_p.mp3");

    roots.user ("Downloads/clips/loop.mp3").create();
    roots.user ("Downloads/clips/loop.flac").create();
    roots.user ("Downloads/clips/loop.wav").createDirectory(); // a folder is not a clip

    EXPECT_EQ (gravik::test::TempDataRoot::relativeToUserData (getLocalFileForUrl (preview, service)),
               "Downloads/clips/loop.flac");

    // A preview name with nothing before "_p" stays itself.
    EXPECT_EQ (gravik::test::TempDataRoot::relativeToUserData (
                   getLocalFileForUrl (juce::URL ("https://api.veltrin.example/clips/_p.mp3"), service)),
               "Downloads/clips/_p.mp3");
}

TEST (LocalWebFiles, LegalSingleNamesKeepOrdinaryNamesAndRefuseEmptyOnes)
{
    const std::pair<const char*, const char*> names[] = {
        {"Deep Cut (live).wav", "Deep Cut (live).wav"},
        {"a/b\\c:d*e?f|g\"h<i>j", "abcdefghij"},
        {"  spaced  ", "spaced"},
        {"tab\tand\nline", "tabandline"},
        {"~home", "home"},
        {"..", ""},
        {".", ""},
        {"/", ""},
        {"", ""},
    };

    for (const auto& [name, expected] : names)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (makeLegalSingleName (name), juce::String (expected));
    }
}

} // namespace LocalWebFilesTests
