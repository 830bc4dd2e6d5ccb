/*
 * Checks the account calls of API_Adaptor by the fields each one posts and by the tree or flag it
 * gives back. Login, sign-up, profile update and picture upload send at once; getUserInfo either
 * fetches at once or queues, and a queued answer is picked up through getResultForURL after
 * pumping. The service's log grows throughout a test, so the checks use positions in it or a count
 * taken beforehand.
 */
#include "online/AccountRequests.h"
#include "tests/online/WebClientFixture.h"
#include "tests/support/ShownMessages.h"

namespace AccountRequestsTests
{

using gravik::test::pumpMessages;
using gravik::test::pumpUntil;
using gravik::test::ShownMessages;

class AccountRequestsTest : public WebClientFixture
{
protected:
    using Request = Service::Request;

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. With no
    // request logged it returns an empty one, so the caller's checks fail instead of reading from
    // an empty vector.
    Request onlyRequestTo (const juce::String& path)
    {
        auto requests = service.getRequestsTo (path);
        EXPECT_EQ (requests.size(), 1u) << path;
        return requests.empty() ? Request() : requests.front();
    }

    // Writes the file anew on each call. Its content is plain text, so the image/jpeg type checked
    // in the upload test cannot come from the bytes.
    juce::File picture() const
    {
        auto file = roots.root.getChildFile ("me.jpeg");
        file.replaceWithText ("jpeg bytes");
        return file;
    }

