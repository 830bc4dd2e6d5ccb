#include "turntable/MouseScratcher.h"

#include "turntable/Turntable.h"

MouseScratcher::MouseScratcher (Turntable* deckToDrive) : deck (deckToDrive) { startTimer (tickMs); }

MouseScratcher::~MouseScratcher() { stopTimer(); }

void MouseScratcher::startScratch (double x)
{
    if (deck == nullptr)
        return;

    previousPosition = 0.0;
    position = x;
    deck->setMouseTouch (true);
    active = true;
    idleTicks = 0;
    step = (position - previousPosition) / unitsPerSpeed;
}

void MouseScratcher::moveTo (double x)
{
    if (x == position)
        return;

    previousPosition = position;
    position = x;
    idleTicks = 0;
    step = (x - previousPosition) / unitsPerSpeed;
}

void MouseScratcher::stopScratch()
{
    if (deck != nullptr)
        deck->setMouseTouch (false);
    active = false;
}

void MouseScratcher::tick()
{
    if (deck == nullptr || !active)
        return;

    deck->getParameter (Turntable::scratchIndex).setPlainValue ((float) step);

    if (++idleTicks > idleTicksToStop)
        step = 0.0;
}
