#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/** Where a result item of the browser (a preset, clip or sample record) lives: its web address, the
    local file that address maps to, and the small tests the rows and cells share. Pure functions
    apart from the file-system look-ups their names say. Any thread.
*/

/** The item's web address: from its "asset" child when it has one, else from the item; that tree's
    "download_link" when the property is there (even empty), else its "preview_link", else empty. */
juce::URL getContentLink (const juce::ValueTree& item);

/** Where the content behind a web address is stored on disk (the data folders' rule for the
    configured service); an empty file for an empty address or one that cannot be mapped safely.
    Downloads nothing. */
juce::File localFileOfLink (const juce::URL& link);

/** True when the path names an existing file (not a folder); false for an empty path. */
bool isExistingFile (const juce::File& file);

/** True when the path's extension (from its last "." after its last separator) is exactly one of
    the shared audio extensions; letter case counts, so ".WAV" is not audio. */
bool isAudioFileName (const juce::String& path);

/** True for text that reads as a web address, never for an absolute local path. */
bool isWebAddress (const juce::String& text);
