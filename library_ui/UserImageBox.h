#pragma once

#include "online/API_Adaptor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A user's profile picture: fetched through the web service for the user it shows, and, on the
    signed-in user's own picture, replaced by a click: the chosen image is cut to its centre square,
    scaled to 80 x 80, cached as "Profile Image.jpeg" in the "Settings" data folder and uploaded.

    The box asks its own web client for the user's record; the record's "profile_image" link is
    downloaded (only from the configured service, into the downloads folder) and shown when it
    arrives. The owner lays the box out. Message thread only.
*/
class UserImageBox : public juce::Component, public juce::ChangeListener
{
public:
    /** Shows the signed-in user (nobody when logged out). */
    UserImageBox();
    /** Shows the user with that id (-1: nobody). */
    explicit UserImageBox (int userIdToShow);
    ~UserImageBox() override;

    /** Shows another user: the picture turns grey and the user's record is asked for (only for an id
        above 0), unless the service's record of that user (its "userId" is the id) is given: its
        "profile_image" link is then fetched at once. The same id again does nothing. */
    void setUserId (int newUserId, const juce::ValueTree& knownRecord = {});
    int getUserId() const noexcept { return userId; }

    /** Takes an image file the user chose as the own picture: nothing for a cancelled choice, a file
        without an image format or one that does not decode; otherwise it is cut, scaled, cached and
        uploaded, and shown. */
    void uploadImageFile (const juce::File& file);

    /** Shows the picture of a local image file (the cached own picture); false when it does not decode. */
    bool loadPictureFile (const juce::File& file);

    /** The cached copy of the signed-in user's own picture. */
    static juce::File getPictureFile();

    /** The centre square of the image, scaled to side x side. */
    static juce::Image cropToCentreSquare (const juce::Image& image, int side);

    /** True when the signed-in user's id is the box's (and somebody is signed in). */
    bool showsOwnPicture() const;

    /** Opens the file dialog and hands its result on; replaced by tests, which cannot answer a
        native dialog. */
    std::function<void (std::function<void (const juce::File&)>)> chooseFile;

    const juce::Image& getPicture() const noexcept { return picture; }
    API_Adaptor& getWebClient() noexcept { return webClient; }

    static constexpr int uploadedSide = 80;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void openChooser (std::function<void (const juce::File&)> done);
    /** Shows the cached copy of a picture link at once and fetches it from the service. */
    void takePictureLink (const juce::String& link);

    API_Adaptor webClient;
    juce::Image picture{juce::Image::RGB, 200, 200, true};
    int userId = -1;
    juce::uint32 handledAnswerTime = 0;             // arrival time of the last user record taken
    std::unique_ptr<juce::FileChooser> fileChooser; // the last one opened, kept until the next

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserImageBox)
};
