/*
 * Shows one pack as a tile and sends its searches, downloads and cover uploads to the shared web
 * client. takeSnapshot() copies the pack's properties into `shown`, and the other methods work
 * from that copy rather than from the live tree. A cover passes through loadCover(), perhaps
 * several times: a missing file is queued for download, and each change message from the client
 * makes the tile look again until imagePath is set.
 */
#include "library_ui/PackItem.h"

#include "core/SharedConstants.h"
#include "library/LibraryManager.h"
#include "library_ui/BrowserResults.h"
#include "library_ui/ContentLink.h"
#include "library_ui/LibraryServices.h"
#include "library_ui/LookIcons.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "online/ApiSettings.h"

using PackItem = SearchCols::PackColumn::PackItem;

namespace
{
/** Fully opaque, unless the colour is fully transparent (then it stays so). */
juce::Colour opaque (juce::Colour c) { return c.getAlpha() == 0 ? c : c.withAlpha ((juce::uint8) 255); }

// "image_link" wins over "artwork_link". With neither the result is empty, and loadCover() leaves
// the tile without a cover.
juce::String coverLinkOf (const juce::ValueTree& pack)
{
    auto link = pack["image_link"].toString();
    return link.isNotEmpty() ? link : pack["artwork_link"].toString();
}
} // namespace

// webClient is a plain pointer reached through `services`, so `services` must be declared before
// it, and holding the shared pointer keeps the library in place while the tile lives.
PackItem::PackItem (juce::ValueTree packToShow)
    : pack (std::move (packToShow)), services (LibraryServices::getShared()),
      webClient (&services->getLibraryManager().getWebClient())
{
    // The tile has no parent yet, so a look set on the browser around it is not consulted. The
    // button copies the drawable, so the icon may go at the end of the statement.
    if (auto icon = copyLookIcon (*this, IconPosition::list))
        exploreButton.setImages (icon.get());
    exploreButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffd700));
    exploreButton.setColour (Palette::controlColourId, juce::Colour (0xffffd700));
    exploreButton.setTooltip ("Explore");
    addAndMakeVisible (exploreButton);

    if (auto icon = copyLookIcon (*this, IconPosition::downloadTray))
        downloadButton.setImages (icon.get());
    downloadButton.setTooltip ("Download");
    addAndMakeVisible (downloadButton);

    exploreButton.onClick = [this] { explorePack(); };
    downloadButton.onClick = [this] { downloadInstaller(); };

    // A finished cover download is noticed here, so the tile shows it without waiting for a repaint.
    webClient->addChangeListener (this);

    // The snapshot comes first, because refreshImage() reads the cover link from it. It also means
    // that a tile has to be made with the browser lock held.
    takeSnapshot();
    refreshImage();
}

// The client is shared and can outlive the tile, so it must not keep a listener that has gone.
PackItem::~PackItem() { webClient->removeChangeListener (this); }

void PackItem::takeSnapshot()
{
    // Assigning the tree would only make a second handle to the node that the search thread
    // changes. A new tree with copied properties is independent of it; the rows are merely
    // counted.
    shown = juce::ValueTree (pack.getType());
    shown.copyPropertiesFrom (pack, nullptr);
    rowCount = pack.getChildWithName ("presets").getNumChildren();
    updateButtons();
    repaint();
}

juce::String PackItem::getTitle() const
{
    auto title = shown["name"].toString();
    return title.isNotEmpty() ? title : shown["pack_name"].toString();
}

int PackItem::getPresetCount() const
{
    // A missing or zero "preset_count" falls back on the rows: with 0 stated and 12 rows filed,
    // the tile says 12.
    const int count = shown.getProperty ("preset_count", 0);
    return count != 0 ? count : rowCount;
}

bool PackItem::isSpecialPack() const
{
    const auto name = shown["name"].toString();
    return name == BrowserResults::allPackName || name == BrowserResults::userPackName;
}

//==============================================================================
void PackItem::refreshImage()
{
    // Emptying the path is what lets loadCover() run again. The old image stays on the tile until
    // another is loaded.
    imagePath.clear();
    loadCover();
}

void PackItem::loadCover()
{
    if (imagePath.isNotEmpty())
        return;

    const auto link = coverLinkOf (shown);
    if (link.isEmpty())
        return;

    const juce::URL address (link);
    const auto local = localFileOfLink (address);

    if (!isExistingFile (local))
    {
        webClient->downloadFile (address); // a link already queued is not queued twice
        return;
    }

    // The path stays empty here, so the file is left alone and looked at again at the next change
    // message.
    if (juce::ImageFileFormat::findImageFormatForFileExtension (local) == nullptr)
        return;

    // Set before decoding, so a cover that does not decode counts as done too. Otherwise each
    // change message would fetch the broken file again; now only refreshImage() does.
    imagePath = local.getFullPathName();

    // A private copy: the cache's image is shared with every tile of the same cover.
    image = juce::ImageCache::getFromFile (local).createCopy();

    if (image.isValid())
    {
        // Done once on the copy, so paint() can draw the cover without setting an opacity.
        image.multiplyAllAlphas (0.5f);
    }
    else if (local.isAChildOf (SharedConstants::downloadsFolder()))
    {
        // A broken download: gone, so the next refresh fetches it again. Only our own download folder
        // is ever touched, and a file there is complete (downloads are moved in when finished).
        local.deleteFile();
    }

    repaint();
}

