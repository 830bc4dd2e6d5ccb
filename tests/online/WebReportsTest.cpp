#include "online/WebReports.h"
#include "online/API_Adaptor_Deleting.h"
#include "tests/online/WebClientFixture.h"

namespace WebReportsTests
{

using gravik::test::pumpMessages;
using gravik::test::pumpUntil;

// The helpers use ASSERT macros, which on failure leave only the helper; the test that called it
// carries on, already marked as failed.
class WebReportsTest : public WebClientFixture
{
protected:
    /** Opens the main editor as the main processor does: a fresh self-deleting client that sends the
        usage session. Returns once that client has deleted itself. */
    void openEditor()
    {
        auto* client = new API_Adaptor_Deleting();
        // The client frees itself, so it is watched through a weak reference taken before the
        // session starts; the raw pointer may be dangling soon after that.
        juce::WeakReference<API_Adaptor> watch (client);
        client->startSession();
        ASSERT_TRUE (pumpUntil ([&] { return watch.get() == nullptr; }, 10000));
    }

    void writeCrashLog (const juce::String& text)
    {
        auto log = WebReports::crashLogFile();
        ASSERT_TRUE (log.getParentDirectory().createDirectory());
        ASSERT_TRUE (log.replaceWithText (text));
    }
};

TEST_F (WebReportsTest, SendsOneUsageSessionPerProcessWithItsFieldsInOrder)
{
    // The fixture handed this same tree to the settings, and value trees share their data, so the
    // client sees the address without a second call.
    user.setProperty ("email", "dj@veltrin.example", nullptr);

    openEditor();
    openEditor();
    openEditor();

    auto sessions = service.getRequestsTo ("usage/start_session/");
    // Stops the test here when the count is wrong, because the first element is read next.
    ASSERT_EQ (sessions.size(), 1u);

    const auto& session = sessions[0];
    EXPECT_EQ (session.method, "POST");
    EXPECT_EQ (session.fieldNames(),
               juce::StringArray ({"user_email", "product_name", "version", "OS", "host", "region"}));
    EXPECT_EQ (session.field ("user_email"), "dj@veltrin.example");
    EXPECT_EQ (session.field ("product_name"), "Gravik");
    EXPECT_EQ (session.field ("version"), "8.29");
    EXPECT_EQ (session.field ("OS"), juce::SystemStats::getOperatingSystemName() + " (64)");
    EXPECT_EQ (session.field ("host"), juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName());
    // Both sides of the comparison above come from the same system call, so two empty names would
    // match; this rules that out.
    EXPECT_TRUE (session.field ("host").isNotEmpty());
    EXPECT_EQ (session.field ("region"),
               juce::SystemStats::getUserRegion() + " " + juce::SystemStats::getDisplayLanguage());
}

TEST_F (WebReportsTest, UsageSessionOfALoggedOutUserCarriesAnEmptyEmail)
{
    openEditor();

    auto sessions = service.getRequestsTo ("usage/start_session/");
    ASSERT_EQ (sessions.size(), 1u);
    // Checking the name as well tells a field sent empty from one left out. Crash reports differ:
    // they carry the logged-out address instead.
    EXPECT_TRUE (sessions[0].fieldNames().contains ("user_email"));
    EXPECT_EQ (sessions[0].field ("user_email"), "");
}

TEST_F (WebReportsTest, UploadsAWaitingCrashLogOnceAndDeletesIt)
{
    writeCrashLog ("stack trace of the last run");

    API_Adaptor first;
    // Creating the client only schedules the upload; it takes place while messages are pumped, and
    // the vanished file marks its end.
    ASSERT_TRUE (pumpUntil ([] { return !WebReports::crashLogFile().exists(); }, 10000));

    // A crash log that appears later in the same process waits for the next start.
    writeCrashLog ("another trace");
    API_Adaptor second;
    pumpMessages (300);
    EXPECT_TRUE (WebReports::crashLogFile().existsAsFile());

    auto reports = service.getRequestsTo ("crashlogs/report_crash/");
    // Two logs were written and two clients created, yet one request is expected, and its content
    // below is that of the first log.
    ASSERT_EQ (reports.size(), 1u);

    const auto& report = reports[0];
    EXPECT_EQ (report.fieldNames(), juce::StringArray ({"product_name", "version", "OS", "user_email"}));
    EXPECT_EQ (report.field ("product_name"), "Gravik");
    EXPECT_EQ (report.field ("version"), "8.29");
    EXPECT_EQ (report.field ("user_email"), "guest@veltrin.example"); // nobody is logged in

    ASSERT_EQ (report.files.size(), 1u);
    EXPECT_EQ (report.files[0].name, "crash_file");
    EXPECT_EQ (report.files[0].fileName, "crashLog");
    EXPECT_EQ (report.files[0].contentType, "text/plain");
    EXPECT_EQ (report.files[0].data.toString(), "stack trace of the last run");
}

TEST_F (WebReportsTest, CrashLogIsDeletedEvenWhenTheServiceCannotBeReached)
{
    writeCrashLog ("trace");
    auto dropped = Service::Answer::json ("{}");
    // The service still records the request before the connection drops, so the single attempt can
    // be counted below. The log goes after that one failure and is not kept for a retry.
    dropped.dropConnection = true;
    service.setAnswer ("crashlogs/report_crash/", dropped);

    API_Adaptor client;
    ASSERT_TRUE (pumpUntil ([] { return !WebReports::crashLogFile().exists(); }, 10000));
    EXPECT_EQ (service.getRequestsTo ("crashlogs/report_crash/").size(), 1u);
}

TEST_F (WebReportsTest, CrashLogStaysWhenItsClientIsGoneBeforeTheUpload)
{
    writeCrashLog ("trace");

    {
        // Destroyed before the message loop runs again, so the scheduled upload finds no client:
        // nothing is sent and the log is kept.
        API_Adaptor shortLived;
    }

    pumpMessages (300);
    EXPECT_TRUE (WebReports::crashLogFile().existsAsFile());
    EXPECT_EQ (service.getNumRequests(), 0);
}

TEST_F (WebReportsTest, ErrorReportCarriesSubjectAndMessage)
{
    // No messages are pumped before the check, so the request must be complete when the call
    // returns. The "&" matters: unescaped in a form body it would end the message after "started "
    // and begin another field.
    sendErrorReport ("Install Failed", "The installer could not be started & was removed");

    auto reports = service.getRequestsTo ("send_error_email/");
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].fieldNames(), juce::StringArray ({"subject", "message"}));
    EXPECT_EQ (reports[0].field ("subject"), "Install Failed");
    EXPECT_EQ (reports[0].field ("message"), "The installer could not be started & was removed");
}

} // namespace WebReportsTests
