/*
 * Maps a module index to a newly made deck view for a sample player; install registers create with
 * the rack views, so that they can build the views through that function pointer.
 */
#include "deck_ui/PlayerDeckModules.h"

#include "deck_ui/CueControl.h"
#include "deck_ui/LoopRoller.h"
#include "deck_ui/SyncControl.h"
#include "deck_ui/ttControlRowUI.h"
#include "sampler/SamplePlayerEffectsHost.h"
#include "sampler_ui/SamplePlayerRackViews.h"

void PlayerDeckModules::install() { SamplePlayerRackViews::setDeckFormModules (&PlayerDeckModules::create); }

std::unique_ptr<juce::Component> PlayerDeckModules::create (int moduleIndex, SamplePlayer& player)
{
    switch (moduleIndex)
    {
        case SamplePlayerEffectsHost::tempoAndKeyModule:
            return std::make_unique<SyncControl> (&player);
        case SamplePlayerEffectsHost::cuesModule:
            return std::make_unique<CueControl> (&player);
        case SamplePlayerEffectsHost::loopRollModule:
            return std::make_unique<LoopRoller> (&player);
        case SamplePlayerEffectsHost::turntableModule:
            return std::make_unique<ttControlRowUI> (player);
        default:
            // Null stands for an index that has no deck view, so a caller has to test the result
            // before using it.
            return nullptr;
    }
}
