/*
 * Runs the account form from typed text to merged user data. A tab click sets the toggle state,
 * and everything that depends on the mode is derived from it again. Submitting goes through local
 * checks (sign-up only), one blocking request, the judging of its answer and, only if that was
 * accepted, a second request for the user's details. The stored user id acts as a switch: any
 * value but -1 stops the layout and forces the sign-up set of fields.
 */
#include "library_ui/LoginLayout.h"

#include "core/DisplayMessage.h"
#include "library_ui/AccountServices.h"
#include "look/Palette.h"
#include "online/API_Adaptor.h"
#include "online/AccountRequests.h"
#include "online/ApiSettings.h"
#include "widgets/DisplayWindow.h"

LoginLayout::LoginLayout()
{
    for (auto* field : {&emailField, &userField, &passwordField, &confirmField})
    {
        field->addListener (this);
        field->setColour (juce::Label::outlineColourId, findColour (Palette::textColourId));
        addAndMakeVisible (field);
    }

    for (auto* button : {&signUpTab, &loginTab, &submitButton})
    {
        button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff800080));
        button->addListener (this);
        addAndMakeVisible (button);
    }

    // Later mode changes never write this field, so an address typed here survives switching tabs.
    emailField.setText (storedEmail(), juce::dontSendNotification);
    // With no stored address the form opens on sign-up, otherwise on log-in.
    setMode (storedEmail().isEmpty());
    updateFieldStyles();
}

LoginLayout::~LoginLayout()
{
    for (auto* field : {&emailField, &userField, &passwordField, &confirmField})
        field->removeListener (this);
}

// The logged-out placeholder address counts as none, so callers need only test for an empty
// string.
juce::String LoginLayout::storedEmail()
{
    const auto email = ApiSettings::getUserEmail();
    return email == ApiSettings::getLoggedOutEmail() ? juce::String() : email;
}

void LoginLayout::setMode (bool signUp)
{
    // Set without notification, so that changing the tabs in code does not come back through
    // buttonClicked.
    signUpTab.setToggleState (signUp, juce::dontSendNotification);
    loginTab.setToggleState (!signUp, juce::dontSendNotification);
    updateMode();
}

void LoginLayout::updateMode()
{
    const bool signUp = isSignUpMode() || ApiSettings::getUserId() != -1;

    emailField.setVisible (signUp);
    confirmField.setVisible (signUp);

    // Switching tabs replaces whatever the user field held: a sign-up asks for a new name, a log-in
    // starts from the stored address.
    userField.setPlaceholder (signUp ? "username" : "username or email");
    userField.setText (signUp ? juce::String() : storedEmail(), juce::dontSendNotification);
    submitButton.setButtonText (signUp ? "Register" : "Login");

    updateFieldStyles();
    resized();
}

void LoginLayout::updateFieldStyles()
{
    for (auto* field : {&emailField, &userField, &passwordField, &confirmField})
        field->updateStyle();
}

// Both showing and hiding the form reset the user field, so a name typed but not submitted is
// lost.
void LoginLayout::visibilityChanged() { updateMode(); }

void LoginLayout::resized()
{
    if (ApiSettings::getUserId() != -1)
        return;

    const auto w = getWidth();
    signUpTab.setBounds (0, 0, w / 2, 20);
    loginTab.setBounds (w / 2, 0, w / 2, 20);

    // Rows sit at y = 30, 60, 90 and 120. The hidden e-mail field keeps its row in log-in mode, so
    // the user field stays at 60 when the mode changes.
    int i = 0;
    for (auto* field : {&emailField, &userField, &passwordField, &confirmField})
        field->setBounds (0, 30 + 30 * i++, w, 20);

    submitButton.setVisible (true);
    submitButton.setBounds (0, 150, w, 20);
}

void LoginLayout::labelTextChanged (juce::Label* label)
{
    // An emptied user field offers both ways of logging in again, whatever the mode.
    if (label == &userField && userField.showsPlaceholder())
        userField.setPlaceholder ("username or email");

    updateFieldStyles();
}

void LoginLayout::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    // A label makes a new editor for each edit, so the mask has to be set every time one opens.
    if ((label == &passwordField || label == &confirmField) && editor.getPasswordCharacter() != '*')
        editor.setPasswordCharacter ('*');
}

