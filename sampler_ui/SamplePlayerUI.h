#pragma once

#include "plugin_base/ProcessorReference.h"
#include "plugin_base/ProcessorServices.h"
#include "sampler_ui/WaveformViewer.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Button.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SamplePlayer;

/** A small transport button bound to one of the player's parameters; it draws the player's live
    state (lit or dim, on or off icon) and otherwise behaves as a KW_Button. Message thread only;
    inert once its player is deleted. */
class TransportButton : public KW_Button
{
public:
    enum class Role
    {
        play,
        stop,
        record,
        stack
    };

    TransportButton (SamplePlayer* player, Role role);
    ~TransportButton() override;

    /** Whether the button is drawn lit, and with its on icon, for the player's state now. */
    bool isLit() const;
    bool showsOnIcon() const;

    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    ProcessorReference<SamplePlayer> player;
    const Role role;
};

class PlayButton : public TransportButton
{
public:
    explicit PlayButton (SamplePlayer* p) : TransportButton (p, Role::play) {}
};

class StopButton : public TransportButton
{
public:
    explicit StopButton (SamplePlayer* p) : TransportButton (p, Role::stop) {}
};

class RecButton : public TransportButton
{
public:
    explicit RecButton (SamplePlayer* p) : TransportButton (p, Role::record) {}
};

class StackButton : public TransportButton
{
public:
    explicit StackButton (SamplePlayer* p) : TransportButton (p, Role::stack) {}
};

/** The large round launch button, bound to "Launch" (held at 1 while pressed). It shows the
    player's pad colour and state icon, and blinks while the player changes or waits for the bar end
    (in time with the shared play head's beats while the transport runs). Its blink timer runs only
    while it blinks. Message thread only; inert once its player is deleted. */
class LaunchButton : public KW_Button, private juce::Timer
{
public:
    explicit LaunchButton (SamplePlayer* player);
    ~LaunchButton() override;

    bool isBlinking() const noexcept { return isTimerRunning(); }
    /** The face colour for the player's state now (without the hover brightening). */
    juce::Colour faceColour();

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    ProcessorReference<SamplePlayer> player;
    std::shared_ptr<ProcessorServices> services = ProcessorServices::getShared();
    juce::uint32 blinkStart = 0;
};

/** The play-mode toggle: shows Loop, Sample, Drum or Track, and a click steps the player's mode
    (Loop, Sample, Drum, then Loop again when the clip is long enough, else Sample; Track stays).
    Message thread only; inert once its player is deleted. */
class PlayModeToggle : public juce::Component, public juce::SettableTooltipClient, public juce::ChangeListener
{
public:
    explicit PlayModeToggle (SamplePlayer* player);
    ~PlayModeToggle() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    ProcessorReference<SamplePlayer> player;
};

/** The rack module "Transport" of a sample player: its waveform view on top, the launch button in the
    lower-left corner, play, stop, record and stack buttons beside it and the play-mode toggle on the
    right. Every button is bound to one of the player's parameters, so a press goes through the
    parameter (and MIDI learn works on it); nothing here touches the clip's audio.

    The player's module list creates it for "Transport"; it is 300 x 180 when made and lays itself out
    for any size it is given. Message thread only; inert once its player is deleted.
*/
class SamplePlayerUI : public ColorShiftingComponent, public juce::TooltipClient, public juce::ChangeListener
{
public:
    explicit SamplePlayerUI (SamplePlayer* player);
    ~SamplePlayerUI() override;

    WaveformViewer& getWaveformViewer() noexcept { return waveform; }
    PlayModeToggle& getPlayModeToggle() noexcept { return toggle; }
    LaunchButton& getLaunchButton() noexcept { return launch; }
    PlayButton& getPlayButton() noexcept { return *play; }
    StopButton& getStopButton() noexcept { return *stop; }
    RecButton& getRecButton() noexcept { return *record; }
    StackButton& getStackButton() noexcept { return *stack; }

    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltip() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { resized(); }

private:
    ProcessorReference<SamplePlayer> player;
    WaveformViewer waveform;
    PlayModeToggle toggle;
    LaunchButton launch;
    std::unique_ptr<PlayButton> play;
    std::unique_ptr<StopButton> stop;
    std::unique_ptr<RecButton> record;
    std::unique_ptr<StackButton> stack;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePlayerUI)
};
