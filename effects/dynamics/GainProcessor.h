#pragma once

#include "plugin_base/InternalPlugin.h"

/** The built-in effect "Gain" (type id 40): one parameter in decibels (-100 to +24, 0 in the middle
    of the control) that scales the whole block. Each block ramps linearly from the previous block's
    gain to the new one, so changes do not click; the very first block fades in from silence.

    Made by the built-in effect factory for chain slots; its editor is one knob (GainUI).
*/
class GainProcessor : public InternalPlugin
{
public:
    GainProcessor();
    ~GainProcessor() override;

    const juce::String getName() const override { return "Gain"; }

    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Multiplies every channel by a ramp from the last gain to the current one. Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** A new GainUI; the caller owns it. Message thread. */
    juce::Component* createEffectUI() override;

    MidiParam& getGainParam() noexcept { return *gainParam; }

    static constexpr int gainTypeId = 40;

    /** 10^(dB / 20), or 0 at -100 dB and below. */
    static double decibelsToGain (double decibels) noexcept;

private:
    MidiParam* gainParam = nullptr; // owned by the parameter array
    double lastGain = 0.0;          // audio thread
};
