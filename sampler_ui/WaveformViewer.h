#pragma once

#include "plugin_base/ProcessorReference.h"
#include "plugin_base/ProcessorServices.h"
#include "sampler_ui/PositionIndicator.h"
#include "sampler_ui/WaveNavigator.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SamplePlayer;

/** The view of one sample player's clip: its level outline (first channel above the centre line,
    second below, on a decibel scale), measure stripes, the play head with a trail that shows speed
    and envelope, the cue markers, the clip's title and the load button that opens the player's
    browse menu. Clips longer than a minute get a zoom strip (WaveNavigator) along the bottom quarter
    that chooses the visible window.

    The mouse scrubs: a press holds the clip still under the mouse and seeks there, a drag steers the
    clip towards the mouse (the farther, the faster; beyond eight seconds it jumps), the release lets
    it run again, and a stopped clip starts where it is released (in Drum mode as a single hit).
    Dragging the mouse far out of the view drags the clip's file out to other programs.

    Drops: files from the system, and from inside the program a file tree's selection, an absolute
    path or a link. Only audio files that exist load; only links on the configured web service are
    taken (their local copy loads, or they are downloaded by the player's web client and load when
    they arrive). Anything else changes nothing and the view says why in its title line.

    Threads: message thread only. It reads the player's atomics (positions, speed, envelope, states)
    and the clip's level envelopes, never its samples, and never a lock the audio thread takes. Its
    50 ms timer runs only while it shows. A viewer whose player is deleted turns inert. The transport
    module and the cue modules create it; the cue waveform extends it.
*/
class WaveformViewer : public ColorShiftingComponent,
                       public juce::Timer,
                       public juce::DragAndDropTarget,
                       public juce::FileDragAndDropTarget,
                       public juce::ChangeListener,
                       public juce::Button::Listener
{
public:
    explicit WaveformViewer (SamplePlayer* player);
    ~WaveformViewer() override;

    //==============================================================================
    /** Attaches another player (null for none): its cue markers and zoom strip are made anew and the
        viewer listens to it instead. The current player changes nothing. */
    void setPlayer (SamplePlayer* player);
    /** The attached player; null when none is attached or it has been deleted. */
    SamplePlayer* getPlayer() const noexcept;

    /** The refresh after a change of the player: zoom strip, visible window, load button, title,
        layout. */
    void updateFromPlayer();

    /** Rebuilds the level outline and its colours for the current size and window. */
    void rebuildWaveformPath();

    /** The frame drawn while something is dragged over the view; the last step of a paint. */
    void paintDropHighlight (juce::Graphics&);

    //==============================================================================
    float getWindowStart() const noexcept { return viewStart; }
    float getWindowWidth() const noexcept { return viewLength; }
    double getScrubPosition() const noexcept { return scrubPosition; }
    bool isDragHovering() const noexcept { return dragHover; }
    const juce::Path& getOutline() const noexcept { return outline; }
    WaveNavigator* getNavigator() const noexcept { return navigator.get(); }
    const juce::OwnedArray<PositionIndicator>& getMarkers() const noexcept { return markers; }
    juce::Button& getLoadButton() noexcept { return loadButton; }
    /** Why the last drop was refused, while the view shows it; empty otherwise. */
    const juce::String& getDropMessage() const noexcept { return dropMessage; }

    /** The information menu of a preset tree that staff open with a right press: a submenu per child
        tree and an entry per property ("name: value"); the entries do nothing. */
    static juce::PopupMenu presetInfoMenu (const juce::ValueTree& preset);

    /** Starts dragging the clip's file out of the program (a copy). The framework's external drag by
        default; tests put their own in. */
    std::function<void (const juce::File&)> startExternalDrag;

    /** Drags this far (pixels) from the press, outside the view, take the clip's file out. */
    static constexpr int externalDragDistance = 200;
    static constexpr int intervalMs = 50;
    /** Below this height the view draws only a progress bar. */
    static constexpr int compactHeight = 31;
    /** A single hit waits for the audio thread this often, this long, before it is released. */
    static constexpr int maximumReleaseWaits = 50, releaseWaitMs = 10;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void colourChanged() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragMove (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

protected:
    /** The attached player with a clip that is loaded and not empty; null otherwise. */
    SamplePlayer* playerWithClip() const;
    /** The clip's length in samples; 0 without a loaded clip. */
    double clipLength() const;
    /** A clip over a minute: the zoom strip shows and chooses the window. */
    bool isLongClip() const;
    /** Places every marker (last to first) for the window; all hidden without a loaded clip. */
    void placeMarkers();
    /** Loads a local file into the player when it is an audio file the player can read; otherwise
        says why and changes nothing. */
    bool loadLocalFile (const juce::File& file);
    /** Loads the local copy of a link on the web service, or has the player download it. */
    bool loadLink (const juce::String& link);
    void refuseDrop (const juce::String& reason);
    /** Shows a refusal, or clears the last one when the drop was taken. */
    bool takeDrop (const juce::String& refusal);
    /** Releases the player's envelope once the audio thread has started the hit. */
    void releaseWhenSounding (int waitsLeft);
    void endDrag();
    void drawCentredText (juce::Graphics&, const juce::String& text);
    void drawPlayHead (juce::Graphics&, SamplePlayer&);
    /** The waveform colour and the outline's base gradient from the view's panel colour. */
    void updateWaveColour();
    /** Draws the background, stripes and outline into the picture at the display's scale. */
    void renderPicture (SamplePlayer&, float scale);

    ProcessorReference<SamplePlayer> player;
    SamplePlayer* attached = nullptr; // the player last attached, for identity only; may be gone
    std::shared_ptr<ProcessorServices> services = ProcessorServices::getShared();
    juce::DrawableButton loadButton{"load", juce::DrawableButton::ImageOnButtonBackground};
    std::unique_ptr<WaveNavigator> navigator;
    juce::OwnedArray<PositionIndicator> markers;
    float viewStart = 0.0f, viewLength = 1.0f;
    double scrubPosition = -1.0;
    bool dragHover = false;
    bool externalDragStarted = false;
    juce::Path outline;
    juce::ColourGradient outlineGradient;
    juce::Colour waveColour;
    juce::String title;
    juce::Image picture; // the background, stripes and outline, drawn again only when they change
    bool pictureDirty = true, coloursChanged = false, pictureRed = false;
    float pictureScale = 1.0f, pictureMeasures = 0.0f;
    juce::String dropMessage;
    juce::File clipAtRefusal; // the clip when the drop message was set
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_WEAK_REFERENCEABLE (WaveformViewer)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformViewer)
};
