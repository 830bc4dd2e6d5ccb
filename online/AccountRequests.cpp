/*
 * Turns account data into form parameters on a juce::URL, and the service's JSON answers into
 * value trees. The request builders only compose; the API_Adaptor methods further down send the
 * result, either at once on the calling thread or, for user lookups, through the worker's queue.
 * Only the picture upload looks at the status code. The other immediate calls pass on the text
 * alone, so a failed log-in comes back as a tree with a type but no properties, and
 * isAccountAnswer and errorOf are what tell the outcomes apart.
 */
#include "online/AccountRequests.h"

#include "core/DisplayMessage.h"
#include "online/API_Adaptor.h"
#include "online/ApiSettings.h"
#include "online/FormPoster.h"
#include "online/JsonToJuceReader.h"
#include "online/WebReports.h"

juce::URL AccountRequests::loginRequest (const juce::String& email, const juce::String& password)
{
    return ApiSettings::endpoint ("customer/login/")
        .withParameter ("email", email)
        .withParameter ("password", password);
}

juce::URL AccountRequests::registerRequest (const juce::String& email, const juce::String& userName,
                                            const juce::String& password)
{
    // The service reads the fields in this order, not in the order of the arguments.
    return ApiSettings::endpoint ("customer/register/")
        .withParameter ("email", email)
        .withParameter ("password", password)
        .withParameter ("user_name", userName);
}

juce::URL AccountRequests::userInfoRequest (const juce::String& email)
{
    return ApiSettings::endpoint ("registration/get_user_info/").withParameter ("user_email", email);
}

juce::URL AccountRequests::userInfoByIdRequest (int userId)
{
    return ApiSettings::endpoint ("registration/get_user_info/").withParameter ("user_id", juce::String (userId));
}

juce::URL AccountRequests::setUserInfoRequest (const juce::String& email, const juce::ValueTree& profileFields)
{
    auto request = ApiSettings::endpoint ("registration/set_user_info/").withParameter ("user_email", email);

    for (int i = 0; i < profileFields.getNumProperties(); ++i)
    {
        const auto name = profileFields.getPropertyName (i);
        const auto text = profileFields[name].toString();

        // Empty values are left out, so fields of "Ann" and "" send only the first. withParameter
        // returns a changed copy, hence the assignment back to request.
        if (text.isNotEmpty())
            request = request.withParameter (name.toString(), text);
    }

    return request;
}

juce::URL AccountRequests::pictureRequest (const juce::File& picture, const juce::String& email)
{
    return ApiSettings::endpoint ("registration/upload_profile_image/")
        .withFileToUpload ("profile_image", picture, "image/jpeg")
        .withParameter ("user_email", email);
}

bool AccountRequests::isAccountAnswer (const juce::ValueTree& answer)
{
    // A missing id counts as 0 and fails the test. The tree's validity alone proves nothing, since
    // toTree returns a valid tree even for unreadable text.
    return answer.isValid() && errorOf (answer).isEmpty() && static_cast<int> (answer.getProperty ("id", 0)) > 0;
}

juce::String AccountRequests::errorOf (const juce::ValueTree& answer)
{
    // A missing property reads as empty text, so the second spelling is used when the first is
    // absent as well as when it is blank.
    auto text = answer["error_message"].toString();
    return text.isNotEmpty() ? text : answer["errorMessage"].toString();
}

juce::ValueTree AccountRequests::toTree (const juce::Identifier& type, const juce::String& answerText)
{
    juce::ValueTree tree (type);
    JsonToJuceReader reader;

    // A text that does not parse leaves the tree as it was: without properties.
    reader.parseToValueTree (answerText, tree);
    return tree;
}

//==============================================================================
namespace
{
// Keeps only the text: whether the connection opened and which status came back are lost here,
// which is why uploadProfileImage uses a poster directly.
juce::String postNow (const juce::URL& request, int timeoutMs)
{
    FormPoster poster;
    return poster.post (request, timeoutMs).text;
}
} // namespace

juce::ValueTree API_Adaptor::login (juce::String email, juce::String password)
{
    auto answer = postNow (AccountRequests::loginRequest (email, password), AccountRequests::loginTimeoutMs);
    return AccountRequests::toTree (AccountRequests::responseType, answer);
}

juce::ValueTree API_Adaptor::registerCustomer (juce::String email, juce::String userName, juce::String password)
{
    auto answer =
        postNow (AccountRequests::registerRequest (email, userName, password), AccountRequests::registerTimeoutMs);
    return AccountRequests::toTree (AccountRequests::responseType, answer);
}

// An empty tree is the normal return when now is false, not a failure. The immediate answer is of
// userDataType, unlike the response type of login and registerCustomer.
juce::ValueTree API_Adaptor::getUserInfo (juce::String email, bool now)
{
    const auto request = AccountRequests::userInfoRequest (email);

    if (!now)
    {
        enqueueRequest (request, ApiRequestKind::fetch);
        return {};
    }

    return AccountRequests::toTree (AccountRequests::userDataType,
                                    postNow (request, AccountRequests::userInfoTimeoutMs));
}

// The returned tree is always empty; the answer can only come through the worker. Ids of 0 or
// below queue nothing.
juce::ValueTree API_Adaptor::getUserInfoById (int userId)
{
    if (userId > 0)
        enqueueRequest (AccountRequests::userInfoByIdRequest (userId), ApiRequestKind::fetch);

    return {};
}

void API_Adaptor::setUserInfo (juce::ValueTree profileFields)
{
    postNow (AccountRequests::setUserInfoRequest (ApiSettings::getUserEmail(), profileFields),
             AccountRequests::setUserInfoTimeoutMs);
}

bool API_Adaptor::uploadProfileImage (juce::String picturePath)
{
    const auto user = ApiSettings::getUserData();
    // A user record without an e-mail property still sends the picture, under the literal address
    // "none".
    const auto email = user.hasProperty ("email") ? user["email"].toString() : juce::String ("none");
    // juce::File expects an absolute path, so any other text becomes an empty File.
    const juce::File picture = juce::File::isAbsolutePath (picturePath) ? juce::File (picturePath) : juce::File();

    FormPoster poster;
    const auto answer =
        poster.post (AccountRequests::pictureRequest (picture, email), AccountRequests::pictureTimeoutMs);

    juce::ValueTree response (AccountRequests::responseType);
    JsonToJuceReader reader;

    // An empty answer parses, but it is a dropped or refused connection, not an accepted picture.
    const bool answered = answer.opened && answer.text.trim().isNotEmpty() && answer.statusCode >= 200
                          && answer.statusCode < 300 && reader.parseToValueTree (answer.text, response);

    // The tests above stop at the first that fails, so response is filled only from a non-blank
    // answer with a 2xx status.
    if (!answered)
    {
        showDisplayMessage ("connection error");
        sendErrorReport ("ERROR", "connection error trying to upload preset");
        return false;
    }

    // A 2xx answer can still carry a refusal in its body; the service's own text is then shown and
    // reported.
    if (response.hasProperty ("errorMessage"))
    {
        const auto message = response["errorMessage"].toString();
        showDisplayMessage (message);
        sendErrorReport ("ERROR", "connection error " + message);
        return false;
    }

    showDisplayMessage ("Profile Updated");
    return true;
}
