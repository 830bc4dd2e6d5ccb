/*
 * Shows the cues of the deck's current main player and keeps them current. The constructor builds
 * the children and registers with the deck; from then on a change message from the deck or the
 * followed player runs followMainPlayer, which moves the player listener if needed and refreshes
 * the buttons. Both references are checked for null before use, and the destructor unregisters
 * from whichever still exist. Placement depends on the size alone: layoutFor computes it and
 * resized applies it.
 */
#include "deck_ui/tt_Cues.h"

#include "deck_ui/ParameterLookup.h"
#include "sampler/SamplePlayer.h"
#include "turntable/Turntable.h"

using namespace juce;

tt_Cues::tt_Cues (Turntable* d) : deck (d)
{
    DeckModule::setUp (*this, "Cues", d);

    auto* main = d != nullptr ? d->getMainPlayer() : nullptr;
    waveform = std::make_unique<CueWaveform> (nullptr);
    addAndMakeVisible (*waveform);

    for (int i = 0; i < 8; ++i)
    {
        cueButtons[(size_t) i] = std::make_unique<CueButton> (parameterAt (d, Turntable::firstCueIndex + i));
        addAndMakeVisible (*cueButtons[(size_t) i]);
        clearButtons[(size_t) i] = std::make_unique<CueButton> (parameterAt (d, Turntable::firstClearCueIndex + i));
        addAndMakeVisible (*clearButtons[(size_t) i]);
    }

    if (main != nullptr)
        main->getOrCreateEffectsHost();

    if (d != nullptr)
        d->addChangeListener (this);
    // Both calls below reach the waveform and buttons through their pointers, setSize by way of
    // resized, so they must come after the loop that creates them.
    followMainPlayer();
    setSize (400, 200);
}

tt_Cues::~tt_Cues()
{
    if (auto* d = deck.get())
        d->removeChangeListener (this);
    if (auto* p = listenedPlayer.get())
        p->removeChangeListener (this);
}

void tt_Cues::followMainPlayer()
{
    auto* d = deck.get();
    auto* main = d != nullptr ? d->getMainPlayer() : nullptr;

    // The buttons follow the player too: "+" and "-" on the waveform change its cues.
    if (main != listenedPlayer.get())
    {
        // Unregister before listenedPlayer is overwritten, or the old player would keep calling
        // this object.
        if (auto* old = listenedPlayer.get())
            old->removeChangeListener (this);
        listenedPlayer = main;
        if (main != nullptr)
            main->addChangeListener (this);
    }

    if (main != nullptr)
        waveform->setPlayer (main);
    updateCueButtons();
}

void tt_Cues::changeListenerCallback (ChangeBroadcaster*) { followMainPlayer(); }

void tt_Cues::updateCueButtons()
{
    auto* d = deck.get();
    auto* main = d != nullptr ? d->getMainPlayer() : nullptr;
    if (main == nullptr)
        return;

    for (int i = 0; i < 8; ++i)
    {
        // Exactly -1 means an empty cue; a cue at position 0 counts as set.
        const bool set = main->getCuePosition (i) != -1.0f;
        cueButtons[(size_t) i]->setCueSet (set);
        clearButtons[(size_t) i]->setCueSet (set);
    }
}

void tt_Cues::mouseDown (const MouseEvent&)
{
    if (auto* d = deck.get())
        d->focusEffects();
}

tt_Cues::Layout tt_Cues::layoutFor (int w, int h) noexcept
{
    Layout layout;
    const auto d = jmin (2 * h / 3, 20);
    const auto m = jmin (w / 8, 20);
    const auto f = w / 8;
    layout.waveform = {0, 0, w, h - 2 * d};
    // With m at its cap of 20 the limit is 348, so the default width of 400 gets one row, its
    // pairs 50 apart.
    layout.oneRow = w > 16 * m + 28;

    for (int i = 0; i < 8; ++i)
    {
        if (layout.oneRow)
        {
            layout.cues[(size_t) i] = {i * f, h - d, m, d};
            layout.clears[(size_t) i] = {layout.cues[(size_t) i].getRight(), h - d, m, d};
        }
        else
        {
            // Spreads the buttons so that the last one ends at the right edge: at width 300, m is
            // 20 and u is 140 / 7 + 20 = 40, which puts button 7 at 280 to 300.
            const auto u = (float) (w - 8 * m) / 7.0f + (float) m;
            layout.cues[(size_t) i] = {(int) ((float) i * u), h - 2 * d, m, d};
            layout.clears[(size_t) i] = {(int) ((float) i * u), h - 2 * d + d, m, d};
        }
    }
    return layout;
}

void tt_Cues::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());
    waveform->setBounds (layout.waveform);
    for (int i = 0; i < 8; ++i)
    {
        cueButtons[(size_t) i]->setBounds (layout.cues[(size_t) i]);
        cueButtons[(size_t) i]->setSquare (3);
        clearButtons[(size_t) i]->setBounds (layout.clears[(size_t) i]);
        clearButtons[(size_t) i]->getProperties().set ("square", true);
    }
}
