#pragma once

#include "dsp/WaveGenerator.h"
#include "parameters/MidiParam.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/WaveformComboBox.h"

#include <array>
#include <functional>
#include <optional>

/** The small scrolling view of an oscillator: it draws what the generator pushes into its display
    ring as a moving line with a shaded fill, offers the wave-shape chooser ("wave") that fades in
    over it, and works as an XY pad for two parameters (usually the rate across and the amount up).

    Its 50 ms timer runs only while the view is showing and repaints only when enough new values
    wait in the ring. The ring is the only thing it reads of the audio thread (one writer, one
    reader). The generator is not owned; its owner outlives the view or hands it another one.
    Message thread only.
*/
class WaveGeneratorGraph : public ColorShiftingComponent, private juce::Timer, private juce::ChangeListener
{
public:
    static constexpr int historySize = 512;

    explicit WaveGeneratorGraph (WaveGenerator* generatorToShow);
    ~WaveGeneratorGraph() override;

    /** Shows another generator (or none), selects its wave type and unbinds both pad parameters.
        stillThere, when given, tells whether the generator's owner still exists; the view lets go of
        the generator as soon as it answers false. */
    void setWaveGenerator (WaveGenerator* newGenerator, std::function<bool()> stillThere = {});
    /** The generator, or null when none is shown or its owner has gone. */
    WaveGenerator* getWaveGenerator();

    /** Selects the generator's current wave type (after a state load). */
    void refreshWaveSelector();

    /** The XY pad's parameters; yParam also scales the drawn wave. Not owned. */
    void setParameters (MidiParam* horizontal, MidiParam* vertical);

    WaveformComboBox& getWaveSelector() noexcept { return waveSelector; }

    /** Where the pad's marker goes in a view of that size: each axis from its own parameter (host
        value), an unbound axis in the middle; none when neither is bound. */
    static std::optional<juce::Point<float>> markerPosition (MidiParam* horizontal, MidiParam* vertical, int width,
                                                             int height);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override { updateTimer(); }
    void parentHierarchyChanged() override { updateTimer(); }

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void updateTimer();
    void scrollIn (int numNew);
    void setPad (juce::Point<float> position);

    WaveGenerator* generator = nullptr;
    std::function<bool()> generatorAlive;
    juce::WeakReference<MidiLearner> xParam, yParam;
    juce::Image image{juce::Image::RGB, 400, 20, true};
    WaveformComboBox waveSelector{"wave"};
    std::array<float, historySize> history{};
    int writeIndex = 0;
    float lastY = 0.0f;
    bool showSelector = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveGeneratorGraph)
};
