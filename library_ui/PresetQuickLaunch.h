#pragma once

#include "widgets/ColorShiftingComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class InternalPlugin;

/** A row of ten favourite-preset slots for the editor's top bar. Clicking an empty slot stores the
    processor's current preset in it; clicking a set slot loads that preset; clicking the "x" at its
    right end empties it. The slot holding the current preset's name is drawn in the accent colour.

    The names belong to the processor: the row reads its favourite list when it is built and writes
    all ten back when it is destroyed, and the processor keeps the list with its per-instance
    settings, so favourites survive closing the editor and reloading the project.

    Threads: the message thread; a slot told of processor changes from another thread only posts a
    repaint, which a slot deleted meanwhile skips.
*/
class PresetQuickLaunch : public ColorShiftingComponent
{
public:
    class PresetButton;

    /** The row for the processor (not owned; it outlives the row). */
    explicit PresetQuickLaunch (InternalPlugin& processor);
    /** Writes the ten slot names back into the processor's favourite list. */
    ~PresetQuickLaunch() override;

    static constexpr int numSlots = 10;

    /** The bounds of every slot in a row of the size; a hidden slot has empty bounds. */
    static std::vector<juce::Rectangle<int>> slotBounds (int width, int height);

    PresetButton& getSlot (int index) noexcept { return *buttons[index]; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    InternalPlugin& processor;
    juce::OwnedArray<PresetButton> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetQuickLaunch)
};

//==============================================================================
/** One favourite slot: its preset name, or nothing for an unset slot. */
class PresetQuickLaunch::PresetButton : public ColorShiftingComponent, public juce::AudioProcessorListener
{
public:
    PresetButton (InternalPlugin& processor, const juce::String& presetName);
    ~PresetButton() override;

    const juce::String& getPresetName() const noexcept { return presetName; }
    bool isSet() const noexcept { return presetName.isNotEmpty(); }

    /** A click at x (button coordinates): sets an empty slot, empties a set one in its right-hand
        clear zone, loads it elsewhere. */
    void clickAt (int x);

    /** True for an x (button coordinates) inside the clear zone of a button of that width. */
    static bool isInClearZone (int x, int width) noexcept { return x > width - clearZoneWidth; }
    static constexpr int clearZoneWidth = 25;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;

private:
    InternalPlugin& processor;
    juce::String presetName;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetButton)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetButton)
};
