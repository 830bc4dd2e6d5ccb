#include "online/ApiSettings.h"
#include "tests/sampler/SamplePlayerFixture.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/StandInWebService.h"

namespace SamplePlayerSampleBankTests
{

using namespace gravik::test;

class SamplePlayerSampleBank : public SamplePlayerFixture
{
protected:
    // The fixture's own SetUp runs first; the API is then pointed at the service before any test
    // can start a request.
    void SetUp() override
    {
        SamplePlayerFixture::SetUp();
        ASSERT_TRUE (service.isRunning());
        ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));
    }

    // Writes a real clip and returns its bytes for the service to send. The source file lies
    // outside the download folder, so it cannot be mistaken for the downloaded bank.
    juce::MemoryBlock wavBytes (const juce::String& name, int length)
    {
        juce::MemoryBlock bytes;
        writeClip (name, sineClip (length, sampleRate())).loadFileAsData (bytes);
        return bytes;
    }

    // The length is compared along with the path, so a file that has been set but whose samples
    // are not loaded does not count.
    bool holdsClip (const juce::File& file, int length)
    {
        return player->getClipFile() == file && player->getClipLengthInSamples() == length;
    }

    ScopedWebSettings webSettings;
    StandInWebService service;
};

TEST_F (SamplePlayerSampleBank, MissingBankRecordIsAskedForThenTheBankIsDownloadedAndLoaded)
{
    // The pieces join into one JSON object with id 9 and a download_link made of the base address
    // and banks/bank.wav.
    service.setAnswer ("audioclip/get_audio_info/",
                       StandInWebService::Answer::json (R"({"id":9,"download_link":")" + service.getBaseAddress()
                                                        + R"(banks/bank.wav"})"));
    service.setAnswer ("banks/bank.wav", StandInWebService::Answer::file (wavBytes ("bank.wav", 6000), "audio/wav"));

    // The preset knows its bank only by number.
    player->getAsset().setProperty ("id", 9, nullptr);
    player->loadSampleBank (true);

    // Read without pumping, so the request must have reached the service by the time
    // loadSampleBank returns.
    const auto asked = service.getRequestsTo ("audioclip/get_audio_info/");
    ASSERT_EQ (asked.size(), 1u) << "asked at once";
    EXPECT_EQ (asked[0].field ("id"), "9");

    // The part of the link after the base address is kept below Downloads. The wait covers the
    // record's answer, the download and the loading of the clip.
    const auto bank = data.user ("Downloads/banks/bank.wav");
    EXPECT_TRUE (pumpUntil ([&] { return holdsClip (bank, 6000); }, 20000))
        << player->getClipFile().getFullPathName() << " " << player->getClipLengthInSamples();
}

TEST_F (SamplePlayerSampleBank, BankOnDiskIsLoadedWithoutAskingAndAFailedDownloadLoadsNothing)
{
    const auto onDisk = data.user ("Downloads/banks/disk.wav");
    onDisk.getParentDirectory().createDirectory();
    // moveFileTo needs the target folder, so it is created first. The file sits exactly where a
    // download of the link would be stored.
    ASSERT_TRUE (writeClip ("disk.wav", sineClip (4000, sampleRate())).moveFileTo (onDisk));

    player->getAsset()
        .setProperty ("id", 9, nullptr)
        .setProperty ("download_link", service.getBaseAddress() + "banks/disk.wav", nullptr);
    player->loadSampleBank (false);
    ASSERT_TRUE (pumpUntil ([&] { return holdsClip (onDisk, 4000); }, 20000));
    // Loading a clip may still ask for a record by file name, so just requests with an id field
    // count as asking for the bank.
    for (const auto& request : service.getRequests())
        EXPECT_FALSE (request.fieldNames().contains ("id")) << "the bank's record was asked for";
    EXPECT_TRUE (service.getRequestsTo ("banks/disk.wav").empty());

    // A bank whose download fails leaves the loaded clip alone.
    service.setAnswer ("banks/gone.wav", StandInWebService::Answer::notFound());
    // The copy shares its node with the player's asset, so the new link reaches the player.
    auto asset = player->getAsset();
    asset.setProperty ("download_link", service.getBaseAddress() + "banks/gone.wav", nullptr);
    player->loadSampleBank (false);

    ASSERT_TRUE (pumpUntil ([&] { return !service.getRequestsTo ("banks/gone.wav").empty(); }, 10000));
    // An empty pending bank marks the failure as handled. The short pumping after it gives a
    // mistaken late load the chance to show before the clip is compared.
    EXPECT_TRUE (pumpUntil ([&] { return player->getPendingSampleBank().isEmpty(); }, 10000));
    pumpMessages (100);
    EXPECT_TRUE (holdsClip (onDisk, 4000));
    EXPECT_FALSE (data.user ("Downloads/banks/gone.wav").exists());
}

} // namespace SamplePlayerSampleBankTests
