#pragma once

#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <juce_audio_utils/juce_audio_utils.h>

class SamplePlayer;

/** The zoom strip along the bottom of a waveform viewer for clips longer than a minute: it draws the
    whole clip file from a thumbnail and a box for the visible window. Dragging across moves the
    window, dragging up widens it and down narrows it (to a twentieth at the least); every move
    sends a change message, on which the viewer takes the window. Files dropped on it load into the
    player.

    The thumbnail reads the clip's file on the thumbnail cache's own thread; the strip never touches
    the clip's samples. Message thread only; with its player gone it draws the empty strip.
*/
class WaveNavigator : public ColorShiftingComponent,
                      public juce::ChangeListener,
                      public juce::ChangeBroadcaster,
                      public juce::Timer,
                      public juce::FileDragAndDropTarget
{
public:
    explicit WaveNavigator (SamplePlayer* player);
    ~WaveNavigator() override;

    /** Reads another file into the thumbnail; the same file, or a missing one, changes nothing. */
    void setSource (const juce::File& file);
    juce::File getSource() const { return currentFile; }

    double getWindowStart() const noexcept { return windowStart; }
    double getWindowWidth() const noexcept { return windowWidth; }
    /** Moves the window (limited as a drag limits it) and sends a change message when it moved. */
    void setWindow (double start, double width);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    static constexpr int intervalMs = 33;

private:
    void followClip();

    ProcessorReference<SamplePlayer> player;
    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache thumbnailCache{10};
    juce::AudioThumbnail thumbnail{20, formats, thumbnailCache};
    juce::File currentFile;
    double windowStart = 0.0, windowWidth = 1.0;
    double startAtPress = 0.0, widthAtPress = 0.1;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveNavigator)
};
