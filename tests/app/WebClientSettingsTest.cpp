/*
 * Checks that creating the shared data connects the web clients to its user tree and to the
 * service address kept in its settings. Each test stores an address through one instance, lets it
 * go, and reads the address back once a second instance exists.
 */
#include "app/MySharedData.h"
#include "online/ApiSettings.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

namespace WebClientSettingsTests
{

TEST (WebClientSettings, SharedStateHandsItsUserDataAndServiceAddressToTheWebClients)
{
    gravik::test::ScopedWebSettings freshSettings;
    gravik::test::TempDataRoot folders;
    {
        // The block drops this instance before the next is requested, so the address has to come
        // back from what was stored.
        auto first = MySharedData::getInstance();
        EXPECT_EQ (ApiSettings::getUserData(), first->getUserData()) << "the web clients must share the user tree";
        first->mergeUserData (juce::ValueTree ("userData").setProperty ("email", "dj@example.org", nullptr));
        EXPECT_EQ (ApiSettings::getUserEmail(), "dj@example.org");

        first->getSettings().setValue ("apiBaseAddress", "https://service.example.org/api/");
    }

    auto second = MySharedData::getInstance();
    EXPECT_EQ (ApiSettings::getBaseAddress(), "https://service.example.org/api/");
    EXPECT_EQ (ApiSettings::getUserData(), second->getUserData());
}

TEST (WebClientSettings, APlainHttpAddressInTheSettingsIsRefused)
{
    gravik::test::ScopedWebSettings freshSettings;
    gravik::test::TempDataRoot folders;
    {
        auto first = MySharedData::getInstance();
        first->getSettings().setValue ("apiBaseAddress", "http://service.example.org/");
    }

    auto second = MySharedData::getInstance();
    // A refused address gives way to the default, so the clients are not left without one.
    EXPECT_EQ (ApiSettings::getBaseAddress(), ApiSettings::defaultBaseAddress);
}

} // namespace WebClientSettingsTests
