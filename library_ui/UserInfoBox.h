#pragma once

#include "library_ui/UserImageBox.h"
#include "online/API_Adaptor.h"
#include "widgets/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A user of the web service: the profile picture, the name (a producer's label name when the
    record has one), the headline and the web site.

    It shows a record it is given, or asks the service for a user's record by id on its own web
    client and shows the answer when it arrives. When the record is the signed-in user's own, the
    three fields can be edited: an edit is kept in the shared user data ("user_name", "userHeadline",
    "userURL"), saved, and sent to the service when the field loses the focus. Anybody else's record
    is shown read-only. Message thread only.
*/
class UserInfoBox : public ColorShiftingComponent, public juce::TextEditor::Listener, public juce::ChangeListener
{
public:
    UserInfoBox();
    ~UserInfoBox() override;

    /** Shows the record: name field "label_name", else "name"; headline "headline"; web site "url";
        "-" for a missing value; the picture of the user its "id" names. */
    void showUser (juce::ValueTree info);

    /** Asks the service for the record of the user with that id; a negative id asks nothing. The
        answer is shown when it arrives. */
    void requestUserInfo (int userId);

    /** Own record (its "userId" is the signed-in user's): the fields are editable. The headline and
        web site fields show when editable or when they have text. */
    void updateEditable();

    /** True when the record shown is the signed-in user's own. */
    bool showsOwnRecord() const;

    juce::ValueTree getInfo() const { return info; }
    juce::TextEditor& getNameField() noexcept { return nameField; }
    juce::TextEditor& getHeadlineField() noexcept { return headlineField; }
    juce::TextEditor& getWebSiteField() noexcept { return webSiteField; }
    UserImageBox& getPicture() noexcept { return picture; }
    API_Adaptor& getWebClient() noexcept { return webClient; }

    void textEditorFocusLost (juce::TextEditor&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    API_Adaptor webClient;
    juce::ValueTree info;
    UserImageBox picture{-1};
    juce::TextEditor nameField{"userName"}, headlineField{"userHeadline"}, webSiteField{"userURL"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserInfoBox)
};
