#pragma once

#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <array>

class MidiParam;
class ProcessorServices;
class RingModProcessor;

/** The ring modulator's scope: the carrier-modulated signal drawn as a spiral in polar form onto a
    trail picture that fades, turns and zooms a little every frame, so older strokes spiral away. Its
    colours and motion drift at random, only on the first beat of each bar while the transport plays
    and every frame while it stands. It doubles as an x/y pad for two parameters (the carrier's
    frequency across, the mix up).

    Its 40 ms timer, running only while it shows, reads the processor's scope ring (its only reader)
    and draws one frame. Message thread only; a ring modulator that has been deleted leaves the trail
    fading with nothing new.
*/
class CircleScope : public ColorShiftingComponent, public juce::Timer
{
public:
    static constexpr int trailSize = 600;
    static constexpr int intervalMs = 40;
    static constexpr int minimumSamples = 10;

    /** The trail's slow wandering; each value stays in its range. */
    struct Motion
    {
        float hueDrift = 0.0f;   // -0.025..0.025
        float saturation = 0.3f; // 0..1
        float rotation = 0.03f;  // -0.04..0.04, times a quarter turn per frame
        float fade = 0.75f;      // 0.6..0.9, alpha kept per frame
        float zoom = 0.03f;      // -0.02..0.1, scale 1 + zoom per frame
        float angleStep = 0.2f;  // -0.005..0.005 after the first frame, radians per point

        /** One step of the colour and motion walk (r: fresh draws below 1; ny: the vertical pad value). */
        void drift (juce::Random& random, float ny) noexcept;
        /** The spiral's turn per point wanders every frame and never settles near 0. */
        void turnAngle (juce::Random& random) noexcept;
    };

    explicit CircleScope (RingModProcessor* processor);
    ~CircleScope() override;

    /** The pad's parameters (not owned); without an x parameter the mouse does nothing. */
    void setXYParams (MidiParam* x, MidiParam* y) noexcept;

    /** The normalised values a press at a point gives: left is 0, the top is 1. */
    static juce::Point<float> padValues (juce::Point<float> position, int width, int height) noexcept;

    /** Whether the colours and motion wander this frame: always while stopped, else on beat 1. */
    static bool driftsNow (bool playing, int beatInBar) noexcept { return !playing || beatInBar == 1; }

    /** Reads the ring and draws one frame into the trail; false when fewer than 10 samples were
        ready (the trail then only fades and turns). */
    bool updateTrail();

    const Motion& getMotion() const noexcept { return motion; }
    const juce::Image& getTrail() const noexcept { return trail; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;

private:
    void setPad (juce::Point<float> position);

    std::shared_ptr<ProcessorServices> sharedData;
    ProcessorReference<RingModProcessor> processor;
    MidiParam* xParam = nullptr;
    MidiParam* yParam = nullptr;
    juce::Image trail{juce::Image::ARGB, trailSize, trailSize, true};
    juce::Image scratch{juce::Image::ARGB, trailSize, trailSize, true};
    std::array<float, 512> samples{};
    Motion motion;
    juce::AffineTransform trailTransform;
    juce::Point<float> lastPoint;
    juce::Colour colour{0xff00008b};
    float angle = 0.0f;
    juce::Random random;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircleScope)
};