void PackItem::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The message does not say which download has finished, so a tile still without a cover checks
    // for its own file.
    if (imagePath.isEmpty())
        loadCover();
}

//==============================================================================
void PackItem::explorePack()
{
    const int id = shown.getProperty ("id", 0);

    // "producer" marks a clip pack and is tested first, as such a pack may have an "id" as well.
    // With neither property nothing is asked.
    if (shown.hasProperty ("producer"))
        webClient->searchAudio (id, 1);
    else if (shown.hasProperty ("id"))
        webClient->getPresets (id);
}

void PackItem::downloadInstaller()
{
    // The button is hidden in this case, but the method is public and can be called without it.
    if (!shown.hasProperty ("installer_link_win"))
        return;

    const juce::URL link (shown["installer_link_win"].toString());

    // Only from the web service, into the download folder; an installer is never started from here.
    if (juce::URL::isProbablyAWebsiteURL (link.toString (true)))
        webClient->downloadFile (link);
}

bool PackItem::isInterestedInFileDrag (const juce::StringArray&) { return services->isStaffUser(); }

juce::URL PackItem::coverUploadRequest (const juce::ValueTree& pack, const juce::File& image)
{
    const auto path = pack.hasProperty ("producer") ? "clips/pack/update/" : "presets/pack/update/";
    return ApiSettings::endpoint (path)
        .withParameter ("id", juce::String ((int) pack.getProperty ("id", 0)))
        .withFileToUpload ("pack_image", image, "image");
}

void PackItem::filesDropped (const juce::StringArray& files, int, int)
{
    if (!services->isStaffUser())
        return;

    // Only the first of several files counts. An empty list gives an empty string, which fails the
    // test below.
    const auto path = files[0];
    if (!path.endsWith ("png") && !path.endsWith ("jpeg"))
        return;

    webClient->enqueueRequest (coverUploadRequest (shown, juce::File (path)), ApiRequestKind::fetch);

    const int id = shown.getProperty ("id", 0);
    if (shown.hasProperty ("producer"))
        webClient->getPackInfo (id);
    else
        webClient->getPack (id);
}

//==============================================================================
std::pair<juce::Rectangle<int>, juce::Rectangle<int>> PackItem::buttonBounds (int w, int h)
{
    // The spacing leaves room for three buttons, of which two are used. A tile of 120 by 120 has s
    // = 20 and d = 15, so the buttons stand at x 15 and 50, y 96. At height 60 y becomes 66, below
    // the tile's edge.
    const auto s = w / 6;
    const auto d = (double) (w - 3 * s) / 4.0;
    const auto y = h / 2 + w / 2 - s - 4;

    return {{(int) d, y, s, s}, {(int) (2.0 * d + s), y, s, s}};
}

void PackItem::updateButtons()
{
    const auto special = isSpecialPack();
    exploreButton.setVisible (!special);
    downloadButton.setVisible (!special && shown.hasProperty ("installer_link_win"));
}

void PackItem::resized()
{
    const auto [explore, download] = buttonBounds (getWidth(), getHeight());
    exploreButton.setBounds (explore);
    downloadButton.setBounds (download);
    updateButtons();
}

void PackItem::paint (juce::Graphics& g)
{
    updateShiftedColours();
    const auto w = getWidth(), h = getHeight();
    const auto base = findColour (Palette::panelColourId);
    const auto text = findColour (Palette::textColourId);

    // Selection takes precedence over the mouse. isMouseOver (true) counts the child buttons too,
    // so the tile stays lit while the mouse is on one of them.
    if (selected)
        g.fillAll (opaque (base.withMultipliedBrightness (1.25f)));
    else if (isMouseOver (true))
        g.fillAll (base);
    else
        g.fillAll (opaque (base.withMultipliedBrightness (0.66f)));

    // The cover's area is a square as wide as the tile, centred on its height. In a tile of 120 by
    // 60 it starts at y -30, so 30 pixels are cut off above and below. Smaller covers are not
    // enlarged.
    if (image.isValid())
        g.drawImageWithin (image, 0, -(w - h) / 2, w, w,
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);

    const auto title = getTitle();

    if (title == BrowserResults::allPackName)
    {
        const auto veil = findColour (Palette::deepBackgroundColourId);
        // A radial veil, from 80% opacity (204 of 255) near the centre to 45% (115) further out.
        g.setGradientFill (juce::ColourGradient (veil.withAlpha ((juce::uint8) 204), 0.52f * w, 0.52f * h,
                                                 veil.withAlpha ((juce::uint8) 115), 0.85f * w, 0.85f * h, true));
        g.fillAll();
    }

    g.setColour (text);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawFittedText (title, getLocalBounds(), juce::Justification::centred, 1);

    if (!isSpecialPack())
    {
        // Zero on a square tile, where the count stands at y 4. In a tile of 120 by 60 it is -30,
        // which puts the text above the upper edge and so out of sight.
        const auto m = h / 2 - w / 2;
        g.setFont (juce::Font (14.0f));
        g.drawText (juce::String (getPresetCount()) + " presets", juce::Rectangle<int> (4, m + 4, w / 2, 10),
                    juce::Justification::centredLeft, true);
    }

    drawControlOutline (g, *this);
    drawMouseHighlight (g, *this);

    // Drawn last, so that neither the cover nor the highlight hides the frame.
    if (selected)
    {
        g.setColour (text.withAlpha ((juce::uint8) 84));
        g.drawRect (juce::Rectangle<float> (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f), 2.0f);
    }
}
