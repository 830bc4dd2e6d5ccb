/*
 * Gathers facts about the program, the system and the user into form requests for the web service,
 * and hands out two process-wide permits. The request builders only assemble a juce::URL and do
 * not look at the permits, so a caller claims first and sends only when the claim returned true.
 * sendErrorReport is the one function here that posts, and it needs no permit, so each call sends.
 */
#include "online/WebReports.h"

#include "online/ApiSettings.h"
#include "online/FormPoster.h"
#include "core/SharedConstants.h"

#include <atomic>

namespace
{
std::atomic<bool> sessionClaimed{false};
std::atomic<bool> crashLogClaimed{false};
} // namespace

juce::String WebReports::productName()
{
    // fromFirstOccurrenceOf returns an empty string when the prefix is absent, so a title without
    // it would give an empty product name.
    return juce::String (productTitle).fromFirstOccurrenceOf ("KW ", false, false);
}

juce::String WebReports::versionText() { return juce::String (productVersion); }

juce::String WebReports::operatingSystem() { return juce::SystemStats::getOperatingSystemName() + " (64)"; }

juce::String WebReports::hostProgram()
{
    return juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName();
}

juce::String WebReports::region()
{
    return juce::SystemStats::getUserRegion() + " " + juce::SystemStats::getDisplayLanguage();
}

juce::URL WebReports::usageSessionRequest()
{
    return ApiSettings::endpoint ("usage/start_session/")
        .withParameter ("user_email", ApiSettings::getUserEmail())
        .withParameter ("product_name", productName())
        .withParameter ("version", versionText())
        .withParameter ("OS", operatingSystem())
        .withParameter ("host", hostProgram())
        .withParameter ("region", region());
}

juce::URL WebReports::crashReportRequest()
{
    auto email = ApiSettings::getUserEmail();
    if (email.isEmpty())
        email = ApiSettings::getLoggedOutEmail();

    return ApiSettings::endpoint ("crashlogs/report_crash/")
        .withParameter ("product_name", productName())
        .withParameter ("version", versionText())
        .withParameter ("OS", operatingSystem())
        .withParameter ("user_email", email)
        .withFileToUpload ("crash_file", crashLogFile(), "text/plain");
}

juce::URL WebReports::errorReportRequest (const juce::String& subject, const juce::String& message)
{
    return ApiSettings::endpoint ("send_error_email/")
        .withParameter ("subject", subject)
        .withParameter ("message", message);
}

juce::File WebReports::crashLogFile() { return SharedConstants::userDataFolder().getChildFile ("crashLog"); }

// exchange sets the flag and returns its former state in one step, so of several threads asking at
// once only one sees false and gets the claim. The claim is spent even if the sending then fails.
bool WebReports::claimUsageSession() { return !sessionClaimed.exchange (true); }

bool WebReports::claimCrashLog() { return !crashLogClaimed.exchange (true); }

void WebReports::resetClaimsForTesting()
{
    sessionClaimed = false;
    crashLogClaimed = false;
}

void sendErrorReport (const juce::String& subject, const juce::String& message)
{
    FormPoster poster;
    poster.post (WebReports::errorReportRequest (subject, message), WebReports::errorReportTimeoutMs);
}
