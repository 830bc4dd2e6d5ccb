#pragma once

#include "plugin_base/ProcessorReference.h"
#include "plugin_base/ProcessorServices.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <memory>

class Turntable;

/** A strip that shows how far a deck's bar phase is from the host's: a bar from the middle towards
    the difference (to the right when the deck is ahead by less than half a bar), none while the two
    are within a hundredth of a bar. The deck's loop roll module shows it above its loop strip.

    Message thread only; it reads the deck's platter phase and the shared play head (atomics the
    audio thread writes) every 100 ms while it shows. A deck that has been deleted shows in step.
*/
class PhaseMonitor : public ColorShiftingComponent, public juce::Timer
{
public:
    explicit PhaseMonitor (Turntable* deck);
    ~PhaseMonitor() override;

    /** The host's phase within its bar, 0..1: 0 for a tempo of exactly 0; the numerator (4 when the
        host gives none) limited to 2..20; values within 1e-8 of 0 and outside 0..1 give 0. */
    static double hostBarPhase (const juce::AudioPlayHead::PositionInfo& position);

    /** Where the bar ends, as a fraction of the width: the deck's phase ahead of the host's (0..1],
        or 0.5 (the middle, no bar) while they are within a hundredth of a bar. */
    static float barFraction (float deckPhase, double hostPhase) noexcept;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    static constexpr int intervalMs = 100;

private:
    ProcessorReference<Turntable> deck;
    std::shared_ptr<ProcessorServices> services = ProcessorServices::getShared();
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhaseMonitor)
};
