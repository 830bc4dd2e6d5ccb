#pragma once

#include "dsp/WaveGenerator.h"
#include "widgets/KW_ComboBox.h"

/** The wave-shape chooser: an icon combo box whose six icons are the oscillator core's shapes, drawn
    from the core's own formulas by a private generator (four cycles each, with its warp, phase
    target, tone offset and stereo flag). The index of an icon is the wave-type number: 0 sine,
    1 falling ramp, 2 rising ramp, 3 triangle, 4 square, 5 random walk. Message thread only.
*/
class WaveformComboBox : public KW_IconComboBox
{
public:
    explicit WaveformComboBox (const juce::String& name);

    /** Rebuilds the six icons for the current size; nothing while the box has no size. */
    void buildWaveIcons();

    /** The generator whose settings shape the drawn waves. */
    WaveGenerator& getGenerator() noexcept { return generator; }

    void resized() override;

private:
    WaveGenerator generator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformComboBox)
};
