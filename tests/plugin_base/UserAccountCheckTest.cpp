#include "TestProcessor.h"

#include "app/MySharedData.h"
#include "online/ApiSettings.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/StandInWebService.h"

#include <gtest/gtest.h>

using namespace gravik::test;

namespace
{
class UserAccountCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InternalPlugin::resetUserCheckForTesting();
        ASSERT_TRUE (service.isRunning());
        ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));
        service.setAnswer (path, StandInWebService::Answer::json (R"({"email":"dj@example.com","id":7})"));
    }

    void TearDown() override { InternalPlugin::resetUserCheckForTesting(); }

    size_t requestsMade()
    {
        pumpMessages (400);
        return service.getRequestsTo (path).size();
    }

    const juce::String path{"registration/get_user_info/"};
    ScopedWebSettings webSettings; // before the shared state, which hands its settings to the web clients
    TempDataRoot roots;
    std::shared_ptr<MySharedData> shared = MySharedData::getInstance();
    StandInWebService service;
};
} // namespace

TEST_F (UserAccountCheckTest, TheFirstProcessorWithAUserLoggedInAsksOnceForTheUsersRecord)
{
    {
        TestProcessor loggedOut;
    }
    EXPECT_EQ (requestsMade(), 0u) << "nobody logged in: nothing asked, and the once-only check stays unused";

    shared->getUserData().setProperty ("email", "dj@example.com", nullptr);
    TestProcessor first;
    TestProcessor second;
    second.finishConstruction();

    ASSERT_EQ (requestsMade(), 1u);
    EXPECT_EQ (service.getRequestsTo (path).front().field ("user_email"), "dj@example.com");
}

TEST_F (UserAccountCheckTest, AKnownUserIdNeedsNoRequest)
{
    shared->getUserData().setProperty ("email", "dj@example.com", nullptr);
    shared->getUserData().setProperty ("userId", 7, nullptr);

    TestProcessor processor;
    EXPECT_EQ (requestsMade(), 0u);
}
