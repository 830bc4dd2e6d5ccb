/*
 * Drives an API_Adaptor against a local web service and compares two views of the same traffic:
 * the requests the service logged and the results the client holds. Requests take two routes:
 * enqueueRequest leaves them to a worker, whose outcome is read later through getResults, while
 * performRequest hands its result straight back. After queueing, the tests pump messages until a
 * condition holds, and often a little longer so that a surplus request or message has time to
 * show. Answers are scripted by path before the request that needs them goes out.
 */
#include "tests/online/WebClientFixture.h"

#include <atomic>
#include <thread>

namespace API_AdaptorTests
{

using gravik::test::pumpMessages;
using gravik::test::pumpUntil;

// Keeps the order of the log, so one comparison with a list checks both the paths and their order
// of arrival. Logged paths start with a slash: an answer set for "a/" is logged as "/a/".
juce::StringArray pathsOf (const std::vector<gravik::test::StandInWebService::Request>& requests)
{
    juce::StringArray paths;
    for (auto& r : requests)
        paths.add (r.path);
    return paths;
}

// Adds nothing to the fixture; TEST_F uses the class name as the suite name, so these tests are
// grouped as WebClient.
class WebClient : public WebClientFixture
{
};

TEST_F (WebClient, SendsQueuedRequestsOnePerPassInQueueOrderWithOneChangeMessageEach)
{
    // Makes the order in time measurable: requests sent together would arrive less than 150 ms
    // apart and fail the spacing check below.
    constexpr int answerDelayMs = 150;

    for (auto path : {"a/", "b/", "c/"})
    {
        // The answer repeats its own path, so a result can be matched with the request that caused
        // it.
        auto answer = Service::Answer::json ("{\"path\": \"" + juce::String (path) + "\"}");
        answer.delayMs = answerDelayMs;
        service.setAnswer (path, answer);
    }

    API_Adaptor client;
    ChangeCounter changes;
    client.addChangeListener (&changes);

    for (auto path : {"a/", "b/", "c/"})
        ASSERT_TRUE (client.enqueueRequest (
            endpoint (path).withParameter ("user_email", "dj@veltrin.example").withParameter ("page", "1"),
            ApiRequestKind::fetch));

    // The three addresses differ, so no result replaces another and the size can reach 3.
    ASSERT_TRUE (pumpUntil ([&] { return client.getResults().size() == 3; }, 10000));
    // Pumping on after the third result gives a surplus change message time to arrive; without it
    // the count of 3 could pass too early.
    pumpMessages (300);

    EXPECT_EQ (changes.count, 3);

    auto requests = service.getRequests();
    ASSERT_EQ (requests.size(), 3u);
    EXPECT_EQ (pathsOf (requests), juce::StringArray ({"/a/", "/b/", "/c/"}));

    for (size_t i = 0; i < requests.size(); ++i)
    {
        EXPECT_EQ (requests[i].method, "POST");
        EXPECT_EQ (requests[i].fieldNames(), juce::StringArray ({"user_email", "page"}));
        EXPECT_EQ (requests[i].field ("user_email"), "dj@veltrin.example");

        // One request at a time: the next one leaves only after the previous answer came back.
        if (i > 0)
            EXPECT_GE (requests[i].receivedMs - requests[i - 1].receivedMs, answerDelayMs);
    }

    auto results = client.getResults();
    for (int i = 0; i < 3; ++i)
    {
        // Rebuilds the path from the index: i = 1 gives 'b' and so "b/". A result out of queue
        // order would fail here.
        auto expected = juce::String::charToString ((juce::juce_wchar) ('a' + i)) + "/";
        // toString (false) leaves the parameters out, so this compares the bare addresses.
        EXPECT_EQ (results[i].url.toString (false), endpoint (expected).toString (false));
        EXPECT_EQ (results[i].tree.getProperty ("path").toString(), expected);
        EXPECT_TRUE (results[i].succeeded);
        EXPECT_FALSE (results[i].isDownload);
    }

    // Needed before the end of the scope: changes was declared after client and is destroyed
    // first, so the client would be left with a pointer to a dead listener.
    client.removeChangeListener (&changes);
}

// Equality covers the address, the field values and also the order of the fields: page then search
// is a different request from search then page.
TEST_F (WebClient, DropsARequestEqualToOneStillWaiting)
{
    struct Case
    {
        const char* name;
        juce::URL second;
        // What enqueueRequest must return for the second request; the expected queue length and
        // request total follow from it.
        bool secondQueued;
    };

    const auto first = endpoint ("presets/get_presets/").withParameter ("page", "1").withParameter ("search", "kick");

    const Case cases[] = {
        {"same fields in the same order", first, false},
        {"same fields in another order",
         endpoint ("presets/get_presets/").withParameter ("search", "kick").withParameter ("page", "1"), true},
        {"another field value",
         endpoint ("presets/get_presets/").withParameter ("page", "2").withParameter ("search", "kick"), true},
    };

    // The 300 ms answer keeps the worker busy while the two requests under test are queued and
    // counted.
    auto blocker = Service::Answer::json ("{}");
    blocker.delayMs = 300;
    service.setAnswer ("slow/", blocker);
    service.setAnswer ("presets/get_presets/", Service::Answer::json ("{\"presets\": []}"));

    // Each case has a new client but shares the service and its log, so the total runs on: 2 after
    // the first case (blocker and one request), then 5, then 8.
    int expectedSoFar = 0;
    ASSERT_TRUE (roots.user ("Downloads").createDirectory());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        API_Adaptor client;

        // The blocker holds the worker, so both requests below are still waiting when compared.
        ASSERT_TRUE (client.enqueueRequest (endpoint ("slow/"), ApiRequestKind::fetch));
        // Once the service has seen the blocker, it is no longer in the queue. Otherwise the queue
        // length checked below could include it.
        ASSERT_TRUE (service.waitForRequests (expectedSoFar + 1, 5000));

        EXPECT_TRUE (client.enqueueRequest (first, ApiRequestKind::fetch));
        // Kind and target are not compared: only the address and its fields make a request the same.
        auto target = roots.user ("Downloads/presets.json").getNonexistentSibling().getFullPathName();
        EXPECT_EQ (client.enqueueRequest (c.second, ApiRequestKind::downloadToFile, target), c.secondQueued);
        EXPECT_EQ (client.getNumQueuedRequests(), c.secondQueued ? 2 : 1);

        expectedSoFar += c.secondQueued ? 3 : 2;
        // Both conditions are needed: the queue is already empty when its last request is taken
        // out, which can be before the service has logged it. Leaving early would let that request
        // count towards the next case.
        ASSERT_TRUE (pumpUntil (
            [&] { return client.getNumQueuedRequests() == 0 && service.getNumRequests() == expectedSoFar; }, 10000));
    }
}

