#pragma once

#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"
#include "widgets/ShowingTimer.h"

#include <memory>
#include <vector>

class MidiParam;
class StutterProcessor;

/** The stutter's editor: the measure view on top, "Gate" and "Dynamics" switches under it and the six
    grain knobs ("Size", "Window", "Freq", "Move", "Position", "Fade") beside them.

    The measure view is the play surface: a press engages the stutter and places the grain where it
    was pressed (across: the position in the bar; up: a longer grain); with the effect's "Live" on,
    the release lets go again. The switches start off in every new editor and write the processor's
    gate and dynamics (atomics) only when clicked. Message thread only; a stutter that has been
    deleted leaves the editor inert.
*/
class StutterUI : public ColorShiftingComponent
{
public:
    /** The level of the recorded bar, drawn outwards from the centre line, with the write position,
        the grain, its read position and the window and length grids over it. Reads the processor's
        readouts and the level ring of its recorded bar only; redraws the level as the capture advances (50 ms timer,
        only while showing) and repaints on the processor's change messages. */
    class MeasureViewer : public ColorShiftingComponent, public juce::Timer, public juce::ChangeListener
    {
    public:
        explicit MeasureViewer (StutterProcessor& processor);
        ~MeasureViewer() override;

        /** The normalised "Grain Position" and "Grain Length" a point of a view of that size stands
            for: across is the position, up a longer grain; both clamped to 0..1. */
        static juce::Point<float> valuesAt (juce::Point<float> position, int width, int height) noexcept;

        /** Draws the capture's level from where it was drawn last up to its write position (what the
            timer does while the view shows). */
        void updateLevels();

        int getLastDrawnPosition() const noexcept { return lastDrawnPosition; }
        const juce::Image& getLevelImage() const noexcept { return levelImage; }

        void paint (juce::Graphics&) override;
        void resized() override;
        void timerCallback() override;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        static constexpr int intervalMs = 50;

    private:
        void setFromMouse (const juce::MouseEvent&);
        void drawNewColumns (StutterProcessor&);

        ProcessorReference<StutterProcessor> processor;
        juce::Image levelImage;
        int lastDrawnPosition = 0;
        juce::Point<float> lastPoint;
        bool gesturesOpen = false;
        ShowingTimer showingTimer{*this, *this, intervalMs};

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeasureViewer)
    };

    explicit StutterUI (StutterProcessor& processor);
    ~StutterUI() override;

    /** Where everything goes at a size (pure); sliders by parameter index, empty = not shown. */
    struct Layout
    {
        juce::Rectangle<int> measureView, gate, dynamics;
        std::vector<juce::Rectangle<int>> sliders;
    };
    static Layout layoutFor (int width, int height);

    MeasureViewer& getMeasureView() noexcept { return measureView; }
    juce::TextButton& getGateButton() noexcept { return gateButton; }
    juce::TextButton& getDynamicsButton() noexcept { return dynamicsButton; }
    KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int initialWidth = 700;
    static constexpr int initialHeight = 250;

private:
    ProcessorReference<StutterProcessor> processor;
    std::vector<std::unique_ptr<KW_Slider>> sliders;
    MeasureViewer measureView;
    juce::TextButton gateButton{"Gate"}, dynamicsButton{"Dynamics"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StutterUI)
};
