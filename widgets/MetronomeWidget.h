#pragma once

#include "plugin_base/ProcessorServices.h"
#include "widgets/ShowingTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

/** Tap tempo: two presses give one tempo from the time between them; a first press that waits
    longer than the expiry time is forgotten. Pure, with the time given by the caller. */
class TapTempo
{
public:
    static constexpr double expiryMs = 2000.0;

    /** A tempo as the shared play head may take it: below 20 becomes 20, above 300 becomes 300. */
    static float clampTempo (double bpm);
    /** The tempo typed into the field: text that is not a number counts as 0 (so gives 20). */
    static float tempoFromText (const juce::String& text);

    /** A press at that time: the tempo when it completes a pair, nothing when it starts one. */
    std::optional<float> press (double nowMs);
    /** Forgets a first press older than the expiry time; true when one was forgotten. */
    bool expire (double nowMs);
    bool isPending() const noexcept { return pending; }

private:
    bool pending = false;
    double firstTapMs = 0.0;
};

/** The beat cells of a bar, lit one more per beat of the current bar, read from the shared play head. */
class MetronomeDisplay : public juce::Component, private juce::Timer
{
public:
    MetronomeDisplay();

    /** How many cells are lit for a position: none when the tempo is known and 0; else the 1-based
        beat in the bar (ppq truncated, modulo the numerator, plus one; 0 or less for a negative
        position, which keeps the sign of the remainder). Pure. */
    static int litCells (const juce::AudioPlayHead::PositionInfo& position, int numerator);

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    std::shared_ptr<ProcessorServices> services;
    ShowingTimer showing{*this, *this, 50};
};

/** The tempo widget of the top bar: "BPM", a "Tap" button, an editable tempo field and the beat
    display. It reads and writes the tempo of the shared play head that every processor uses.

    The top bar keeps it hidden (the standalone window shows it). Message thread only; the play head's
    fields are atomics, so writing the tempo here needs no lock.
*/
class MetronomeWidget : public juce::Component,
                        private juce::Timer,
                        private juce::Button::Listener,
                        private juce::Label::Listener
{
public:
    MetronomeWidget();
    ~MetronomeWidget() override;

    /** Tests: the millisecond clock the taps are timed with. */
    void setClockForTesting (std::function<double()> clock) { now = std::move (clock); }
    /** The tick: follows the play head's tempo and lets a stale tap expire. */
    void update();

    juce::Label& getTempoField() noexcept { return tempoField; }
    juce::TextButton& getTapButton() noexcept { return tapButton; }
    MetronomeDisplay& getDisplay() noexcept { return display; }
    bool isTapPending() const noexcept { return taps.isPending(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override { update(); }
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;
    void setTapColours (bool pending);
    void writeTempo (float bpm);

    std::shared_ptr<ProcessorServices> services;
    juce::Label tempoField{"tempo", "120"};
    juce::TextButton tapButton{"Tap"};
    MetronomeDisplay display;
    TapTempo taps;
    double shownTempo = 120.0;
    std::function<double()> now{[] { return juce::Time::getMillisecondCounterHiRes(); }};
    ShowingTimer showing{*this, *this, 50};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeWidget)
};
