#pragma once

#include "effects/filter_modulation/FFTGraphView.h"
#include "effects/filter_modulation/GraphicEQProcessor.h"
#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"

#include <memory>
#include <vector>

/** The graphic EQ's editor: a bar per band side by side over the live spectrum (current frame only).
    The user draws the curve: a press or drag sets the band under the pointer to the height of the
    pointer, band by band as it sweeps across. "Mix" and "Q" get no control here. Message thread only;
    it turns inert once the processor has gone.
*/
class GraphicEQUI : public ColorShiftingComponent
{
public:
    /** One band's bar: a translucent column as high as its gain, turning hue with its place and
        level. Presses and drags go to the editor; a double click resets the band. */
    class EQSlider : public KW_Slider
    {
    public:
        explicit EQSlider (MidiParam* parameter);

        void mouseDown (const juce::MouseEvent&) override {}
        void mouseDrag (const juce::MouseEvent&) override {}
        void paint (juce::Graphics&) override;
    };

    explicit GraphicEQUI (GraphicEQProcessor& processor);
    ~GraphicEQUI() override;

    /** The band (0..bands-1) under an x of the editor, for an editor of that width. */
    static int bandAt (float x, int width, int bands) noexcept;
    /** The normalised gain a press at a y of the receiving component sets, for an editor of that height. */
    static float valueAt (float y, int height) noexcept;
    /** Where bar k of that many goes in an editor of that size. */
    static juce::Rectangle<int> barBounds (int k, int bars, int width, int height) noexcept;

    int getNumSliders() const noexcept { return (int) sliders.size(); }
    EQSlider& getSlider (int index) noexcept { return *sliders[(size_t) index]; }
    FFTGraphView& getSpectrumView() noexcept { return spectrumView; }

    static constexpr int initialWidth = 450;
    static constexpr int initialHeight = 150;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    void setBandFromMouse (const juce::MouseEvent&);

    ProcessorReference<GraphicEQProcessor> processor;
    std::vector<std::unique_ptr<EQSlider>> sliders; // one per parameter; "Mix" and "Q" are never laid out
    FFTGraphView spectrumView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphicEQUI)
};
