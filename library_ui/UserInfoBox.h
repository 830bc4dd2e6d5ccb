#pragma once

#include "online/API_Adaptor.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ImageBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A user of the web service as the browser's details box shows one: the profile picture, the name
    (a producer's label name when the record has one), the headline and the web site.

    It shows a record it is given, or asks the service for a user's record by id on its own web
    client and shows the answer when it arrives. This box only reads: editing one's own record (and
    changing one's picture) belongs to the account views, which build on it. The picture is fetched
    only from the web service, into the downloads folder (ImageBox's rule). Message thread only.
*/
class UserInfoBox : public ColorShiftingComponent, public juce::ChangeListener
{
public:
    UserInfoBox();
    ~UserInfoBox() override;

    /** Shows the record: name field "label_name", else "name"; headline "headline"; web site "url";
        "-" for a missing value; the picture of its "profile_image". */
    void showUser (juce::ValueTree info);

    /** Asks the service for the record of the user with that id; a negative id (or 0) asks nothing.
        The answer is shown when it arrives. */
    void requestUserInfo (int userId);

    /** Shows the headline and web site fields only when they have text. */
    void updateEditable();

    juce::ValueTree getInfo() const { return info; }
    juce::TextEditor& getNameField() noexcept { return nameField; }
    juce::TextEditor& getHeadlineField() noexcept { return headlineField; }
    juce::TextEditor& getWebSiteField() noexcept { return webSiteField; }
    ImageBox& getPicture() noexcept { return picture; }
    API_Adaptor& getWebClient() noexcept { return webClient; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    API_Adaptor webClient;
    juce::ValueTree info;
    ImageBox picture;
    juce::TextEditor nameField{"userName"}, headlineField{"userHeadline"}, webSiteField{"userURL"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserInfoBox)
};
