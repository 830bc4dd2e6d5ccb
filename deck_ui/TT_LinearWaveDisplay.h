#pragma once

#include "deck_ui/MiniView.h"
#include "look/IconPosition.h"
#include "plugin_base/ProcessorReference.h"
#include "turntable/MouseScratcher.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <memory>

class Turntable;

/** The large scrolling view of a deck: the audio around the play position as a mirrored waveform
    over a bar grid that follows the bar phase, the deck's speed as a band from the centre, and the
    slicer loop. Dragging scratches the deck; tracks dropped on it load (one file loads, several are
    refused with a message, a folder joins the library, a web address is handed to the library's
    downloader). In its lower left corner a MiniView opens the deck's sampler pads, its effects rack
    or its cue strip, one at a time.

    The pads and the rack are built by the view's owner (they belong to floors that know the rack and
    the pads); the cue strip is the deck's own.

    Message thread only. It reads the deck's atomics and the waveform strip the deck fills on the
    message thread; its timer runs only while it shows. Once the deck is gone it draws its
    background only, ignores the mouse and drops, and closes its panels.
*/
class TT_LinearWaveDisplay : public ColorShiftingComponent,
                             public juce::DragAndDropTarget,
                             public juce::FileDragAndDropTarget,
                             public juce::Timer,
                             public juce::TooltipClient,
                             public juce::Button::Listener
{
public:
    TT_LinearWaveDisplay (Turntable& deck, std::unique_ptr<juce::Component> padsPanel,
                          std::unique_ptr<juce::Component> rackPanel);
    ~TT_LinearWaveDisplay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;
    juce::String getTooltip() override { return "Turntables \nControllable with vinyl, midi, or mouse"; }
    void buttonClicked (juce::Button*) override {}

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override { return true; }
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** What an internal drag's description asks for. */
    enum class DragKind
    {
        none,
        fileTree,
        track,
        filePath,
        webAddress
    };
    static DragKind dragKindOf (const juce::String& description);

    /** The timer's next interval for a tempo: an eighth of a beat when a sixteenth lies between 10 and
        1000 ms, else the current interval. A tempo of 0 counts as 120. */
    static int intervalFor (double bpm, int currentMs) noexcept;

    /** The view draws turned a quarter (time from top to bottom) when it is not wider than high. */
    static bool isPortrait (int width, int height) noexcept { return width <= height; }

    /** Where the speed band lies in the image: left of the centre for forward play. */
    static juce::Rectangle<float> speedBand (float speed, int imageWidth, int imageHeight) noexcept;

    /** What each timer tick does: the deck has moved, so the next paint draws it afresh. */
    void showDeckMoved()
    {
        pictureStale = true;
        repaint();
    }

    MiniView& getLowerMiniView() noexcept { return lower; }
    bool isDragOver() const noexcept { return dragOver; }

    static constexpr int imageWidth = 800, imageHeight = 100;
    static constexpr int startIntervalMs = 40;
    static constexpr float barsShown = 6.0f;

private:
    Turntable* liveDeck();
    int dragDistance (const juce::MouseEvent&) const;
    void paintImage (Turntable&);
    /** Draws the background and both halves of the waveform image at the view's size into the
        picture that paint copies. */
    void renderPicture (Turntable&, juce::Colour background, float scale);
    void addPanel (const juce::String& name, IconPosition icon, const juce::String& tooltip,
                   std::unique_ptr<juce::Component> panel);

    ProcessorReference<Turntable> deck;
    MouseScratcher scratcher;
    bool dragOver = false;
    juce::Image image{juce::Image::ARGB, imageWidth, imageHeight, true}; // transparent where nothing is drawn
    // What the view shows of the deck, re-made only after a timer tick or a change of size, scale or
    // colours: the views laid over it (pads, meters, sliders) repaint far more often than the deck
    // moves, and each of their repaints would otherwise draw the waveform again.
    juce::Image picture;
    bool pictureStale = true;
    float pictureScale = 0.0f;
    juce::Colour pictureBackground, pictureAccent;
    MiniView upper, lower;
    ShowingTimer showingTimer{*this, *this, startIntervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TT_LinearWaveDisplay)
};
