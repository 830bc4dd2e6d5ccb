#pragma once

#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <memory>
#include <vector>

class CompressorProcessor;

/** The compressor editor's scrolling history of the detector level, the output level and the gain
    change: filled areas and lines that move leftward as points arrive, the Threshold as a coloured
    band in the level area, a read-out of the three values under the mouse, and a small zoom button
    that sets how many history points per second the compressor makes. A drag sets the Threshold.

    It keeps its own rings of one value per pixel column and a picture that it scrolls in place,
    drawing only the new columns at each paint. The compressor's history rings (one writer, the audio
    thread; this view their only reader) are all it reads of the audio thread; the compressor fills
    them only while the transport plays. Repaints every 40 ms while it shows. Message thread only.
*/
class HistoryGraph : public ColorShiftingComponent, public juce::Timer
{
public:
    /** The zoom: dragging right or up adds 10 points per second per pixel (100..2000). */
    class ZoomButton : public juce::Component
    {
    public:
        explicit ZoomButton (CompressorProcessor&);

        /** The rate a drag gives: (start / 10 + dx - dy) x 10, limited to 100..2000. */
        static float rateForDrag (int startRate, juce::Point<int> offset) noexcept;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        ProcessorReference<CompressorProcessor> compressor;
        int dragStart = 200;
    };

    explicit HistoryGraph (CompressorProcessor& compressor);
    ~HistoryGraph() override;

    /** Reads what the rings hold when more than 9 points wait, and draws the new columns into the
        picture. Returns the number of new columns (the smallest count the three rings gave). Paint
        calls it. */
    int update();

    /** The Threshold band's place as a proportion of the view's height, from the vertical bounds of
        the drawn level strip and the Threshold in dB. */
    static float thresholdPosition (float stripTop, float stripBottom, float thresholdDb, int viewHeight) noexcept;

    int getHistoryLength() const noexcept { return historyLength; }
    int getWriteIndex() const noexcept { return writeIndex; }
    /** A value of the view's own rings (input, output, gain in dB); 0 outside them. */
    float getInputAt (int index) const noexcept;
    float getGainAt (int index) const noexcept;
    const juce::Image& getPicture() const noexcept { return picture; }
    ZoomButton& getZoomButton() noexcept { return zoom; }

    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    static constexpr int intervalMs = 40;
    static constexpr int minimumPoints = 10;

private:
    void drawColumns (int count, const CompressorProcessor&);
    void paintReadOut (juce::Graphics&);

    ProcessorReference<CompressorProcessor> compressor;
    juce::Image picture{juce::Image::ARGB, 400, 400, true};
    std::unique_ptr<juce::Graphics> pictureGraphics;
    int historyLength = 500;
    std::vector<float> inputHistory = std::vector<float> (500), outputHistory = std::vector<float> (500),
                       gainHistory = std::vector<float> (500);
    int writeIndex = 0;
    float lastInputY = 100.0f, lastOutputY = 100.0f, lastGainY = 100.0f;
    ZoomButton zoom;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryGraph)
};
