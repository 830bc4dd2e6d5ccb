#pragma once

#include "library_ui/UserImageBox.h"
#include "online/API_Adaptor.h"
#include "widgets/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The "MY ACCOUNT" section of the account panel: the signed-in user's picture (a click changes
    it), the user's name as an editable field and the "Logout" button.

    It follows the shared user data: it asks the web service for the user's record once when made,
    copies the answer into the user data, refreshes itself on every change of it, and keeps and sends
    an edited name when the field loses the focus. "Logout" clears the user data and sends a change
    message, so the account panel shows the log-in form again. Message thread only.
*/
class UserProfileLayout : public ColorShiftingComponent,
                          public juce::TextEditor::Listener,
                          public juce::Button::Listener,
                          public juce::ChangeListener,
                          public juce::ValueTree::Listener,
                          public juce::ChangeBroadcaster
{
public:
    UserProfileLayout();
    ~UserProfileLayout() override;

    /** Button text and name from the user data. */
    void refreshFromUserData();

    static constexpr int minimumHeight = 200;

    /** Where the picture, the name field and the account button sit on a page of the width. */
    struct Layout
    {
        juce::Rectangle<int> picture, caption, nameField, accountButton, bar;
    };
    static Layout layoutFor (int width);

    UserImageBox& getPicture() noexcept { return picture; }
    juce::TextEditor& getNameField() noexcept { return nameField; }
    juce::TextButton& getAccountButton() noexcept { return accountButton; }
    API_Adaptor& getWebClient() noexcept { return webClient; }

    void textEditorFocusLost (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    API_Adaptor webClient;
    UserImageBox picture;
    juce::TextButton accountButton{"Login"};
    juce::ValueTree userData;
    juce::TextEditor nameField{"userName"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserProfileLayout)
};
