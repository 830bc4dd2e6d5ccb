/*
 * Checks downloads through API_Adaptor, from the address to the bytes on disk. downloadFile
 * derives a target below the Downloads folder from the path of the address, and the outcome is
 * stored under the file URL of that target, not under the web address. A true return means just
 * that the download was accepted; success, failure or refusal for lack of a slot arrives later as
 * a result, which waitForDownload polls for. The tests then look at the file, at leftovers in its
 * folder and at the service's log.
 */
#include "tests/online/WebClientFixture.h"

namespace ApiDownloadsTests
{

using gravik::test::pumpMessages;
using gravik::test::pumpUntil;

// The byte count excludes the terminating zero, so the block can be compared directly with a
// file's content.
juce::MemoryBlock bytesOf (const juce::String& text) { return {text.toRawUTF8(), text.getNumBytesAsUTF8()}; }

/** Names of everything in a folder, hidden partial files included. */
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    // A missing folder yields no entries, so comparing with an empty list holds whether the folder
    // is empty or was never made.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    // The order of a directory listing is not fixed; sorting makes the comparison repeatable.
    names.sort (false);
    return names;
}

class WebDownloads : public WebClientFixture
{
protected:
    /** Waits for the download result of a target and returns it. */
    ApiResult waitForDownload (API_Adaptor& client, const juce::File& target)
    {
        // On a timeout this still holds the last lookup, whose isDownload is false, so the
        // caller's checks fail and the test does not hang.
        ApiResult result;
        pumpUntil (
            [&]
            {
                // The lookup goes by the local file, so two targets can be waited for separately.
                result = client.getResultForURL (juce::URL (target));
                return result.isDownload;
            },
            10000);
        return result;
    }
};

TEST_F (WebDownloads, WritesTheFileAndReportsItFinished)
{
    // 10 characters 5000 times make 50000 bytes, compared in full below, so a cut-off file would
    // be noticed.
    const auto content = bytesOf (juce::String::repeatedString ("RIFF-data ", 5000));
    service.setAnswer ("media/clips/kick.wav", Service::Answer::file (content, "audio/wav"));

    API_Adaptor client;
    ChangeCounter changes;
    client.addChangeListener (&changes);

    auto address = endpoint ("media/clips/kick.wav").withParameter ("id", "12");
    ASSERT_TRUE (client.downloadFile (address));

    // The target repeats the path of the address; the id parameter has no part in its name.
    auto target = roots.user ("Downloads/media/clips/kick.wav");
    auto result = waitForDownload (client, target);

    EXPECT_TRUE (result.isFinishedDownload());
    // For a finished download the text is the full path of the file, not the body of an answer.
    EXPECT_EQ (result.text, target.getFullPathName());
    EXPECT_FALSE (client.isDownloading (""));

    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    EXPECT_EQ (written, content);
    // kick.wav must be alone in its folder, which shows that no partial file stays beside it.
    EXPECT_EQ (namesIn (target.getParentDirectory()), juce::StringArray ({"kick.wav"}));

    auto requests = service.getRequestsTo ("media/clips/kick.wav");
    ASSERT_EQ (requests.size(), 1u);
    // Downloads use GET, unlike the form requests, which are posted.
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].field ("id"), "12");
    EXPECT_GE (changes.count, 1);

    // A file that is already there is not asked for again.
    EXPECT_FALSE (client.downloadFile (address));
    client.removeChangeListener (&changes);
}

TEST_F (WebDownloads, AFailedDownloadLeavesNoFileAndIsReportedFailed)
{
    auto serverError = Service::Answer::file (bytesOf ("<html>broken</html>"), "text/html");
    serverError.status = 500;
    auto dropped = Service::Answer::file (bytesOf ("never sent"));
    dropped.dropConnection = true;

    struct Case
    {
        const char* path;
        Service::Answer answer;
    };

    // An empty body counts as a failure too, although the service answered: no empty file may
    // appear.
    const Case cases[] = {
        {"media/missing.wav", Service::Answer::notFound()},
        {"media/error.wav", serverError},
        {"media/dropped.wav", dropped},
        {"media/empty.wav", Service::Answer::file ({})},
    };

    API_Adaptor client;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        service.setAnswer (c.path, c.answer);

        // Accepted even though it will fail, because the fault is known only once the service has
        // answered.
        ASSERT_TRUE (client.downloadFile (endpoint (c.path)));
        auto target = roots.user ("Downloads").getChildFile (c.path);
        auto result = waitForDownload (client, target);

        EXPECT_TRUE (result.isFailedDownload());
        EXPECT_FALSE (result.isFinishedDownload());
        EXPECT_TRUE (result.error.isNotEmpty());
        EXPECT_FALSE (target.exists());
    }

    // Neither the targets nor any partial file are left behind.
    EXPECT_EQ (namesIn (roots.user ("Downloads/media")), juce::StringArray());
}

