#pragma once

#include "deck_ui/DeckModule.h"
#include "sampler_ui/WaveformViewer.h"

/** The waveform of the cue modules: a WaveformViewer with its own picture (a mirrored level outline,
    the play position's glow, the pending cue) and two buttons: "+" puts a new cue where the user last
    clicked on the waveform, "-" removes the cue whose marker was clicked last. Releasing on the
    waveform of a stopped player previews that spot; dragging the cue markers moves the cues.

    Message thread only. "+" and "-" write the player's cue values (atomics) directly; the player
    then broadcasts the change.
*/
class CueWaveform : public WaveformViewer
{
public:
    explicit CueWaveform (SamplePlayer* player);
    ~CueWaveform() override;

    /** Where the next "+" puts a cue, in samples of the clip; -1 for none. */
    float getPendingCuePosition() const noexcept { return pendingCuePosition; }
    /** The cue whose marker was clicked last; -1 for none. */
    int getSelectedCue() const noexcept { return selectedCue; }

    juce::TextButton& getAddButton() noexcept { return addButton; }
    juce::TextButton& getRemoveButton() noexcept { return removeButton; }

    /** "+": the first unset cue takes the pending position and is selected; nothing when every cue is
        set or nothing is pending. True when a cue was set. */
    bool addPendingCue();
    /** "-": the selected cue is unset. True when one was. */
    bool removeSelectedCue();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;

private:
    void paintCompact (juce::Graphics&);
    juce::Path buildOutline (SamplePlayer&, double start, double end) const;
    void paintGlow (juce::Graphics&, SamplePlayer&, const juce::Path& outline, double start, double end);

    juce::TextButton addButton{"+"}, removeButton{"-"};
    float pendingCuePosition = -1.0f;
    int selectedCue = -1;
    DeckModule::ChildMouseEvents childEvents{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueWaveform)
};
