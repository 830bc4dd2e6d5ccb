#pragma once

#include "library_ui/FormField.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The log-in and sign-up form the account panel shows while nobody is signed in.

    Two tabs choose the mode: "Sign Up" (e-mail, user name, password twice, "Register") or "Login"
    (user name or e-mail and password). The form checks what was typed, asks the web service on
    temporary web clients, takes a successful answer into the shared user data and then sends a
    change message, so the account panel switches to its signed-in view.

    Only an answer that names the account counts as success: a refusal shows the service's text, and
    a refused or dropped connection shows "Network Error", never "Success!!". Passwords are drawn
    masked, sent only in the request's body, never stored or logged, and both password fields are
    emptied once a request has been sent.

    The requests are sent at once on the message thread (the form waits for their answers).
*/
class LoginLayout : public juce::Component,
                    public juce::ChangeBroadcaster,
                    public juce::Button::Listener,
                    public juce::Label::Listener
{
public:
    LoginLayout();
    ~LoginLayout() override;

    /** True in sign-up mode (the sign-up tab is on). */
    bool isSignUpMode() const { return signUpTab.getToggleState(); }

    /** Shows the fields and the submit text of the mode, then lays the form out. */
    void updateMode();
    /** Italic placeholders, plain values. */
    void updateFieldStyles();

    /** Shows a short text over the form that shrinks and fades away. */
    void showFormMessage (const juce::String& text);

    //==============================================================================
    /** The checks of a sign-up, in order; the message of the first that fails, empty when all pass. */
    static juce::String checkSignUp (const juce::String& email, const juce::String& userName,
                                     const juce::String& password, const juce::String& confirmation);
    /** Non-empty, holds "@" and ".", no blank. */
    static bool isValidEmail (const juce::String& email);
    /** Non-empty, only letters, digits and "_". */
    static bool isValidUserName (const juce::String& userName);

    FormField& getEmailField() noexcept { return emailField; }
    FormField& getUserField() noexcept { return userField; }
    FormField& getPasswordField() noexcept { return passwordField; }
    FormField& getConfirmField() noexcept { return confirmField; }
    juce::TextButton& getSignUpTab() noexcept { return signUpTab; }
    juce::TextButton& getLoginTab() noexcept { return loginTab; }
    juce::TextButton& getSubmitButton() noexcept { return submitButton; }

    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void visibilityChanged() override;
    void resized() override;

private:
    void setMode (bool signUp);
    void submit();
    /** Takes a log-in or sign-up answer; true when it named the account and was taken in. */
    bool takeAccountAnswer (const juce::ValueTree& answer);
    void fetchUserInfo (const juce::String& typedUserName);
    static juce::String storedEmail();

    FormField emailField{"email", "email"};
    FormField userField{"user", "username or email"};
    FormField passwordField{"password", "password"};
    FormField confirmField{"password2", "password (confirm)"};
    juce::TextButton signUpTab{"Sign Up"}, loginTab{"Login"}, submitButton{"Register"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoginLayout)
};
