#pragma once

#include "widgets/BoundParam.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The loop-length strip: a row of cells of note lengths, each twice the one before, between two
    arrows that shift the row to shorter or longer lengths (1/64 to 16 measures). Holding a cell
    loops that length: the press sets the loop length and switches the loop on, a drag changes the
    length, the release switches the loop off. The current length is marked, and lit while the loop
    runs.

    The loop roll module owns it and hands in its loop length and loop trigger parameters. Message
    thread only; it repaints on the parameters' change messages.
*/
class TrackLoopControl : public juce::Component, public juce::ChangeListener
{
public:
    TrackLoopControl (MidiParam* lengthParameter, MidiParam* onParameter);
    ~TrackLoopControl() override;

    /** The first cell's length in measures: a power of two from 1/64 to 16. */
    float getBase() const noexcept { return base; }

    //==============================================================================
    // The strip's geometry, pure: W the strip's width; 10 pixels at each end hold the arrows.

    /** How many cells a strip shows: (W - 20) / 30 cells, at most 11; none when not even one fits. */
    static int numCells (int width) noexcept;
    static float cellWidth (int width) noexcept;
    /** Cell i's length: base x 2^i. */
    static float cellLength (float base, int cell) noexcept;
    /** The length under x: 2^trunc((x - 10) / cell width) x base; past the ends the powers go on. */
    static float lengthAt (float base, int width, float x) noexcept;
    /** The label of a length: "1/64" .. "1/2", "1", "2" .. "16"; empty for any other value. */
    static juce::String label (float length);
    /** Whether a cell's length is the current loop length (within the parameter's float precision;
        a length that is no power of two marks no cell). */
    static bool isCurrentLength (float cellLength, float currentLength) noexcept;
    /** The base after a press on the left (halves above 1/64) or right arrow (doubles while the last
        cell is below 16); unchanged for other presses. */
    static float baseAfterPress (float base, int width, float x) noexcept;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

    static constexpr float shortestBase = 1.0f / 64.0f;
    static constexpr float longestLength = 16.0f;

private:
    static void setPlain (MidiParam* parameter, float value);

    BoundParam length{*this}, on{*this};
    float base = shortestBase;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackLoopControl)
};
