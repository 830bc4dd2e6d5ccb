/*
 * Installs the shared state as the source of the library views' services, then checks that the
 * services hand out the shared state's own objects and follow its user data.
 */
#include "app/MySharedData.h"
#include "library_ui/LibraryServices.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

namespace LibraryServicesSourceTest
{
class LibraryServicesSource : public ::testing::Test
{
protected:
    void TearDown() override { LibraryServices::setSharedSource ({}); }

    gravik::test::ScopedWebSettings webSettings;
    gravik::test::TempDataRoot folders;
};
} // namespace LibraryServicesSourceTest

using LibraryServicesSourceTest::LibraryServicesSource;

TEST_F (LibraryServicesSource, TheLibraryViewsUseTheSharedStatesLibraryPlayerAndStaffList)
{
    MySharedData::installAsSharedSource();
    const auto shared = MySharedData::getInstance();
    auto services = LibraryServices::getShared();

    EXPECT_EQ (&services->getLibraryManager(), &shared->getLibraryManager());
    EXPECT_EQ (&services->getAudioPlayer(), &shared->getAudioPlayer()) << "one preview player for the process";
    EXPECT_EQ (LibraryServices::getShared(), services) << "views made meanwhile share the services";

    EXPECT_FALSE (services->isStaffUser());
    // The same services object is asked before and after this change, so its staff answer must
    // come from the current data: the email merged next has to match an entry of this list.
    shared->setStaffEmails ({"boss@veltrin.example"});
    shared->mergeUserData (juce::ValueTree ("response").setProperty ("email", "boss@veltrin.example", nullptr));
    EXPECT_TRUE (services->isStaffUser());
}
