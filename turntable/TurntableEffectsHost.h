#pragma once

#include "effect_chain/EffectsHost.h"

class Turntable;

/** A deck's effect chain. Besides the slots it answers the deck's own parameters by number (the
    numbers MIDI maps and the rack's controls use for a chain: speed, tempo, pitch, the strip's
    volume and pan) and names the modules the deck's rack offers. The views of those modules live in
    the deck's view code, which installs them for this chain; here they are only names and places.

    The deck makes it in its constructor and it lives as long as the deck. Message thread; the
    number lookups only read pointers fixed at construction.
*/
class TurntableEffectsHost : public EffectsHost
{
public:
    explicit TurntableEffectsHost (Turntable& deck);

    Turntable& getDeck() const noexcept { return deck; }

    //==============================================================================
    /** The deck's rack modules, in the order the rack lists them. */
    enum ModuleIndex
    {
        deckControlModule = 0,
        loopRollModule,
        effectsRackModule,
        cuesModule,
        scratchingModule,
        slicerModule,
        numModules
    };

    /** "Deck Control", "Loop Roll", "Effects Rack", "Cues", "Scratching", "Slicer". */
    static juce::StringArray getModuleNames();

    //==============================================================================
    /** Points the deck manager's two referencers at this chain (nothing without a manager). */
    void focus() override;

    //==============================================================================
    // Parameter numbers of a deck's chain.
    static constexpr int freqId = 1001;        // the deck's "Play Speed"
    static constexpr int bpmId = 1002;         // the deck's "Tempo Shift"
    static constexpr int pitchId = 1003;       // the deck's "Pitch Shift"
    static constexpr int stutterId = 1004;     // named only: the deck has no stutter
    static constexpr int muteStutterId = 1005; // named only
    static constexpr int volumeId = 1101;      // the strip's "Volume"
    static constexpr int panId = 1102;         // the strip's "Pan"
    static constexpr int firstPlaySpeedAliasId = 3000;

    /** The parameter a number stands for: below 2000 the deck's (1001-1003, the strip's pan for 1102,
        none for the two stutter numbers, the strip's volume for any other); 2000-2999 a slot's
        parameter as the chain numbers them; 3000 and above the deck's "Play Speed". Null when the
        number names nothing that exists. */
    MidiParam* getParamAt (int id) const override;

    /** The name shown for a number: "Freq", "Bpm", "Pitch", "Stutter", "Mute Stutter", "Volume",
        "Pan", "none" for the other numbers below 2000, the chain's own name from 2000 up. */
    juce::String getParamName (int id) const override;

private:
    /** The deck's parameter at the index, or null when the deck has fewer. */
    MidiParam* deckParameter (int index) const;

    Turntable& deck;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TurntableEffectsHost)
};
