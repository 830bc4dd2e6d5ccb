/*
 * Registers one listener on each of a sample player's parameters and answers a change in two
 * stages. reactNow carries out the actions that may run on the audio thread, while
 * parameterValueChanged does the later work on the message thread. The adaptor keeps no state
 * beyond its reference to the player, which must outlive it because the destructor unregisters
 * through it. Resync uses both stages: the press launches at once, the release re-applies the play
 * mode later.
 */
#include "sampler/SamplePlayerMidiAdaptor.h"

#include "sampler/SamplePlayer.h"

SamplePlayerMidiAdaptor::SamplePlayerMidiAdaptor (SamplePlayer& owner) : player (owner)
{
    for (int i = 0; i < SamplePlayer::numParameters; ++i)
        player.getParameter (i).addListener (this);
}

SamplePlayerMidiAdaptor::~SamplePlayerMidiAdaptor()
{
    for (int i = 0; i < SamplePlayer::numParameters; ++i)
        player.getParameter (i).removeListener (this);
}

void SamplePlayerMidiAdaptor::reactNow (int index, float value)
{
    if (!juce::isPositiveAndBelow (index, (int) SamplePlayer::numParameters))
        return;

    switch (index)
    {
        case SamplePlayer::recordIndex:
            if (player.getClipLengthInSamples() > 0)
            {
                // Each change is a new value: while recording a record press, otherwise stacking
                // follows "Record" (its own reaction below starts or ends it).
                if (player.isRecording())
                    player.handleRecordPress();
                else
                    for (auto other : {SamplePlayer::recordIndex, SamplePlayer::stackIndex})
                        if (auto& parameter = player.getParameter (other); parameter.getValue() != value)
                            parameter.setValueNotifying (value, false, 0.0);
            }
            else if (value != 0.0f)
            {
                // On an empty clip a nonzero value starts a recording; a return to zero does
                // nothing.
                player.startRecording();
            }
            return;

        case SamplePlayer::stopIndex:
            player.releaseEnvelope();
            return;

        case SamplePlayer::stackIndex:
            player.setStacking (value != 0.0f);
            return;

        // startRecording and writeRecording set this parameter themselves, so its changes are
        // ignored while recording.
        case SamplePlayer::syncedLengthIndex:
            if (player.getClipLengthInSamples() > 0 && value != 0.0f && !player.isRecording())
                player.setSyncMeasures (player.getParameter (index).getPlainValue());
            return;

        case SamplePlayer::resyncIndex:
            if (value > 0.0f)
                player.launch();
            return;

        case SamplePlayer::syncLockIndex:
            if (player.getParameter (index).getPlainValue() != 0.0f && (player.isLooping() || player.isTrack()))
            {
                player.launch();
                player.lockSyncedParameters();
            }
            return;

        default:
            break;
    }

    // Any value clears, zero included. The offset from the first index is the cue number, so
    // firstClearCueIndex + 2 clears cue 2, counted from zero.
    if (index >= SamplePlayer::firstClearCueIndex && index < SamplePlayer::firstClearCueIndex + SamplePlayer::numCues)
    {
        player.setCuePosition (index - SamplePlayer::firstClearCueIndex, -1.0f);
        player.sendChangeMessageFromAnyThread();
    }
}

void SamplePlayerMidiAdaptor::parameterValueChanged (int index, float value)
{
    switch (index)
    {
        case SamplePlayer::clearIndex:
            if (value > 0.0f)
            {
                // Reset before stopAll, so the next press is a change again; the zero fails the
                // test above and cannot clear twice.
                player.getParameter (index).setValueNotifying (0.0f, true, 0.0);
                player.stopAll();
            }
            return;

        case SamplePlayer::tempoIndex:
        case SamplePlayer::pitchIndex:
        case SamplePlayer::speedIndex:
            player.updatePlayMode();
            return;

        case SamplePlayer::resyncIndex:
            if (value == 0.0f)
                player.updatePlayMode();
            return;

        default:
            return;
    }
}
