/*
 * Runs the work that the audio thread asked for through flag bits, and reacts when the clip, the
 * record helper, the effects chain or the preset tree reports a change. A new clip passes through
 * takeUpLoadedClip once per audio generation: metadata first, then the preset and web requests,
 * the play mode and any postponed start. Most steps end in a change message that tells the
 * player's listeners to look again.
 */
#include "sampler/SamplePlayer.h"

#include "core/StoredValue.h"
#include "effect_chain/EffectsHost.h"
#include "online/ApiSettings.h"
#include "sampler/ClipMetadata.h"

// The message thread's side of the player: requests the audio thread raised, a finished clip
// load, the record helper's result and the preset tree's changes.

void SamplePlayer::Requests::handleRaisedRequests() { player.handleRequests(); }

void SamplePlayer::handleRequests()
{
    // Takes all bits in one step. A bit raised while these are handled, such as the broadcast from
    // setStacking, stays set for the next call.
    const auto bits = pendingRequests.exchange (0);

    if ((bits & stopAllRequest) != 0)
        stopAll();

    if ((bits & finishRequest) != 0)
        startHelperPass();

    if ((bits & stackOnEmptyRequest) != 0)
        setStacking (true);

    // The size is read only now, so several raises before this call are met by one reservation of
    // the latest size.
    if ((bits & reserveRequest) != 0)
        recordingBuffer.reserve (reserveWanted.load());

    if ((bits & levelsRequest) != 0)
        updateStackedLevels();

    if ((bits & cueChangedRequest) != 0)
    {
        // Bit i stands for cue i: a mask of binary 101 notifies cues 0 and 2 only.
        const auto changed = cueChangedBits.exchange (0);
        for (int i = 0; i < numCues; ++i)
            if ((changed & (1u << i)) != 0)
                getParameter (firstCueIndex + i).sendChangeMessage();
    }

    if ((bits & envelopeChangedRequest) != 0)
        shifter.getEnvelope().sendChangeMessage();

    if ((bits & focusRequest) != 0)
        focus();

    if ((bits & broadcastRequest) != 0)
        sendChangeMessage();
}

void SamplePlayer::readClipMetadata()
{
    const auto file = getClipFile();
    ClipMetadata::FileInfo info;

    if (!ClipMetadata::readFileInfo (file, info))
        return;

    // Without a current preset, the one found under the clip's filtered file name receives the
    // metadata.
    auto meta = getCurrentPresetTree();
    if (!meta.isValid())
        meta = findPresetByName (ClipMetadata::filteredName (file.getFileNameWithoutExtension()));

    ClipMetadata::writeProperties (meta, file, info, estimateClipBpm());
}

void SamplePlayer::requestClipInfo (bool refresh)
{
    juce::ignoreUnused (refresh);
    auto address = ApiSettings::endpoint ("audioclip/get_audio_info/");
    // An invalid preset tree also yields -1 here, so the request then falls back to the file name.
    // Zero counts as a real id.
    const auto id = (int) getCurrentPresetTree().getChildWithName ("asset").getProperty ("id", -1);

    if (id >= 0)
    {
        address = address.withParameter ("id", juce::String (id));
    }
    else
    {
        // The service learns the clip's name only, never where it lies on this computer.
        const auto file = getClipFile();
        if (file == juce::File())
            return;

        address = address.withParameter ("filename", file.getFileName());
        if (const auto pack = getCurrentPresetTree().getProperty ("pack").toString(); pack.isNotEmpty())
            address = address.withParameter ("pack", pack);
    }

    if (ApiSettings::isLoggedIn())
        address = address.withParameter ("email", ApiSettings::getUserEmail());

    getWebClient().enqueueRequest (address, ApiRequestKind::fetch);
}

void SamplePlayer::takeUpLoadedClip()
{
    const auto generation = audioGeneration.load();

    // Envelope rebuilds and writes also broadcast: a clip is taken up once per new audio.
    if (generation == takenGeneration || !clipHoldsSamples() || isRecording() || getClipFile() == juce::File())
        return;

    // Stored before the steps below, so a clip broadcast that they cause is not taken as new
    // audio.
    takenGeneration = generation;
    readClipMetadata();

    if (isLooping())
        guessSyncedLength (0);

    requestPresetByName (false);
    requestClipInfo (false);

    if (isTrack() || isLooping())
        setPlain (getParameter (syncLockIndex), 1.0f);

    updatePlayMode();

    // The exchange uses the wish up, so one request to play starts only one clip.
    if (playAfterLoad.exchange (false))
        playFrom (-1.0, 1.0f);

    sendChangeMessage();
}

void SamplePlayer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    InternalPlugin::changeListenerCallback (source);

    if (source == loopRecorder.get())
        takeHelperResult();
    else if (source == clip.get())
    {
        if (hasClip())
            takeUpLoadedClip();
    }
    else if (auto* chain = getEffectsHost(); chain != nullptr && source == chain)
        sendChangeMessage();
}

// When an uploaded clip's asset receives its web id, this is called too; the hasClip test then
// keeps the player from loading over the clip it already holds.
void SamplePlayer::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    InternalPlugin::valueTreePropertyChanged (tree, property);

    // An online preset's clip: loaded when it is on disk, else downloaded.
    if (tree.getType() != juce::Identifier ("asset") || property != juce::Identifier ("id")
        || StoredValue::toIntClamped (tree.getProperty ("id", -1), -1) == -1
        || tree.getParent() != getCurrentPresetTree() || hasClip() || isBusy())
        return;

    loadClipRecord (tree);
}

void SamplePlayer::valueTreeRedirected (juce::ValueTree& tree)
{
    InternalPlugin::valueTreeRedirected (tree);
    sendChangeMessage();
}
