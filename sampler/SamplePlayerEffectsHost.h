#pragma once

#include "effect_chain/EffectsHost.h"

class SamplePlayer;

/** "Volume" for 1101, "Pan" for 1102, "none" for any other id: the names of the mixer strip's ids
    that the chains of players and decks share. */
juce::String getMixerParamName (int id);

/** The effect chain of one sample player. Beside the chain's own work it mirrors every parameter of
    the player (so the rack and MIDI learn reach them through the chain), answers the player's mixer
    ids (volume and pan of the player's strip) and makes the player the focused item when the rack
    asks. The views of the player's rack (its modules and first rows) live above the chain; they
    install themselves for it and take the module names from here.

    Made and owned by its player (through the plug-in base); message thread, as EffectsHost.
*/
class SamplePlayerEffectsHost : public EffectsHost
{
public:
    /** The rack modules a player offers, by index. */
    enum ModuleIndex
    {
        mixingModule = 0,
        transportModule,
        tempoAndKeyModule,
        cuesModule,
        loopRollModule,
        turntableModule,
        effectsRackModule,
        automationModule,
        envelopeModule,
        numModules
    };

    /** The player's mixer ids (below the chain's own 2000 onwards). */
    static constexpr int volumeId = 1101, panId = 1102;
    /** Ids from here up to the chain's own answer nothing. */
    static constexpr int firstUnusedId = 1200;
    /** Ids from here on name no slot parameter a player answers. */
    static constexpr int firstBeyondSlotsId = 3000;

    /** Builds the chain and appends a mirror of each of the player's parameters, in the player's
        order, after the chain's own two. The player's parameters must exist. */
    explicit SamplePlayerEffectsHost (SamplePlayer& player);

    SamplePlayer& getPlayer() const noexcept { return player; }

    /** The names of the modules, in index order (the rack's buttons and its stored choices). */
    static juce::StringArray getModuleNames();

    /** The mirror of the player's parameter at the index; null outside the player's array. */
    MidiParam* getMirror (int playerParameterIndex) const;

    /** SamplePlayer::focus of the player. */
    void focus() override;

    /** Below 1200 the strip's volume (1102 its pan); 1200 to 1999 nothing; a slot parameter's id
        (2000 + 50 × slot + k) as the chain answers it; 3000 and above nothing. */
    MidiParam* getParamAt (int id) const override;
    /** 1000 to 1999 the mixer names; the chain's naming otherwise. */
    juce::String getParamName (int id) const override;

private:
    static constexpr int firstMirrorIndex = 2; // after "Master FX Mix" and "FX Enable"

    SamplePlayer& player;
    int numMirrors = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePlayerEffectsHost)
};
