/*
 * Saves a player into a child of the given state tree and restores it, including the effects
 * chain, envelope, play mode, cues, loop points, deck link and clip. Loading empties the clip
 * first, applies the settings under the message thread lock and reads the clip back last, so its
 * loading begins with the settings in place. The live state is a smaller set, holding only the
 * chain's slots and the parameters, in a child named after the player's index.
 */
#include "core/LocalWebFiles.h"
#include "core/SharedConstants.h"
#include "core/StoredValue.h"
#include "effect_chain/EffectsHost.h"
#include "online/ApiSettings.h"
#include "sampler/SamplePlayer.h"
#include "sampler/SamplePlayerStateKeys.h"

#include <cmath>

namespace Keys = SamplePlayerStateKeys;

namespace
{
juce::String liveStateName (int index) { return juce::String (Keys::player) + juce::String (index); }

/** A stored number, or the fallback when the key is missing or the value is not finite. */
double readNumber (const juce::ValueTree& tree, const char* key, double fallback)
{
    if (!tree.hasProperty (key))
        return fallback;
    const auto value = (double) tree[key];
    // Not left to the callers' jlimit, which passes NaN through because every comparison with NaN
    // is false.
    return std::isfinite (value) ? value : fallback;
}
} // namespace

//==============================================================================
juce::File SamplePlayer::recordedClipFile (juce::Time when) const
{
    // An empty file is returned when no path inside the media folder can be built; saveExtraState
    // then writes no recording.
    auto title = getCurrentPresetTree().getProperty ("title").toString();
    if (title.isEmpty())
        title = "untitled";

    // Title, player number and time make the name unique per recording; each part is made a legal
    // single name, so nothing from a preset's texts can lead out of the media folder.
    const auto name = title + " " + juce::String (getIndex() + 1) + " " + when.formatted ("%Y-%m-%d %H-%M-%S") + ".wav";
    const auto target = childFileInside (SharedConstants::apiMediaFolder(),
                                         {juce::String (ApiSettings::getUserId()), getPackName(), name});
    if (target == juce::File())
        return {};

    // A name already taken gets a number added, so an earlier recording is not overwritten.
    return target.existsAsFile() ? target.getNonexistentSibling (false) : target;
}

void SamplePlayer::saveExtraState (juce::ValueTree tree)
{
    auto child = tree.getOrCreateChildWithName (Keys::player, nullptr);

    getChain().saveChain (child);
    envelopeParameters->saveState (child);
    child.setProperty (Keys::playMode, playMode.load(), nullptr);
    getAudioNode().writeState (child);

    // A recording has no file yet: it gets one now, so the state can name it.
    if (!isRecording() && clip->getLengthInSamples() > 0 && getClipFile() == juce::File())
        if (const auto target = recordedClipFile (juce::Time::getCurrentTime()); target != juce::File())
            clip->writeToFile (target);

    clip->writeState (child);

    child.setProperty (Keys::linkedDeck, getLinkedDeckNumber(), nullptr);
    // Asked for only after a recording may have been written above. A file that is no longer on
    // disk is stored as an empty path.
    const auto file = getClipFile();
    child.setProperty (Keys::fileToLoad, file.existsAsFile() ? file.getFullPathName() : juce::String(), nullptr);

    for (int i = numCues - 1; i >= 0; --i)
        child.setProperty (Keys::cuePrefix + juce::String (i), (double) cues[(size_t) i].load(), nullptr);

    // Point 1 is the loop's end and point 0 its start. loadExtraState spells these keys out as
    // "loopPoint1" and "loopPoint0", so a new prefix here needs the same change there.
    child.setProperty (Keys::loopPointPrefix + juce::String (1), (double) loopOut->getPlainValue(), nullptr);
    child.setProperty (Keys::loopPointPrefix + juce::String (0), (double) loopIn->getPlainValue(), nullptr);
    child.setProperty (Keys::entranceType, entranceType.load(), nullptr);
    child.setProperty (Keys::soloEntranceType, soloEntranceType.load(), nullptr);
    child.setProperty (Keys::tempoEntranceType, tempoEntranceType.load(), nullptr);

    // The library's record of the clip's file learns how the player used it.
    if (const auto& find = loadCommands->getLibrary().findRecordOfFile; find && file.existsAsFile())
    {
        // Every property of the child is copied, so one added to the saved state also reaches the
        // library record. Nested children, such as those of the effects chain, are not copied.
        withMessageThreadLocked (
            [&]
            {
                if (auto record = find (file); record.isValid())
                    for (int i = 0; i < child.getNumProperties(); ++i)
                    {
                        const auto key = child.getPropertyName (i);
                        record.setProperty (key, child[key], nullptr);
                    }
            });
    }
}

