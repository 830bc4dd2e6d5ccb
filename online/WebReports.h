#pragma once

#include <juce_core/juce_core.h>

/** The three reports that go to the web service without asking the user: the usage session (once
    per process, when the main editor first opens), the crash report (once per process, when an
    earlier run left a crash log) and the error report (a subject and message from the update panel
    or the profile-picture upload). None of them reads the service's answer.

    This class builds their requests and keeps the once-per-process flags; the web client sends the
    first two (API_Adaptor::startSession, API_Adaptor::sendCrashLog), sendErrorReport the third.
*/
class WebReports
{
public:
    static constexpr const char* productTitle = "KW Gravik";
    static constexpr double productVersion = 8.29;
    static constexpr int crashUploadTimeoutMs = 4000;
    static constexpr int errorReportTimeoutMs = 5000;

    /** The product title without its family prefix "KW ": "Gravik". */
    static juce::String productName();

    /** The version as the framework writes the number: "8.29". */
    static juce::String versionText();

    /** The system's name followed by " (64)". */
    static juce::String operatingSystem();

    /** The file name of the running program: the host for a plug-in, the program when standalone. */
    static juce::String hostProgram();

    /** The user's region code, a blank, and the display language. */
    static juce::String region();

    /** "usage/start_session/" with "user_email" (empty when logged out), "product_name", "version",
        "OS", "host", "region". */
    static juce::URL usageSessionRequest();

    /** "crashlogs/report_crash/" with "product_name", "version", "OS", "user_email" (the logged-out
        address when nobody is logged in) and the crash log as file part "crash_file". */
    static juce::URL crashReportRequest();

    /** "send_error_email/" with "subject" and "message". */
    static juce::URL errorReportRequest (const juce::String& subject, const juce::String& message);

    /** The crash log the crash handler writes: "crashLog" in the user data folder. */
    static juce::File crashLogFile();

    /** True the first time each is asked in this process, false ever after. Any thread. */
    static bool claimUsageSession();
    static bool claimCrashLog();

    /** Tests only: makes both reports unclaimed again, as in a fresh process. */
    static void resetClaimsForTesting();

private:
    WebReports() = delete;
};

/** Posts an error report at once on the calling thread (5000 ms connection time-out) and discards
    the answer. The caller waits for it. */
void sendErrorReport (const juce::String& subject, const juce::String& message);
