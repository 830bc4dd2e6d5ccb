/*
 * Paints the small labelled picture for a drag and picks the text that the drag carries.
 */
#include "library_ui/DragImage.h"

#include "look/PaintHelpers.h"
#include "look/Palette.h"

juce::Image createDragImage (const juce::Component& source, const juce::String& label)
{
    juce::Image image (juce::Image::RGB, 200, 20, true);
    juce::Graphics g (image);

    drawPanel (g, image.getBounds().toFloat(), source.findColour (Palette::panelColourId));
    g.setColour (source.findColour (Palette::textColourId));
    g.setFont (12.0f);
    g.drawText (label, juce::Rectangle<int> (4, 4, 192, 12), juce::Justification::centredLeft, true);
    // The frame comes last, so neither panel nor text covers it.
    g.setColour (source.findColour (Palette::controlColourId));
    g.drawRect (image.getBounds(), 1);

    return image;
}

juce::String dragDescriptionOf (const juce::ValueTree& item)
{
    // A missing property reads as an empty string, so it is passed over like an empty one.
    for (auto* key : {"path", "download_link", "preview_link"})
        if (auto text = item[key].toString(); text.isNotEmpty())
            return text;

    return {};
}
