#pragma once

#include "plugin_base/InternalPlugin.h"

#include <juce_events/juce_events.h>

class Turntable;

/** Turns mouse drags on a deck view into the deck's scratch speed. The platter and waveform views
    each hold one for their deck.

    While the mouse holds the record, a 10 ms timer writes the latest drag speed (the distance
    between the last two distinct positions / 20) into the deck's "Scratch" parameter; the deck,
    whose mouse-touch flag is set, turns it into its target speed by its "Sensitivity". After more
    than 50 ticks without a new position the speed written falls to 0: the record stops under a
    mouse that stands still.

    Message thread only (the mouse handlers and the timer). The deck is held weakly: a scratcher whose
    deck has been deleted writes nothing.
*/
class MouseScratcher : private juce::Timer
{
public:
    static constexpr int tickMs = 10;
    static constexpr int idleTicksToStop = 50;
    static constexpr double unitsPerSpeed = 20.0;

    /** Starts the 10 ms timer, which runs for the scratcher's whole life and writes only while
        active. */
    explicit MouseScratcher (Turntable* deckToDrive);
    ~MouseScratcher() override;

    /** The deck driven; the owning view may replace it or set none at any time. */
    void setDeck (Turntable* deckToDrive);
    /** The deck driven; null when none is set or it has been deleted. */
    Turntable* getDeck() const noexcept;

    /** Mouse press at drag distance x (0 at the press): the deck is held and the gesture on its
        "Scratch" begins. Needs a deck. */
    void startScratch (double x);
    /** Mouse drag to drag distance x; a repeated position changes nothing. */
    void moveTo (double x);
    /** Mouse release: the deck is let go (the gesture stays open until the deck is back at its
        motor speed). Needs a deck. */
    void stopScratch();

    bool isActive() const noexcept { return active; }
    double getStep() const noexcept { return step; }
    int getIdleTicks() const noexcept { return idleTicks; }

    /** One timer tick; the timer calls it every 10 ms. */
    void tick();

private:
    void timerCallback() override { tick(); }

    juce::WeakReference<InternalPlugin> deck;
    bool active = false;
    double position = 0.0;
    double previousPosition = 0.0;
    double step = 0.0;
    int idleTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MouseScratcher)
};
