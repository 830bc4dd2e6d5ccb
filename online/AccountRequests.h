#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/** The requests of the web service's account endpoints (log in, sign up, the user's record, the
    profile fields and picture) and the reading of their answers. The web client's account
    operations (API_Adaptor::login ...) build their requests here and send them.

    The login and sign-up requests carry the password: they are sent at once by the caller and
    never queued, stored with a result or written anywhere, so the password lives only as long as
    the call.
*/
class AccountRequests
{
public:
    static constexpr int loginTimeoutMs = 8000;
    static constexpr int registerTimeoutMs = 6000;
    static constexpr int userInfoTimeoutMs = 6000;
    static constexpr int setUserInfoTimeoutMs = 3000;
    static constexpr int pictureTimeoutMs = 10000;

    static inline const juce::Identifier responseType{"response"};
    static inline const juce::Identifier userDataType{"userData"};

    static juce::URL loginRequest (const juce::String& email, const juce::String& password);
    static juce::URL registerRequest (const juce::String& email, const juce::String& userName,
                                      const juce::String& password);
    static juce::URL userInfoRequest (const juce::String& email);
    static juce::URL userInfoByIdRequest (int userId);
    /** "user_email" = the given e-mail, then the non-empty properties of the fields in order. */
    static juce::URL setUserInfoRequest (const juce::String& email, const juce::ValueTree& profileFields);
    /** The picture first (file part "profile_image", image/jpeg), then "user_email". */
    static juce::URL pictureRequest (const juce::File& picture, const juce::String& email);

    /** True for a log-in or sign-up answer that names the account: an "id" above 0 and no error
        ("error_message" or "errorMessage"). An empty tree, from a refused or dropped connection, is
        never one. */
    static bool isAccountAnswer (const juce::ValueTree& answer);

    /** The service's error text of an answer ("error_message", else "errorMessage"); empty when none. */
    static juce::String errorOf (const juce::ValueTree& answer);

    /** The answer text converted into a tree of the given type; no properties when the text is empty
        or not JSON. */
    static juce::ValueTree toTree (const juce::Identifier& type, const juce::String& answerText);

private:
    AccountRequests() = delete;
};
