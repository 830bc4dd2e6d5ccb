#pragma once

#include "deck_ui/TT_MidiAdaptorUI.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/MidiLearnViews.h"
#include "widgets/MidiLevelIndicator.h"

#include <memory>

class Turntable;

/** The content of the "Midi Control" window: how to map a MIDI jog platter, the deck's tracking
    panel, the MIDI activity, and in the plug-in builds the choice of one MIDI input to listen to
    directly, bypassing the host. "Advanced" opens the window far enough to show the tracking
    panel's control filter.

    Message thread only; every control turns inert once the deck is gone.
*/
class MidiControlUI : public ColorShiftingComponent, public juce::Button::Listener, public juce::ComboBox::Listener
{
public:
    /** The MIDI inputs the plug-in builds offer; the standalone program lists none (it listens to
        every input). Tests pass their own names. */
    MidiControlUI (Turntable& deck, juce::StringArray midiInputNames = availableMidiInputs());
    ~MidiControlUI() override;

    /** The framework's MIDI input names in the plug-in builds; none in the standalone program. */
    static juce::StringArray availableMidiInputs();

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    static int heightFor (bool advanced) noexcept { return advanced ? 450 : 400; }
    static constexpr int width = 465;

    juce::ComboBox& getInputBox() noexcept { return inputBox; }
    juce::TextButton& getAdvancedButton() noexcept { return advancedButton; }
    TT_MidiAdaptorUI& getTrackingPanel() noexcept { return *panels.getFirst(); }

private:
    ProcessorReference<Turntable> deck;
    juce::OwnedArray<TT_MidiAdaptorUI> panels;
    juce::TextButton advancedButton{"Advanced"};
    std::unique_ptr<MidiLevelIndicator> level;
    std::unique_ptr<MidiMonitor> monitor;
    juce::ComboBox inputBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiControlUI)
};
