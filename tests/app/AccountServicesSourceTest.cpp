/*
 * Checks that the account views' static AccountServices calls act on the MySharedData instance
 * once it is installed as the shared source. User data is merged, saved and cleared through the
 * services, and the effect is read back from the instance or from disk.
 */
#include "app/DeploymentSettings.h"
#include "app/MySharedData.h"
#include "library_ui/AccountServices.h"
#include "library_ui/LibraryServices.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

namespace AccountServicesSourceTests
{
class AccountServicesSource : public ::testing::Test
{
protected:
    // The installed sources are static and would outlast the test, so they are taken out before
    // the fixture's settings and folders are destroyed.
    void TearDown() override
    {
        AccountServices::reset();
        LibraryServices::setSharedSource ({});
    }

    gravik::test::ScopedWebSettings webSettings;
    gravik::test::TempDataRoot folders;
};

TEST_F (AccountServicesSource, TheAccountViewsLogInSaveAndLogOutThroughTheSharedState)
{
    MySharedData::installAsSharedSource();
    const auto shared = MySharedData::getInstance();

    EXPECT_EQ (AccountServices::getSiteAddress(), juce::String (DeploymentSettings::webSiteAddress));

    AccountServices::mergeUserData (
        juce::ValueTree ("response", {{"id", 42}, {"email", "dj@veltrin.example"}, {"session_token", "tok-1"}}));
    EXPECT_EQ (shared->getUserId(), 42);
    EXPECT_FALSE (shared->getUserData().hasProperty ("session_token")) << "the shared state's own merge rule";

    // Any earlier copy is removed so that the file found afterwards must come from this save.
    const auto file = folders.user ("Settings/user");
    file.deleteFile();
    EXPECT_TRUE (AccountServices::saveUserData());
    EXPECT_TRUE (file.existsAsFile());

    AccountServices::clearUserData();
    EXPECT_EQ (shared->getUserId(), -1);
    EXPECT_EQ (shared->getUserData().getNumProperties(), 0);
}
} // namespace AccountServicesSourceTests
