#pragma once

#include "widgets/ColorShiftingComponent.h"
#include "widgets/FilterChartSource.h"
#include "widgets/KW_ComboBox.h"
#include "widgets/ShowingTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MidiParam;

/** The filter display and x/y control of an auto filter: the magnitude response of its current
    design across the range of its frequency parameter, its live spectrum laid over it, a drag that
    moves the frequency (x) and the resonance (y), and a small filter-kind picker that fades in while
    the mouse is over the chart.

    It redraws every 50 ms while it is showing and the filter is enabled. Message thread only; the
    source must outlive the chart.
*/
class BrickWallChart : public ColorShiftingComponent, public juce::Timer, public juce::ChangeListener
{
public:
    explicit BrickWallChart (FilterChartSource* source);
    ~BrickWallChart() override;

    /** Shows the picker for good (the owning editor's choice): presses hide it, releases show it. */
    void showFilterType();
    /** Selects the picker entry of the filter's kind without showing the picker. */
    void selectCurrentFilterType();

    /** The picker entry that shows a filter kind: kinds 1 and 2 entries 0 and 1, kinds 3 to 9
        entries 1 to 7 (there is no entry for kinds 3 and 9, so 3 shows as 2 and 9 shows none);
        -1 for kinds below 1. */
    static int pickerIndexForType (int type) noexcept;
    /** The filter kind a picker entry selects: entries 0 to 6 give 1, 2, 4, 5, 6, 7, 8. */
    static int typeForPickerIndex (int index) noexcept;

    /** Samples the response across the frequency parameter's range into the curve, laid out in the
        chart's area (larger magnitudes upwards); an empty curve without a design or where a
        magnitude is not a number. */
    void computeCurve();
    const juce::Path& getCurve() const noexcept { return curve; }

    KW_IconComboBox& getTypePicker() noexcept { return typePicker; }
    juce::Component* getSpectrumView() const noexcept { return spectrumView.get(); }
    MidiParam* getFreqParam() const noexcept { return freqParam; }
    MidiParam* getResParam() const noexcept { return resParam; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void focusLost (FocusChangeType) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    static constexpr int intervalMs = 50;

private:
    void fadePickerIn (int milliseconds);
    void fadePickerOut (int milliseconds);
    void endGestures();

    FilterChartSource* source = nullptr;
    InternalPlugin* processor = nullptr;
    MidiParam* freqParam = nullptr;
    MidiParam* resParam = nullptr;
    juce::Path curve;
    juce::AffineTransform curveTransform;
    std::unique_ptr<juce::Component> spectrumView;
    bool filterTypeShown = false;
    bool gesturesOpen = false;
    KW_IconComboBox typePicker{{}};
    juce::ComponentAnimator animator;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrickWallChart)
};
