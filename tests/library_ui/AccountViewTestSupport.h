#pragma once

#include "online/ApiSettings.h"
#include "tests/library_ui/LibraryViewTestSupport.h"
#include "tests/support/ShownMessages.h"

namespace gravik::test
{
/** The world of an account view for one test: a library view's world (look, stand-in service, data
    folders) with a user data tree of the test's own as the shared one, the logged-out address set,
    and a record of the texts shown to the user. */
class AccountViewTest : public LibraryViewTest
{
protected:
    static constexpr const char* guestEmail = "guest@veltrin.example";

    void SetUp() override
    {
        LibraryViewTest::SetUp();
        ApiSettings::setUserData (user);
        ApiSettings::setLoggedOutEmail (guestEmail);
    }

    /** Signs the user in as a merged log-in answer would. */
    void logIn (int id = 42, const juce::String& email = "dj@veltrin.example")
    {
        user.setProperty ("email", email, nullptr);
        user.setProperty ("id", id, nullptr);
        user.setProperty ("userId", id, nullptr);
        user.setProperty ("name", "DJ Crab", nullptr);
    }

    /** The stand-in's answers of a working account service for user 42. */
    void serveAccount (const juce::String& profileImageLink = {})
    {
        service.setAnswer (
            "customer/login/",
            Answer::json (R"({"id":42,"email":"dj@veltrin.example","name":"DJ Crab","user_name":"crab"})"));
        service.setAnswer ("customer/register/",
                           Answer::json (R"({"id":42,"email":"dj@veltrin.example","user_name":"crab"})"));
        service.setAnswer ("registration/get_user_info/",
                           Answer::json (R"({"userId":42,"id":42,"name":"DJ Crab","user_name":"crab",)"
                                         R"("headline":"Battle DJ","url":"crab.example","profile_image":")"
                                         + profileImageLink + "\"}"));
        service.setAnswer ("registration/set_user_info/", Answer::json ("{}"));
        service.setAnswer ("registration/upload_profile_image/", Answer::json ("{}"));
    }

    /** Waits until a text was shown to the user. */
    bool waitForShown (const juce::String& text, int timeoutMs = 5000)
    {
        return pumpUntil ([&] { return shown.texts.contains (text); }, timeoutMs);
    }

    juce::ValueTree user{"userData"};
    ShownMessages shown;
};
} // namespace gravik::test
