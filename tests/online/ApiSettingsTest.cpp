/*
 * Checks which base addresses the static settings take, which URLs count as lying on the
 * configured service, and how login state and user id follow from a user data tree. The two
 * address tests walk tables of text and expected verdict around a known base address.
 */
#include "online/ApiSettings.h"
#include "tests/support/ScopedWebSettings.h"

#include <gtest/gtest.h>

namespace ApiSettingsTests
{

TEST (ApiSettings, TakesOnlyHttpsBaseAddressesOrPlainHttpOnLoopback)
{
    gravik::test::ScopedWebSettings freshSettings;
    // Plain http needs the exact loopback host: 127.0.0.1.evil.example merely begins with its
    // digits. An address must also end in a slash, name a host and carry no user part.
    const std::pair<const char*, bool> addresses[] = {
        {"https://api.veltrin.example/", true},
        {"https://api.veltrin.example:8443/v2/", true},
        {"http://127.0.0.1:8080/", true},
        {"http://localhost/", true},
        {"http://api.veltrin.example/", false},
        {"http://127.0.0.1.evil.example/", false},
        {"https://api.veltrin.example", false},
        {"https:///", false},
        {"https://user@evil.example/", false},
        {"ftp://api.veltrin.example/", false},
        {"file:///etc/", false},
        {"", false},
    };

    for (const auto& [address, accepted] : addresses)
    {
        SCOPED_TRACE (address);
        // Set again before each row, so a refused row shows as this address still being returned.
        ASSERT_TRUE (ApiSettings::setBaseAddress ("https://api.veltrin.example/"));

        EXPECT_EQ (ApiSettings::setBaseAddress (address), accepted);
        EXPECT_EQ (ApiSettings::getBaseAddress(), accepted ? juce::String (address) : "https://api.veltrin.example/");
    }
}

TEST (ApiSettings, RecognisesOnlyAddressesOnTheConfiguredService)
{
    gravik::test::ScopedWebSettings freshSettings;
    ASSERT_TRUE (ApiSettings::setBaseAddress ("https://api.veltrin.example/"));

    // Letter case of scheme and host is ignored, but scheme, whole host and port must agree: 444
    // is not the implied 443, and before an @ the configured name is only a user part.
    const std::pair<const char*, bool> addresses[] = {
        {"https://api.veltrin.example/presets/get_presets/", true},
        {"HTTPS://API.veltrin.example/media/a.wav", true},
        {"https://api.veltrin.example/media/a.wav?x=1", true},
        {"http://api.veltrin.example/media/a.wav", false},
        {"https://api.veltrin.example.evil.example/a.wav", false},
        {"https://api.veltrin.example@evil.example/a.wav", false},
        {"https://api.veltrin.example:444/a.wav", false},
        {"https://cdn.veltrin.example/a.wav", false},
        {"file:///etc/passwd", false},
        {"", false},
    };

    for (const auto& [address, onService] : addresses)
    {
        SCOPED_TRACE (address);
        EXPECT_EQ (ApiSettings::isServiceAddress (juce::URL (address)), onService);
    }
}

TEST (ApiSettings, ReadsTheUserFromTheInjectedUserData)
{
    gravik::test::ScopedWebSettings freshSettings;
    ApiSettings::setLoggedOutEmail ("guest@veltrin.example");
    EXPECT_FALSE (ApiSettings::isLoggedIn());
    EXPECT_EQ (ApiSettings::getUserId(), -1);

    juce::ValueTree user ("userData");
    ApiSettings::setUserData (user);

    // This e-mail equals the logged-out address, so it still counts as no login.
    user.setProperty ("email", "guest@veltrin.example", nullptr);
    EXPECT_FALSE (ApiSettings::isLoggedIn());

    // The handle is shared: later changes of the owner's tree show here.
    user.setProperty ("email", "dj@veltrin.example", nullptr);
    user.setProperty ("userId", 17, nullptr);
    EXPECT_TRUE (ApiSettings::isLoggedIn());
    EXPECT_EQ (ApiSettings::getUserEmail(), "dj@veltrin.example");
    EXPECT_EQ (ApiSettings::getUserId(), 17);

    // With both properties present, id wins over userId: 42 replaces 17.
    user.setProperty ("id", 42, nullptr);
    EXPECT_EQ (ApiSettings::getUserId(), 42);
}

} // namespace ApiSettingsTests
