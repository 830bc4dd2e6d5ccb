/*
 * Keeps one set of settings for the whole process and reaches it through withSettings(), which
 * holds the mutex for a single read or write. Functions that need two settings read them one after
 * the other, so they take the lock twice and never nest it. New base addresses are checked before
 * they are stored, and isServiceAddress() later compares addresses with the stored one as text.
 */
#include "online/ApiSettings.h"

#include <mutex>

namespace
{
struct Settings
{
    std::mutex lock;
    juce::String baseAddress{ApiSettings::defaultBaseAddress};
    juce::String loggedOutEmail;
    juce::ValueTree userData{"userData"};
};

Settings& settings()
{
    // Built on first use, which the language makes thread-safe.
    static Settings instance;
    return instance;
}

/** Runs the function on the settings while holding their lock, and returns what it returns. */
template <typename Function>
auto withSettings (Function&& function)
{
    // The mutex is not recursive, so the function must not call an ApiSettings getter or setter.
    // The plain `auto` return type hands back a copy made while the lock is held.
    auto& s = settings();
    std::lock_guard<std::mutex> guard (s.lock);
    return function (s);
}

/** "scheme://host[:port]" of an address, lower-cased; empty when the address has no such start. */
juce::String originOf (const juce::String& address)
{
    auto schemeEnd = address.indexOf ("://");
    if (schemeEnd <= 0)
        return {};

    auto pathStart = address.indexOfChar (schemeEnd + 3, '/');
    if (pathStart < 0)
        return {};

    return address.substring (0, pathStart).toLowerCase();
}

bool isLoopbackHost (const juce::String& hostAndPort)
{
    // A bracketed IPv6 host contains colons itself, so it is cut after "]": "[::1]:81" gives
    // "[::1]", while "localhost:81" is cut at the colon.
    auto host = hostAndPort.startsWithChar ('[') ? hostAndPort.upToFirstOccurrenceOf ("]", true, false)
                                                 : hostAndPort.upToFirstOccurrenceOf (":", false, false);
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

bool isAcceptableBase (const juce::String& address)
{
    // A "?" or "#" would put every appended endpoint path into the query or fragment, and "@"
    // would make the text before it user-info instead of the host.
    if (!address.endsWithChar ('/') || address.containsAnyOf (" \t\r\n\\@?#"))
        return false;

    auto origin = originOf (address);
    if (origin.isEmpty())
        return false;

    auto scheme = origin.upToFirstOccurrenceOf ("://", false, false);
    auto hostAndPort = origin.fromFirstOccurrenceOf ("://", false, false);

    // Three slashes after the scheme's colon still yield an origin, but one with no host.
    if (hostAndPort.isEmpty())
        return false;

    return scheme == "https" || (scheme == "http" && isLoopbackHost (hostAndPort));
}
} // namespace

juce::String ApiSettings::getBaseAddress()
{
    return withSettings ([] (Settings& s) { return s.baseAddress; });
}

bool ApiSettings::setBaseAddress (const juce::String& address)
{
    auto trimmed = address.trim();

    if (!isAcceptableBase (trimmed))
        return false;

    withSettings ([&] (Settings& s) { s.baseAddress = trimmed; });
    return true;
}

// Plain joining: the base ends in "/", so the path must not start with one.
juce::URL ApiSettings::endpoint (const juce::String& path) { return juce::URL (getBaseAddress() + path); }

bool ApiSettings::isServiceAddress (const juce::URL& address)
{
    auto base = getBaseAddress();
    auto origin = originOf (base);
    auto text = address.toString (false);

    // The address must start with the base's "scheme://host[:port]/" itself, so user-info or look-alike
    // host tricks ("https://service@elsewhere/") cannot pass.
    return origin.isNotEmpty() && text.startsWithIgnoreCase (origin + "/") && !text.containsAnyOf (" \t\r\n\\");
}

//==============================================================================
juce::String ApiSettings::getLoggedOutEmail()
{
    return withSettings ([] (Settings& s) { return s.loggedOutEmail; });
}

void ApiSettings::setLoggedOutEmail (const juce::String& email)
{
    withSettings ([&] (Settings& s) { s.loggedOutEmail = email; });
}

juce::ValueTree ApiSettings::getUserData()
{
    // Copies the handle, not the tree: the caller shares the properties, and the lock does not
    // cover them.
    return withSettings ([] (Settings& s) { return s.userData; });
}

void ApiSettings::setUserData (const juce::ValueTree& userData)
{
    withSettings ([&] (Settings& s) { s.userData = userData.isValid() ? userData : juce::ValueTree ("userData"); });
}

juce::String ApiSettings::getUserEmail() { return getUserData().getProperty ("email").toString(); }

int ApiSettings::getUserId()
{
    auto userData = getUserData();

    // The first property present wins, whatever it holds: id 7 with userId 9 gives 7.
    for (auto key : {"id", "userId"})
        if (userData.hasProperty (key))
            return static_cast<int> (userData.getProperty (key));

    return -1;
}

void ApiSettings::resetForTesting()
{
    withSettings (
        [] (Settings& s)
        {
            // All three change under one lock, and the user data gets a new tree, so a tree handed
            // in earlier is left as it was.
            s.baseAddress = defaultBaseAddress;
            s.loggedOutEmail.clear();
            s.userData = juce::ValueTree ("userData");
        });
}

bool ApiSettings::isLoggedIn()
{
    auto email = getUserEmail();
    // The comparison is case-sensitive. While the logged-out address is empty, any non-empty
    // e-mail counts as logged in.
    return email.isNotEmpty() && email != getLoggedOutEmail();
}