void LoginLayout::buttonClicked (juce::Button* button)
{
    if (button == &signUpTab)
        setMode (true);
    else if (button == &loginTab)
        setMode (false);
    else if (button == &submitButton)
        submit();
}

//==============================================================================
bool LoginLayout::isValidEmail (const juce::String& email)
{
    // Only the presence of the characters is tested, not their order.
    return email.isNotEmpty() && email.containsChar ('@') && email.containsChar ('.') && !email.containsChar (' ');
}

bool LoginLayout::isValidUserName (const juce::String& userName)
{
    // The emptiness test is needed because containsOnly accepts an empty string. "anna_1" passes,
    // "anna-1" does not.
    return userName.isNotEmpty()
           && userName.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

juce::String LoginLayout::checkSignUp (const juce::String& email, const juce::String& userName,
                                       const juce::String& password, const juce::String& confirmation)
{
    if (!isValidEmail (email))
        return "Invalid Email";

    if (!isValidUserName (userName))
        return "User Name Invalid";

    if (password != confirmation)
        return "Passwords Don't Match";

    return {};
}

void LoginLayout::submit()
{
    const auto userName = userField.getText();
    juce::ValueTree answer;

    if (isSignUpMode())
    {
        if (const auto problem =
                checkSignUp (emailField.getText(), userName, passwordField.getText(), confirmField.getText());
            problem.isNotEmpty())
        {
            // No request has been sent yet, so every field keeps its text for correction.
            showFormMessage (problem);
            return;
        }

        answer = API_Adaptor().registerCustomer (emailField.getText(), userName, passwordField.getText());
    }
    else
    {
        // A failed log-in leaves nobody signed in.
        AccountServices::clearUserData();
        answer = API_Adaptor().login (userName, passwordField.getText());
    }

    // The password has done its job: it stays on screen no longer than the request.
    passwordField.setText ({}, juce::dontSendNotification);
    // Silent changes do not reach labelTextChanged, hence the explicit style update that follows.
    confirmField.setText ({}, juce::dontSendNotification);
    updateFieldStyles();

    if (takeAccountAnswer (answer))
        fetchUserInfo (userName);
}

bool LoginLayout::takeAccountAnswer (const juce::ValueTree& answer)
{
    // Checked first, so that a refusal shows the service's own text rather than the general
    // network message.
    if (const auto error = AccountRequests::errorOf (answer); error.isNotEmpty())
    {
        showDisplayMessage (error);
        return false;
    }

    // An answer without the account (a refused or dropped connection, a page that is not JSON) is
    // never a success.
    if (!AccountRequests::isAccountAnswer (answer))
    {
        showDisplayMessage ("Network Error");
        return false;
    }

    showDisplayMessage ("Success!!");
    AccountServices::mergeUserData (answer);
    // The message is only queued: listeners hear it from the message loop, not inside this call.
    sendChangeMessage();
    return true;
}

void LoginLayout::fetchUserInfo (const juce::String& typedUserName)
{
    API_Adaptor client;
    auto info = client.getUserInfo (ApiSettings::getUserEmail(), true);

    // The account data merged by takeAccountAnswer stays in place when this second request fails.
    if (!info.hasProperty ("userId"))
    {
        showDisplayMessage ("Network Error");
        return;
    }

    AccountServices::mergeUserData (info);

    // A missing name reads as empty too. The log-in field also takes an e-mail address, which
    // fails the name check on its "@" and so is never sent as a name.
    if (info["name"].toString().isEmpty() && isValidUserName (typedUserName))
    {
        info.setProperty ("name", typedUserName, nullptr);
        client.setUserInfo (juce::ValueTree ("userInfo").setProperty ("name", typedUserName, nullptr));
    }

    updateMode();
    updateFieldStyles();
}

void LoginLayout::showFormMessage (const juce::String& text)
{
    auto* window = new DisplayWindow (text); // deletes itself when it has faded
    addAndMakeVisible (window);
    // Local bounds are used because the window's position is relative to this form, its parent.
    window->setCentrePosition (getLocalBounds().getCentre());
}
