#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>

/** The two conversions between a sample player's clip and the data that describes it.

    From a clip's file to the player's preset metadata ("meta"): the file's name, path, tags
    (title, artist, album and every other entry its reader reports), length, sampler loop and a tempo
    guess, where the preset browser, the save panel and the upload find them.

    From a clip record (of the content library or a web answer: "audioFile", "path",
    "download_link", "preview_link") to the local file that holds its audio, or else to the link
    whose download would bring it.

    Message thread (the metadata tree belongs to it); the file reads are short (headers only).
*/
class ClipMetadata
{
public:
    /** The file's tags and length as its reader reports them. */
    struct FileInfo
    {
        juce::StringPairArray tags; // compared without regard to case, as the readers fill them
        juce::int64 lengthInSamples = 0;
        double sampleRate = 0.0;
    };

    /** Opens the file through the program's bounded opener (SafeAudioReader); false (and nothing
        read) when the file is missing, no reader takes it or its header is refused. */
    static bool readFileInfo (const juce::File& file, FileInfo& info);

    /** Writes the properties into the metadata tree, in this order: every tag under its key reduced
        to ASCII letters, digits and "_"; "filename"; "path"; "title" ("TIT2", else the filename);
        "artist" ("TPE1", else "unknown" for a tagged file and "Unknown" for one without tags);
        "album" ("TALB", else "unknown" or empty); "duration" and "length" in seconds; "loop_start" and
        "loop_end" from the first sampler loop, only while the tree has no "loop_start"; "bpm" and
        "tempo". */
    static void writeProperties (juce::ValueTree meta, const juce::File& file, const FileInfo& info, float bpm);

    /** A file's name without extension as the "filename" property: the framework's legal-file-name
        rule (at most 128 characters), then only ASCII letters, digits and "_". */
    static juce::String filteredName (const juce::String& nameWithoutExtension);
    /** A tag key as a property name: only its ASCII letters, digits and "_". */
    static juce::String filteredKey (const juce::String& key);

    //==============================================================================
    /** Where a clip record's audio is: a local file to load, or else a link to download. */
    struct RecordTarget
    {
        juce::File file;
        juce::URL download;
    };

    /** "audioFile" when it names an existing file, else "path" likewise, else "download_link" and
        then "preview_link": the local file the program keeps for the link when it exists, otherwise
        the link itself for a download. Stored paths are read in this system's form. */
    static RecordTarget resolveRecord (const juce::ValueTree& record, const juce::String& serviceBaseAddress);
};
