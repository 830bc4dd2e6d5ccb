#pragma once

#include "effects/dynamics/DynamicsCurveGraph.h"
#include "effects/dynamics/HistoryGraph.h"
#include "plugin_base/ProcessorReference.h"
#include "widgets/AudioLevelIndicator.h"
#include "widgets/BrickWallChart.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Button.h"
#include "widgets/KW_Slider.h"
#include "widgets/ShowingTimer.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CompressorProcessor;

/** The compressor's editor: a knob or bar per parameter, the history and transfer-curve views, the
    detector equaliser's chart, input and output meters carrying the pre- and post-gain, buttons for
    the four modes, the mid/side routing, the options and the three output shapers, a shaper light and
    three level read-outs.

    The mode, the routings, the mid/side switch and the audition are written straight into the
    compressor (atomics the audio thread reads); everything else is a parameter. The editor listens to
    the compressor's change messages and brings its buttons, visibilities and greyed controls up to
    date; opening it changes nothing in the compressor. Message thread only; a compressor that has been
    deleted leaves the controls doing nothing.
*/
class CompressorUI : public ColorShiftingComponent, public juce::ChangeListener
{
public:
    /** The amount of shaping the compressor does, as a light: black with none, bright green with
        much. Repaints every 50 ms while it shows. */
    class ShaperLED : public juce::Component, public juce::Timer
    {
    public:
        explicit ShaperLED (CompressorProcessor&);
        ~ShaperLED() override;

        void paint (juce::Graphics&) override;
        void timerCallback() override;

    private:
        ProcessorReference<CompressorProcessor> compressor;
        ShowingTimer showingTimer{*this, *this, 50};
    };

    /** A read-out of two levels in dB (one decimal, -100.0 for silence) under a caption, the
        component's name. Repaints every 50 ms while it shows. */
    class RMSLabel : public juce::Component, public juce::Timer
    {
    public:
        /** levels answers the left and right level (linear) now. */
        explicit RMSLabel (std::function<std::array<float, 2>()> levels);
        ~RMSLabel() override;

        /** 20 log10 (level), at least -100, and -100 for a level of 0 or less, with one decimal. */
        static juce::String levelText (float level);

        void paint (juce::Graphics&) override;
        void timerCallback() override;

    private:
        std::function<std::array<float, 2>()> levels;
        ShowingTimer showingTimer{*this, *this, 50};
    };

    /** Where everything goes at a size. Rectangles that are empty are not shown. */
    struct Layout
    {
        enum class Kind
        {
            none,    // too small: nothing is laid out
            narrow,  // wider than 2.5 x the height: the editor narrows itself to narrowedWidth first
            compact, // meters, four knobs and the history
            full
        };

        Kind kind = Kind::none;
        int narrowedWidth = 0;

        juce::Rectangle<int> inputMeter, outputMeter, compress, expand, down, up, autoMakeup, mix, history, threshold,
            knee, ratio, window, attack, lookahead, release, autoRelease, inputSelector, audition, stereoMode,
            stereoLink, midM, midS, sideM, sideS, usePeak, feedback, eqChart, eqButton, res, freq, curve,
            curveThreshold, curveRatio, soft, trad, tape, shaperLed, readIn, readOut, readGr;
    };

    /** The layout of an editor of that size (pure). */
    static Layout layoutFor (int width, int height);

    explicit CompressorUI (CompressorProcessor& processor);
    ~CompressorUI() override;

    /** Enables, toggles, visibilities and the stereo-mode text from the compressor. */
    void updateFromProcessor();

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    //==============================================================================
    // The controls, for the owner's tests and for the rack's focus handling.
    KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }
    juce::TextButton& getCompressButton() noexcept { return compressButton; }
    juce::TextButton& getExpandButton() noexcept { return expandButton; }
    juce::TextButton& getUpButton() noexcept { return upButton; }
    juce::TextButton& getDownButton() noexcept { return downButton; }
    /** The routing buttons: row 0 mid, row 1 side; column 0 "M", column 1 "S". */
    juce::TextButton& getRoutingButton (int row, int column) noexcept;
    juce::TextButton& getStereoModeButton() noexcept { return stereoModeButton; }
    juce::TextButton& getAuditionButton() noexcept { return auditionButton; }
    /** The shaper buttons: 0 "Soft", 1 "Trad", 2 "Tape". */
    juce::TextButton& getShaperButton (int index) noexcept;
    juce::ComboBox& getInputSelector() noexcept { return inputSelector; }
    HistoryGraph& getHistoryView() noexcept { return historyView; }
    DynamicsCurveGraph& getCurveView() noexcept { return curveView; }

    static constexpr int initialWidth = 600;
    static constexpr int initialHeight = 500;

private:
    /** A parent that greys out one slider whatever the slider's own state (its parameter's). */
    struct SliderHolder : juce::Component
    {
        void resized() override
        {
            if (auto* child = getChildComponent (0))
                child->setBounds (getLocalBounds());
        }
    };

    void setUpModeButton (juce::TextButton&, juce::uint32 colour);
    void setUpShaperButton (juce::TextButton&, int parameterIndex, const juce::String& tooltip);
    void setUpOptionButton (KW_Button&, juce::uint32 colour, const juce::String& tooltip);
    void modeClicked (bool compressPair, bool firstOfPair);
    void routingClicked (int row, int column);
    void placeSlider (int parameterIndex, juce::Rectangle<int> bounds);
    void drawSectionHeader (juce::Graphics&, const juce::String& title, juce::Rectangle<int> area);
    /** The channel strip's input (or output) levels, both channels. */
    std::array<float, 2> stripLevels (bool output) const;

    ProcessorReference<CompressorProcessor> processor;

    std::vector<std::unique_ptr<KW_Slider>> sliders;
    std::array<SliderHolder, 3> holders; // "Release", "Freq" and "Res"
    HistoryGraph historyView;
    DynamicsCurveGraph curveView;
    AudioLevelIndicator inputMeter, outputMeter;
    KW_Button autoReleaseButton, feedbackButton, usePeakButton, eqButton, autoMakeupButton;
    juce::TextButton softButton{"Soft"}, tradButton{"Trad"}, tapeButton{"Tape"};
    juce::TextButton compressButton{"Compress"}, expandButton{"Expand"}, upButton{"Up"}, downButton{"Down"};
    juce::TextButton midMButton{"M"}, midSButton{"S"}, sideMButton{"M"}, sideSButton{"S"};
    juce::TextButton stereoModeButton, auditionButton{"audition"};
    ShaperLED shaperLed;
    RMSLabel readIn, readOut, readGr;
    KW_Slider curveRatio, curveThreshold;
    juce::ComboBox inputSelector;
    BrickWallChart eqChart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorUI)
};
