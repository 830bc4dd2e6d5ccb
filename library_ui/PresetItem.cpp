/*
 * Turns an item's properties into what a browser row draws, plays and drags. `previewSourceOf` and
 * `localFileOf` check the disk on each call, and `paint` and `mouseDown` ask them afresh, so the
 * row keeps no file state that could go stale. The mouse handlers, the timer and `paint` share the
 * highlight through `fadeCounter`: entering or leaving resets it, the timer counts it up and
 * `paint` turns it into brightness. `showItem` ends a running fade when the row is given another
 * item.
 */
#include "library_ui/PresetItem.h"

#include "core/LocalWebFiles.h"
#include "core/SharedConstants.h"
#include "library_ui/ContentLink.h"
#include "library_ui/DragImage.h"
#include "library_ui/LibraryServices.h"
#include "library_ui/LookIcons.h"
#include "library_ui/PreviewRequests.h"
#include "look/Palette.h"

using PresetItem = SearchCols::PresetColumn::PresetItem;

namespace
{
// At 10 ms a tick, 50 ticks make a fade of 500 ms. A counter at or above this means no highlight.
constexpr int fadeTicks = 50;

// A relative or empty path becomes an empty File here, because juce::File expects absolute paths
// and would otherwise resolve it against the working directory.
juce::File fileOfPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

bool isAudioOnDisk (const juce::File& file)
{
    return isExistingFile (file) && isAudioFileName (file.getFullPathName());
}
} // namespace

PresetItem::PresetItem (juce::ValueTree itemToShow)
    : item (std::move (itemToShow)), services (LibraryServices::getShared())
{
}

PresetItem::~PresetItem() { stopTimer(); }

void PresetItem::showItem (juce::ValueTree itemToShow, int rowIndex, bool isSelected)
{
    row = rowIndex;

    // ValueTree comparison asks whether both refer to the same node, not whether their contents
    // match, so an identical copy counts as another item and ends the fade.
    if (item != itemToShow)
    {
        item = std::move (itemToShow);
        stopTimer();
        fadeCounter = fadeTicks;
        repaint();
    }

    if (selected != isSelected)
    {
        selected = isSelected;
        repaint();
    }
}

//==============================================================================
juce::String PresetItem::previewSourceOf (const juce::ValueTree& item)
{
    const auto link = getContentLink (item);

    auto file = fileOfPath (item["path"].toString());
    if (!isAudioOnDisk (file))
        file = localFileOfLink (link);

    if (isAudioOnDisk (file))
        return file.getFullPathName();

    return link.toString (true);
}

juce::File PresetItem::localFileOf (const juce::ValueTree& item)
{
    const auto link = getContentLink (item);
    auto local = localFileOfLink (link);

    // Later keys overwrite earlier ones: if both "path" and "originalFile" exist on disk,
    // "originalFile" is the result. An item without a "path" property skips all three.
    if (link.isEmpty() && item.hasProperty ("path"))
        for (auto* key : {"path", "source", "originalFile"})
            if (const auto file = fileOfPath (item[key].toString()); isExistingFile (file))
                local = file;

    const auto product = item["product_name"].toString();
    const auto packName = item["pack"].toString();
    const auto name = displayNameOf (item);

    // A preset file found here replaces whatever was found above. Product "Synth", pack "User" and
    // name "Pad" look for Synth/User/Pad.fx inside the presets folder; with one of the three
    // empty, no lookup is made.
    if (product.isNotEmpty() && packName.isNotEmpty() && name.isNotEmpty())
        if (const auto preset = childFileInside (SharedConstants::presetsFolder(), {product, packName, name + ".fx"});
            isExistingFile (preset))
            local = preset;

    return isExistingFile (local) ? local : juce::File();
}

juce::String PresetItem::displayNameOf (const juce::ValueTree& item)
{
    return item.hasProperty ("title") ? item["title"].toString() : item["name"].toString();
}

bool PresetItem::showsPlayIcon (const juce::ValueTree& item)
{
    return (item.hasProperty ("title") && (item.hasProperty ("path") || item.hasProperty ("preview_link")))
           || item.getChildWithName ("asset").hasProperty ("preview_link");
}

