/*
 * Builds the components that an effects rack shows for a sample player, either one module by index
 * or the default set of rows. installFor attaches a shared instance to the player's chain.
 * createModule then looks up the player, lets makeModule choose the view and gives it the module's
 * name. Deck-form modules come from a maker that is set separately and shared by all players.
 */
#include "sampler_ui/SamplePlayerRackViews.h"

#include "effects/filter_modulation/ADSR_ControlUI.h"
#include "rack_ui/AudioNodeUI.h"
#include "rack_ui/ControlsContainer.h"
#include "rack_ui/EffectRowUI.h"
#include "rack_ui/EffectsRack.h"
#include "sampler/SamplePlayer.h"
#include "sampler/SamplePlayerEffectsHost.h"
#include "sampler_ui/SamplePlayerUI.h"
#include "sampler_ui/SimpleHolder.h"
#include "widgets/AutomationViews.h"

namespace
{
/** Message thread. */
SamplePlayerRackViews::ModuleMaker& deckFormModules()
{
    // Created on first use, so a maker can be set during start-up whatever the order of
    // initialisation. It stays empty until setDeckFormModules is called.
    static SamplePlayerRackViews::ModuleMaker maker;
    return maker;
}

std::unique_ptr<juce::Component> makeEnvelopeModule (SamplePlayer& player)
{
    // The sliders bind to the player's own envelope parameters, which the host and MIDI learn know;
    // the slopes exist only on the envelope's parameters.
    auto controls = ADSR_Controls::of (player.getEnvelopeParameters());
    // These four assignments must follow the call to of, which fills the whole set; they replace
    // its time and level parameters and leave the slopes.
    controls.attack = &player.getParameter (SamplePlayer::attackIndex);
    controls.decay = &player.getParameter (SamplePlayer::decayIndex);
    controls.sustain = &player.getParameter (SamplePlayer::sustainIndex);
    controls.release = &player.getParameter (SamplePlayer::releaseIndex);
    return std::make_unique<ADSR_ControlUI> (&player.getShifter().getEnvelope(), controls);
}
} // namespace

SamplePlayerRackViews::SamplePlayerRackViews (SamplePlayer& p) : player (&p) {}

void SamplePlayerRackViews::installFor (SamplePlayer& player)
{
    // The chain shares ownership of the views, which look up the player on each call and cope with
    // its absence.
    install (player.getChain(), std::make_shared<SamplePlayerRackViews> (player));
}

void SamplePlayerRackViews::setDeckFormModules (ModuleMaker maker) { deckFormModules() = std::move (maker); }

juce::StringArray SamplePlayerRackViews::getModuleNames() { return SamplePlayerEffectsHost::getModuleNames(); }

std::unique_ptr<juce::Component> SamplePlayerRackViews::createModule (int moduleIndex)
{
    auto* shown = player.get();
    // Once the player has gone there is nothing to bind a view to, so the caller gets no module.
    if (shown == nullptr)
        return nullptr;

    auto module = makeModule (moduleIndex, *shown);

    // The rack stores a container's choice by the shown component's name and reopens it by module
    // name, so the two must agree (several views name themselves otherwise).
    if (module != nullptr)
        module->setName (getModuleNames()[moduleIndex]);

    return module;
}

std::unique_ptr<juce::Component> SamplePlayerRackViews::makeModule (int moduleIndex, SamplePlayer& shown)
{
    switch (moduleIndex)
    {
        case SamplePlayerEffectsHost::mixingModule:
            return std::make_unique<AudioNodeUI> (shown.getAudioNode(),
                                                  RackOwnerViews::displayNameOf (shown.getChain()));

        case SamplePlayerEffectsHost::transportModule:
            return std::make_unique<SamplePlayerUI> (&shown);

        case SamplePlayerEffectsHost::tempoAndKeyModule:
        case SamplePlayerEffectsHost::cuesModule:
        case SamplePlayerEffectsHost::loopRollModule:
        case SamplePlayerEffectsHost::turntableModule:
            // The maker is tested before the call because calling an empty function object would
            // throw. Without one, these four modules give null.
            return deckFormModules() ? deckFormModules() (moduleIndex, shown) : nullptr;

        case SamplePlayerEffectsHost::effectsRackModule:
            return std::make_unique<EffectsRack> (shown.getChain());

        case SamplePlayerEffectsHost::automationModule:
        {
            auto automation = std::make_unique<AutomationControl>();
            // The processor is set before the view is handed over, so the rack receives it already
            // bound to this player.
            automation->setProcessor (&shown);
            return automation;
        }

        case SamplePlayerEffectsHost::envelopeModule:
            return makeEnvelopeModule (shown);

        default:
            return nullptr;
    }
}

std::vector<std::unique_ptr<juce::Component>> SamplePlayerRackViews::createDefaultRows (EffectsHost& chain)
{
    auto* shown = player.get();
    // Without a player the rack still gets its plain rows, just not the two that need one.
    if (shown == nullptr)
        return RackOwnerViews::createDefaultRows (chain);

    std::vector<std::unique_ptr<juce::Component>> rows;
    // Order matters, as the rows are returned in the order they are added: mixing first, then the
    // transport, then the plain rows.
    rows.push_back (std::make_unique<SimpleHolder> (
        std::make_unique<AudioNodeUI> (shown->getAudioNode(), RackOwnerViews::displayNameOf (shown->getChain()))));
    rows.push_back (std::make_unique<SimpleHolder> (std::make_unique<SamplePlayerUI> (shown)));

    // The plain rows: the controls container, then one effect row per slot.
    for (auto& row : RackOwnerViews::createDefaultRows (chain))
        rows.push_back (std::move (row));

    return rows;
}
