#pragma once

#include "widgets/BoundParam.h"
#include "widgets/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The program's on/off button bound to one MidiParam: it toggles the parameter (or holds it on
    while pressed, when the parameter's MIDI value mode is momentary), wraps every press in a host
    change gesture, hands right-clicks and clicks made while MIDI learn is armed to the parameter's
    learner, glows while learning or while an automator drives the parameter, and shows the
    parameter's icon or, without one, its name.

    Transport, cue and launch buttons derive from it and replace only its painting. It repaints on
    the parameter's change messages and on mouse activity only. Message thread only.
*/
class KW_Button : public ColorShiftingComponent,
                  public juce::ChangeListener,
                  public juce::SettableTooltipClient,
                  public juce::KeyListener,
                  public ParamLinkableComponent
{
public:
    /** The parameter must have a value object. */
    explicit KW_Button (MidiParam* parameter);
    ~KW_Button() override;

    /** Rebinds to another parameter (null is ignored); a momentary one stays momentary, any other
        becomes a toggle. */
    void setMidiParam (MidiParam* parameter);
    /** The bound parameter; a private "button" (0..1) one when none is bound. */
    MidiParam* getMidiParam();

    /** Square-corner flags; non-zero sets the component property "square". */
    void setSquare (int flags);
    int getSquareFlags() const noexcept { return squareFlags; }
    /** Momentary (held while pressed) or toggle. */
    void setMomentary (bool shouldBeMomentary);

    /** Glow, colours and caption from the parameter; repaints. */
    void updateFromParam();

    /** The light-scheme test of the default look: its colour 10021 has brightness 0.5 or more. */
    static bool isLightScheme();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override { updateFromParam(); }
    bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }
    bool keyStateChanged (bool, juce::Component*) override { return false; }

    static constexpr int toggleMode = 1;
    static constexpr int momentaryMode = 2;

private:
    bool isMomentary();

    juce::GlowEffect glow;
    int squareFlags = 12;
    BoundParam param{*this};
    std::unique_ptr<MidiParam> ownParam; // the private "button" parameter, when none was bound
    bool gestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KW_Button)
};
