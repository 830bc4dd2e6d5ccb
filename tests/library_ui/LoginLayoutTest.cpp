#include "library_ui/LoginLayout.h"
#include "tests/library_ui/AccountViewTestSupport.h"
#include "widgets/DisplayWindow.h"

namespace LoginLayoutTests
{
using namespace gravik::test;

class LoginFormTest : public AccountViewTest
{
protected:
    /** A form laid out as the account panel lays it out. */
    std::unique_ptr<LoginLayout> makeForm()
    {
        auto form = std::make_unique<LoginLayout>();
        // The expected bounds in the tests depend on this size: the submit button, for instance,
        // is checked to be as wide as the form, 200.
        form->setBounds (0, 0, 200, 322);
        form->setVisible (true); // as the panel shows it: showing it resets the mode's fields
        return form;
    }

    // The synchronous notification runs the field's listeners before the call returns, so a test
    // can read the new text, font or placeholder on the next line without pumping messages.
    static void type (FormField& field, const juce::String& text) { field.setText (text, juce::sendNotificationSync); }

    /** The texts of the transient messages shown on the form itself. */
    static juce::StringArray formMessages (LoginLayout& form)
    {
        juce::StringArray texts;
        // Only direct children of the form are searched. The cast skips the fields and buttons,
        // which are children as well.
        for (auto* child : form.getChildren())
            if (auto* window = dynamic_cast<DisplayWindow*> (child))
                texts.add (window->getText());
        return texts;
    }
};

//==============================================================================
TEST (LoginFormChecks, SignUpValuesAreCheckedInOrder)
{
    struct Case
    {
        // An empty expected text means that the values are accepted.
        const char *email, *user, *password, *confirmation, *expected;
    };

    // The refused emails lack a "." after "@", contain a space, or are empty. The refused names
    // contain a hyphen or spaces, or are empty; "username or email" is also a placeholder text.
    // "Secret" against "secret" shows that passwords are compared with case. The last row breaks
    // all three rules, yet only the email's message comes back.
    const Case cases[] = {
        {"dj@veltrin.example", "dj_crab9", "pw", "pw", ""},
        {"dj.veltrin@example", "dj", "pw", "pw", ""}, // "@" and "." in any order
        {"dj@veltrinexample", "dj", "pw", "pw", "Invalid Email"},
        {"dj @veltrin.example", "dj", "pw", "pw", "Invalid Email"},
        {"", "dj", "pw", "pw", "Invalid Email"},
        {"dj@veltrin.example", "dj-crab", "pw", "pw", "User Name Invalid"},
        {"dj@veltrin.example", "username or email", "pw", "pw", "User Name Invalid"},
        {"dj@veltrin.example", "", "pw", "pw", "User Name Invalid"},
        {"dj@veltrin.example", "dj", "Secret", "secret", "Passwords Don't Match"},
        {"bad", "bad-name", "a", "b", "Invalid Email"}, // the first failure wins
    };

    // EXPECT lets the loop go on after a mismatch, so the values are printed to tell which row
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ (LoginLayout::checkSignUp (c.email, c.user, c.password, c.confirmation), juce::String (c.expected))
            << c.email << " / " << c.user << " / " << c.password << " / " << c.confirmation;
}

//==============================================================================
TEST_F (LoginFormTest, WithoutAStoredAddressItOpensForASignUpAndWithOneForALogIn)
{
    {
        // The inner scope destroys this form before the user tree is changed below.
        auto form = makeForm();
        EXPECT_TRUE (form->isSignUpMode());
        EXPECT_EQ (form->getSubmitButton().getButtonText(), "Register");

        // The shown text includes placeholders, while getText leaves them out, so the same four
        // fields read as empty further down.
        const juce::StringArray shownTexts{form->getEmailField().getShownText(), form->getUserField().getShownText(),
                                           form->getPasswordField().getShownText(),
                                           form->getConfirmField().getShownText()};
        EXPECT_EQ (shownTexts, juce::StringArray ({"email", "username", "password", "password (confirm)"}));

        for (auto* field :
             {&form->getEmailField(), &form->getUserField(), &form->getPasswordField(), &form->getConfirmField()})
        {
            EXPECT_TRUE (field->isVisible());
            EXPECT_TRUE (field->getFont().isItalic()) << "placeholders are in italics";
            EXPECT_TRUE (field->getText().isEmpty()) << "a placeholder is never taken for a value";
        }

        EXPECT_EQ (form->getConfirmField().getY(), 120);
        // Rows are 30 apart: the user and password fields sit at 60 and 90 in log-in mode, the
        // confirmation follows at 120 and the button at 150.
        EXPECT_EQ (form->getSubmitButton().getBounds(), juce::Rectangle<int> (0, 150, 200, 20));
        // The form has no parent here, so the helper only borrows it for the picture and then
        // restores its bounds. The returned image is not compared with anything.
        renderOnWindow (*form, "library_ui_login_form_sign_up");
    }

    // The logged-out stand-in address counts as no address.
    user.setProperty ("email", guestEmail, nullptr);
    EXPECT_TRUE (makeForm()->isSignUpMode());

    user.setProperty ("email", "dj@veltrin.example", nullptr);
    auto form = makeForm();
    EXPECT_FALSE (form->isSignUpMode());
    EXPECT_TRUE (form->getLoginTab().getToggleState());
    EXPECT_EQ (form->getSubmitButton().getButtonText(), "Login");
    EXPECT_FALSE (form->getEmailField().isVisible());
    EXPECT_FALSE (form->getConfirmField().isVisible());
    // The stored address is filled in as real text, not as a placeholder, hence the upright font
    // checked next.
    EXPECT_EQ (form->getUserField().getText(), "dj@veltrin.example");
    EXPECT_FALSE (form->getUserField().getFont().isItalic());
    EXPECT_EQ (form->getUserField().getY(), 60);
    EXPECT_EQ (form->getPasswordField().getY(), 90);
    renderOnWindow (*form, "library_ui_login_form_log_in");
}

TEST_F (LoginFormTest, TabsAndEmptiedFieldsBringTheirPlaceholdersBack)
{
    user.setProperty ("email", "dj@veltrin.example", nullptr);
    auto form = makeForm();
    type (form->getPasswordField(), "typed");

    form->getSignUpTab().triggerClick();
    // triggerClick only posts the click. Without this wait the checks below would still see the
    // log-in mode.
    pumpUntil ([&] { return form->isSignUpMode(); });
    EXPECT_TRUE (form->getUserField().showsPlaceholder()) << "a sign-up asks for a new name";
    EXPECT_EQ (form->getUserField().getShownText(), "username");
    EXPECT_EQ (form->getPasswordField().getText(), "typed") << "other fields keep their text";

    form->getLoginTab().triggerClick();
    pumpUntil ([&] { return !form->isSignUpMode(); });
    // The sign-up tab emptied this field, so the address has to be filled in again on the way
    // back.
    EXPECT_EQ (form->getUserField().getText(), "dj@veltrin.example");

    // Emptying the user field offers both ways to log in, also in sign-up mode.
    form->getSignUpTab().triggerClick();
    pumpUntil ([&] { return form->isSignUpMode(); });
    // Real text goes in first, so that setting the empty text afterwards is a change the field can
    // react to.
    type (form->getUserField(), "crab");
    EXPECT_FALSE (form->getUserField().getFont().isItalic());
    type (form->getUserField(), "");
    EXPECT_EQ (form->getUserField().getShownText(), "username or email");
    EXPECT_TRUE (form->getUserField().getFont().isItalic());
}

TEST_F (LoginFormTest, PasswordsAreMaskedWhileTypedAndAfterEvenWhenTheyHoldTheWordPassword)
{
    auto form = makeForm();
    type (form->getPasswordField(), "mypassword1");
    type (form->getConfirmField(), "password");

    // One star stands for each character: 11 for "mypassword1" and 8 for "password". The second
    // value equals the placeholder's word but must still be masked as typed text.
    EXPECT_EQ (form->getPasswordField().getShownText(), "***********");
    EXPECT_EQ (form->getConfirmField().getShownText(), "********");

    // A label has a text editor only while it is being edited, so it must be opened before its
    // mask character can be read.
    form->getPasswordField().showEditor();
    auto* editor = form->getPasswordField().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getPasswordCharacter(), (juce::juce_wchar) '*');
    // Passing true discards the editor's contents and keeps the field's text. The editor pointer
    // must not be used after this.
    form->getPasswordField().hideEditor (true);

