/*
 * Passes account calls on to the functions installed at start-up. Where a member is empty, merging
 * and log-out edit the user data tree of ApiSettings in place, and saving just answers false.
 */
#include "library_ui/AccountServices.h"

#include "online/ApiSettings.h"

namespace
{
AccountServices::Functions& installed()
{
    static AccountServices::Functions functions; // message thread only
    return functions;
}

bool looksSecret (const juce::Identifier& key)
{
    // Matches anywhere in the name and in either case, so "accessToken" is caught as well as
    // "token".
    const auto lower = key.toString().toLowerCase();
    return lower.contains ("password") || lower.contains ("token") || lower.contains ("secret");
}
} // namespace

void AccountServices::install (Functions functions) { installed() = std::move (functions); }

void AccountServices::reset() { installed() = {}; }

void AccountServices::mergeUserData (const juce::ValueTree& answer)
{
    if (installed().mergeUserData)
        return installed().mergeUserData (answer);

    auto userData = ApiSettings::getUserData();
    // Merges rather than replaces: properties the answer lacks keep their values, and the answer's
    // child trees are not taken.
    for (int i = 0; i < answer.getNumProperties(); ++i)
        if (const auto key = answer.getPropertyName (i); !looksSecret (key))
            userData.setProperty (key, answer[key], nullptr);
}

void AccountServices::clearUserData()
{
    if (installed().clearUserData)
        return installed().clearUserData();

    // In place: the views that hold the tree and listen to it hear the log-out.
    auto userData = ApiSettings::getUserData();
    userData.removeAllProperties (nullptr);
    userData.removeAllChildren (nullptr);
}

bool AccountServices::saveUserData() { return installed().saveUserData ? installed().saveUserData() : false; }

juce::String AccountServices::getSiteAddress() { return installed().siteAddress; }
