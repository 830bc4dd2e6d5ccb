#pragma once

#include <juce_core/juce_core.h>

/** Where content downloaded from the web service lives on disk, and the rule that keeps every name
    taken from a web address or a web answer inside its own data folder.

    Preset downloads land in the "Presets" (or, for sample banks, "SampleBanks") data folder; every
    other download lands below "Downloads", at the path its address names. The web client asks this
    where to write a download; the preset code and the library ask it whether an item is already on
    disk (it is exactly when the file exists). Nothing here creates folders or files.
*/

/** The name as a legal single file name: characters that separate or break paths are dropped,
    control characters removed, blanks trimmed and a leading "~" removed. Returns an empty text
    (refused) when nothing usable is left or the name is "." or "..". On Windows its reserved device
    names are refused as well. */
juce::String makeLegalSingleName (const juce::String& name);

/** folder / names[0] / names[1] / ... with each name made legal; an empty file when a name is
    refused or the result would not lie inside the folder. */
juce::File childFileInside (const juce::File& folder, const juce::StringArray& names);

/** The local file that holds, or would hold, the content behind a web address. An empty file when
    the address cannot be mapped safely (a name that is refused, a path that climbs out of its
    folder, an address with no path).

    - The service's preset-download endpoint (serviceBaseAddress + "presets/download_preset/"):
      "Presets" / product_name / (preset_name + ".fx"), or "SampleBanks" / preset_name when the
      product is "SFZ" in any letter case.
    - Any other address: its path after the host, decoded ("+" as a blank, "%xx" escapes), as a path
      inside "Downloads", below "API" when the address contains "audio-market". Both "/" and "\"
      separate folders; "." parts are skipped and a ".." part refuses the address.
    - A preview copy (a name ending in "_p.mp3") gives the full clip beside it instead when one
      exists, trying the audio extensions in their list order. */
juce::File getLocalFileForUrl (const juce::URL& url, const juce::String& serviceBaseAddress);