    type (form->getEmailField(), "dj@veltrin.example");
    type (form->getUserField(), "crab");
    renderOnWindow (*form, "library_ui_login_form_typed");
}

TEST_F (LoginFormTest, InvalidSignUpsAreToldOnTheFormAndSendNothing)
{
    auto form = makeForm();
    type (form->getEmailField(), "dj@veltrin.example");
    type (form->getUserField(), "dj-crab");
    type (form->getPasswordField(), "pw");
    type (form->getConfirmField(), "pw");

    form->getSubmitButton().triggerClick();
    // Waiting for the message proves that the click was handled, so the request count of zero
    // below is not just read too early.
    ASSERT_TRUE (pumpUntil ([&] { return formMessages (*form).contains ("User Name Invalid"); }));
    EXPECT_EQ (service.getNumRequests(), 0);
    EXPECT_EQ (form->getPasswordField().getText(), "pw") << "the fields keep their text";
}

TEST_F (LoginFormTest, ALogInTakesTheAccountAndItsRecordAndTellsThePanel)
{
    serveAccount();
    user.setProperty ("email", "dj@veltrin.example", nullptr);
    // A marker property that no answer is expected to bring back; its absence later shows that the
    // old data was cleared.
    user.setProperty ("stale", "from before", nullptr);
    auto form = makeForm();
    ChangeCounter told;
    form->addChangeListener (&told);

    type (form->getPasswordField(), "mypassword1");
    form->getSubmitButton().triggerClick();

    // Change messages are delivered asynchronously, so the count is waited for.
    ASSERT_TRUE (pumpUntil ([&] { return told.count == 1; }));
    EXPECT_TRUE (waitForShown ("Success!!"));
    EXPECT_EQ (ApiSettings::getUserId(), 42);
    EXPECT_EQ (user["user_name"].toString(), "crab");
    EXPECT_EQ (user["headline"].toString(), "Battle DJ") << "the record asked after the log-in is merged";
    EXPECT_FALSE (user.hasProperty ("stale")) << "a log-in starts from cleared user data";

    // Looks through every property by value, so a password stored under an unexpected name would
    // be found too.
    for (int i = 0; i < user.getNumProperties(); ++i)
        EXPECT_NE (user[user.getPropertyName (i)].toString(), "mypassword1") << "the password is never stored";

    const auto login = service.getRequestsTo ("customer/login/");
    ASSERT_EQ (login.size(), 1u);
    EXPECT_EQ (login.front().field ("email"), "dj@veltrin.example");
    EXPECT_EQ (login.front().field ("password"), "mypassword1");
    EXPECT_EQ (service.getRequestsTo ("registration/get_user_info/").front().field ("user_email"),
               "dj@veltrin.example");
    EXPECT_TRUE (form->getPasswordField().getText().isEmpty()) << "the password leaves the form once sent";

    // The counter is declared after the form and destroyed before it, so it must be taken off the
    // form's listeners first.
    form->removeChangeListener (&told);
}

