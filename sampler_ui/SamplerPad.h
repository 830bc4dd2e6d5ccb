#pragma once

#include "plugin_base/ProcessorReference.h"
#include "plugin_base/ProcessorServices.h"
#include "rack_ui/DynamicControl.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MidiParam;
class SamplePlayer;

/** The square button of one sample player. A press in its upper-left launch zone launches the
    player's clip through the player's "Launch" parameter (held at 1 until the release); an empty pad
    opens the player's browse menu instead, or starts a recording when the player is armed to record.
    A right click offers the browse menu and MIDI learn of "Launch". One audio file, a link on the web
    service, an absolute path or a known effect's identifier can be dropped on it; several files or a
    file that is not readable audio change nothing, and the pad says why for a few seconds.

    It draws the player's pad colour, a level silhouette of the beat around the play position, the
    state icon, a ring while the player downloads, and highlights for hover, focus and drag-over.
    Its timer redraws a pad that plays, records or is under the mouse; an idle pad only when what it
    shows of its player changed.

    Threads: message thread only. It reads the player's atomics and the clip's level envelopes, never
    the clip's samples; it starts, stops and records only through the player's parameters and
    commands. Its 50 ms timer runs only while it shows; once its player is deleted it draws nothing
    of the player and ignores input.
*/
class SamplerPad : public ColorShiftingComponent,
                   public juce::Timer,
                   public juce::ChangeListener,
                   public juce::DragAndDropTarget,
                   public juce::FileDragAndDropTarget
{
public:
    explicit SamplerPad (SamplePlayer* player);
    ~SamplerPad() override;

    /** The shown player; null once it has been deleted. */
    SamplePlayer* getPlayer() const noexcept { return player.get(); }
    /** The player's "Launch" parameter; null without a player or parameters. */
    MidiParam* getLaunchParameter() const noexcept;

    bool isDragOver() const noexcept { return dragOver; }
    const juce::Path& getLevelShape() const noexcept { return levelShape; }
    /** Why the last drop was refused, while the pad shows it; empty otherwise. */
    const juce::String& getDropMessage() const noexcept { return dropMessage; }

    /** Rebuilds the level silhouette for the pad's size from the player's position and envelope. */
    void rebuildLevelShape();

    /** Shows a menu at the mouse and hands its result on (the framework's asynchronous menu by
        default; tests put their own in). */
    std::function<void (juce::PopupMenu, std::function<void (int)>)> showMenu;
    /** Starts dragging the clip's file out of the program (the framework's external drag by default). */
    std::function<void (const juce::File&)> startExternalDrag;

    static constexpr int intervalMs = 50;
    static constexpr juce::uint32 dropMessageMs = 3000;

    //==============================================================================
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }
    void timerCallback() override;

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    void showRightClickMenu();
    void showBrowseMenu();
    bool loadLocalFile (const juce::File& file);
    bool loadLink (const juce::String& link);
    bool loadEffect (const juce::String& identifier);
    void refuseDrop (const juce::String& reason);
    /** Shows a refusal, or clears the last one when the drop was taken. */
    bool takeDrop (const juce::String& refusal);
    void endDrag();
    void paintLevelShape (juce::Graphics&, SamplePlayer&, juce::Colour base);

    /** What an idle pad shows of its player, to tell whether the timer has anything to redraw. */
    struct Shown
    {
        juce::uint32 colour = 0;
        int fill = -1, level = -1;
        bool focused = false;

        bool operator== (const Shown& other) const noexcept
        {
            return colour == other.colour && fill == other.fill && level == other.level && focused == other.focused;
        }
        bool operator!= (const Shown& other) const noexcept { return !operator== (other); }
    };
    Shown currentlyShown (SamplePlayer&) const;

    ProcessorReference<SamplePlayer> player;
    SamplePlayer* attached = nullptr; // for unregistering while the player still exists
    std::shared_ptr<ProcessorServices> services = ProcessorServices::getShared();
    bool dragOver = false;
    juce::Path levelShape;
    juce::String dropMessage;
    juce::uint32 dropMessageTime = 0;
    Shown lastShown;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_WEAK_REFERENCEABLE (SamplerPad)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplerPad)
};

/** The rack control "Samplers": one pad per player, laid out in a grid (one row by default). The
    deck view builds it with its list of players and shows it from its "Samplers" button; it is
    sized by its creator within 200 x 50 to 1000 x 800 and grows when its pads do not fit. Its
    players' racks offer their modules from then on (SamplePlayerRackViews).

    A rack panel bound to no chain; unlike other such panels it does not remove itself on Delete,
    since its creator owns it. Message thread only. */
class PadsContainer : public DynamicControl
{
public:
    explicit PadsContainer (const juce::Array<SamplePlayer*>& players);
    ~PadsContainer() override;

    int getNumPads() const noexcept { return pads.size(); }
    SamplerPad* getPad (int index) const noexcept { return pads[index]; }
    int getNumRows() const noexcept { return rows; }
    void setNumRows (int newRows);

    static constexpr int minimumWidth = 200, minimumHeight = 50, maximumWidth = 1000, maximumHeight = 800;

    void mouseDown (const juce::MouseEvent&) override { repaint(); }
    /** Its creator owns it: Delete and Backspace do not remove it. */
    bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    juce::Array<SamplePlayer*> players;
    juce::OwnedArray<SamplerPad> pads;
    int rows = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadsContainer)
};
