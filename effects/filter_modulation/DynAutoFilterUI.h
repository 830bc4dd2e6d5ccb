#pragma once

#include "effects/filter_modulation/DynFilterProcessor.h"
#include "effects/filter_modulation/FFTGraphView.h"
#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"
#include "widgets/ShowingTimer.h"

#include <memory>
#include <vector>

/** The dynamic filter's response over the spectrum of its output, with a dot the user drags to set
    the frequency (across) and the gain or width (up) at once.

    The curve is the design's magnitude from 10 Hz to 10 kHz on a log axis, scaled so that its largest
    magnitude reaches the top and 0 the bottom; a green line marks unity gain. It is rebuilt every
    50 ms while the display shows. Message thread only; it reads the design through the processor's
    lock-free hand-off and turns inert once the processor has gone.
*/
class DynFilterDisplay : public juce::Component, public juce::Timer
{
public:
    explicit DynFilterDisplay (DynFilterProcessor& processor);
    ~DynFilterDisplay() override;

    /** The dot's parameters: across and up (the processor's, not owned). */
    void setParams (MidiParam* x, MidiParam* y) noexcept;
    MidiParam* getXParam() const noexcept { return xParam; }
    MidiParam* getYParam() const noexcept { return yParam; }

    /** Evaluates the design at one point per pixel column into the path (unit x, magnitude y). */
    void updateResponsePath();
    const juce::Path& getPath() const noexcept { return path; }
    float getVerticalScale() const noexcept { return verticalScale; }
    FFTGraphView& getSpectrumView() noexcept { return spectrumView; }

    //==============================================================================
    // The geometry, pure.

    /** The frequency of column i of n: 10 Hz at the left up to just under 10 kHz. */
    static double columnFrequency (int column, int columns) noexcept;
    /** The scale that makes the curve's magnitude span fill the height: 1 / span, 50 for a flat one. */
    static float scaleForSpan (float magnitudeSpan) noexcept;
    /** A curve point (unit x, magnitude) in pixels: magnitude 0 four pixels above the bottom. */
    static juce::Point<float> toPixels (juce::Point<float> curvePoint, float verticalScale, int width,
                                        int height) noexcept;
    /** The normalised values a press at the position sets: across, and up from the bottom, in 0..1. */
    static juce::Point<float> valuesAt (juce::Point<float> position, int width, int height) noexcept;

    static constexpr int intervalMs = 50;

    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void timerCallback() override;

private:
    void setFromMouse (juce::Point<float> position);

    ProcessorReference<DynFilterProcessor> processor;
    MidiParam* xParam = nullptr; // the processor's; the editor rebinds them
    MidiParam* yParam = nullptr;
    juce::Path path;
    float verticalScale = 1.0f;
    FFTGraphView spectrumView;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynFilterDisplay)
};

/** The dynamic filter's editor: the design family and type menus, a bar per parameter and the
    response display.

    The menus open on the processor's own design and opening the editor changes nothing; a menu choice
    installs the pair's design, which takes over the values the old one shared with it. A family that
    lacks the type last chosen falls back to "Low Pass". The bars follow the parameters' names, which
    change with the design ("none" where the design has no such value). Message thread only; it turns
    inert once the processor has gone.
*/
class DynAutoFilterUI : public ColorShiftingComponent, public juce::ChangeListener, public juce::ComboBox::Listener
{
public:
    explicit DynAutoFilterUI (DynFilterProcessor& processor);
    ~DynAutoFilterUI() override;

    /** Installs the design the two menus show (nothing for a pair without one), then refreshes. */
    void applyFilterChoice();
    /** Bars and their names from the parameters, the dot's parameters, the remembered type. */
    void refreshControls();

    /** The dot's parameters among names in parameter order: the last "Fc" across, the last "BW",
        "Gain" or "Q" up; -1 where there is none. */
    static std::pair<int, int> dotParameters (const juce::StringArray& names);
    /** Where bar i goes in an editor of that height. */
    static juce::Rectangle<int> sliderBounds (int index, int height) noexcept;

    juce::ComboBox& getFamilyBox() noexcept { return familyBox; }
    juce::ComboBox& getTypeBox() noexcept { return typeBox; }
    int getNumSliders() const noexcept { return (int) sliders.size(); }
    KW_Slider& getSlider (int index) noexcept { return *sliders[(size_t) index]; }
    DynFilterDisplay& getDisplay() noexcept { return *display; }
    int getRememberedType() const noexcept { return rememberedType; }

    static constexpr int initialWidth = 400;
    static constexpr int initialHeight = 200;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void comboBoxChanged (juce::ComboBox*) override;

private:
    ProcessorReference<DynFilterProcessor> processor;
    juce::ComboBox familyBox, typeBox;
    std::vector<std::unique_ptr<KW_Slider>> sliders;
    std::unique_ptr<DynFilterDisplay> display;
    int rememberedType = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynAutoFilterUI)
};
