#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** What the account views need of the shared state beyond the web clients' settings (ApiSettings,
    which hold the shared user data tree): taking a web answer about the user into the user data,
    logging out, writing the user data file, and the maker's web site's address.

    The shared state lives above these views, so it installs its own functions here at start-up
    (`install`). Until then (tests of this folder) plain ones work on the web clients' user data tree
    in place, never take a property that looks like a password, token or secret, save nothing, and
    know no web site.

    Message thread only.
*/
class AccountServices
{
public:
    struct Functions
    {
        std::function<void (const juce::ValueTree&)> mergeUserData;
        std::function<void()> clearUserData;
        std::function<bool()> saveUserData;
        juce::String siteAddress; // "https://...", ending in "/"
    };

    /** Installs the shared state's functions; empty members keep the plain ones. */
    static void install (Functions functions);
    /** Back to the plain functions (tests). */
    static void reset();

    static void mergeUserData (const juce::ValueTree& answer);
    static void clearUserData();
    /** False when the user data could not be written (or there is no file). */
    static bool saveUserData();
    /** The maker's web site (product pages); empty when unknown. */
    static juce::String getSiteAddress();

private:
    AccountServices() = delete;
};
