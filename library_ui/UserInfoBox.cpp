#include "library_ui/UserInfoBox.h"

#include "look/Palette.h"
#include "online/ApiSettings.h"

UserInfoBox::UserInfoBox()
{
    picture.setDrawMode (ImageBox::fillKeepingProportions);
    addAndMakeVisible (picture);

    for (auto* field : {&nameField, &headlineField, &webSiteField})
    {
        field->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        field->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        field->setReadOnly (true);
        field->setCaretVisible (false);
        addAndMakeVisible (field);
    }

    setAlwaysOnTop (true);
    setRepaintsOnMouseActivity (true);
    webClient.addChangeListener (this);
    updateEditable();
}

UserInfoBox::~UserInfoBox() { webClient.removeChangeListener (this); }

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
    picture.setSource (info["profile_image"].toString());

    updateEditable();
}

void UserInfoBox::requestUserInfo (int userId)
{
    if (userId >= 0)
        webClient.getUserInfoById (userId);
}

void UserInfoBox::updateEditable()
{
    headlineField.setVisible (headlineField.getText().isNotEmpty());
    webSiteField.setVisible (webSiteField.getText().isNotEmpty());
}

void UserInfoBox::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (webClient.getResults().size() > 9)
        webClient.purgeOldResults();

    const auto address = ApiSettings::endpoint ("registration/get_user_info/").toString (false);
    const auto results = webClient.getResults();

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
        picture.setBounds (0, 0, h, h);
        nameField.setBounds (h + 4, 4, w - (h + 4) - 4, h - 8);
    }
}

void UserInfoBox::paint (juce::Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::panelColourId));
}
