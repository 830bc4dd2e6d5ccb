#pragma once

#include "online/API_Adaptor.h"
#include "online/BatchUploadTarget.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/** The maker's batch uploader ("SP Scanner"): one pass over the audio files below the desktop folder
    "Sample Player". Each file is loaded into the sample player, uploaded as an audio clip, saved as a
    sample-player preset that names the uploaded clip, and that preset is uploaded too. Progress goes
    to display messages; a change message follows a complete pass.

    It runs only for the accounts of the setting "uploader accounts": the signed-in e-mail must
    contain one of them; an empty list lets nobody run it. This gate only decides what the
    interface offers: every upload still needs the service's own authorisation.

    The sample player owns the pass (InternalPlugin::startStaffJob) and joins it before it goes;
    the pass checks its exit request before each file.
*/
class ScannerPresetUploader : public juce::Thread, public juce::ChangeBroadcaster
{
public:
    /** Uploads an audio file as a clip of the pack on the given client and returns the service's
        answer (an "id" on success). */
    using ClipUploader =
        std::function<juce::ValueTree (API_Adaptor& client, const juce::File& audioFile, const juce::String& pack)>;

    static constexpr const char* scanFolderName = "Sample Player";
    static constexpr const char* audioPatterns = "*.wav;*.mp3;*.aif;*.aiff";

    /** The setting's text as account names: separated by commas, semicolons or line breaks, trimmed,
        blanks dropped. */
    static juce::StringArray parseAccounts (const juce::String& settingText);

    /** True when the e-mail contains one of the account names (case-sensitive); never for an empty
        list or an empty e-mail. */
    static bool isUploaderAccount (const juce::String& email, const juce::StringArray& accounts);

    /** The e-mail and the accounts are taken now, on the starter's (message) thread. */
    ScannerPresetUploader (std::unique_ptr<BatchUploadTarget> player, juce::String userEmail,
                           juce::StringArray uploaderAccounts, ClipUploader clipUploader,
                           juce::File desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory));

    /** Asks the pass to end and waits for it. */
    ~ScannerPresetUploader() override;

    /** The spacing of the clip-loading wait (50 ms). Set before the pass starts. */
    void setPollIntervalMs (int milliseconds) noexcept { pollMs = juce::jmax (1, milliseconds); }

    /** One pass, on the calling thread (run() calls it). True when it went through the folder. */
    bool uploadAll();

private:
    void run() override;
    void uploadFile (const juce::File& audioFile);

    std::unique_ptr<BatchUploadTarget> player; // used by the uploader's thread only
    const juce::String email;
    const juce::StringArray accounts;
    ClipUploader uploadClip;
    const juce::File scanFolder;
    int pollMs = 50;
    API_Adaptor webClient; // the uploader's own client, for the clip uploads

    JUCE_DECLARE_NON_COPYABLE (ScannerPresetUploader)
};