    // Each test gets a new fixture object and so a new client with no results. As a member of the
    // derived class it is built after the fixture's own members and destroyed before them.
    API_Adaptor client;
};

TEST_F (AccountRequestsTest, LoginAndSignUpSendTheirFieldsInTheServiceOrderAndReturnTheAnswer)
{
    // Both calls get the same answer, so one loop can check both trees.
    const auto accountJson = "{\"id\": 42, \"email\": \"dj@veltrin.example\", \"name\": \"DJ\"}";
    service.setAnswer ("customer/login/", Service::Answer::json (accountJson));
    service.setAnswer ("customer/register/", Service::Answer::json (accountJson));

    auto loggedIn = client.login ("dj@veltrin.example", "s3cret pass");
    auto signedUp = client.registerCustomer ("dj@veltrin.example", "djname", "s3cret pass");

    auto login = onlyRequestTo ("customer/login/");
    EXPECT_EQ (login.method, "POST");
    EXPECT_EQ (login.fieldNames(), juce::StringArray ({"email", "password"}));
    EXPECT_EQ (login.field ("password"), "s3cret pass");
    EXPECT_TRUE (login.query.isEmpty()); // the password travels in the body only

    // Arguments come as e-mail, user name, password; the service reads e-mail, password, user name.
    auto signUp = onlyRequestTo ("customer/register/");
    EXPECT_EQ (signUp.fieldNames(), juce::StringArray ({"email", "password", "user_name"}));
    EXPECT_EQ (signUp.field ("user_name"), "djname");

    // The root type is "response" whichever call was made; the id is what makes the tree count as
    // an account.
    for (auto& answer : {loggedIn, signedUp})
    {
        EXPECT_EQ (answer.getType().toString(), "response");
        EXPECT_EQ ((int) answer["id"], 42);
        EXPECT_TRUE (AccountRequests::isAccountAnswer (answer));
    }

    // Sent at once and never kept: nothing with the password waits in the queue or the results.
    EXPECT_EQ (client.getNumQueuedRequests(), 0);
    EXPECT_TRUE (client.getResults().isEmpty());
}

// An answer counts as a login only if it carries an account id. In each failing case the caller
// still gets a valid "response" tree, so it can be examined without a check for an invalid one.
TEST_F (AccountRequestsTest, RefusalsAndLostConnectionsAreNeverALogin)
{
    struct Case
    {
        const char* what;
        Service::Answer answer;
        // 0 stands for an empty tree, when nothing usable arrived; 1 is the e-mail alone, from an
        // answer that parsed but has no id.
        int expectedProperties; // -1: any
        const char* expectedError;
    };

    // The body would pass as a login if it came through, so the case fails unless the lost
    // connection itself is noticed.
    auto dropped = Service::Answer::json ("{\"id\": 42}");
    dropped.dropConnection = true;
    auto serverError = Service::Answer::json ("<html>oops</html>", 500);
    // Replaces the JSON type set by the helper, so that type, status and body all describe an
    // error page.
    serverError.contentType = "text/html";

    const Case cases[] = {
        {"wrong password", Service::Answer::errorMessage ("Wrong password"), -1, "Wrong password"},
        {"dropped connection", dropped, 0, ""},
        {"error page", serverError, 0, ""},
        {"malformed answer", Service::Answer::malformedJson(), 0, ""},
        {"answer without an id", Service::Answer::json ("{\"email\": \"dj@veltrin.example\"}"), 1, ""},
    };

    for (auto& c : cases)
    {
        service.setAnswer ("customer/login/", c.answer);
        auto answer = client.login ("dj@veltrin.example", "pw");

        EXPECT_FALSE (AccountRequests::isAccountAnswer (answer)) << c.what;
        EXPECT_EQ (answer.getType().toString(), "response") << c.what;
        EXPECT_EQ (AccountRequests::errorOf (answer), c.expectedError) << c.what;
        if (c.expectedProperties >= 0)
            EXPECT_EQ (answer.getNumProperties(), c.expectedProperties) << c.what;
    }

    // No service at all: the connection is refused.
    service.stop();
    // Uses the sign-up call, so the refused connection is checked on the other account request as
    // well.
    auto answer = client.registerCustomer ("dj@veltrin.example", "dj", "pw");
    EXPECT_FALSE (AccountRequests::isAccountAnswer (answer));
    EXPECT_EQ (answer.getNumProperties(), 0);
}

TEST_F (AccountRequestsTest, UserInfoIsFetchedNowOrQueuedAndByIdOnlyForARealId)
{
    // The answer is the same whoever is asked about, so the requests are told apart by their
    // fields.
    service.setAnswer ("registration/get_user_info/",
                       Service::Answer::json ("{\"userId\": 42, \"id\": 42, \"headline\": \"h\"}"));

    // With true the record comes back from the call itself, under the type "userData" and not
    // "response".
    auto record = client.getUserInfo ("dj@veltrin.example", true);
    EXPECT_EQ (record.getType().toString(), "userData");
    EXPECT_EQ (record["headline"].toString(), "h");
    EXPECT_EQ (onlyRequestTo ("registration/get_user_info/").fieldNames(), juce::StringArray ({"user_email"}));

    // Queued: nothing comes back at once; the answer arrives as a result of the client. (Dropping
    // a duplicate still waiting in the queue is the client's own, tested with it.)
    EXPECT_FALSE (client.getUserInfo ("other@veltrin.example", false).isValid());
    // The ids 0, -1 and 42 all return an invalid tree; whether a request was queued shows only in
    // the service's log.
    EXPECT_FALSE (client.getUserInfoById (0).isValid());
    EXPECT_FALSE (client.getUserInfoById (-1).isValid());
    EXPECT_FALSE (client.getUserInfoById (42).isValid());

    // Three requests are expected: the immediate one, the queued e-mail and id 42. Had 0 or -1
    // been sent as well, there would be five.
    ASSERT_TRUE (pumpUntil ([&] { return service.getRequestsTo ("registration/get_user_info/").size() == 3; }, 10000));
    // Gives a surplus request time to show, and the last answer time to be stored before it is
    // looked up.
    pumpMessages (300);

    auto requests = service.getRequestsTo ("registration/get_user_info/");
    ASSERT_EQ (requests.size(), 3u);
    // Index 0 is the immediate request; the queued two follow in the order they were queued.
    EXPECT_EQ (requests[1].field ("user_email"), "other@veltrin.example");
    EXPECT_EQ (requests[2].fieldNames(), juce::StringArray ({"user_id"}));
    EXPECT_EQ (requests[2].field ("user_id"), "42");

    auto queued = client.getResultForURL (endpoint ("registration/get_user_info/"));
    EXPECT_EQ ((int) queued.tree["userId"], 42);
}

TEST_F (AccountRequestsTest, ProfileUpdateSendsTheEmailThenOnlyFilledFields)
{
    // setUserInfo is given no address; it takes the e-mail from this user tree, so it has to be
    // set first.
    user.setProperty ("email", "dj@veltrin.example", nullptr);
    service.setAnswer ("registration/set_user_info/", Service::Answer::json ("{}"));

    juce::ValueTree fields ("fields");
    fields.setProperty ("name", "DJ", nullptr);
    // An empty value is left out altogether: of name, headline and url, only name and url are
    // sent.
    fields.setProperty ("headline", "", nullptr);
    fields.setProperty ("url", "https://dj.example", nullptr);
    client.setUserInfo (fields);

    // With nothing filled in, the request still goes out and carries the e-mail alone.
    juce::ValueTree empty ("fields");
    empty.setProperty ("name", "", nullptr);
    client.setUserInfo (empty);

    auto requests = service.getRequestsTo ("registration/set_user_info/");
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].fieldNames(), juce::StringArray ({"user_email", "name", "url"}));
    EXPECT_EQ (requests[0].field ("user_email"), "dj@veltrin.example");
    EXPECT_EQ (requests[1].fieldNames(), juce::StringArray ({"user_email"}));
}

