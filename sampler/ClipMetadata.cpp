/*
 * Turns an audio file's header into preset metadata, and a clip record into a file or a download
 * link. For metadata, readFileInfo copies tags, length and rate out of a short-lived reader, and
 * writeProperties then stores them in the tree, with names and keys reduced to identifier
 * characters. For records, resolveRecord prefers audio already on disk and falls back to a link.
 */
#include "sampler/ClipMetadata.h"

#include "core/LocalPath.h"
#include "core/LocalWebFiles.h"
#include "core/SafeAudioReader.h"

namespace
{
// Other characters are dropped, not replaced, so "My Loop-01" becomes "MyLoop01". The result can
// be empty, and different texts can end up equal.
juce::String keepIdentifierCharacters (const juce::String& text)
{
    juce::String result;

    for (auto character : text)
        if ((character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z')
            || (character >= '0' && character <= '9') || character == '_')
            result += juce::String::charToString (character);

    return result;
}

juce::File existingFileFor (const juce::var& pathText)
{
    const auto local = toLocalPath (pathText.toString());

    // Relative paths are turned away before a juce::File is built, since that class expects an
    // absolute path.
    if (local.isEmpty() || !juce::File::isAbsolutePath (local))
        return {};

    const juce::File file (local);
    // A directory does not count as a file and gives an empty result too.
    return file.existsAsFile() ? file : juce::File();
}
} // namespace

juce::String ClipMetadata::filteredName (const juce::String& nameWithoutExtension)
{
    return keepIdentifierCharacters (juce::File::createLegalFileName (nameWithoutExtension));
}

juce::String ClipMetadata::filteredKey (const juce::String& key) { return keepIdentifierCharacters (key); }

// info is filled only on success; on false the caller's values are unchanged.
bool ClipMetadata::readFileInfo (const juce::File& file, FileInfo& info)
{
    if (file == juce::File() || !file.existsAsFile())
        return false;

    const auto opened = SafeAudioReader::open (file);

    if (!opened.isOpen())
        return false;

    info.tags = opened.reader->metadataValues;
    info.lengthInSamples = opened.reader->lengthInSamples;
    info.sampleRate = opened.reader->sampleRate;
    return true;
}

// A ValueTree is a handle to shared data, so writing to this by-value copy changes the caller's
// tree. The null undo manager keeps these writes out of any undo history.
void ClipMetadata::writeProperties (juce::ValueTree meta, const juce::File& file, const FileInfo& info, float bpm)
{
    if (!meta.isValid())
        return;

    const auto name = filteredName (file.getFileNameWithoutExtension());
    const auto& tags = info.tags;
    const bool tagged = tags.size() > 0;

    // Tags go in first so that the fixed properties below win: a tag called "path" or "bpm" is
    // overwritten. A key left empty by the filter is skipped, as it cannot name a property.
    for (int i = 0; i < tags.size(); ++i)
        if (const auto key = filteredKey (tags.getAllKeys()[i]); key.isNotEmpty())
            meta.setProperty (key, tags.getAllValues()[i], nullptr);

    // The fallback is for a missing key only; a tag that is present but empty stays empty.
    const auto tagOr = [&tags] (const char* key, const juce::String& fallback)
    { return tags.containsKey (key) ? tags.getValue (key, {}) : fallback; };

    // The seconds of the file at its own rate: the player's rate may differ until it resamples.
    const auto seconds = info.sampleRate > 0.0 ? (double) info.lengthInSamples / info.sampleRate : 0.0;

    meta.setProperty ("filename", name, nullptr);
    meta.setProperty ("path", file.getFullPathName(), nullptr);
    meta.setProperty ("title", tagged ? tagOr ("TIT2", name) : name, nullptr);
    meta.setProperty ("artist", tagged ? tagOr ("TPE1", "unknown") : juce::String ("Unknown"), nullptr);
    meta.setProperty ("album", tagged ? tagOr ("TALB", "unknown") : juce::String(), nullptr);
    meta.setProperty ("duration", seconds, nullptr);
    meta.setProperty ("length", seconds, nullptr);

    // An existing "loop_start" protects "loop_end" as well, so the pair is not mixed from two
    // sources.
    if (tags.containsKey ("Loop0Start") && !meta.hasProperty ("loop_start"))
    {
        meta.setProperty ("loop_start", tags.getValue ("Loop0Start", {}), nullptr);
        meta.setProperty ("loop_end", tags.getValue ("Loop0End", {}), nullptr);
    }

    meta.setProperty ("bpm", (double) bpm, nullptr);
    meta.setProperty ("tempo", (double) bpm, nullptr);
}

ClipMetadata::RecordTarget ClipMetadata::resolveRecord (const juce::ValueTree& record,
                                                        const juce::String& serviceBaseAddress)
{
    // A stored path whose file is gone does not end the search; the next key is tried.
    for (const auto* key : {"audioFile", "path"})
        if (record.hasProperty (key))
            if (const auto file = existingFileFor (record[key]); file != juce::File())
                return {file, {}};

    for (const auto* key : {"download_link", "preview_link"})
    {
        if (!record.hasProperty (key))
            continue;

        const juce::URL link (record[key].toString());
        const auto local = getLocalFileForUrl (link, serviceBaseAddress);

        if (local != juce::File() && local.existsAsFile())
            return {local, {}};

        // The first link key present decides: with "download_link" in the record, "preview_link"
        // is not looked at.
        return {{}, link};
    }

    // Both members are empty here, so callers must expect neither a file nor a link.
    return {};
}
