/*
 * Turns the parameter numbers of a deck's chain into parameter objects and display names. Low
 * numbers resolve to the deck's own controls or its strip, the middle range goes to the base
 * class, and the top range leads to one deck parameter. The only state added here is the reference
 * to the deck.
 */
#include "turntable/TurntableEffectsHost.h"

#include "turntable/Turntable.h"

TurntableEffectsHost::TurntableEffectsHost (Turntable& d) : deck (d) {}

juce::StringArray TurntableEffectsHost::getModuleNames()
{
    return {"Deck Control", "Loop Roll", "Effects Rack", "Cues", "Scratching", "Slicer"};
}

void TurntableEffectsHost::focus() { deck.focusEffects(); }

MidiParam* TurntableEffectsHost::deckParameter (int index) const
{
    // The range check comes first, so a negative or too large index gives null without reaching
    // the deck.
    return juce::isPositiveAndBelow (index, deck.getNumParams()) ? &deck.getParameter (index) : nullptr;
}

MidiParam* TurntableEffectsHost::getParamAt (int id) const
{
    // Ranges are tested from the top down: 3000 would also pass the next test, so this one must
    // come first.
    if (id >= firstPlaySpeedAliasId)
        return deckParameter (Turntable::playSpeedIndex);
    if (id >= firstChainParamId)
        return EffectsHost::getParamAt (id);

    auto& strip = deck.getAudioNode();
    switch (id)
    {
        case freqId:
            return deckParameter (Turntable::playSpeedIndex);
        case bpmId:
            return deckParameter (Turntable::tempoShiftIndex);
        case pitchId:
            return deckParameter (Turntable::pitchShiftIndex);
        // The deck has no stutter of its own: answering its volume here would let a learnt or
        // automated "Stutter" silence the deck.
        case stutterId:
        case muteStutterId:
            return nullptr;
        case panId:
            return &strip.getPanParam();
        default:
            return &strip.getVolumeParam();
    }
}

juce::String TurntableEffectsHost::getParamName (int id) const
{
    // There is no alias test as in getParamAt, so the base class names 3000 and above as well.
    if (id >= firstChainParamId)
        return EffectsHost::getParamName (id);

    switch (id)
    {
        case freqId:
            return "Freq";
        case bpmId:
            return "Bpm";
        case pitchId:
            return "Pitch";
        case stutterId:
            return "Stutter";
        case muteStutterId:
            return "Mute Stutter";
        case volumeId:
            return "Volume";
        case panId:
            return "Pan";
        default:
            return "none";
    }
}