// A new result replaces the stored one for the same address even if the fields differ, so asking
// for page 1 and then page 2 leaves one result. Lookup and removal follow different rules, which
// the second half checks.
TEST_F (WebClient, KeepsTheNewestResultPerAddressAndConsumesOnlyExactMatches)
{
    service.setAnswer ("audioclip/search_audio/", Service::Answer::json ("{\"pagination\": {\"page\": 1}}"));
    API_Adaptor client;

    auto page1 = endpoint ("audioclip/search_audio/").withParameter ("page", "1");
    auto page2 = endpoint ("audioclip/search_audio/").withParameter ("page", "2");

    EXPECT_TRUE (client.performRequest (page1, true).succeeded);
    auto second = client.performRequest (page2, true);
    EXPECT_EQ (ApiRequest::keyOf (second.url), ApiRequest::keyOf (page2));

    auto results = client.getResults();
    ASSERT_EQ (results.size(), 1);
    EXPECT_EQ (ApiRequest::keyOf (results[0].url), ApiRequest::keyOf (page2));

    // Looking up ignores form fields; consuming removes only the same fields.
    auto found = client.getResultForURL (endpoint ("audioclip/search_audio/").withParameter ("page", "7"));
    EXPECT_EQ (ApiRequest::keyOf (found.url), ApiRequest::keyOf (page2));
    EXPECT_TRUE (client.getResultForURL (endpoint ("audioclip/get_audio_info/")).isEmpty());

    // Stands for a caller still holding the page 1 result after page 2 has replaced it. Consuming
    // it must not remove the newer result.
    ApiResult stale;
    stale.url = juce::URL (page1);
    client.consumeResult (stale);
    EXPECT_EQ (client.getResults().size(), 1);

    client.consumeResult (found);
    EXPECT_EQ (client.getResults().size(), 0);
}