TEST_F (WebDownloads, RefusesAddressesThatWouldLeaveTheirFolderOrTheService)
{
    API_Adaptor client;

    // %2F is a slash and %2e a dot, so the first two climb out of the folder only after decoding.
    // The third has no dots in its path but would use ".." from a parameter as a name, and the
    // empty path names no file.
    const char* relative[] = {
        "media/..%2F..%2F..%2Fescaped.txt",
        "media/%2e%2e/%2e%2e/%2e%2e/escaped.txt",
        "presets/download_preset/?product_name=..&preset_name=x",
        "",
    };

    for (auto path : relative)
    {
        SCOPED_TRACE (path);
        EXPECT_FALSE (client.downloadFile (juce::URL (service.getBaseAddress() + path)));
    }

    const char* elsewhere[] = {
        "https://cdn.elsewhere.example/media/a.wav",
        "http://127.0.0.2:9/media/a.wav",
        "file:///etc/passwd",
    };

    for (auto address : elsewhere)
    {
        SCOPED_TRACE (address);
        EXPECT_FALSE (client.downloadFile (juce::URL (address)));
    }

    // Targets outside the program's data folders are refused too.
    auto outside = roots.root.getChildFile ("not-data/a.wav");
    // queueDownload is given its target directly, so the check on the address cannot catch this;
    // the target needs its own.
    EXPECT_FALSE (client.queueDownload (endpoint ("media/a.wav"), outside));

    // A request started by mistake would leave in the background, so it gets time to show before
    // the counts are read.
    pumpMessages (300);
    EXPECT_EQ (client.getNumQueuedRequests(), 0);
    EXPECT_EQ (service.getNumRequests(), 0);
    EXPECT_FALSE (outside.exists());
    // Climbing two or three folders up from Downloads/media would end in one of these two places.
    EXPECT_FALSE (roots.root.getChildFile ("user/escaped.txt").exists());
    EXPECT_FALSE (roots.root.getChildFile ("escaped.txt").exists());
}

TEST_F (WebDownloads, RunsAtMostTenAtOnceAndRefusesTheEleventh)
{
    auto stalled = Service::Answer::file (bytesOf (juce::String::repeatedString ("x", 4096)));
    // The body is held back until releaseStalled, so the downloads keep their slots for as long as
    // the test needs.
    stalled.stallBody = true;

    API_Adaptor client;
    juce::Array<juce::File> targets;

    // One more than the limit: indexes 0 to 9 take the ten slots and index 10 is the one to be
    // refused. Its downloadFile still returns true.
    for (int i = 0; i < ApiDownloads::maximumDownloads + 1; ++i)
    {
        auto path = "media/stalled" + juce::String (i) + ".wav";
        service.setAnswer (path, stalled);
        ASSERT_TRUE (client.downloadFile (endpoint (path)));
        targets.add (roots.user ("Downloads").getChildFile (path));
    }

    // The eleventh is refused at once: it never reaches the service and leaves no file.
    auto eleventh = waitForDownload (client, targets.getLast());
    EXPECT_TRUE (eleventh.isFailedDownload());
    // The first wait makes sure that all ten have arrived; the second must time out, or an
    // eleventh got through.
    EXPECT_TRUE (service.waitForRequests (ApiDownloads::maximumDownloads, 5000));
    EXPECT_FALSE (service.waitForRequests (ApiDownloads::maximumDownloads + 1, 300));
    EXPECT_FALSE (targets.getLast().exists());

    // An empty name asks about any running download, a full path about that target alone.
    EXPECT_TRUE (client.isDownloading (""));
    EXPECT_TRUE (client.isDownloading (targets[0].getFullPathName()));
    EXPECT_FALSE (client.isDownloading (targets.getLast().getFullPathName()));

    service.releaseStalled();

    // Stops before the last target, which was refused and has no file.
    for (int i = 0; i < ApiDownloads::maximumDownloads; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (waitForDownload (client, targets[i]).isFinishedDownload());
        // 4096 is the full length of the body, so a file cut off by the stall would fail.
        EXPECT_EQ (targets[i].getSize(), 4096);
    }

    EXPECT_FALSE (client.isDownloading (""));

    // Finished downloads free their slots.
    service.setAnswer ("media/after.wav", Service::Answer::file (bytesOf ("done")));
    ASSERT_TRUE (client.downloadFile (endpoint ("media/after.wav")));
    EXPECT_TRUE (waitForDownload (client, roots.user ("Downloads/media/after.wav")).isFinishedDownload());
}