TEST_F (LoginFormTest, RefusalsAndLostConnectionsNeverShowSuccessNorSignAnybodyIn)
{
    struct Case
    {
        const char* what;
        bool signUp;
        Answer answer;
        const char* expectedText;
    };

    // The body holds a valid id, but the connection is dropped, so it must not count as a log-in.
    auto dropped = Answer::json (R"({"id":42})");
    dropped.dropConnection = true;
    auto htmlError = Answer::json ("<html>busy</html>", 500);
    htmlError.contentType = "text/html";

    // A refusal from the service is shown in its own words. A lost connection, an error page or an
    // answer without an account, such as "{}", becomes "Network Error".
    const Case cases[] = {
        {"wrong password", false, Answer::errorMessage ("Wrong password"), "Wrong password"},
        {"dropped connection", false, dropped, "Network Error"},
        {"error page", false, htmlError, "Network Error"},
        {"answer without the account", false, Answer::json ("{}"), "Network Error"},
        {"sign-up refused", true, Answer::errorMessage ("Email already registered"), "Email already registered"},
        {"sign-up dropped", true, dropped, "Network Error"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // With no stored address each form opens in sign-up mode, which is why the log-in rows
        // click the tab below.
        user.removeAllProperties (nullptr);
        // Several rows expect "Network Error"; a text left from the previous row would end the
        // wait at once.
        shown.texts.clear();
        service.setAnswer (c.signUp ? "customer/register/" : "customer/login/", c.answer);

        auto form = makeForm();
        ChangeCounter told;
        form->addChangeListener (&told);

        if (!c.signUp)
            form->getLoginTab().triggerClick();
        // The tab click must take effect before typing, because a change of mode can replace the
        // user field's text.
        pumpMessages (20);

        type (form->getEmailField(), "dj@veltrin.example");
        type (form->getUserField(), c.signUp ? "crab" : "dj@veltrin.example");
        type (form->getPasswordField(), "pw");
        type (form->getConfirmField(), "pw");
        form->getSubmitButton().triggerClick();

        ASSERT_TRUE (waitForShown (c.expectedText));
        // Goes on pumping after the message, so that a late success, change message or further
        // request would still be caught by the checks below.
        pumpMessages (100);
        EXPECT_FALSE (shown.texts.contains ("Success!!"));
        EXPECT_EQ (told.count, 0);
        EXPECT_EQ (ApiSettings::getUserId(), -1);
        EXPECT_TRUE (service.getRequestsTo ("registration/get_user_info/").empty())
            << "nothing more is asked after a failure";
        form->removeChangeListener (&told);
    }
}

TEST_F (LoginFormTest, ARefusedConnectionIsNoLogIn)
{
    // Nothing listens at the service's port any more.
    service.stop();
    // The stored address opens the form in log-in mode with the user field filled, so only the
    // password is typed.
    user.setProperty ("email", "dj@veltrin.example", nullptr);
    auto form = makeForm();
    type (form->getPasswordField(), "pw");
    form->getSubmitButton().triggerClick();

    ASSERT_TRUE (waitForShown ("Network Error"));
    pumpMessages (50);
    EXPECT_FALSE (shown.texts.contains ("Success!!"));
    EXPECT_EQ (ApiSettings::getUserId(), -1);
}

TEST_F (LoginFormTest, ASignUpNamesTheNewAccountWhenTheServiceKnowsNoName)
{
    serveAccount();
    // Set after serveAccount so that this answer is the one in force. Its empty name is what makes
    // the form send the typed one.
    service.setAnswer ("registration/get_user_info/", Answer::json (R"({"userId":42,"id":42,"name":""})"));
    auto form = makeForm();
    type (form->getEmailField(), "dj@veltrin.example");
    type (form->getUserField(), "crab");
    type (form->getPasswordField(), "pw");
    type (form->getConfirmField(), "pw");
    form->getSubmitButton().triggerClick();

    ASSERT_TRUE (waitForShown ("Success!!"));
    const auto signUp = service.getRequestsTo ("customer/register/");
    ASSERT_EQ (signUp.size(), 1u);
    EXPECT_EQ (signUp.front().field ("user_name"), "crab");

    const auto named = service.getRequestsTo ("registration/set_user_info/");
    ASSERT_EQ (named.size(), 1u);
    // The exact list also shows that the password is not sent along with the name.
    EXPECT_EQ (named.front().fieldNames(), juce::StringArray ({"user_email", "name"}));
    EXPECT_EQ (named.front().field ("name"), "crab");
    EXPECT_EQ (ApiSettings::getUserId(), 42);
}
} // namespace LoginLayoutTests
