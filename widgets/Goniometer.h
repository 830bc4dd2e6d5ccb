#pragma once

#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MidiParam;
class ProcessorServices;
class SampleFifo;

/** The stereo scope of the effect editors: every 50 ms it plots the newest left and right samples as
    an x/y trace (left across, right downwards) into a trail picture that fades, swells and turns a
    little with every frame, so the picture is the sum of all past frames. The drift changes only
    during the first beat of each bar of the shared play head, so it follows the music's bars. It
    doubles as an x/y pad for two parameters of the effect.

    The samples come from two sample rings the processor fills on the audio thread; the scope is
    their only reader and reads them only while it is showing (the writer drops what does not fit
    meanwhile). Everything else runs on the message thread; the rings and parameters must outlive
    the view.
*/
class Goniometer : public ColorShiftingComponent, public juce::Timer
{
public:
    Goniometer (SampleFifo* leftRing, SampleFifo* rightRing);
    ~Goniometer() override;

    /** The parameters of the x/y pad (not owned); without an x parameter the mouse does nothing. */
    void setXYParams (MidiParam* x, MidiParam* y) noexcept;

    /** Reads the rings and draws one frame into the trail; false when fewer than 20 samples were
        ready, in which case the trail is left as it was. The timer calls it after asking for a
        repaint. */
    bool updateTrail();

    const juce::Image& getTrail() const noexcept { return trail; }
    float getZoom() const noexcept { return zoom; }
    float getRotation() const noexcept { return rotation; }
    float getFade() const noexcept { return fade; }
    float getSmoothedLevel() const noexcept { return smoothedLevel; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    static constexpr int intervalMs = 50;
    static constexpr int minimumSamples = 20;
    static constexpr int trailSize = 400;

private:
    void driftOnFirstBeat();
    void remakeTrailGraphics();

    std::shared_ptr<ProcessorServices> sharedData;
    SampleFifo* leftRing = nullptr;  // the audio thread writes; this view reads
    SampleFifo* rightRing = nullptr; // the audio thread writes; this view reads
    std::vector<float> leftSamples = std::vector<float> (200), rightSamples = std::vector<float> (200);
    float smoothedLevel = 0.0f;
    juce::Image trail{juce::Image::ARGB, trailSize, trailSize, true};
    juce::Image scratch; // the copy of the trail drawn back onto it; reused while the size holds
    std::unique_ptr<juce::Graphics> trailGraphics;
    MidiParam* paramX = nullptr;
    MidiParam* paramY = nullptr;
    float zoom = 1.05f;
    float rotation = 0.0f;
    float fade = 0.75f;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Goniometer)
};