// The body is never released here, so the destructor has to cancel the download; it cannot count
// on the answer ending.
TEST_F (WebDownloads, DestroyingTheClientCancelsRunningDownloadsWithoutLeftovers)
{
    auto stalled = Service::Answer::file (bytesOf (juce::String::repeatedString ("x", 4096)));
    stalled.stallBody = true;
    service.setAnswer ("media/long.wav", stalled);

    {
        API_Adaptor client;
        ASSERT_TRUE (client.downloadFile (endpoint ("media/long.wav")));
        // Without a download actually running, the scope would end with nothing to cancel and the
        // test would prove nothing.
        ASSERT_TRUE (pumpUntil ([&] { return client.isDownloading (""); }, 5000));
    }

    EXPECT_EQ (namesIn (roots.user ("Downloads/media")), juce::StringArray());
}

TEST_F (WebDownloads, FollowsRedirectsOnlyWithinTheService)
{
    Service elsewhere; // another port of the same host is another service
    ASSERT_TRUE (elsewhere.isRunning());
    elsewhere.setAnswer ("media/stolen.wav", Service::Answer::file (bytesOf ("foreign bytes")));
    service.setAnswer ("media/real.wav", Service::Answer::file (bytesOf ("service bytes")));

    struct Case
    {
        const char* path;
        Service::Answer answer;
        bool followed;
    };

    // "moved.wav" gets the bytes of real.wav but keeps the name that was asked for, as the folder
    // listing at the end confirms. The other three change the port, the scheme, or leave the web
    // for a local file.
    const Case cases[] = {
        {"media/moved.wav", Service::Answer::redirect ("/media/real.wav", 301), true},
        {"media/away.wav", Service::Answer::redirect (elsewhere.getBaseAddress() + "media/stolen.wav"), false},
        {"media/insecure.wav",
         Service::Answer::redirect ("https://127.0.0.1:" + juce::String (service.getPort()) + "/media/real.wav"),
         false},
        {"media/file.wav", Service::Answer::redirect ("file:///etc/hostname"), false},
    };

    API_Adaptor client;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        service.setAnswer (c.path, c.answer);

        // Accepted in all four cases, because the redirect is seen only in the service's answer; a
        // refusal shows in the result.
        ASSERT_TRUE (client.downloadFile (endpoint (c.path)));
        auto target = roots.user ("Downloads").getChildFile (c.path);
        auto result = waitForDownload (client, target);

        EXPECT_EQ (result.isFinishedDownload(), c.followed);
        EXPECT_EQ (result.isFailedDownload(), !c.followed);
        // A missing file reads as an empty string, so one comparison covers both outcomes and
        // would also expose foreign bytes written to the target.
        EXPECT_EQ (target.existsAsFile() ? target.loadFileAsString() : juce::String(),
                   c.followed ? "service bytes" : "");
    }

    EXPECT_EQ (elsewhere.getNumRequests(), 0);
    EXPECT_EQ (namesIn (roots.user ("Downloads/media")), juce::StringArray ({"moved.wav"}));
}

} // namespace ApiDownloadsTests
