#pragma once

#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class AudioLevelIndicator;
class CrossfaderCurveGraph;
class FreqBarDisplay;
class GravikProcessor;
class KW_Button;
class KW_Slider;
class MidiLevelIndicator;
class PlaySpeedControl;
class Turntable;

/** The main processor's own view ("Container", 900 x 300): the deck's waveform over the top half
    with the speed bar, the play-speed control, the output meter and the crossfader with its curve
    and cut buttons at its right edge; the focused item's rack (the details row) over the bottom half.
    A row of small controls (Sync, Slip Mode, record arm, the vinyl and MIDI set-up buttons with their
    meters and, in the plug-ins, "Use Auto") stays a member of the view but is shown in the frame's
    top bar, which `GravikProcessor::createEditor` hands them to.

    Opening or closing the view changes no parameter and no processor state. It reads the engine only
    through the controls' bound parameters, the meters' atomics and the deck's atomics. When the
    processor goes first (it closes its views as its background work stops), the view turns inert:
    the meters stop reading, the buttons change nothing and nothing it shows calls into the processor.

    Message thread only.
*/
class GravikEditor : public ColorShiftingComponent, public juce::Button::Listener, public juce::ChangeListener
{
public:
    explicit GravikEditor (GravikProcessor& processor);
    ~GravikEditor() override;

    static constexpr int defaultWidth = 900, defaultHeight = 300;
    static constexpr int numCutButtons = 3;

    //==============================================================================
    /** Where everything lies in a view of a size. Pure. */
    struct Layout
    {
        juce::Rectangle<int> outputMeter, waveform, freqBar, playSpeed, curveGraph, crossfader, padRow;
        std::array<juce::Rectangle<int>, numCutButtons> cutButtons;

        static Layout compute (int width, int height);
    };

    /** The controls the frame's top bar shows, in their order (the plug-ins add "Automation" and
        "Use Auto" at the end). They remain members of this view. */
    std::vector<juce::Component*> getTopBarItems();

    /** Vinyl shows whether the deck's timecode input is on; Vinyl and Midi are usable only while the
        host does not drive the deck ("Use Auto" off). */
    void updateControls();

    /** True once the processor has gone and the view shows nothing of it any more. */
    bool isInert() const noexcept { return processor.get() == nullptr; }

    //==============================================================================
    KW_Slider& getCrossfader() noexcept;
    PlaySpeedControl& getPlaySpeedControl() noexcept;
    CrossfaderCurveGraph& getCurveGraph() noexcept;
    KW_Button& getCutButton (int index) noexcept { return *cutButtons[(size_t) index]; }
    KW_Button& getSyncButton() noexcept { return *syncButton; }
    KW_Button& getSlipModeButton() noexcept { return *slipModeButton; }
    juce::Button& getRecordArmButton() noexcept { return recordArmButton; }
    juce::Button& getVinylButton() noexcept { return vinylButton; }
    juce::Button& getMidiButton() noexcept { return midiButton; }
    juce::Button& getUseAutoButton() noexcept { return useAutoButton; }
    juce::Label& getAutomationLabel() noexcept { return automationLabel; }
    juce::Component& getWaveformView() noexcept { return *waveform; }
    juce::Component& getDetailsRow() noexcept { return *padRow; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { updateControls(); }
    void focusGained (FocusChangeType) override { updateControls(); }

private:
    // The pieces other floors build, one place each, so a richer one slots in by a one-line change.
    std::unique_ptr<juce::Component> makePadsPanel();
    std::unique_ptr<juce::Component> makeRackPanel();
    std::unique_ptr<juce::Component> makeDetailsRow();

    void buildTopBarItems();
    bool isPluginBuild() const;
    /** The processor is going: stop reading it, keep the children (the top bar may still lay them out). */
    void forgetProcessor();
    friend struct GravikEditorRegistry;

    ProcessorReference<GravikProcessor> processor;
    ProcessorReference<Turntable> deck;
    const bool pluginBuild;

    std::unique_ptr<juce::Component> waveform;
    std::unique_ptr<FreqBarDisplay> freqBar;
    std::unique_ptr<AudioLevelIndicator> outputMeter;
    std::unique_ptr<PlaySpeedControl> playSpeed;
    std::unique_ptr<KW_Slider> crossfader;
    std::unique_ptr<CrossfaderCurveGraph> curveGraph;
    std::array<std::unique_ptr<KW_Button>, numCutButtons> cutButtons;
    std::unique_ptr<juce::Component> padRow;

    // Shown in the frame's top bar.
    std::unique_ptr<KW_Button> syncButton, slipModeButton;
    juce::DrawableButton recordArmButton{"recArm", juce::DrawableButton::ImageOnButtonBackground};
    juce::Label controlLabel{"Control", "Control"};
    juce::TextButton vinylButton{"Vinyl"};
    std::unique_ptr<AudioLevelIndicator> vinylMeter;
    juce::TextButton midiButton{"Midi"};
    std::unique_ptr<MidiLevelIndicator> midiLevel;
    juce::Label automationLabel{"Automation", "Automation"};
    juce::TextButton useAutoButton{"Use Auto"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GravikEditor)
};
