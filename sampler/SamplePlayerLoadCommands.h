#pragma once

#include "plugin_base/InternalPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <set>

/** The ways audio reaches a sample player: the load command that every drop, dialog, menu and
    download ends in, the player's share of its web client's answers and finished downloads, its
    browse menu and file dialog, and the upload of its clip to the web service.

    The sample player owns one and connects it: the player's clip (`Player`), the content library
    (`Library`: the sample player's floor lies below the library, so whoever builds the player hands the
    library's functions in), and the processor itself for presets, the asset record and the web client.
    The player calls `handleWebResult` and `handleDownloadedFile` from its `onWebResult` and
    `onDownloadFinished` hooks, and `uploadUserClip (true)` when the user asks to share a preset.

    Web requests go only to the configured service (the web client refuses anything else), and the
    clip is uploaded only when the user asks and is logged in, never from a state save or load.

    Message thread only.
*/
class SamplePlayerLoadCommands
{
public:
    /** What the commands need of the player's clip. */
    class Player
    {
    public:
        virtual ~Player() = default;
        /** The clip's file; an empty file when the player holds none. */
        virtual juce::File getClipFile() const = 0;
        /** Stops the player and empties it. */
        virtual void stopAll() = 0;
        /** Starts loading the file as the clip (a missing file or a folder empties the clip). */
        virtual void setClipFile (const juce::File& file) = 0;
    };

    /** The content library, as the player's browse menu uses it. Each function may be left empty. */
    struct Library
    {
        std::function<juce::ValueTree (int)> findClip; // the library's record of a clip id
        std::function<juce::PopupMenu()> sampleArtistsMenu, trackArtistsMenu;
        std::function<void()> showAudioScanner;                              // the "Scan for Audio" window
        std::function<void()> showPresetBrowser;                             // the preset browser for this player
        std::function<juce::ValueTree (const juce::File&)> findRecordOfFile; // invalid when none
    };

    /** Result ids of the browse menu. */
    enum MenuIds
    {
        openFileId = 217,
        scanForAudioId = 219,
        browseOnlineId = 220,
        libraryItemIdOffset = 100000
    };

    static constexpr juce::int64 maximumUploadBytes = 200000000;

    SamplePlayerLoadCommands (InternalPlugin& processor, Player& player);
    ~SamplePlayerLoadCommands();

    void setLibrary (Library newLibrary) { library = std::move (newLibrary); }
    const Library& getLibrary() const noexcept { return library; }

    //==============================================================================
    /** Marks the processor dirty and loads the file as the clip, unless it already is the clip. A
        file whose name ends in "_p" (a preview copy) gives way to a full-quality file of the same name
        beside it. True when a load was started. */
    bool loadFile (const juce::File& file);

    /** The full-quality file beside a preview copy ("Loop_p.mp3" gives Loop.flac, else Loop.aiff,
        Loop.aif, Loop.wav, whichever exists first in that order); the file itself otherwise. */
    static juce::File fullQualityFileFor (const juce::File& file);

    /** Loads a clip record of the library or the web service: its "audioFile", else its "path", else
        the local copy of its "download_link" or "preview_link"; a link whose copy is missing is
        downloaded (and loaded when it arrives). True when a file was loaded now. */
    bool loadClipRecord (const juce::ValueTree& record);

    /** A finished download of the player's web client: a ".fx" file loads that preset, anything else
        loads as the clip. Failed downloads change nothing. */
    void handleDownloadedFile (const ApiResult& result);

    /** The web client's answers: a clip's audio information goes to the preset's asset record; the
        answer to an upload gives the asset its web id. Other answers are not the player's. */
    void handleWebResult (const ApiResult& result);

    /** True while the web client downloads anything. */
    bool isDownloading();

    //==============================================================================
    /** "Samples" and "Tracks" (the library grouped by artist), a separator, "Open File", "Scan for
        Audio" and "Browse Online". */
    juce::PopupMenu createBrowseMenu();

    /** Acts on a result of the browse menu; ids it does not know (the menu was dismissed, or an entry
        of a menu around it) do nothing. */
    void handleBrowserMenuResult (int id);

    /** Opens the "Load Audio" file dialog (one at a time); its choice goes to loadFile. */
    void triggerLoadDialog();

    //==============================================================================
    enum class Upload
    {
        sent,
        notAsked, // only the user's own action uploads
        loggedOut,
        noClip,
        alreadyOnline, // the asset has a web id
        alreadySent,   // sent before in this session
        tooLarge
    };

    /** Uploads the clip to the web service ("audioclip/upload_audio/") when the user asked for it and
        is logged in, the clip file exists and it has no web id yet. Pack: the asset's "pack", else the
        current preset's, else "User". The request runs on the web client's thread. */
    Upload uploadUserClip (bool userAsked);

private:
    InternalPlugin& processor;
    Player& player;
    Library library;
    std::unique_ptr<juce::FileChooser> chooser;
    std::set<juce::String> uploadsSent; // full paths of clips sent this session

    JUCE_DECLARE_WEAK_REFERENCEABLE (SamplePlayerLoadCommands)
    JUCE_DECLARE_NON_COPYABLE (SamplePlayerLoadCommands)
};
