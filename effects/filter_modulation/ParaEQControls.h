#pragma once

#include "effects/filter_modulation/FFTGraphView.h"
#include "effects/filter_modulation/ParametricEQProcessor.h"
#include "plugin_base/ProcessorReference.h"
#include "widgets/BasicSelector.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"
#include "widgets/ShowingTimer.h"

#include <array>
#include <memory>
#include <vector>

/** The parametric EQ's combined response in dB (+20 at the top, -20 at the bottom) on a log
    frequency grid, over the spectrum of its output, with a numbered handle per band: a press selects
    the band under it (and tells its listeners), a drag moves the selected band's frequency across and
    gain up. The curve is rebuilt every 50 ms while the graph shows. Message thread only; it reads the
    designs through the bands' lock-free hand-offs and turns inert once the processor has gone.
*/
class ParaFreqGraph : public ColorShiftingComponent, public juce::Timer, public juce::ChangeBroadcaster
{
public:
    explicit ParaFreqGraph (ParametricEQProcessor& processor);
    ~ParaFreqGraph() override;

    /** The band last hit by a press (0..3), -1 for none. */
    int getSelectedBand() const noexcept { return selectedBand; }
    /** Selects a band for highlighting and dragging (-1 or an index past the bands: none). */
    void setSelectedBand (int band) noexcept;

    void updateResponsePath();
    const juce::Path& getPath() const noexcept { return path; }
    FFTGraphView& getSpectrumView() noexcept { return spectrumView; }

    //==============================================================================
    // The geometry, pure.

    /** The handle a press at normalised (x, up) hits among handles at normalised (frequency, gain):
        the last one within 0.05 across and 0.1 up; -1 for none. */
    static int bandAt (juce::Point<float> press, const std::vector<juce::Point<float>>& handles) noexcept;
    /** A level in dB as a y in a graph of that height: +20 at the top, -20 at the bottom. */
    static float levelToY (double magnitude, int height) noexcept;
    /** Where the vertical grid lines stand, in Hz: 10..90, 100..900, 1k..9k, 10k and 20k. */
    static std::vector<double> gridFrequencies();

    static constexpr int intervalMs = 50;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void timerCallback() override;

private:
    /** The bands' handles at normalised (frequency, gain). */
    std::vector<juce::Point<float>> handlePositions() const;
    /** The band's own host parameter for its frequency (k 0), gain (1) or width (2). */
    MidiParam* bandParam (int band, int k) const;

    ProcessorReference<ParametricEQProcessor> processor;
    int selectedBand = -1;
    juce::Path path;
    FFTGraphView spectrumView;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParaFreqGraph)
};

/** The parametric EQ's editor: a band selector "1" to "4", knobs for the second band's frequency,
    gain and width, and the response graph. The selector and the graph's handles select the same
    band; the knobs stay on the second band. The design menus are kept for the shared routines but
    have no place in the layout and install nothing: the bands keep their shelves. Message thread
    only; it turns inert once the processor has gone.
*/
class ParaEQControls : public ColorShiftingComponent, public juce::ChangeListener, public juce::ComboBox::Listener
{
public:
    explicit ParaEQControls (ParametricEQProcessor& processor);
    ~ParaEQControls() override;

    struct Layout
    {
        juce::Rectangle<int> selector, graph;
        std::array<juce::Rectangle<int>, 3> sliders;
    };
    /** Where everything goes at a size (pure). */
    static Layout layoutFor (int width, int height) noexcept;

    ParaFreqGraph& getGraph() noexcept { return graph; }
    BasicSelector& getSelector() noexcept { return selector; }
    KW_Slider& getSlider (int index) noexcept { return *sliders[(size_t) index]; }
    juce::ComboBox& getFamilyBox() noexcept { return familyBox; }
    juce::ComboBox& getTypeBox() noexcept { return typeBox; }

    static constexpr int initialWidth = 300;
    static constexpr int initialHeight = 200;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void comboBoxChanged (juce::ComboBox*) override;

private:
    ProcessorReference<ParametricEQProcessor> processor;
    ParaFreqGraph graph;
    BasicSelector selector;
    juce::ComboBox familyBox, typeBox;
    std::vector<std::unique_ptr<KW_Slider>> sliders;
    int rememberedType = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParaEQControls)
};
