/*
 * Shows one column of a table row and handles the mouse on it: selecting, previewing, dragging and
 * a staff menu. The text comes from displayTextFor, while the colour and the preview icon follow
 * the links that linkTextOf and previewSourceOf find in the row. A press on the icon starts the
 * shared preview player and a timer that repaints until the preview ends. The menu answers later
 * through cellMenuFinished, which tells the choices apart by number: 1 deletes, 1000 to 1999 picks
 * a pack, and from 2000 on are property lines.
 */
#include "library_ui/CellComponent.h"

#include "library/LibraryManager.h"
#include "library_ui/ContentLink.h"
#include "library_ui/DragImage.h"
#include "library_ui/LibraryServices.h"
#include "library_ui/LookIcons.h"
#include "library_ui/PreviewRequests.h"
#include "library_ui/ValueTreeTable.h"
#include "look/Palette.h"
#include "online/ApiSettings.h"
#include "online/ContentRequests.h"

namespace
{
bool isNameColumn (const juce::String& key) { return key.equalsIgnoreCase ("name") || key.equalsIgnoreCase ("title"); }

// The order of the keys is their priority. A property that is present wins even when empty; a void
// result means the row has none of them.
juce::var firstPresent (const juce::ValueTree& row, std::initializer_list<const char*> keys)
{
    for (auto* key : keys)
        if (row.hasProperty (key))
            return row[key];

    return {};
}

juce::String withTwoDigits (int value)
{
    const juce::String text (value);
    return text.length() == 1 ? "0" + text : text;
}

juce::String productName() { return ContentRequests::withoutFamilyPrefix (ContentRequests::productTitle); }
} // namespace

CellComponent::CellComponent (ValueTreeTable& ownerTable, juce::ValueTree rowToShow, const juce::String& key)
    : owner (ownerTable), row (std::move (rowToShow)), columnKey (key), services (LibraryServices::getShared())
{
    setRepaintsOnMouseActivity (true);
    setInterceptsMouseClicks (true, true);
}

// Clears the weak references first, so that their holders see null instead of a cell half
// destroyed.
CellComponent::~CellComponent() { masterReference.clear(); }

//==============================================================================
juce::String CellComponent::linkTextOf (const juce::ValueTree& row)
{
    // Presence decides, not content: an empty "path" still hides a download link.
    for (auto* key : {"path", "download_link", "preview_link"})
        if (row.hasProperty (key))
            return row[key].toString();

    return {};
}

juce::String CellComponent::previewSourceOf (const juce::ValueTree& row)
{
    juce::String text;

    for (auto* key : {"download_link", "preview_link", "path"})
    {
        // A missing property reads as empty text, so the loop moves on to the next key until it
        // meets a web address.
        text = row[key].toString();
        if (isWebAddress (text))
            return text;
    }

    // Without a web address, a positive id is turned into a download address, and this comes
    // before a local path.
    if (const int id = row["id"]; id > 0)
        return ApiSettings::getBaseAddress() + "audioclip/download/" + juce::String (id);

    // Holds the last key tried, "path", so this is the local file, or empty when the row has none.
    return text;
}

juce::String CellComponent::formatLength (int seconds)
{
    const auto s = seconds % 60;
    // Takes the whole hours out of the minutes: 3725 seconds give 62 - 60 = 2 minutes and so
    // "1:02:05", while 65 seconds give "01:05".
    const auto m = seconds / 60 - (seconds / 3600) * 60;
    const auto h = seconds / 3600;

    const auto minutesAndSeconds = withTwoDigits (m) + ":" + withTwoDigits (s);
    return h != 0 ? juce::String (h) + ":" + minutesAndSeconds : minutesAndSeconds;
}