TEST_F (AccountRequestsTest, PictureUploadShowsTheOutcomeAndReportsEveryFailure)
{
    struct Case
    {
        const char* what;
        Service::Answer answer;
        bool accepted;
        const char* shown;
        const char* reported; // empty: no error report
    };

    auto dropped = Service::Answer::json ("{}");
    dropped.dropConnection = true;

    // A refusal is read from "errorMessage" here, and its text is shown as it is but reported with
    // "connection error " in front. When no usable answer came, the user sees just "connection
    // error" and the report has a fixed text.
    const Case cases[] = {
        {"accepted", Service::Answer::json ("{}"), true, "Profile Updated", ""},
        {"refused by the service", Service::Answer::json ("{\"errorMessage\": \"Too large\"}"), false, "Too large",
         "connection error Too large"},
        {"not JSON", Service::Answer::malformedJson(), false, "connection error",
         "connection error trying to upload preset"},
        {"dropped connection", dropped, false, "connection error", "connection error trying to upload preset"},
    };

    // Failed uploads post a report to this path, so its answer must be in place before the first
    // case runs.
    service.setAnswer ("send_error_email/", Service::Answer::json ("{}"));

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        service.setAnswer ("registration/upload_profile_image/", c.answer);
        // Created anew for each case, so the texts hold just the messages of this upload.
        ShownMessages shown;
        // The log is not cleared between cases, so a new report shows as a difference from this
        // count.
        const auto reportsBefore = service.getRequestsTo ("send_error_email/").size();

        EXPECT_EQ (client.uploadProfileImage (picture().getFullPathName()), c.accepted);
        pumpMessages (50);

        // Compares the whole list, so a second message would fail as much as a wrong one.
        EXPECT_EQ (shown.texts, juce::StringArray (c.shown));

        auto reports = service.getRequestsTo ("send_error_email/");
        if (juce::String (c.reported).isEmpty())
        {
            EXPECT_EQ (reports.size(), reportsBefore);
        }
        else
        {
            // Has to stop the test on failure: only after this check is the last entry certain to
            // be this case's report.
            ASSERT_EQ (reports.size(), reportsBefore + 1);
            EXPECT_EQ (reports.back().field ("subject"), "ERROR");
            EXPECT_EQ (reports.back().field ("message"), c.reported);
        }
    }

    // Logged out: the e-mail field says "none"; the picture travels as a JPEG part.
    auto uploads = service.getRequestsTo ("registration/upload_profile_image/");
    ASSERT_FALSE (uploads.empty());
    EXPECT_EQ (uploads.front().field ("user_email"), "none");
    ASSERT_EQ (uploads.front().files.size(), 1u);
    EXPECT_EQ (uploads.front().files[0].name, "profile_image");
    EXPECT_EQ (uploads.front().files[0].fileName, "me.jpeg");
    EXPECT_EQ (uploads.front().files[0].contentType, "image/jpeg");
}

} // namespace AccountRequestsTests
