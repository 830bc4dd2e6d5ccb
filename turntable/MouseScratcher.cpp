/*
 * Mouse handlers turn drag positions into a step, and the timer's tick writes that step to the
 * deck while a scratch is active. Press and release also set and clear the deck's touch flag.
 */
#include "turntable/MouseScratcher.h"

#include "turntable/Turntable.h"

MouseScratcher::MouseScratcher (Turntable* deckToDrive) : deck (deckToDrive) { startTimer (tickMs); }

MouseScratcher::~MouseScratcher() { stopTimer(); }

void MouseScratcher::setDeck (Turntable* deckToDrive) { deck = deckToDrive; }

// The cast holds because the constructor and setDeck accept only a Turntable.
Turntable* MouseScratcher::getDeck() const noexcept { return static_cast<Turntable*> (deck.get()); }

void MouseScratcher::startScratch (double x)
{
    auto* target = getDeck();
    if (target == nullptr)
        return;

    previousPosition = 0.0;
    position = x;
    target->setMouseTouch (true);
    active = true;
    idleTicks = 0;
    step = (position - previousPosition) / unitsPerSpeed;
}

void MouseScratcher::moveTo (double x)
{
    // Returning early leaves idleTicks counting, so a repeated position cannot keep a still record
    // moving.
    if (x == position)
        return;

    previousPosition = position;
    position = x;
    idleTicks = 0;
    step = (x - previousPosition) / unitsPerSpeed;
}

void MouseScratcher::stopScratch()
{
    if (auto* target = getDeck())
        target->setMouseTouch (false);
    active = false;
}

void MouseScratcher::tick()
{
    auto* target = active ? getDeck() : nullptr;
    if (target == nullptr)
        return;

    target->getParameter (Turntable::scratchIndex).setPlainValue ((float) step);

    // The count is checked after the write: tick 51 still writes the old step, and tick 52 writes
    // 0.
    if (++idleTicks > idleTicksToStop)
        step = 0.0;
}
