#pragma once

#include "deck_ui/DeckModule.h"
#include "deck_ui/TT_DiscUI.h"
#include "deck_ui/TT_FreqGraph.h"
#include "deck_ui/TT_Info.h"
#include "deck_ui/TT_PlayPauseButton.h"
#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Button.h"

class Turntable;

/** The deck module "Deck Control", the compact deck panel: the speed graph along the top, the info
    rows under it, the platter in the upper right quarter over both, and under the info block the
    play button, the sync button and the slip-mode button.

    A press anywhere on it (the platter included, which also starts a scratch) makes the deck's chain
    the focused one of the rack views. The deck's module list creates it; it is 250 x 200 until its
    owner sizes it.

    Message thread only. Once the deck has been deleted its children show nothing and a press
    focuses nothing.
*/
class DeckControl : public ColorShiftingComponent,
                    public juce::Button::Listener,
                    public juce::ChangeListener,
                    public juce::TooltipClient
{
public:
    /** For the deck (null gives an idle panel on the buttons' own parameters). */
    explicit DeckControl (Turntable* deck);
    ~DeckControl() override;

    /** Where the panel puts its children at a size. */
    struct Layout
    {
        juce::Rectangle<int> info, graph, disc, play, sync, slip;
    };
    static Layout layoutFor (int width, int height) noexcept;

    TT_PlayPauseButton& getPlayButton() noexcept { return playButton; }
    KW_Button& getSyncButton() noexcept { return syncButton; }
    KW_Button& getSlipButton() noexcept { return slipButton; }
    TT_DiscUI& getDisc() noexcept { return disc; }
    TT_Info& getInfo() noexcept { return info; }
    TT_FreqGraph& getGraph() noexcept { return graph; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    void resized() override;
    void buttonClicked (juce::Button*) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    juce::String getTooltip() override { return "Deck Control \nControl some aspects of turntable play"; }

    static constexpr int defaultWidth = 250, defaultHeight = 200;

private:
    ProcessorReference<Turntable> deck;
    TT_PlayPauseButton playButton;
    KW_Button syncButton, slipButton;
    TT_DiscUI disc;
    TT_Info info;
    TT_FreqGraph graph;
    DeckModule::ChildMouseEvents childEvents{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeckControl)
};
