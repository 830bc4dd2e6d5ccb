/*
 * Turns web addresses into places below the data folders. getLocalFileForUrl() picks the folder
 * and the list of names, from the query parameters for preset downloads and from the decoded path
 * otherwise. childFileInside() then builds the file one name at a time, passing each through
 * makeLegalSingleName(). A refusal at any step travels back as an empty text or an empty file, so
 * callers have to test for that before using the result.
 */
#include "core/LocalWebFiles.h"

#include "core/SharedConstants.h"

#include <optional>

namespace
{
#if JUCE_WINDOWS
bool isReservedWindowsName (const juce::String& name)
{
    auto stem = name.upToFirstOccurrenceOf (".", false, false).trim().toUpperCase();

    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;

    // Only a single digit after the prefix counts: "com1.wav" is refused, while "COM10" passes
    // because its stem has five characters.
    return (stem.startsWith ("COM") || stem.startsWith ("LPT")) && stem.length() == 4
           && juce::CharacterFunctions::isDigit (stem.getLastCharacter());
}
#endif

juce::String withoutControlCharacters (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (*p >= 0x20 && *p != 0x7f)
            result << juce::String::charToString (*p);

    return result;
}

/** The decoded path of the address split into its parts; nullopt when a part climbs out. */
std::optional<juce::StringArray> pathPartsOf (const juce::String& subPath)
{
    auto decoded = juce::URL::removeEscapeChars (subPath);

    juce::StringArray parts;
    // Splitting comes after decoding, so an escaped separator such as "%2F" divides parts as well,
    // and an escaped ".." is seen by the check below.
    parts.addTokens (decoded.replaceCharacter ('\\', '/'), "/", {});

    juce::StringArray kept;

    for (auto& part : parts)
    {
        if (part.isEmpty() || part == ".")
            continue;

        // Trimmed for the comparison, so dots with blanks around them refuse the address too.
        if (part.trim() == "..")
            return std::nullopt;

        kept.add (part);
    }

    return kept;
}

juce::File clipBesidePreview (const juce::File& preview)
{
    auto stem = preview.getFileNameWithoutExtension();
    // "kick_p.mp3" has the stem "kick_p" and so looks for "kick" plus each extension; a bare
    // "_p.mp3" leaves nothing and keeps the preview.
    auto clipName = stem.dropLastCharacters (2); // the "_p" of the preview copy

    if (clipName.isEmpty())
        return preview;

    for (auto& extension : SharedConstants::audioFileExtensions())
    {
        auto candidate = preview.getSiblingFile (clipName + extension);

        if (candidate.existsAsFile())
            return candidate;
    }

    return preview;
}
} // namespace

juce::String makeLegalSingleName (const juce::String& name)
{
    auto legal = withoutControlCharacters (juce::File::createLegalFileName (name)).trim();

    // A leading "~" would make the framework read the name as the home folder.
    while (legal.startsWithChar ('~'))
        legal = legal.substring (1).trimStart();

#if JUCE_WINDOWS
    // Windows itself ignores dots and blanks at the end of a name, so they go here to make the
    // returned name match the one on disk.
    legal = legal.trimCharactersAtEnd (". ");

    if (isReservedWindowsName (legal))
        return {};
#endif

    if (legal.isEmpty() || legal == "." || legal == "..")
        return {};

    return legal;
}

juce::File childFileInside (const juce::File& folder, const juce::StringArray& names)
{
    if (folder == juce::File() || names.isEmpty())
        return {};

    auto file = folder;

    for (auto& name : names)
    {
        auto legal = makeLegalSingleName (name);

        if (legal.isEmpty())
            return {};

        file = file.getChildFile (legal);
    }

    // Checks the finished path as a whole, in addition to the checks on each name.
    return file.isAChildOf (folder) ? file : juce::File();
}

juce::File getLocalFileForUrl (const juce::URL& url, const juce::String& serviceBaseAddress)
{
    if (url.isEmpty())
        return {};

    auto address = url.toString (false);

    if (serviceBaseAddress.isNotEmpty() && address == serviceBaseAddress + "presets/download_preset/")
    {
        auto parameterValue = [&url] (const char* name)
        {
            auto index = url.getParameterNames().indexOf (name);
            return index >= 0 ? url.getParameterValues()[index] : juce::String();
        };

        auto productName = parameterValue ("product_name");
        auto presetName = parameterValue ("preset_name");

        if (productName.equalsIgnoreCase ("SFZ"))
            return childFileInside (SharedConstants::sampleBanksFolder(), {presetName});

        // Tested before the extension is added, because ".fx" alone would pass as a legal name.
        if (presetName.isEmpty())
            return {};

        return childFileInside (SharedConstants::presetsFolder(), {productName, presetName + ".fx"});
    }

    auto parts = pathPartsOf (url.getSubPath (false));

    if (!parts.has_value() || parts->isEmpty())
        return {};

    // The text searched includes the query parameters, so "audio-market" there also selects the
    // "API" folder.
    if (url.toString (true).contains ("audio-market"))
        parts->insert (0, "API");

    auto file = childFileInside (SharedConstants::downloadsFolder(), *parts);

    if (file.getFileName().endsWith ("_p.mp3"))
        return clipBesidePreview (file);

    return file;
}
