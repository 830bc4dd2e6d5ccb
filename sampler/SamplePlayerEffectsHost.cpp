/*
 * Resolves parameter ids and indexes for one sample player and its effect chain. Construction
 * appends mirrors of the player's parameters behind the chain's own two, and getMirror finds them
 * there by index, while getParamAt works by id and tells the mixer, unused and slot ranges apart.
 */
#include "sampler/SamplePlayerEffectsHost.h"

#include "sampler/SamplePlayer.h"

juce::String getMixerParamName (int id)
{
    switch (id)
    {
        case SamplePlayerEffectsHost::volumeId:
            return "Volume";
        case SamplePlayerEffectsHost::panId:
            return "Pan";
        default:
            return "none";
    }
}

SamplePlayerEffectsHost::SamplePlayerEffectsHost (SamplePlayer& p) : player (p)
{
    jassert (getNumParams() == firstMirrorIndex);

    for (int i = 0; i < player.getNumParams(); ++i)
    {
        if (auto* own = player.getParamAt (i))
        {
            // A mirror shares the player's value object, so a change through either reaches the
            // audio thread the same way.
            auto mirror = std::make_unique<MidiParam> (*own);
            // A parameter without a display name reads as "none".
            if (const auto name = own->getName (100); name.isEmpty() || name == "none")
                mirror->setName ("invalid");
            addParam (std::move (mirror));
            ++numMirrors;
        }
    }
}

juce::StringArray SamplePlayerEffectsHost::getModuleNames()
{
    return {"Mixing",    "Transport",    "Tempo & Key", "Cues", "Loop Roll",
            "Turntable", "Effects Rack", "Automation",  "ADSR"};
}

MidiParam* SamplePlayerEffectsHost::getMirror (int playerParameterIndex) const
{
    if (playerParameterIndex < 0 || playerParameterIndex >= numMirrors)
        return nullptr;

    // The qualified call reads the array by index. The override in this class takes its argument
    // for an id, so index 2 would come back as the strip's volume.
    return ObjectWithParamArray::getParamAt (firstMirrorIndex + playerParameterIndex);
}

void SamplePlayerEffectsHost::focus() { player.focus(); }

MidiParam* SamplePlayerEffectsHost::getParamAt (int id) const
{
    // The limits are tested from the top down, so the order matters: 2050 passes this test and
    // goes to the chain, 1500 gives null and 1102 reaches the strip's pan.
    if (id >= firstBeyondSlotsId)
        return nullptr;
    if (id >= firstChainParamId)
        return EffectsHost::getParamAt (id);
    if (id >= firstUnusedId)
        return nullptr;

    auto& strip = player.getAudioNode();
    return id == panId ? &strip.getPanParam() : &strip.getVolumeParam();
}

juce::String SamplePlayerEffectsHost::getParamName (int id) const
{
    if (id >= 1000 && id < firstChainParamId)
        return getMixerParamName (id);

    return EffectsHost::getParamName (id);
}