//==============================================================================
void PresetItem::mouseDown (const juce::MouseEvent& e)
{
    // Only x from 0 to 19 previews, which in a 20-pixel row is the square where `paint` puts the
    // play icon.
    if (juce::roundToInt (e.position.x) >= 20)
        return;

    if (const auto source = previewSourceOf (item); source.isNotEmpty())
        services->getPreview().play (source);
}

void PresetItem::mouseDrag (const juce::MouseEvent& e)
{
    // A press that wanders up to 9 pixels stays a click. The first test keeps further mouse moves
    // from starting a second drag while one is running.
    if (isDragAndDropActive() || juce::roundToInt (e.getDistanceFromDragStart()) <= 9)
        return;

    auto label = item["title"].toString();
    if (label.isEmpty())
        label = item["name"].toString();

    startDragging (dragDescriptionOf (item), this, juce::ScaledImage (createDragImage (*this, label)), true);
}

void PresetItem::mouseEnter (const juce::MouseEvent&)
{
    // The timer must stop here, or a fade begun by an earlier exit would go on counting under the
    // mouse.
    fadeCounter = 0;
    stopTimer();
    repaint();
}

void PresetItem::mouseExit (const juce::MouseEvent&)
{
    // The light fades out over about half a second.
    fadeCounter = 0;
    startTimer (10);
    repaint();
}

void PresetItem::timerCallback()
{
    if (fadeCounter >= fadeTicks)
    {
        stopTimer();
        return;
    }

    ++fadeCounter;
    repaint();
}

void PresetItem::paint (juce::Graphics& g)
{
    updateShiftedColours();
    const auto w = getWidth(), h = getHeight();
    const auto base = findColour (Palette::panelColourId);

    auto colour =
        base.withMultipliedBrightness (0.75f).withAlpha (base.getAlpha() == 0 ? (juce::uint8) 0 : (juce::uint8) 255);

    const auto link = getContentLink (item);
    const auto local = localFileOf (item);
    const bool onDisk = local != juce::File();

    // An item that is not on disk loses the panel colour: a quarter-opaque red when it has no link
    // either, black when it can still be fetched from its link.
    if (!onDisk)
        colour = (link.isEmpty() ? juce::Colours::red : juce::Colours::black).withAlpha ((juce::uint8) 64);

    // Selection wins over hover, and hover over the fade. The fade runs from 1.5 down to 1.0: at
    // tick 25 the factor is 1.5 - 0.5 * 25 / 50 = 1.25.
    if (selected)
        colour = colour.withMultipliedBrightness (2.0f);
    else if (isMouseOver (false))
        colour = colour.withMultipliedBrightness (1.5f);
    else if (fadeCounter < fadeTicks)
        colour = colour.withMultipliedBrightness (1.5f - 0.5f * (float) fadeCounter / (float) fadeTicks);

    g.fillAll (colour);

    const auto fitted = juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize;

    if (!onDisk && !link.isEmpty())
        drawLookIcon (g, *this, IconPosition::cloud, {(float) (w - h), 0.1f * h, 0.8f * h, 0.8f * h}, fitted, 0.5f);

    // The 25 pixels kept free on the right hold the online icon: in a 300 by 20 row the text ends
    // at 277 and the icon starts at 280. With a play icon the text starts at h instead of 2.
    juce::Rectangle<int> textArea (2, 0, w - 25, h);

    if (showsPlayIcon (item))
    {
        drawLookIcon (g, *this, IconPosition::play, {4.0f, 4.0f, (float) h - 8.0f, (float) h - 8.0f}, fitted, 0.5f);
        textArea = {h, 0, w - h - 25, h};
    }

    const auto text = findColour (Palette::textColourId);
    g.setColour (text);
    g.setFont (juce::Font (14.0f));
    g.drawText (displayNameOf (item), textArea, juce::Justification::centredLeft, true);

    // Brightening cannot show the selection of a row drawn in black (online, not on disk): a frame can.
    if (selected)
    {
        g.setColour (text.withAlpha (0.5f));
        g.drawRect (getLocalBounds(), 1);
    }
}
