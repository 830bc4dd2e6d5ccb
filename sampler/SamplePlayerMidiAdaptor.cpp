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

void SamplePlayerMidiAdaptor::parameterValueChanged (int index, float value)
{
    auto& parameter = player.getParameter (juce::jlimit (0, SamplePlayer::numParameters - 1, index));

    switch (index)
    {
        case SamplePlayer::recordIndex:
            if (player.getClipLengthInSamples() > 0)
            {
                if (player.isRecording())
                    player.handleRecordPress();
                else if (parameter.getValue() != value)
                {
                    for (auto other : {SamplePlayer::recordIndex, SamplePlayer::stackIndex})
                        player.getParameter (other).setValueNotifying (value, false, 0.0);
                }
            }
            else if (value != 0.0f)
            {
                player.startRecording();
            }
            return;

        case SamplePlayer::stopIndex:
            player.releaseEnvelope();
            return;

        case SamplePlayer::stackIndex:
            player.setStacking (value != 0.0f);
            return;

        case SamplePlayer::clearIndex:
            if (value > 0.0f)
            {
                parameter.setValueNotifying (0.0f, true, 0.0);
                player.stopAll();
            }
            return;

        case SamplePlayer::tempoIndex:
        case SamplePlayer::pitchIndex:
        case SamplePlayer::speedIndex:
            player.updatePlayMode();
            return;

        case SamplePlayer::syncedLengthIndex:
            if (player.getClipLengthInSamples() > 0 && value != 0.0f && !player.isRecording())
                player.setSyncMeasures (parameter.getPlainValue());
            return;

        case SamplePlayer::resyncIndex:
            if (value > 0.0f)
                player.launch();
            else
                player.updatePlayMode();
            return;

        case SamplePlayer::syncLockIndex:
            if (parameter.getPlainValue() != 0.0f && (player.isLooping() || player.isTrack()))
            {
                player.launch();
                player.lockSyncedParameters();
            }
            return;

        default:
            break;
    }

    if (index >= SamplePlayer::firstClearCueIndex && index < SamplePlayer::firstClearCueIndex + SamplePlayer::numCues)
    {
        player.setCuePosition (index - SamplePlayer::firstClearCueIndex, -1.0f);
        player.sendChangeMessage();
    }
}
