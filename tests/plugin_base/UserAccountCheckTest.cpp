#include "TestProcessor.h"

#include "online/ApiSettings.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/StandInWebService.h"

#include <gtest/gtest.h>

namespace UserAccountCheckTests
{

using namespace gravik::test;

class UserAccountCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InternalPlugin::resetUserCheckForTesting();
        ApiSettings::setLoggedOutEmail ("nobody@example.com");
        // A ValueTree is a handle to shared data, so the tests log a user in by setting properties
        // on this member later.
        ApiSettings::setUserData (userData);
        ASSERT_TRUE (service.isRunning());
        ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));
        service.setAnswer (path, StandInWebService::Answer::json (R"({"email":"dj@example.com","id":7})"));
    }

    void TearDown() override { InternalPlugin::resetUserCheckForTesting(); }

    size_t requestsMade()
    {
        // Messages are pumped first to give a request time to arrive; otherwise a count of 0 would
        // prove nothing.
        pumpMessages (400);
        return service.getRequestsTo (path).size();
    }

    const juce::String path{"registration/get_user_info/"};
    ScopedWebSettings webSettings; // restores the process-wide web settings the test changes
    TempDataRoot roots;
    juce::ValueTree userData{"userData"};
    StandInWebService service;
};

TEST_F (UserAccountCheckTest, TheFirstProcessorWithAUserLoggedInAsksOnceForTheUsersRecord)
{
    {
        TestProcessor loggedOut;
    }
    EXPECT_EQ (requestsMade(), 0u) << "nobody logged in: nothing asked, and the once-only check stays unused";

    userData.setProperty ("email", "dj@example.com", nullptr);
    TestProcessor first;
    TestProcessor second;
    // The constructor has already called this once, so neither a second processor nor a repeated
    // call may ask again.
    second.finishConstruction();

    // This must stop the test on failure, because front() on an empty list is undefined.
    ASSERT_EQ (requestsMade(), 1u);
    EXPECT_EQ (service.getRequestsTo (path).front().field ("user_email"), "dj@example.com");
}

TEST_F (UserAccountCheckTest, AKnownUserIdNeedsNoRequest)
{
    userData.setProperty ("email", "dj@example.com", nullptr);
    userData.setProperty ("userId", 7, nullptr);

    TestProcessor processor;
    EXPECT_EQ (requestsMade(), 0u);
}

} // namespace UserAccountCheckTests
