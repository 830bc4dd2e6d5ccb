/*
 * Shows a user record as a picture and up to three text fields, and sends edits of the signed-in
 * user's own record to the service. A record comes in directly through showUser or, after
 * requestUserInfo, through changeListenerCallback, which hands it to showUser too. info keeps that
 * record, showsOwnRecord compares it with the signed-in id, and both updateEditable and
 * textEditorFocusLost rest on the result. The picture has a web client of its own, so its
 * downloads do not come through this callback.
 */
#include "library_ui/UserInfoBox.h"

#include "library_ui/AccountServices.h"
#include "look/Palette.h"
#include "online/ApiSettings.h"

UserInfoBox::UserInfoBox()
{
    addAndMakeVisible (picture);

    for (auto* field : {&nameField, &headlineField, &webSiteField})
    {
        field->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        field->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        field->addListener (this);
        addAndMakeVisible (field);
    }

    setAlwaysOnTop (true);
    setRepaintsOnMouseActivity (true);
    webClient.addChangeListener (this);
    // With no record yet, this makes the fields read-only and hides the empty headline and web
    // site.
    updateEditable();
}

UserInfoBox::~UserInfoBox()
{
    webClient.removeChangeListener (this);
    for (auto* field : {&nameField, &headlineField, &webSiteField})
        field->removeListener (this);
}

void UserInfoBox::showUser (juce::ValueTree infoToShow)
{
    info = infoToShow;

    const auto textOf = [this] (const char* key)
    { return info.hasProperty (key) ? info[key].toString() : juce::String ("-"); };

    // New text takes the editor's colour of the moment: the look's text colour.
    for (auto* field : {&nameField, &headlineField, &webSiteField})
        field->setColour (juce::TextEditor::textColourId, findColour (Palette::textColourId));

    nameField.setText (textOf (info.hasProperty ("label_name") ? "label_name" : "name"), true);
    headlineField.setText (textOf ("headline"), true);
    webSiteField.setText (textOf ("url"), true);
    // The picture goes by "id", while the right to edit goes by "userId". Handing over the record
    // spares the picture a second request when both hold the same number.
    picture.setUserId (info.hasProperty ("id") ? static_cast<int> (info["id"]) : -1, info);

    updateEditable();
}

void UserInfoBox::requestUserInfo (int userId)
{
    if (userId >= 0)
        webClient.getUserInfoById (userId);
}

bool UserInfoBox::showsOwnRecord() const
{
    const auto signedIn = ApiSettings::getUserId();
    const auto recordUser = info.isValid() && info.hasProperty ("userId") ? static_cast<int> (info["userId"]) : -1;
    // Signed out, with a record that has no "userId", both numbers are -1; the first test keeps
    // that from counting as the own record.
    return signedIn != -1 && signedIn == recordUser;
}

void UserInfoBox::updateEditable()
{
    const auto own = showsOwnRecord();

    // Somebody else's record reads as plain text: it takes neither clicks nor the focus (a disabled
    // editor would be drawn as a greyed box).
    for (auto* field : {&nameField, &headlineField, &webSiteField})
    {
        field->setReadOnly (!own);
        field->setCaretVisible (own);
        field->setWantsKeyboardFocus (own);
        field->setInterceptsMouseClicks (own, own);
    }

    // A missing value was set to "-", which counts as text and shows; an empty value hides the
    // field unless it can be edited.
    headlineField.setVisible (own || headlineField.getText().isNotEmpty());
    webSiteField.setVisible (own || webSiteField.getText().isNotEmpty());
}

void UserInfoBox::textEditorFocusLost (juce::TextEditor& field)
{
    // Only the own record's fields take the focus; an edit that slipped through otherwise is dropped.
    if (!showsOwnRecord())
        return;

    struct Keys
    {
        juce::TextEditor* field;
        const char* userDataKey;
        const char* serviceKey;
    };

    juce::ValueTree update ("userInfo");

    // Each field has one key for the stored user data and one for the service: the headline is
    // stored as "userHeadline" and sent as "headline". Only the field that lost the focus goes
    // into the update.
    for (const auto& keys : {Keys{&nameField, "user_name", "name"}, Keys{&headlineField, "userHeadline", "headline"},
                             Keys{&webSiteField, "userURL", "url"}})
    {
        if (keys.field != &field)
            continue;

        // Stored and saved before the request goes out, so the edit is kept locally whatever the
        // service answers.
        ApiSettings::getUserData().setProperty (keys.userDataKey, field.getText(), nullptr);
        AccountServices::saveUserData();
        update.setProperty (keys.serviceKey, field.getText(), nullptr);
    }

    if (update.getNumProperties() > 0)
        webClient.setUserInfo (update);
}

void UserInfoBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &webClient)
        return;

    if (webClient.getResults().size() > 9)
        webClient.purgeOldResults();

    const auto address = ApiSettings::endpoint ("registration/get_user_info/").toString (false);
    const auto results = webClient.getResults();

    // The search runs from the end and stops at the first match, so a change message shows one
    // record at most.
    for (int i = results.size(); --i >= 0;)
    {
        if (results.getReference (i).url.toString (false) == address)
        {
            showUser (results.getReference (i).tree);
            break;
        }
    }

    repaint();
}

void UserInfoBox::resized()
{
    const auto w = getWidth(), h = getHeight();

    // At 400 x 100 the picture is 92 square at 4, 4 and the fields run from x 100 to 395. The
    // three rows end at y 74, so they fit from a height of 90.
    if (h >= 90)
    {
        picture.setBounds (4, 4, h - 8, h - 8);
        const auto x = picture.getRight() + 4, top = picture.getY(), fieldWidth = w - picture.getRight() - 9;
        nameField.setBounds (x, top, fieldWidth, 20);
        headlineField.setBounds (x, top + 25, fieldWidth, 20);
        webSiteField.setBounds (x, top + 50, fieldWidth, 20);
        webSiteField.setVisible (false);
    }
    else
    {
        // A low box lays out the picture and the name only; the other two fields keep the bounds
        // they had.
        picture.setBounds (0, 0, h, h);
        nameField.setBounds (h + 4, 4, w - (h + 4) - 4, h - 8);
    }
}

void UserInfoBox::paint (juce::Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::panelColourId));
}