// A result is kept up to and including an age of 5000 ms and goes at 5001.
TEST_F (WebClient, PurgesResultsOlderThanTheirLifetime)
{
    struct Case
    {
        juce::uint32 storedAt;
        juce::uint32 age;
        bool kept;
    };

    const Case cases[] = {
        {1000, 0, true},
        {1000, 5000, true},
        {1000, 5001, false},
        {1000, 60000, false},
        // The millisecond counter wraps; the age is the unsigned difference.
        {0xffffff00u, 4000, true},
        {0xffffff00u, 5001, false},
    };

    service.setAnswer ("news/", Service::Answer::json ("{\"news\": []}"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.storedAt) + " + " + juce::String (c.age));
        // The clock lambda captures this variable by reference, so assigning to it moves the
        // client's time. It is declared before the client and therefore outlives it.
        juce::uint32 clockNow = c.storedAt;

        API_Adaptor client;
        // Must come before the request, because the result is stamped from this clock when it is
        // stored.
        client.setClock ([&clockNow] { return clockNow; });

        auto stored = client.performRequest (endpoint ("news/"), true);
        EXPECT_EQ (stored.time, c.storedAt);

        // In the wrapping case 0xffffff00 + 4000 becomes 3744, a smaller number than the time of
        // storing. The unsigned difference 3744 - 0xffffff00 is 4000 again, so the result is kept.
        clockNow = c.storedAt + c.age;
        client.purgeOldResults();
        EXPECT_EQ (client.getResults().size(), c.kept ? 1 : 0);
    }
}

// A result succeeds when an answer arrived and could be parsed, which is not the same as the
// service agreeing: "refused/" counts as a success and carries its error in the tree.
TEST_F (WebClient, ReportsBrokenAnswersAsFailedResults)
{
    // 17 is the length of the text without its terminating zero, which must not become part of the
    // body.
    auto html = Service::Answer::file (juce::MemoryBlock ("<html>oops</html>", 17), "text/html");
    html.status = 500;
    auto dropped = Service::Answer::json ("{}");
    dropped.dropConnection = true;

    struct Case
    {
        const char* path;
        Service::Answer answer;
        bool succeeded;
        // 0 means that no HTTP answer came at all. An answer that arrived but could not be used
        // keeps its real status, as "huge/" does with 200.
        int status;
        // The raw text survives a failed parse, so "html/" and "malformed/" still have it; a
        // dropped connection and an oversized answer leave none.
        bool hasText;
    };

    // "deep/" is well-formed JSON that must fail for its 100000 nested arrays alone. "huge/" has
    // maximumAnswerBytes letters plus four characters of brackets and quotes, so it exceeds the
    // limit by four bytes.
    const Case cases[] = {
        {"fine/", Service::Answer::json ("{\"id\": 3}"), true, 200, true},
        // The service names its own errors in "error_message"; the reader sees them in the tree.
        {"refused/", Service::Answer::errorMessage ("Invalid user"), true, 200, true},
        {"html/", html, false, 500, true},
        {"malformed/", Service::Answer::malformedJson(), false, 200, true},
        {"deep/",
         Service::Answer::json (juce::String::repeatedString ("[", 100000)
                                + juce::String::repeatedString ("]", 100000)),
         false, 200, true},
        {"dropped/", dropped, false, 0, false},
        // An answer beyond the size limit is not kept at all.
        {"huge/",
         Service::Answer::json ("[\"" + juce::String::repeatedString ("x", (int) FormPoster::maximumAnswerBytes)
                                + "\"]"),
         false, 200, false},
    };

    for (const auto& c : cases)
        service.setAnswer (c.path, c.answer);

    // One client serves all cases. Their paths differ, so the results stay side by side and the
    // lookups after the loop can still find "refused/" and "fine/".
    API_Adaptor client;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        auto result =
            client.performRequest (endpoint (c.path).withParameter ("user_email", "dj@veltrin.example"), true);

        EXPECT_EQ (result.succeeded, c.succeeded);
        EXPECT_EQ (result.statusCode, c.status);
        EXPECT_EQ (result.text.isNotEmpty(), c.hasText);
        EXPECT_EQ (result.error.isEmpty(), c.succeeded);
        EXPECT_EQ (result.url.toString (false), endpoint (c.path).toString (false));

        // A failed result must carry an empty tree, so a reader cannot take half-parsed data for
        // an answer.
        if (!c.succeeded)
            EXPECT_EQ (result.tree.getNumProperties() + result.tree.getNumChildren(), 0);
    }

    EXPECT_EQ (client.getResultForURL (endpoint ("refused/")).tree.getProperty ("error_message").toString(),
               "Invalid user");
    EXPECT_EQ (client.getResultForURL (endpoint ("fine/")).tree.getProperty ("id"), juce::var (3));
}

