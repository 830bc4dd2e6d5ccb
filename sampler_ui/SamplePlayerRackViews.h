#pragma once

#include "plugin_base/ProcessorReference.h"
#include "rack_ui/RackOwnerViews.h"

#include <functional>
#include <memory>
#include <vector>

class SamplePlayer;

/** What the rack shows of a sample player: the modules its controls containers offer ("Mixing",
    "Transport", "Tempo & Key", "Cues", "Loop Roll", "Turntable", "Effects Rack", "Automation",
    "ADSR", see SamplePlayerEffectsHost::ModuleIndex) and the rows a rack of the player's chain starts
    with (the mixing strip and the transport, each in a SimpleHolder, a controls container and one
    effect row per slot).

    Tempo & Key, Cues, Loop Roll and Turntable are the deck views' player forms; those views sit
    above this floor, so the deck views install a maker for them once (`setDeckFormModules`); until
    then those four indices create nothing.

    Each module is named after its module, so the rack's stored choice ("controlName") opens it
    again. Message thread only; once the player is deleted nothing more is created.
*/
class SamplePlayerRackViews : public RackOwnerViews
{
public:
    /** Makes one of the deck views' player-form modules (index of the module table); null when it
        has none for the index. */
    using ModuleMaker = std::function<std::unique_ptr<juce::Component> (int moduleIndex, SamplePlayer& player)>;

    explicit SamplePlayerRackViews (SamplePlayer& player);

    /** Installs the views for the player's chain (again, when they are installed already). The
        pads do this for their players; so may any view that shows a player's rack. */
    static void installFor (SamplePlayer& player);

    /** The process-wide maker of the deck-form modules (an empty maker takes it away). */
    static void setDeckFormModules (ModuleMaker maker);

    juce::StringArray getModuleNames() override;
    std::unique_ptr<juce::Component> createModule (int moduleIndex) override;
    std::vector<std::unique_ptr<juce::Component>> createDefaultRows (EffectsHost& chain) override;

private:
    std::unique_ptr<juce::Component> makeModule (int moduleIndex, SamplePlayer& player);

    ProcessorReference<SamplePlayer> player;
};
