#pragma once

#include "library_ui/SearchCols.h"

/** One 20-pixel row of the browser's row column: one preset or clip of the selected pack, from the
    web service or the local library. It draws the item's name, a play icon when a preview exists and
    an online icon while the item is not on disk, lights up while selected or under the mouse (fading
    for half a second after the mouse leaves), previews through the shared preview player when its
    left end is pressed, and drags out as its file path or web address.

    Selecting, opening and downloading are the result view's, which receives the same mouse events
    after the row. The row column passes a row view on to another row when its own scrolls out of
    sight. Message thread only.
*/
class SearchCols::PresetColumn::PresetItem : public ColorShiftingComponent,
                                             public juce::Timer,
                                             public juce::DragAndDropContainer
{
public:
    explicit PresetItem (juce::ValueTree itemToShow);
    ~PresetItem() override;

    /** What a press on the row's left end previews: the item's audio "path" when it exists, else the
        local copy of its link when that is audio on disk, else the link itself; empty for nothing. */
    static juce::String previewSourceOf (const juce::ValueTree& item);

    /** Where the item is on disk: the local copy of its link; for a library item without a link its
        "path", "source" or "originalFile" (the last that exists); or its preset file in "Presets" /
        product / pack / name.fx. An empty file when none of these exists. */
    static juce::File localFileOf (const juce::ValueTree& item);

    /** The name the row shows and drags: "title" when the item has one, else "name". */
    static juce::String displayNameOf (const juce::ValueTree& item);

    /** True when the play icon shows: a titled item with a "path" or "preview_link", or one whose asset
        has a "preview_link". */
    static bool showsPlayIcon (const juce::ValueTree& item);

    /** Shows another item (or the same one at another row); a fading light stays with the old item. */
    void showItem (juce::ValueTree itemToShow, int rowIndex, bool isSelected);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}
    void timerCallback() override;

    juce::ValueTree item;
    int fadeCounter = 100; // ticks since the mouse left; 50 and more: no highlight
    bool selected = false;
    int row = -1; // the row of the column it shows; -1 outside a column

private:
    std::shared_ptr<LibraryServices> services;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetItem)
};