void SamplePlayer::loadExtraState (juce::ValueTree tree)
{
    clip->clear();

    // Once the message loop has been told to stop, the load ends here with the clip emptied and
    // the settings as they were.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->hasStopMessageBeenSent())
        return;

    // A wish to play left from the previous clip would otherwise start this one when
    // takeUpLoadedClip runs.
    playAfterLoad = false;
    started = false;
    playToggle = false;

    const auto child = tree.getOrCreateChildWithName (Keys::player, nullptr);
    getAudioNode().readState (child);
    // If the chain cannot be loaded, the remaining settings keep their values and the clip stays
    // empty.
    if (!getChain().loadChain (child))
        return;

    const bool applied = withMessageThreadLocked (
        [&]
        {
            envelopeParameters->loadState (child);

            for (int i = numCues - 1; i >= 0; --i)
            {
                // A missing cue keeps its present position, and a stored 1.7 becomes 1.0. The
                // key's temporary string lives only until readNumber returns, so that function
                // must not keep the pointer.
                const auto value =
                    readNumber (child, (Keys::cuePrefix + juce::String (i)).toRawUTF8(), cues[(size_t) i].load());
                cues[(size_t) i].store ((float) juce::jlimit (-1.0, 1.0, value));
            }

            // Unlike the cues, missing loop points become 0 instead of keeping their present
            // values.
            const auto out = (float) juce::jlimit (0.0, 1.0, readNumber (child, "loopPoint1", 0.0));
            const auto in = (float) juce::jlimit (0.0, 1.0, readNumber (child, "loopPoint0", 0.0));
            if (loopOut->getPlainValue() != out)
                loopOut->setPlainValue (out);
            if (loopIn->getPlainValue() != in)
                loopIn->setPlainValue (in);

            entranceType = StoredValue::toIntClamped (readNumber (child, Keys::entranceType, entranceType.load()));
            soloEntranceType = (bool) child.getProperty (Keys::soloEntranceType, false);
            tempoEntranceType =
                StoredValue::toIntClamped (readNumber (child, Keys::tempoEntranceType, tempoEntranceType.load()));

            // Clamped to the known modes, so a number above trackMode loads as trackMode; a
            // missing one keeps the current mode.
            const auto mode =
                juce::jlimit ((int) loopMode, (int) trackMode,
                              StoredValue::toIntClamped (readNumber (child, Keys::playMode, playMode.load())));
            setLooping (mode == loopMode);
            setPlayMode (mode);
            updatePlayMode();
            lockSyncedParameters();

            // The deck link by its place in the main processor's list; a state without one (older or
            // another program's) leaves the player on the first deck.
            if (child.hasProperty (Keys::linkedDeck) && deckList != nullptr)
            {
                // Deck numbers count from 1, and 0 or less means no deck. Number 2 picks the
                // list's second entry; number 5 in a list of two falls back to the first.
                const auto number = StoredValue::toIntClamped (readNumber (child, Keys::linkedDeck, 0.0));
                if (number <= 0)
                    setLinkedDeck (nullptr);
                else
                    setLinkedDeck (number <= deckList->size() ? (*deckList)[number - 1] : deckList->getFirst());
            }
            else if (getLinkedDeck() == nullptr)
            {
                linkToFirstDeck();
            }
        });

    // Without the lock none of the settings above were applied, so the clip is not loaded either.
    if (!applied)
        return;

    // Comes after the play mode, because takeUpLoadedClip uses the mode to decide on the synced
    // length guess and the sync lock.
    clip->readState (child);
    raise (broadcastRequest);
}

void SamplePlayer::saveLiveState (juce::ValueTree settings)
{
    // The index in the name keeps several players apart in one settings tree; loadLiveState must
    // build the same name.
    auto child = settings.getOrCreateChildWithName (liveStateName (getIndex()), nullptr);
    getChain().saveSlotsState (child);
    for (int i = 0; i < getNumParams(); ++i)
        if (auto* parameter = getParamAt (i))
            parameter->writeSmallState (child);
}

void SamplePlayer::loadLiveState (juce::ValueTree settings)
{
    // A player with no saved live state gets an empty child here, and the slots and parameters
    // read from that.
    auto child = settings.getOrCreateChildWithName (liveStateName (getIndex()), nullptr);
    getChain().loadSlotsState (child);
    for (int i = 0; i < getNumParams(); ++i)
        if (auto* parameter = getParamAt (i))
            parameter->readSmallState (child);
}
