#pragma once

#include "plugin_base/ProcessorReference.h"
#include "turntable/MouseScratcher.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <vector>

class Turntable;

/** The drawn platter of one deck: a disc with a rim, a ring of the deck's audio drawn as a circular
    waveform that turns once per bar with the platter, a marker from the spindle to the rim and the
    spindle. Dragging on it scratches the deck through a MouseScratcher: the press holds the record,
    the drag (scaled by the deck's "Sensitivity") drives it, the release lets go.

    A leaf view that its owner sizes (deck control, link row, set-up panels). Without a deck, or once
    its deck has been deleted, it draws an idle platter and ignores the mouse.

    Threads: message thread only. It reads the deck's platter phase (an atomic the audio thread
    writes) and the waveform strip the deck fills on the message thread; nothing it reads is locked
    against the audio thread. It repaints every 66 ms while it shows.
*/
class TT_DiscUI : public ColorShiftingComponent, public juce::Timer
{
public:
    explicit TT_DiscUI (Turntable* deck);
    ~TT_DiscUI() override;

    /** Shows and scratches another deck (or none); the scratcher follows. */
    void setDeck (Turntable* deck);
    /** The deck shown; null when none is set or it has been deleted. */
    Turntable* getDeck() const noexcept;
    MouseScratcher& getScratcher() noexcept { return scratcher; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;

    static constexpr int intervalMs = 66;
    /** The ring shows this many bars of audio around the play position (the middle quarter of them). */
    static constexpr float stripBars = 3.0f;

private:
    /** The deck while it exists; lets the scratcher go as soon as it has been deleted. */
    Turntable* liveDeck();
    double dragTarget (const juce::MouseEvent&);
    void paintRing (juce::Graphics&, Turntable&, float phase);

    ProcessorReference<Turntable> deck;
    MouseScratcher scratcher;
    std::vector<float> strip;              // the copy of the deck's strip a paint draws
    std::vector<juce::Point<float>> inner; // the spokes' inner ends, kept between paints
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TT_DiscUI)
};