juce::String CellComponent::displayTextFor (const juce::ValueTree& row, const juce::String& columnKey)
{
    const auto key = columnKey.equalsIgnoreCase ("user") ? juce::String ("user_name") : columnKey;
    // The "-" is also the mark for a missing value that the branches below test, so a stored "-"
    // is treated as missing too.
    juce::var value ("-");

    if (key.isNotEmpty())
    {
        if (row.hasProperty (key))
            value = row[key];
        else if (const auto child = row.getChildWithName (key); child.isValid() && child.getNumProperties() > 0)
            value = child[child.getPropertyName (0)];
    }

    const auto isDash = [&] { return value.toString() == "-"; };
    // A stand-in replaces the "-" only when the row has one, so a cell without its row still shows "-".
    const auto standIn = [&] (std::initializer_list<const char*> keys)
    {
        if (auto found = firstPresent (row, keys); !found.isVoid())
            value = found;
    };

    if (key.equalsIgnoreCase ("name") && isDash())
        standIn ({"title"});
    else if (key.equalsIgnoreCase ("preset") && isDash())
        standIn ({"preset", "preset_name", "presetName"});
    // An unknown tempo or length stays "-" rather than reading as 0.
    else if (key.equalsIgnoreCase ("bpm") && !isDash())
        value = juce::String ((int) value);
    else if (key.equalsIgnoreCase ("length") && !isDash())
        value = formatLength ((int) value);
    else if ((key.equalsIgnoreCase ("creator") || key.equalsIgnoreCase ("user_name")
              || key.equalsIgnoreCase ("producer") || key.equalsIgnoreCase ("artist"))
             && isDash())
        standIn ({"producer", "artist", "producer_name", "username", "user_name"});
    else if (key.equalsIgnoreCase ("pack"))
    {
        // Pack and group differ from the columns above: these properties win even when the row has
        // a value under the column's own key.
        if (row.hasProperty ("pack_name"))
            value = row["pack_name"];
        else if (row.hasProperty ("pack_subdir"))
            value = row["pack_subdir"];
    }
    else if (key.equalsIgnoreCase ("group"))
        standIn ({"group_subdir", "group_name", "group"});

    const auto text = value.toString();
    return text.substring (0, 1).toUpperCase() + text.substring (1);
}

bool CellComponent::isBeingPreviewed() const { return services->getPreview().isPreviewing (getPreviewSource()); }

bool CellComponent::showsPreviewIcon() const
{
    const auto source = getPreviewSource();
    // mouseDown asks this too, so a cell without the icon cannot start a preview.
    return source.isNotEmpty() && !source.endsWith (".fx") && isNameColumn (columnKey);
}

//==============================================================================
juce::Colour CellComponent::getTextColour() const
{
    // The steps build on each other: the online or local tint first, then the state of the link,
    // then the mouse highlight. The last test overrides them all.
    auto c = findColour (Palette::textColourId);
    const bool online = row.hasProperty ("download_link");

    c = online ? c.withMultipliedBrightness (1.2f).withRotatedHue (-0.15f) : c.withMultipliedSaturation (0.5f);

    const auto link = getLinkText();

    // The word "null" counts as no link, just like empty text.
    if (link.isEmpty() || link == "null")
        c = juce::Colour (0xFFFF0000).withSaturation (0.3f);
    else if (isWebAddress (link))
        // The cached copy follows the data folders' one rule; the row itself is not changed here.
        c = online && isExistingFile (localFileOfLink (juce::URL (link))) ? c.withMultipliedBrightness (1.2f)
                                                                          : c.withMultipliedBrightness (0.66f);

    if (isMouseOver (true))
        c = c.withRotatedHue (0.125f).withMultipliedBrightness (1.25f);

    // Replaces the colour instead of adjusting it, so a row whose preview is already on disk looks
    // the same with or without the mouse over it.
    if (const auto source = getPreviewSource();
        isWebAddress (source) && isExistingFile (localFileOfLink (juce::URL (source))))
        c = juce::Colour (0xFFADFF2F);

    return c;
}

void CellComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    auto text = getDisplayText();
    // A full path is cut down to its folder: "/Sounds/Drums/kick.wav" shows as "../Drums".
    if (juce::File::isAbsolutePath (text))
        text = "../" + juce::File (text).getParentDirectory().getFileName();

    int textX = 4;

    if (showsPreviewIcon())
    {
        // The icon sits in a square as wide as the cell is high, with a margin of 7: a cell 30
        // high gets a 16 x 16 icon and its text starts at 27. The mouse test below and the one in
        // mouseDown use the same width, so they must change together.
        const juce::Rectangle<float> square (7.0f, 7.0f, (float) h - 14.0f, (float) h - 14.0f);

        if (isBeingPreviewed())
        {
            const juce::Colour blue (0xFF0000FF);
            drawLookIcon (g, *this, IconPosition::stop, square, juce::RectanglePlacement::stretchToFit, 1.0f, blue,
                          blue.withMultipliedBrightness (1.8f));
        }
        else if (isMouseOver (true) && getMouseXYRelative().x < h)
        {
            const juce::Colour green (0xFF008000);
            drawLookIcon (g, *this, IconPosition::play, square, juce::RectanglePlacement::stretchToFit, 1.0f, green,
                          green.withMultipliedBrightness (1.4f));
        }
        else
        {
            drawLookIcon (g, *this, IconPosition::play, square, juce::RectanglePlacement::stretchToFit, 1.0f,
                          juce::Colour (0xFF555555), juce::Colour (0xFF555555));
        }

        textX = h - 3;
    }

    g.setColour (getTextColour());
    g.setFont (juce::Font (14.0f));
    g.drawText (text, juce::Rectangle<int> (textX, 4, w - textX - 4, h - 8), juce::Justification::centredLeft, true);

    g.setColour (findColour (Palette::panelColourId).withAlpha (0.8f));
    g.drawVerticalLine (w - 1, 0.0f, (float) h);
}

