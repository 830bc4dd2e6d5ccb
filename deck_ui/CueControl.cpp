/*
 * Ties one sample player's cues to a waveform and eight pairs of buttons. The constructor builds
 * the children and registers for the player's change messages; on a message the eight positions
 * are read again and both buttons of a pair get the same state.
 */
#include "deck_ui/CueControl.h"

#include "deck_ui/ParameterLookup.h"
#include "sampler/SamplePlayer.h"

using namespace juce;

CueControl::CueControl (SamplePlayer* p) : player (p)
{
    setName ("Sampler Cues");
    waveform = std::make_unique<CueWaveform> (p);
    addAndMakeVisible (*waveform);

    for (int i = 0; i < 8; ++i)
    {
        cueButtons[(size_t) i] = std::make_unique<CueButton> (parameterAt (p, SamplePlayer::firstCueIndex + i));
        addAndMakeVisible (*cueButtons[(size_t) i]);
        cueButtons[(size_t) i]->setSquare (3);
        clearButtons[(size_t) i] = std::make_unique<CueButton> (parameterAt (p, SamplePlayer::firstClearCueIndex + i));
        addAndMakeVisible (*clearButtons[(size_t) i]);
        clearButtons[(size_t) i]->setSquare (3);
    }

    if (p != nullptr)
        p->addChangeListener (this);
    updateCueButtons();
    // Comes last because it leads to resized, which uses the waveform and all the buttons.
    setSize (350, 150);
}

CueControl::~CueControl()
{
    // Null once the player has been deleted; there is then nothing to unregister from.
    if (auto* p = player.get())
        p->removeChangeListener (this);
}

void CueControl::updateCueButtons()
{
    auto* p = player.get();
    if (p == nullptr)
        return;

    for (int i = 0; i < 8; ++i)
    {
        // -1 marks an empty cue; it is stored as such, so the exact comparison holds.
        const bool set = p->getCuePosition (i) != -1.0f;
        cueButtons[(size_t) i]->setCueSet (set);
        clearButtons[(size_t) i]->setCueSet (set);
    }
}

CueControl::Layout CueControl::layoutFor (int w, int h) noexcept
{
    Layout layout;
    layout.waveform = {0, 0, w, 2 * h / 3};
    // At 350 by 150, b is 39: pairs start every 43 pixels, and each button is 19 wide and 46 high,
    // below a waveform of 100.
    const auto b = w / 8 - 4;
    for (int i = 0; i < 8; ++i)
    {
        const auto x = i * (b + 4);
        const auto y = 2 * h / 3 + 4;
        const auto width = (int) ((float) b / 2.0f), height = h / 3 - 4;
        layout.cues[(size_t) i] = {x, y, width, height};
        layout.clears[(size_t) i] = {(int) ((float) x + (float) b / 2.0f), y, width, height};
    }
    return layout;
}

void CueControl::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());
    waveform->setBounds (layout.waveform);
    for (int i = 0; i < 8; ++i)
    {
        cueButtons[(size_t) i]->setBounds (layout.cues[(size_t) i]);
        clearButtons[(size_t) i]->setBounds (layout.clears[(size_t) i]);
    }
}
