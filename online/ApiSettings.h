#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/** The process-wide settings every web client reads: the web service's base address, the e-mail
    that stands for a logged-out user, and the handle on the shared user data tree.

    The shared state hands its settings and its user data tree in here at start-up (and tests point
    the address at their own loopback service). The web clients read them when they build or send a
    request. The address is guarded by a lock because worker and download threads check every
    address they open against it; the user data tree is set and read on the message thread.
*/
class ApiSettings
{
public:
    /** The web service's base address ("apiBaseAddress"): https, ending in "/". */
    static juce::String getBaseAddress();

    /** Replaces the base address. Only an https address with a host, ending in "/", is taken; a
        plain http address is taken only for a loopback host (127.0.0.1, localhost, [::1]), which
        is what the tests' stand-in service uses. Returns false and keeps the old address otherwise.
        Any thread. */
    static bool setBaseAddress (const juce::String& address);

    /** The base address followed by an endpoint path such as "usage/start_session/". */
    static juce::URL endpoint (const juce::String& path);

    /** True when the address lies on the configured service: same scheme, host and port as the
        base address. Every request and download is checked with this before it is opened, so no
        answer or file can come from anywhere else (nor from a local "file:" address). */
    static bool isServiceAddress (const juce::URL& address);

    //==============================================================================
    /** The e-mail address that stands for a user who is not logged in (a setting of the shared
        state; empty until it is handed in). */
    static juce::String getLoggedOutEmail();
    static void setLoggedOutEmail (const juce::String& email);

    //==============================================================================
    /** The shared user data tree ("userData"); an empty tree of that type until the shared state
        hands in its own. Message thread. */
    static juce::ValueTree getUserData();
    static void setUserData (const juce::ValueTree& userData);

    /** The user data's "email" as text; empty when absent. */
    static juce::String getUserEmail();

    /** The user data's "id", else "userId", as an integer; -1 when neither is there. */
    static int getUserId();

    /** True when the user data holds an e-mail that is not the logged-out address. */
    static bool isLoggedIn();

    /** Tests only: puts every setting back to what a fresh process starts with, so tests that share
        a process do not see each other's settings. */
    static void resetForTesting();

    /** The address a fresh process starts with. */
    static constexpr const char* defaultBaseAddress = "https://api.veltrin.example/";

private:
    ApiSettings() = delete;
};
