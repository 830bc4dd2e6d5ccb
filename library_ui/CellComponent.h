#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class LibraryServices;
class ValueTreeTable;

/** One cell of a ValueTreeTable: one row (a value tree) in one column (a key).

    It finds the text the column shows for the row, paints it in a colour that tells where the item
    lives (a local file, an online item, one already downloaded, a missing link), draws a play or
    stop icon before audio items in the "name" and "title" columns and starts or stops their
    preview, focuses its row in the table on every press, drags the row's link, and offers staff
    users a menu to delete a preset online, move it to another pack, or read its properties.

    The staff menu's requests are queued on the library's web client, so nothing waits for the web
    here and a cell may go while they are under way. Message thread only.
*/
class CellComponent : public juce::Component, public juce::DragAndDropContainer, private juce::Timer
{
public:
    CellComponent (ValueTreeTable& owner, juce::ValueTree row, const juce::String& columnKey);
    ~CellComponent() override;

    /** The row's "path" when it has one (even empty), else its "download_link", else its
        "preview_link", else empty. */
    juce::String getLinkText() const { return linkTextOf (row); }

    /** What a preview of the row plays: its first web address among "download_link", "preview_link"
        and "path"; else, for a positive "id", the service's clip download address; else its "path". */
    juce::String getPreviewSource() const { return previewSourceOf (row); }

    /** The text the column shows for the row (see displayTextFor). */
    juce::String getDisplayText() const { return displayTextFor (row, columnKey); }

    /** True while the shared preview plays (or fetches) this cell's preview source. */
    bool isBeingPreviewed() const;

    /** The colour of the cell's text: paler for local items, bluer for online ones, brighter once an
        online item is downloaded, green-yellow when its preview is on disk, pale red without a link. */
    juce::Colour getTextColour() const;

    static juce::String linkTextOf (const juce::ValueTree& row);
    static juce::String previewSourceOf (const juce::ValueTree& row);

    /** The column's text for the row: the row's property of the key ("user" reads "user_name"), else
        the first property of a child of that type, else "-"; then the per-key stand-ins ("name" takes
        "title", the people columns take the producer or artist, "pack" the pack name, ...), "bpm" as
        a whole number, "length" as a time; the first letter upper-cased. */
    static juce::String displayTextFor (const juce::ValueTree& row, const juce::String& columnKey);

    /** Seconds as mm:ss, or h:mm:ss from an hour on. */
    static juce::String formatLength (int seconds);

    /** The staff menu of the row: "Packs" (the product's packs, the row's ticked; id = pack id + 1000),
        "Delete" (1), then the row's properties (2000 + index, read-only). */
    juce::PopupMenu createStaffMenu() const;

    /** The staff menu's result: 1 deletes the preset online and leaves the cell without its row, 1000
        to 1999 move it to that pack; anything else does nothing. */
    static void cellMenuFinished (int result, CellComponent* cell);

    /** The request that deletes the row's preset on the service ("id", "preset_name", "email"). */
    static juce::URL deleteRequestFor (const juce::ValueTree& row);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override { repaint(); }

    ValueTreeTable& owner;
    juce::ValueTree row;
    const juce::String columnKey;

private:
    void timerCallback() override;
    bool showsPreviewIcon() const;

    std::shared_ptr<LibraryServices> services;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CellComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CellComponent)
};
