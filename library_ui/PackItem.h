#pragma once

#include "library_ui/SearchCols.h"

class API_Adaptor;

/** One tile of the browser's pack column: the pack's cover, its name, and on the selected tile the
    number of presets with the buttons "Explore" (the pack's presets or clips from the web service)
    and "Download" (the pack's installer). Staff users drop a PNG or JPEG on a tile to upload it as
    the pack's cover.

    The cover is downloaded once into the library's download folder (only from the web service) and
    read from there; a cover that does not decode is deleted there, so a later refresh fetches it
    again. What the tile paints is a copy of the pack's properties taken under the browser lock, so
    the search thread may go on filing into the pack meanwhile. Message thread only.
*/
class SearchCols::PackColumn::PackItem : public ColorShiftingComponent,
                                         public juce::FileDragAndDropTarget,
                                         private juce::ChangeListener
{
public:
    explicit PackItem (juce::ValueTree packToShow);
    ~PackItem() override;

    /** Reads the pack's properties and row count again; the browser lock is held. */
    void takeSnapshot();

    /** Forgets the loaded cover and loads it again (queuing its download when it is missing). */
    void refreshImage();

    /** The explore button: the pack's clips (a clip pack, with "producer") or presets. */
    void explorePack();

    /** The download button: the pack's installer into the download folder (service addresses only). */
    void downloadInstaller();

    /** The explore and download buttons of a tile of that size: w/6 square, spaced evenly, 4 pixels
        above the bottom of a square tile (below a half-height one, so clipped away). */
    static std::pair<juce::Rectangle<int>, juce::Rectangle<int>> buttonBounds (int width, int height);

    /** The cover upload of an image for a pack: the clip or preset pack endpoint, "id" and the file
        part "pack_image". */
    static juce::URL coverUploadRequest (const juce::ValueTree& pack, const juce::File& image);

    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int, int) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::ValueTree pack; // identity: the tree of the results this tile shows
    bool selected = false;

    const juce::Image& getImage() const noexcept { return image; }
    juce::String getTitle() const;
    int getPresetCount() const;
    juce::DrawableButton& getExploreButton() noexcept { return exploreButton; }
    juce::DrawableButton& getDownloadButton() noexcept { return downloadButton; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void loadCover();
    void updateButtons();
    bool isSpecialPack() const;

    std::shared_ptr<LibraryServices> services;
    API_Adaptor* webClient;
    juce::ValueTree shown{"pack"}; // the pack's properties as last read under the browser lock
    int rowCount = 0;              // the number of its rows then
    juce::String imagePath;        // the cover file loaded; empty until one is
    juce::Image image;             // a private copy at half opacity
    juce::DrawableButton exploreButton{"view", juce::DrawableButton::ImageOnButtonBackground};
    juce::DrawableButton downloadButton{"download", juce::DrawableButton::ImageFitted};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackItem)
};
