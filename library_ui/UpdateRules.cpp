/*
 * Turns plain values into what an update panel needs: an installer file from a download address, a
 * button offer from versions, a retry wait and the table geometry. installerFileFor builds a path
 * only from a name installerNameFor has accepted, and textOf words what offerFor decides. Headers
 * and cells both take their width from columnWidth, so they line up at any panel width.
 */
#include "library_ui/UpdateRules.h"

#include "core/LocalWebFiles.h"

namespace UpdateRules
{
juce::String legalProductName (const juce::String& productName)
{
    return productName.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

juce::String installerNameFor (const juce::String& downloadAddress)
{
    if (downloadAddress.trim().isEmpty())
        return {};

    // The query is left out, so the name can only come from the path. removeEscapeChars turns "+"
    // into a space, hence the "%2B", which decodes back to a plus: a path ending in
    // "My%20App+1.exe" becomes "My App+1.exe".
    auto path = juce::URL (downloadAddress).getSubPath (false);
    path = juce::URL::removeEscapeChars (path.replace ("+", "%2B")).replaceCharacter ('\\', '/');
    const auto name = path.fromLastOccurrenceOf ("/", false, false);

    // Decoding can bring back separators or "..": only a name that is already legal as it stands passes.
    if (name.isEmpty() || makeLegalSingleName (name) != name || name.containsAnyOf ("/\\:"))
        return {};

    // Each extension is four characters long, so the length test turns down a bare ".exe".
    for (auto extension : {".exe", ".msi", ".pkg"})
        if (name.endsWithIgnoreCase (extension) && name.length() > 4)
            return name;

    return {};
}

juce::File installerFileFor (const juce::String& downloadAddress, const juce::File& updatesFolder)
{
    const auto name = installerNameFor (downloadAddress);
    return name.isEmpty() ? juce::File() : childFileInside (updatesFolder, {name});
}

bool isInstallerFile (const juce::File& file)
{
    for (auto extension : {".exe", ".msi", ".pkg"})
        if (file.getFileName().endsWithIgnoreCase (extension))
            return true;

    return false;
}

Offer offerFor (bool installed, float installedVersion, float availableVersion, bool installerPresent)
{
    // The versions play no part while the product is not installed.
    if (!installed)
        return installerPresent ? Offer::install : Offer::download;

    if (installedVersion < availableVersion)
        return installerPresent ? Offer::install : Offer::getUpdate;

    return installedVersion == availableVersion ? Offer::upToDate : Offer::unchanged;
}

juce::String textOf (Offer offer)
{
    switch (offer)
    {
        case Offer::download:
            return "Download";
        case Offer::getUpdate:
            return "Get Update";
        case Offer::install:
            return "Install";
        case Offer::upToDate:
            return "Up To Date";
        case Offer::unchanged:
            break;
    }

    return {};
}

int retryDelayMs (int unansweredRequests)
{
    // Counts 1, 2 and 5 wait 2000, 4000 and 32000 ms; 6 would give 64000 and is cut to 60000.
    // Limiting the shift to 0 to 5 makes a count of 0 wait 2000 as well and keeps a large one from
    // overflowing.
    return juce::jmin (60000, 2000 << juce::jlimit (0, 5, unansweredRequests - 1));
}

float columnWidth (int panelWidth) { return ((float) panelWidth - 40.0f) * 0.25f; }

juce::Rectangle<int> cellBounds (int panelWidth, int row, int column)
{
    const auto w = columnWidth (panelWidth);
    // In a panel 440 wide a column is 100, so row 2, column 1 sits at x 120, y 78 and is 98 x 20,
    // which leaves 2 pixels between neighbours both ways.
    return {(int) ((float) column * w + 20.0f), 34 + 22 * row, (int) (w - 2.0f), 20};
}

juce::Rectangle<int> headerBounds (int panelWidth, int column)
{
    const auto w = columnWidth (panelWidth);
    return {(int) ((float) column * w + 20.0f), 10, (int) w, 20};
}

int neededHeight (int rows) { return 34 + rows * 22 + 45; }
} // namespace UpdateRules
