#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The layout and value mappings of the sampler pads and the transport module, as pure functions so
    that tables can test them; the views only apply them. */
namespace SamplerViewMaths
{
//==============================================================================
// Pads.

/** A press counts as a launch only inside the pad's upper-left zone that holds the state icon. */
bool isInLaunchZone (float x, float y, int width, int height) noexcept;

/** Once the mouse has left the pad, a drag further than this from the press takes the clip's file
    out to other programs. */
constexpr int externalDragDistance = 100;
bool startsExternalDrag (bool mouseOverPad, juce::Point<int> pressedAt, juce::Point<int> now) noexcept;

/** The pads' grid inside a container: one rectangle per pad, and the size the container must grow
    to when the last pad does not fit (its own size otherwise). */
struct PadGrid
{
    std::vector<juce::Rectangle<int>> pads;
    juce::Point<int> neededSize;
};
PadGrid layOutPads (int numPads, int rows, int width, int height);

/** The clip position (samples) the level silhouette reads at x of a pad `width` wide: a beat
    (`beatSamples`) centred on the render position. While looping, positions outside the clip wrap
    into it; with a clip length of 0 (still loading) nothing wraps. */
int levelPosition (double renderPosition, double beatSamples, float x, int width, bool looping,
                   int clipLength) noexcept;

/** A level (linear) as the silhouette's height fraction: -60 dB and below are 0, 0 dB and above 1. */
float levelToHeight (float level) noexcept;

//==============================================================================
// Transport module.

struct TransportLayout
{
    bool waveformShown = false;
    juce::Rectangle<int> waveform, toggle, launch, play, stop, record, stack;
    bool toggleMoved = false; // the toggle keeps its place while the waveform is hidden
};
TransportLayout layOutTransport (int width, int height);

/** The launch button blinks while the player changes (state 7) or waits (state 8). */
bool launchBlinks (int stateCode) noexcept;
/** Whether the blink is in its lit phase: odd whole beats of the play head's quarter-note position
    when there is one, else odd 300 ms periods since the blink started. */
bool blinkPhaseOn (bool hasPlayHead, double ppqPosition, juce::uint32 nowMs, juce::uint32 blinkStartMs) noexcept;

/** The lit flags of the four small transport buttons. The record and stack buttons are lit while
    their action is idle, the play button while the player plays. */
struct TransportLights
{
    bool play, stop, record, stack;
};
TransportLights transportLights (bool playing, bool recording, int stateCode) noexcept;

/** Where that caption goes in a toggle of the given size: the band above the mode's picture (which
    fills the lower two thirds), at most 20 pixels high, so that a low toggle's caption does not run
    through the picture; empty when that band is too low for a legible caption. */
juce::Rectangle<int> playModeCaptionBox (int width, int height);
} // namespace SamplerViewMaths
