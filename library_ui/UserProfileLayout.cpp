/*
 * Shows the signed-in account: picture, editable name, and a button that reads "Login" or
 * "Logout". userData is the centre of it: a property change there leads to refreshFromUserData,
 * which brings button, picture, name and layout into line. A name edit goes from the field into
 * userData, is saved and then sent to the service; the service's answers come in through
 * changeListenerCallback and are merged into the user data. A user id of -1 means signed out, and
 * the handlers test for it before they change anything.
 */
#include "library_ui/UserProfileLayout.h"

#include "library_ui/AccountServices.h"
#include "look/Palette.h"
#include "online/ApiSettings.h"

UserProfileLayout::UserProfileLayout() : userData (ApiSettings::getUserData())
{
    userData.addListener (this);

    nameField.setTextToShowWhenEmpty ("Your Name", findColour (Palette::textColourId).withAlpha ((juce::uint8) 0x80));
    nameField.addListener (this);
    nameField.setText (userData["name"].toString(), true);
    addAndMakeVisible (nameField);

    accountButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    accountButton.addListener (this);
    addAndMakeVisible (accountButton);

    addAndMakeVisible (picture);
    if (const auto cached = UserImageBox::getPictureFile(); cached.existsAsFile())
        picture.loadPictureFile (cached);
    // Does nothing if the picture already has this id; a different id turns the cached image
    // loaded above grey until a fetched one arrives.
    picture.setUserId (ApiSettings::getUserId());

    setRepaintsOnMouseActivity (true);
    webClient.addChangeListener (this);
    webClient.getUserInfoById (ApiSettings::getUserId());
    refreshFromUserData();
}

UserProfileLayout::~UserProfileLayout()
{
    webClient.removeChangeListener (this);
    userData.removeListener (this);
    nameField.removeListener (this);
    accountButton.removeListener (this);
}

void UserProfileLayout::refreshFromUserData()
{
    // This runs for each changed property, perhaps several times in a row, so a repeat has to be
    // harmless: setUserId returns on an unchanged id, and the text is set only when it differs.
    const auto userId = ApiSettings::getUserId();
    const bool loggedIn = userId != -1;

    accountButton.setButtonText (loggedIn ? "Logout" : "Login");
    picture.setUserId (userId);
    nameField.setEnabled (loggedIn);

    // The field edits "user_name", so that is what it shows once the service has named it. The user's
    // own typing is never overwritten while the field has the focus.
    const auto name = !loggedIn                            ? juce::String()
                      : userData.hasProperty ("user_name") ? userData["user_name"].toString()
                                                           : userData["name"].toString();
    if (!nameField.hasKeyboardFocus (true) && nameField.getText() != name)
        nameField.setText (name, true);

    // resized also sets what is visible for the sign-in state, so it is called here although the
    // size has not changed.
    resized();
    repaint();
}

void UserProfileLayout::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) { refreshFromUserData(); }

UserProfileLayout::Layout UserProfileLayout::layoutFor (int w)
{
    Layout l;
    // At width 400 the picture is 100 square at 10, 20, the bar runs from x 120 to 390 with the
    // name field from 220 to 380 inside it, and the button is 123 wide at x 266, y 100, its lower
    // edge level with the picture's.
    const auto s = (int) ((float) w * 0.25f);
    l.picture = {10, 20, s, s};
    const auto o = l.picture.getRight() + 10, t = l.picture.getY();
    l.bar = {o, t, w - o - 10, 20};
    l.caption = {o + 10, t, 100, 20};
    l.nameField = {o + 100, t + 2, w - o - 120, 16};
    l.accountButton = {2 * w / 3, l.picture.getBottom() - 20, w / 3 - 10, 20};
    return l;
}

void UserProfileLayout::resized()
{
    if (getHeight() < minimumHeight)
    {
        // setSize calls resized again with enough height, and that inner call does the layout, so
        // this one has nothing left to do.
        setSize (getWidth(), minimumHeight);
        return;
    }

    const bool loggedIn = ApiSettings::getUserId() != -1;
    picture.setVisible (loggedIn);
    nameField.setVisible (loggedIn);

    if (!loggedIn)
        return;

    const auto l = layoutFor (getWidth());
    picture.setBounds (l.picture);
    nameField.setBounds (l.nameField);
    accountButton.setBounds (l.accountButton);
}

void UserProfileLayout::paint (juce::Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
    // Uses the same layoutFor as resized, so the painted bar and caption stay lined up with the
    // name field.
    const auto l = layoutFor (getWidth());
    const auto control = findColour (Palette::controlColourId);
    const auto bar = control.withRotatedHue (0.1f).withBrightness (juce::jmin (1.0f, control.getBrightness() * 0.8f));

    g.setColour (bar);
    g.fillRect (l.bar);
    g.setColour (findColour (Palette::textColourId));
    g.setFont (13.0f);
    g.drawText ("Username", l.caption, juce::Justification::centredLeft, true);
}

void UserProfileLayout::textEditorFocusLost (juce::TextEditor& editor)
{
    // Signed out, the text belongs to no account, so it is neither stored nor sent.
    if (&editor != &nameField || ApiSettings::getUserId() == -1)
        return;

    const auto name = nameField.getText();
    // A changed name calls refreshFromUserData through the tree's listener before setProperty
    // returns; the field already holds that text, so it is left alone. The name is stored as
    // "user_name" but sent as "name".
    userData.setProperty ("user_name", name, nullptr);
    AccountServices::saveUserData();
    webClient.setUserInfo (juce::ValueTree ("userInfo").setProperty ("name", name, nullptr));
}

void UserProfileLayout::buttonClicked (juce::Button* button)
{
    // This handler only logs out: a click while signed out returns at once.
    if (button != &accountButton || ApiSettings::getUserId() == -1)
        return;

    // Clearing comes before saving, so that the signed-out state is what gets saved. The change
    // message goes last, when the data and this component are already up to date for its
    // listeners.
    AccountServices::clearUserData();
    AccountServices::saveUserData();
    refreshFromUserData();
    sendChangeMessage();
}

void UserProfileLayout::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &webClient)
        return;

    if (webClient.getResults().size() > 9)
        webClient.purgeOldResults();

    const auto address = ApiSettings::endpoint ("registration/get_user_info/").toString (false);
    const auto results = webClient.getResults();

    for (int i = results.size(); --i >= 0;)
    {
        const auto& result = results.getReference (i);
        if (result.isDownload || result.url.toString (false) != address)
            continue;

        // An answer that came after a log-out, or about somebody else, is not this user's record.
        const auto answerUser =
            result.tree.hasProperty ("userId") ? (int) result.tree["userId"] : (int) result.tree.getProperty ("id", -1);
        // "userId" counts before "id" when a record has both. With neither the value is -1, and
        // the record is skipped even when nobody is signed in.
        if (answerUser == -1 || answerUser != ApiSettings::getUserId())
            continue;

        // The merge comes before the field is filled, because it can bring a new "user_name".
        AccountServices::mergeUserData (result.tree);
        nameField.setText (userData["user_name"].toString(), true);
        // Taken off the client's hands so that later change messages do not merge the same answer
        // again.
        webClient.consumeResult (result);
    }

    resized();
    repaint();
}
