#pragma once

#include "widgets/BoundParam.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/NameAndValueLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The program's one continuous control: every knob and fader of every editor is a KW_Slider bound to
    one MidiParam. It draws a knob, a filled bar or a classic track with a thumb, chosen by its style
    and aspect; maps mouse drags onto the parameter's normalised value inside one host change gesture;
    shows the MIDI-learn state; opens the parameter's menu (linking, MIDI learn, quantisation, base
    key, inversion); and carries a NameAndValueLabel with the name and, while it changes, the value.

    It repaints only when the parameter sends a change message (every value change, from any thread,
    arrives as one on the message thread) or the mouse moves over it; nothing runs while it is hidden.
    Paint reads the parameter's atomics and published records only. Message thread only.
*/
class KW_Slider : public ColorShiftingComponent,
                  public juce::ChangeListener,
                  public ParamLinkableComponent,
                  public juce::SettableTooltipClient,
                  public juce::Label::Listener
{
public:
    /** How the slider takes drags and how it draws. */
    enum class Shape
    {
        knob,
        horizontalBar,
        verticalBar,
        classic
    };

    static constexpr int automaticStyle = 7; // the framework's rotary horizontal-vertical drag style
    static constexpr int verticalStyle = 1;  // the framework's linear vertical style
    static constexpr int invertItem = 11;
    static constexpr int knobDragPixels = 300;

    /** Binds the parameter; with null the slider makes a placeholder "none" (0..1) of its own. */
    explicit KW_Slider (MidiParam* parameter);
    ~KW_Slider() override;

    void setMidiParam (MidiParam* parameter);
    /** Attaches the bound parameter to another shared value; null names the slider "none". */
    void setValueObject (ParameterValueObject* valueObject);
    MidiParam* getMidiParam() const noexcept { return param.get(); }

    /** Makes (on first call) and shows the name label with the slider's name. */
    void showNameLabel();
    /** Captions the slider with another text than the parameter's name. */
    void setCaption (const juce::String& caption);
    NameAndValueLabel* getNameLabel() const noexcept { return nameLabel.get(); }

    juce::String getUnitText() const;
    juce::String getValueFormat() const;
    /** Stores the skew into the full range of the shared value's active record. */
    void setSkew (float skew);

    void setSliderStyle (int style);
    int getSliderStyle() const noexcept { return sliderStyle; }
    void setForceRotary (bool shouldForceRotary);
    bool isForceRotary() const noexcept { return forceRotary; }
    float getDragStartValue() const noexcept { return dragStartValue; }

    /** Glow, caption and enabled state from the parameter; repaints. */
    void updateFromParam();

    /** The right-click menu, and what its items do. */
    juce::PopupMenu buildMenu();
    void handleMenuResult (int id);

    //==============================================================================
    // The geometry of the three looks, pure so that it can be checked without a window.

    /** How a drag is read: style 1 the classic vertical track; otherwise a bar when one side is at
        least 1.5 times the other, else a knob (forceRotary always a knob). */
    static Shape dragShape (int width, int height, int style, bool forceRotary) noexcept;
    /** How it draws: like dragShape, but a vertical bar needs a height strictly above 1.5 x width. */
    static Shape drawShape (int width, int height, int style, bool forceRotary) noexcept;
    /** The normalised value a pointer gives: bars by position, knobs by 300 pixels of (right + up)
        movement from the press; fine divides the change from dragStart by 10. Clamped to 0..1. */
    static float dragValue (Shape shape, int width, int height, juce::Point<int> pointer,
                            juce::Point<float> offsetFromPress, float dragStart, bool fine) noexcept;
    /** Where the name label sits: above the knob, over a bar, or along the top. */
    static juce::Rectangle<int> labelBounds (int width, int height, int style, bool forceRotary) noexcept;
    /** The knob's angle of a normalised value, clockwise from twelve o'clock. */
    static float angleOf (float normalised) noexcept;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void setVisible (bool shouldBeVisible) override;
    void lookAndFeelChanged() override;
    void enablementChanged() override { repaint(); }
    void paint (juce::Graphics&) override;
    void focusLost (FocusChangeType) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void labelTextChanged (juce::Label*) override {}
    void editorHidden (juce::Label*, juce::TextEditor&) override;

    /** Applies typed text: digits, "." and "-" only; a ":1" value format reads it as a ratio. */
    void applyTypedText (const juce::String& text);

private:
    void dragTo (const juce::MouseEvent&);
    void updateGlow();
    void computeColours();
    juce::Point<float> lightOffset (juce::Point<float> knobCentre, float fx, float fy) const;
    void drawKnob (juce::Graphics&, float vN, float vC);
    void drawBar (juce::Graphics&, float vN, float vC, int longSide, int shortSide);
    void drawClassic (juce::Graphics&, float vC);

    juce::GlowEffect glow;
    int sliderStyle = automaticStyle;
    bool forceRotary = false;
    BoundParam param{*this};
    std::unique_ptr<MidiParam> placeholder; // made when the slider was given no parameter
    float dragStartValue = 0.0f;
    bool gestureOpen = false;
    std::unique_ptr<NameAndValueLabel> nameLabel;
    juce::Colour darkColour, midColour, fillColour;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KW_Slider)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KW_Slider)
};
