/*
 * Links a sample player to one of two decks and shows that deck's controls. The player holds the
 * link: buttonClicked() changes it there, and updateLink() reads it back and sets sliders, platter
 * and toggles to match. The toggles therefore show the link rather than their own clicks. A link
 * changed elsewhere shows up here after the next updateLink().
 */
#include "deck_ui/ttControlRowUI.h"

#include "deck_ui/PlaySpeedControl.h"
#include "look/Palette.h"
#include "sampler/SamplePlayer.h"
#include "turntable/Turntable.h"
#include "turntable/TurntableManager.h"

using namespace juce;

ttControlRowUI::ttControlRowUI (SamplePlayer& p) : player (p)
{
    // These private parameters give the sliders something to work on before a deck is linked, so
    // they have to exist before the sliders are made.
    freq = std::make_unique<MidiParam> ("freq", NormalisableRange<float> (0.0f, 1.0f));
    scratch = std::make_unique<MidiParam> ("scratch", NormalisableRange<float> (0.0f, 1.0f));
    speedSlider = std::make_unique<KW_Slider> (freq.get());
    scratchSlider = std::make_unique<KW_Slider> (scratch.get());

    setName ("Turntable Link");

    toggleOne.setButtonText ("I ");
    toggleTwo.setButtonText ("II");
    for (auto* toggle : {&toggleOne, &toggleTwo})
    {
        addAndMakeVisible (toggle);
        toggle->addListener (this);
        toggle->setColour (TextButton::buttonOnColourId, findColour (Palette::controlColourId));
        toggle->setColour (TextButton::textColourOffId, findColour (Palette::textColourId));
        toggle->setColour (TextButton::textColourOnId, findColour (Palette::backgroundColourId));
        toggle->setConnectedEdges (Button::ConnectedOnTop | Button::ConnectedOnBottom);
    }

    addAndMakeVisible (*speedSlider);
    addAndMakeVisible (*scratchSlider);
    addAndMakeVisible (platter);
    speedSlider->setEnabled (false);
    scratchSlider->setEnabled (false);
    PlaySpeedControl::setLinkedParamValue (*speedSlider, 0.0f);

    setRepaintsOnMouseActivity (true);
    addMouseListener (this, true);

    updateLink();
    setSize (130, 100);
}

ttControlRowUI::~ttControlRowUI()
{
    removeMouseListener (this);
    // The sliders let go of the private parameters before those go.
    speedSlider.reset();
    scratchSlider.reset();
}

// getUnchecked() does no range check, so the size is tested first. A missing list, too short a
// list and an entry that is no Turntable all give null.
Turntable* ttControlRowUI::deckAt (int index) const
{
    const auto* list = player.getDeckList();
    if (list == nullptr || index >= list->size())
        return nullptr;
    return dynamic_cast<Turntable*> (list->getUnchecked (index));
}

void ttControlRowUI::updateLink()
{
    auto* deck = dynamic_cast<Turntable*> (player.getLinkedDeck());
    if (deck == nullptr)
    {
        speedSlider->setEnabled (false);
        scratchSlider->setEnabled (false);
        platter.setDeck (nullptr);
        // Toggle states are set without notification, as a notification would call buttonClicked()
        // and change the link again.
        toggleOne.setToggleState (false, dontSendNotification);
        toggleTwo.setToggleState (false, dontSendNotification);
        return;
    }

    scratchSlider->setMidiParam (&deck->getParameter (Turntable::scratchIndex));
    scratchSlider->setName ("Scratch");
    scratchSlider->showNameLabel();
    speedSlider->setMidiParam (&deck->getParameter (Turntable::playSpeedIndex));
    speedSlider->setName ("Speed");
    speedSlider->showNameLabel();
    speedSlider->setEnabled (true);
    scratchSlider->setEnabled (true);
    platter.setDeck (deck);

    // Without a manager the deck counts as the first; one missing from its list as neither.
    const auto index = deck->getManager() == nullptr ? 0 : deck->getIndex();
    // A linked deck with index 2 or above lights neither toggle, though its sliders and platter
    // still show.
    toggleOne.setToggleState (index == 0, dontSendNotification);
    toggleTwo.setToggleState (index == 1 && deck->getManager() != nullptr, dontSendNotification);
}

void ttControlRowUI::buttonClicked (Button* button)
{
    auto* linked = player.getLinkedDeck();
    if (button == &toggleOne)
    {
        auto* first = deckAt (0);
        player.setLinkedDeck (first != nullptr && linked != first ? first : nullptr);
    }
    else if (button == &toggleTwo)
    {
        auto* second = deckAt (1);
        // Without a second deck the press changes nothing and sends no message.
        if (second == nullptr)
            return;
        player.setLinkedDeck (linked == second ? nullptr : second);
    }
    else
    {
        return;
    }

    player.sendChangeMessage();
    // The row does not listen to the player's change messages, so it refreshes itself here.
    updateLink();
    repaint();
}

// The platter takes the left half, and the right half holds two columns with a slider above a
// toggle. At 130 x 100, c = 69 and d = 28, so the columns start at x 69 and 97, the sliders are 50
// high and the toggles sit at y 76.
void ttControlRowUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto c = (float) (w / 2) + 4.0f;
    const auto d = (float) (w / 4) - 4.0f;
    const auto e = (int) d;

    platter.setBounds (0, 0, w / 2, h);
    speedSlider->setBounds ((int) c, 0, e, h / 2);
    scratchSlider->setBounds ((int) (d + c), 0, e, h / 2);
    toggleOne.setBounds ((int) c, h - 24, e, 22);
    toggleTwo.setBounds ((int) (d + c), h - 24, e, 22);
}