// Both routes refuse: enqueueRequest returns false and leaves the queue empty, and performRequest
// returns a failed result without text.
TEST_F (WebClient, SendsNothingOffTheConfiguredService)
{
    API_Adaptor client;

    const char* addresses[] = {
        "https://elsewhere.example/presets/get_presets/",
        "http://127.0.0.2:1/presets/get_presets/",
        "file:///etc/passwd",
    };

    for (auto address : addresses)
    {
        SCOPED_TRACE (address);
        EXPECT_FALSE (client.enqueueRequest (juce::URL (address), ApiRequestKind::fetch));

        auto result = client.performRequest (juce::URL (address), true);
        EXPECT_FALSE (result.succeeded);
        EXPECT_TRUE (result.text.isEmpty());
    }

    EXPECT_EQ (client.getNumQueuedRequests(), 0);
}

TEST_F (WebClient, DestroyedWithQueuedRequestsSendsNoneOfThem)
{
    auto slow = Service::Answer::json ("{}");
    // Long enough that the first request is still unanswered when the client is destroyed.
    slow.delayMs = 2000;
    service.setAnswer ("first/", slow);
    service.setAnswer ("second/", Service::Answer::json ("{}"));
    service.setAnswer ("third/", Service::Answer::json ("{}"));

    {
        API_Adaptor client;
        ChangeCounter changes;
        client.addChangeListener (&changes);

        client.enqueueRequest (endpoint ("first/"), ApiRequestKind::fetch);
        client.enqueueRequest (endpoint ("second/"), ApiRequestKind::fetch);
        client.enqueueRequest (endpoint ("third/"), ApiRequestKind::fetch);
        // Waits until the first request has left the queue; the other two are then the ones
        // counted as queued.
        ASSERT_TRUE (service.waitForRequests (1, 5000));
        EXPECT_EQ (client.getNumQueuedRequests(), 2);

        client.removeChangeListener (&changes);
        // No request has been answered yet, so there is no result to announce.
        EXPECT_EQ (changes.count, 0);
    }

    pumpMessages (100);
    // The wait has to time out: a second logged request would mean that a queued one was sent
    // after the client was gone.
    EXPECT_FALSE (service.waitForRequests (2, 500));
    EXPECT_EQ (pathsOf (service.getRequests()), juce::StringArray ({"/first/"}));
}

// A redirect is followed while scheme, host and port stay the same, and at most five times in a
// row. "five/1/" needs exactly five steps to reach "landing/", the last from "five/5/"; "six/1/"
// needs one more and fails.
TEST_F (WebClient, FollowsRedirectsOnlyWithinTheService)
{
    Service elsewhere; // another port of the same host is another service
    ASSERT_TRUE (elsewhere.isRunning());
    elsewhere.setAnswer ("stolen/", Service::Answer::json ("{\"from\": \"elsewhere\"}"));
    service.setAnswer ("landing/", Service::Answer::json ("{\"from\": \"service\"}"));

    // Chains of redirects within the service: "<name>/1/" -> ... -> "<name>/<hops>/" -> "landing/".
    for (const auto& [name, hops] : {std::pair ("five", 5), std::pair ("six", 6)})
        for (int i = 1; i <= hops; ++i)
            service.setAnswer (
                juce::String (name) + "/" + juce::String (i) + "/",
                Service::Answer::redirect (i < hops ? "/" + juce::String (name) + "/" + juce::String (i + 1) + "/"
                                                    : "/landing/"));

    struct Case
    {
        const char* path;
        Service::Answer answer;
        bool followed;
    };

    // "../landing/" seen from "/relative/" resolves to "/landing/". The scheme-relative address
    // takes over the scheme but names the other port, and the other-scheme case changes nothing
    // but http to https. The two chains have an empty answer here because their steps were set
    // above.
    const Case cases[] = {
        {"absolute/", Service::Answer::redirect (service.getBaseAddress() + "landing/"), true},
        {"relative/", Service::Answer::redirect ("../landing/", 303), true},
        {"other-port/", Service::Answer::redirect (elsewhere.getBaseAddress() + "stolen/", 307), false},
        {"scheme-relative/",
         Service::Answer::redirect ("//127.0.0.1:" + juce::String (elsewhere.getPort()) + "/stolen/"), false},
        {"other-scheme/",
         Service::Answer::redirect ("https://127.0.0.1:" + juce::String (service.getPort()) + "/landing/"), false},
        {"five/1/", {}, true},
        {"six/1/", {}, false},
    };

    API_Adaptor client;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);

        // An empty location marks the chain cases; setting their empty answer would overwrite the
        // first step of the chain.
        if (c.answer.location.isNotEmpty())
            service.setAnswer (c.path, c.answer);

        auto result =
            client.performRequest (endpoint (c.path).withParameter ("user_email", "dj@veltrin.example"), true);

        EXPECT_EQ (result.succeeded, c.followed);
        // A tree without "from" gives an empty string, so a refused redirect compares equal to "".
        EXPECT_EQ (result.tree["from"].toString(), c.followed ? "service" : "");
    }

    // Nothing, and above all no form, went to the other service.
    EXPECT_EQ (elsewhere.getNumRequests(), 0);
}

