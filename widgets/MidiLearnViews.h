#pragma once

#include "parameters/MidiParam.h"
#include "plugin_base/ProcessorServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The list of the MIDI messages the processors received most recently (the shared ring of 20),
    newest first, from which the user picks one. Used by the parameter editor and the MIDI-platter
    set-up panel.

    The ring is written by the audio thread; the monitor copies it (no lock) on a 100 ms timer that
    runs only while the monitor is showing, and repaints only when the copy differs. Message thread.
*/
class MidiMonitor : public juce::Component, private juce::Timer
{
public:
    explicit MidiMonitor (std::shared_ptr<ProcessorServices> services = ProcessorServices::getShared());
    ~MidiMonitor() override;

    /** The (row + 1)-th newest message of the last ring read (rows past 19 wrap round the ring). */
    juce::MidiMessage getRecent (int row) const;
    /** The message the user picked; the placeholder F0 F7 until a row is clicked. */
    const juce::MidiMessage& getSelected() const noexcept { return selected; }

    /** Reads the ring again; returns true when it changed. */
    bool refresh();

    /** Both controllers with the same channel and number, or both notes with the same channel and
        note number. */
    static bool sameSource (const juce::MidiMessage& a, const juce::MidiMessage& b);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override { updateTimer(); }
    void parentHierarchyChanged() override { updateTimer(); }

private:
    void timerCallback() override;
    void updateTimer();

    std::shared_ptr<ProcessorServices> services;
    ProcessorServices::RecentMidi ring;
    juce::MidiMessage selected;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMonitor)
};

/** The 420 x 400 panel for editing one parameter's MIDI learning by hand: a range slider for the
    parameter's current range, a "learn" button that maps the message picked in the monitor at once,
    the monitor, and the list of the parameter's mappings, in which a click toggles a mapping's fine
    flag. Shown in a settings window titled "Parameter". Message thread only; a parameter that goes
    away leaves the editor inert.
*/
class ParameterEditor : public juce::Component, private juce::ChangeListener
{
public:
    /** The list of a parameter's mappings; a click toggles the fine flag of the mapping hit. */
    class MidiMapUI : public juce::Component
    {
    public:
        explicit MidiMapUI (MidiParam* parameter) : param (parameter) {}

        /** The mapping index at a vertical position (rows of 22 pixels), or -1 below the last. */
        int rowAt (float y) const;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

    private:
        MidiParam* get() const { return static_cast<MidiParam*> (param.get()); }
        juce::WeakReference<MidiLearner> param;
    };

    explicit ParameterEditor (MidiParam* parameter,
                              std::shared_ptr<ProcessorServices> services = ProcessorServices::getShared());
    ~ParameterEditor() override;

    /** Maps the monitor's selected message when it is a note or controller; returns true if it did. */
    bool learnSelected();
    /** Applies thumbs (0..1) of the range slider as the parameter's current range. */
    void applyRangeThumbs (double lower, double upper);

    juce::Slider& getRangeSlider() noexcept { return rangeSlider; }
    juce::TextButton& getLearnButton() noexcept { return learnButton; }
    MidiMonitor& getMonitor() noexcept { return monitor; }
    MidiMapUI& getMapList() noexcept { return mapList; }

    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { mapList.repaint(); }
    MidiParam* get() const { return static_cast<MidiParam*> (param.get()); }

    juce::WeakReference<MidiLearner> param;
    juce::Slider rangeSlider{juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox};
    juce::TextButton learnButton{"learn"};
    MidiMonitor monitor;
    MidiMapUI mapList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterEditor)
};
