#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

/** The rules of the update panel, apart from its drawing: which installer file belongs to a
    product's download address, what each product's button offers, when an unanswered versions
    request is asked again, and where the table's cells sit. Pure functions apart from the file
    look-ups their names say. Any thread.
*/
namespace UpdateRules
{
/** The name with every character but A-Z, a-z, 0-9 and "_" removed (user data children, product
    page links). */
juce::String legalProductName (const juce::String& productName);

/** The installer's file name for a download address: its last path segment, escapes decoded, "/"
    and "\" both separating. Empty (no installer) unless it is a plain legal file name ending in
    ".exe", ".msi" or ".pkg": no "..", no separators, nothing a path could climb out with. */
juce::String installerNameFor (const juce::String& downloadAddress);

/** The installer file in the folder for the address; an empty file when the address names none. */
juce::File installerFileFor (const juce::String& downloadAddress, const juce::File& updatesFolder);

/** True for the installer files the panel cleans up (".exe", ".msi", ".pkg", any letter case). */
bool isInstallerFile (const juce::File& file);

/** What a product's button offers. */
enum class Offer
{
    download,  // not installed, no installer yet
    getUpdate, // installed and older, no installer yet
    install,   // the installer is there
    upToDate,  // installed at the available version: disabled
    unchanged  // installed and newer than the service's: left as it was
};

/** The offer for a product; versions compare as 32-bit floats. */
Offer offerFor (bool installed, float installedVersion, float availableVersion, bool installerPresent);

/** The text of an offer ("Download", "Get Update", "Install", "Up To Date"; empty for unchanged). */
juce::String textOf (Offer offer);

/** The wait before the versions are asked again after the given number of unanswered requests in a
    row: 2 s, doubling, at most a minute. */
int retryDelayMs (int unansweredRequests);

/** Column width W of a panel of the width: (width - 40) / 4. */
float columnWidth (int panelWidth);
/** The cell of product row `row` (0-based) in column `column` (0 to 3). */
juce::Rectangle<int> cellBounds (int panelWidth, int row, int column);
/** The header of column `column`. */
juce::Rectangle<int> headerBounds (int panelWidth, int column);
/** The panel height that holds the rows: 34 + rows x 22 + 45. */
int neededHeight (int rows);
} // namespace UpdateRules