// Status 307 keeps the method and the body, so the form must reach the new address as a POST with
// its fields in the same order.
TEST_F (WebClient, ATemporaryRedirectPostsTheSameFormAgain)
{
    service.setAnswer ("moved/", Service::Answer::redirect ("/landing/", 307));
    service.setAnswer ("landing/", Service::Answer::json ("{\"id\": 1}"));

    API_Adaptor client;
    auto form = endpoint ("moved/").withParameter ("user_email", "dj@veltrin.example").withParameter ("page", "2");
    ASSERT_TRUE (client.performRequest (form, true).succeeded);

    auto landed = service.getRequestsTo ("landing/");
    ASSERT_EQ (landed.size(), 1u);
    EXPECT_EQ (landed[0].method, "POST");
    EXPECT_EQ (landed[0].fieldNames(), juce::StringArray ({"user_email", "page"}));
    EXPECT_EQ (landed[0].field ("page"), "2");
}

TEST_F (WebClient, AClientDestroyedOffTheMessageThreadNeverRestartsItsWorker)
{
    // The message thread's idle tick finds a waiting request and is about to start the worker for it
    // while another thread destroys the client.
    struct SlowIdleClient : API_Adaptor
    {
        // Signalled from inside the idle tick, so the other thread starts deleting only when the
        // tick is already running.
        juce::WaitableEvent idleEntered;

        void onIdle() override
        {
            idleEntered.signal();
            // Sleeping before the base call gives the deletion time to begin before the tick gets
            // to the point of starting the worker.
            juce::Thread::sleep (300); // the client is destroyed meanwhile
            API_Adaptor::onIdle();
        }
    };

    auto slow = Service::Answer::json ("{}");
    slow.delayMs = 200;
    service.setAnswer ("first/", slow);
    service.setAnswer ("second/", Service::Answer::json ("{}"));

    // On the heap because another thread deletes it. From the moment the destroyer runs, the test
    // must not touch the client.
    auto* client = new SlowIdleClient();
    ASSERT_TRUE (client->enqueueRequest (endpoint ("first/"), ApiRequestKind::fetch));
    ASSERT_TRUE (client->enqueueRequest (endpoint ("second/"), ApiRequestKind::fetch));

    // Atomic because one thread sets it while the message thread polls it.
    std::atomic<bool> destroyed{false};
    std::thread destroyer (
        [&]
        {
            if (client->idleEntered.wait (10000))
                delete client;

            destroyed = true;
        });

    // Messages must be pumped before join: the idle tick runs on this thread, and the destroyer
    // waits for it. Joining first would block the tick that has to wake it.
    const auto gone = pumpUntil ([&] { return destroyed.load(); }, 10000);
    destroyer.join();
    // Checked after the join, since leaving the test with a thread still joinable would end the
    // whole program.
    ASSERT_TRUE (gone);

    pumpMessages (300);
    EXPECT_FALSE (service.waitForRequests (2, 300));
    EXPECT_EQ (pathsOf (service.getRequests()), juce::StringArray ({"/first/"}));
}

} // namespace API_AdaptorTests