//==============================================================================
void CellComponent::mouseDown (const juce::MouseEvent& e)
{
    owner.setFocusedItem (row, false);

    if (services->isStaffUser() && e.mods.isRightButtonDown())
    {
        // The menu shows the packs the library knows; ask for the list again so the next one is current.
        services->getLibraryManager().getWebClient().listPacks (ContentRequests::productTitle);
        // Returns at once. The choice arrives later in cellMenuFinished, with a null cell if this
        // one has been deleted meanwhile.
        createStaffMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                         juce::ModalCallbackFunction::forComponent (cellMenuFinished, this));
    }

    auto& preview = services->getPreview();

    // The preview source depends on the row and not on the column, so a press anywhere in the
    // row's cells stops its preview. Starting one needs the icon's square.
    if (isBeingPreviewed())
    {
        preview.stop();
    }
    else if (showsPreviewIcon() && e.x < getHeight())
    {
        preview.play (getPreviewSource());
        startTimer (100);
    }

    repaint();
}

void CellComponent::timerCallback()
{
    // Only to take the stop icon away when the preview ends by itself.
    if (!isBeingPreviewed())
        stopTimer();

    repaint();
}

void CellComponent::mouseDoubleClick (const juce::MouseEvent&) { owner.setFocusedItem (row, true); }

void CellComponent::mouseDrag (const juce::MouseEvent& e)
{
    // A drag needs 10 pixels of movement, so a slightly shaky click stays a click. The first two
    // tests keep further mouse moves from starting a second drag.
    if (owner.isDragAndDropActive() || isDragAndDropActive() || juce::roundToInt (e.getDistanceFromDragStart()) < 10)
        return;

    auto label = row["title"].toString();
    if (label.isEmpty())
        label = row["name"].toString();

    startDragging (dragDescriptionOf (row), this, juce::ScaledImage (createDragImage (*this, label)), true);
}

//==============================================================================
juce::PopupMenu CellComponent::createStaffMenu() const
{
    juce::PopupMenu packs;

    for (const auto& pack : services->getLibraryManager().getPackListFor (productName()))
    {
        // Ids from 1000 on would read as property lines of the menu.
        const int id = pack["id"];
        // The item number is the pack's id plus 1000, so pack 42 becomes item 1042. The property
        // must be present, since a missing id would read as 0 and pass the range test. The row's
        // current pack is ticked.
        if (pack.hasProperty ("id") && id >= 0 && id < 1000)
            packs.addItem (id + 1000, pack["name"].toString(), true, pack["name"].toString() == row["pack"].toString());
    }

    juce::PopupMenu menu;
    menu.addSubMenu ("Packs", packs);
    menu.addItem (1, "Delete");

    if (row.isValid())
    {
        menu.addSeparator();

        // These lines only inform: cellMenuFinished does nothing for numbers from 2000 on.
        for (int i = 0; i < row.getNumProperties(); ++i)
            menu.addItem (2000 + i,
                          row.getPropertyName (i).toString() + ": " + row[row.getPropertyName (i)].toString());
    }

    return menu;
}

juce::URL CellComponent::deleteRequestFor (const juce::ValueTree& row)
{
    // The request carries the email of the signed-in user, or the logged-out one when there is
    // none.
    auto email = ApiSettings::getUserEmail();
    if (email.isEmpty())
        email = ApiSettings::getLoggedOutEmail();

    return ApiSettings::endpoint ("presets/delete/")
        .withParameter ("id", row["id"].toString())
        .withParameter ("preset_name", row["name"].toString())
        .withParameter ("email", email);
}

void CellComponent::cellMenuFinished (int result, CellComponent* cell)
{
    if (cell == nullptr)
        return;

    auto& client = cell->services->getLibraryManager().getWebClient();

    // A dismissed menu gives 0, which matches neither branch.
    if (result == 1)
    {
        // The request must be built before the row is dropped, since it reads the id and name from
        // it. Assigning an empty tree only lets go of this cell's handle: the cell shows "-" at
        // once, without waiting for the answer, and the table's own data is not changed.
        client.enqueueRequest (deleteRequestFor (cell->row), ApiRequestKind::fetch);
        cell->row = {};
        cell->repaint();
    }
    else if (result >= 1000 && result < 2000)
    {
        const int presetId = cell->row.getProperty ("id", -1);
        // Takes off the 1000 added in createStaffMenu, so item 1042 means pack 42 again.
        client.enqueueRequest (ContentRequests::addPresetToPack (presetId, result - 1000), ApiRequestKind::fetch);
    }
}
