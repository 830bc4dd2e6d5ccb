#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SamplePlayer;

/** The player forms of the deck views that a sample player's rack offers: "Tempo & Key"
    (SyncControl), "Cues" (CueControl), "Loop Roll" (LoopRoller) and "Turntable" (ttControlRowUI).
    The player's rack views sit below the deck views and cannot name them, so the program installs
    this maker for them once at start-up. Message thread only.
*/
class PlayerDeckModules
{
public:
    /** Hands `create` to the players' rack views. Idempotent. */
    static void install();

    /** The module of that index of the player's module table; null for any other index. */
    static std::unique_ptr<juce::Component> create (int moduleIndex, SamplePlayer& player);
};
