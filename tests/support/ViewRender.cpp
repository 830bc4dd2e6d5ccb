/*
 * Paints components into images and saves them as PNG files; a failed write or a one-colour
 * picture is reported as a test failure without ending the test.
 */
#include "tests/support/ViewRender.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace gravik::test
{
juce::File renderFolder()
{
    const juce::File folder (GRAVIK_RENDER_DIR);
    folder.createDirectory();
    return folder;
}

int countColours (const juce::Image& image, int limit)
{
    std::unordered_set<juce::uint32> seen;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            seen.insert (pixels.getPixelColour (x, y).getARGB());
            if ((int) seen.size() >= limit)
                return limit;
        }
    return (int) seen.size();
}

juce::Image renderToPng (juce::Component& component, const juce::String& name)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    const auto file = renderFolder().getChildFile (name + ".png");
    // FileOutputStream appends to an existing file, so without this a second run would leave the
    // old picture at the front.
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
            ADD_FAILURE() << "could not write " << file.getFullPathName();
    }
    // A limit of 2 is enough to tell one colour from several and ends the pixel scan at the second
    // colour.
    EXPECT_GT (countColours (image, 2), 1) << name << " rendered as one colour";
    return image;
}
} // namespace gravik::test
