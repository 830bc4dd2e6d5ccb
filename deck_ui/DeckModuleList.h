#pragma once

#include "deck_ui/TT_LinearWaveDisplay.h"
#include "effect_chain/EffectsReferencer.h"
#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"

#include <memory>

class CollapsingRowUI;
class Turntable;

/** One deck's whole view: its scrolling waveform, whose corner opens the sampler pads of the deck's
    players, the deck's effects rack or its cue strip (one at a time), over the deck's rack rows (its
    mixing strip, a controls container offering the deck's modules, one row per effect slot).

    Making it installs the deck's rack views for the deck's chain (DeckRackViews), so every rack that
    shows the deck (the focused item's row too) offers the deck's modules. Files dropped anywhere on
    it go to the deck as a drop on the waveform does: one file loads, several are refused with a
    message, a folder joins the library.

    Message thread only. It holds the deck weakly; the rows (which show the deck's strip and slots)
    go as the deck starts to go, and the waveform then draws its background only.
*/
class DeckModuleList : public ColorShiftingComponent, public juce::FileDragAndDropTarget
{
public:
    explicit DeckModuleList (Turntable& deck);
    ~DeckModuleList() override;

    /** Where the waveform and the rows go at a size: the waveform over the upper half, the rows
        under it. */
    struct Layout
    {
        juce::Rectangle<int> waveform, rows;
    };
    static Layout layoutFor (int width, int height) noexcept;

    TT_LinearWaveDisplay& getWaveformView() noexcept { return *waveform; }
    /** The deck's rack rows; null once the deck has gone. */
    CollapsingRowUI* getRows() const noexcept { return rows.get(); }
    juce::Viewport& getRowsViewport() noexcept { return rowsViewport; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray&) override { return deck.get() != nullptr; }
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    static constexpr int defaultWidth = 900, defaultHeight = 300;

private:
    /** Lets the rows go; the deck is about to be deleted. */
    void releaseRows();

    ProcessorReference<Turntable> deck;
    const void* deckIdentity;              // the deck as it names itself to the closers of its views
    EffectsReferencer::Ptr rowsReferencer; // kept on the deck's chain
    std::unique_ptr<TT_LinearWaveDisplay> waveform;
    juce::Viewport rowsViewport{"deck rows"};
    std::unique_ptr<CollapsingRowUI> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeckModuleList)
};
