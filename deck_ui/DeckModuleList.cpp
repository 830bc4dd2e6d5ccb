#include "deck_ui/DeckModuleList.h"

#include "deck_ui/DeckRackViews.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "plugin_base/ProcessorWindows.h"
#include "rack_ui/CollapsingRowUI.h"
#include "rack_ui/EffectsRack.h"
#include "sampler/SamplePlayer.h"
#include "sampler_ui/SamplerPad.h"
#include "turntable/Turntable.h"
#include "turntable/TurntableManager.h"

namespace
{
/** The module lists alive now (message thread), so a deck that goes can take its rows with it. */
juce::Array<DeckModuleList*>& liveLists()
{
    static juce::Array<DeckModuleList*> lists;
    return lists;
}

/** The players whose pads the deck's view shows: the manager's list, or the deck's own without one. */
juce::Array<SamplePlayer*> padPlayersOf (Turntable& deck)
{
    if (auto* manager = deck.getManager())
        return manager->getPlayers();
    return deck.getPlayers();
}
} // namespace

DeckModuleList::DeckModuleList (Turntable& d) : deck (&d), deckIdentity (static_cast<const InternalPlugin*> (&d))
{
    setName ("Deck Modules");
    DeckRackViews::install (d);

    // A deck tells the installed closers as it starts to go, while it is still whole.
    ProcessorWindows::install ("deck module lists",
                               [] (const void* owner)
                               {
                                   for (auto* list : liveLists())
                                       if (list->deckIdentity == owner)
                                           list->releaseRows();
                               });
    liveLists().add (this);

    auto& chain = d.getOrCreateEffectsHost();
    waveform = std::make_unique<TT_LinearWaveDisplay> (d, std::make_unique<PadsContainer> (padPlayersOf (d)),
                                                       std::make_unique<EffectsRack> (chain));
    addAndMakeVisible (*waveform);

    rowsReferencer = new EffectsReferencer (chain);
    rowsReferencer->setName (chain.getOwnerName());
    rowsReferencer->setLocked (true);
    rows = std::make_unique<CollapsingRowUI> (*rowsReferencer);

    rowsViewport.setWantsKeyboardFocus (false);
    rowsViewport.setViewedComponent (rows.get(), false);
    rowsViewport.setScrollBarsShown (false, true, false, false);
    addAndMakeVisible (rowsViewport);

    setSize (defaultWidth, defaultHeight);
}

DeckModuleList::~DeckModuleList()
{
    liveLists().removeAllInstancesOf (this);
    rowsViewport.setViewedComponent (nullptr, false);
    rows.reset();
}

DeckModuleList::Layout DeckModuleList::layoutFor (int w, int h) noexcept
{
    Layout layout;
    layout.waveform = {0, 0, w, h / 2};
    layout.rows = {0, h / 2, w, h - h / 2};
    return layout;
}

void DeckModuleList::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());
    waveform->setBounds (layout.waveform);
    rowsViewport.setBounds (layout.rows.reduced (2));

    // The row sets its own width from its rows; a row of no width would never lay out.
    if (rows != nullptr)
        rows->setBounds (0, 0, std::max (1, rows->getWidth()), rowsViewport.getMaximumVisibleHeight());
}

void DeckModuleList::paint (juce::Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
    drawPanel (g, rowsViewport.getBounds().expanded (1).toFloat(), findColour (Palette::panelColourId));
}

void DeckModuleList::filesDropped (const juce::StringArray& files, int x, int y)
{
    waveform->filesDropped (files, x, y);
}

void DeckModuleList::releaseRows()
{
    waveform->getLowerMiniView().closeAll();
    rowsViewport.setViewedComponent (nullptr, false);
    rows.reset();
}
