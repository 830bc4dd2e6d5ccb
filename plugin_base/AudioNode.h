#pragma once

#include "dsp/GainRamp.h"
#include "plugin_base/LevelMeterSet.h"
#include "plugin_base/ProcessorServices.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class MidiParam;

/** The channel strip of every processor: "Volume", "Pan", "Mute" and "Solo", a left and a right gain
    that follow them with 10 ms ramps, RMS and peak meters of the block entering and leaving the
    processor, and a stereo buffer of its own in which decks and sample players render.

    The processor's frame meters every block through it and, for the top-level processor, applies the
    gains after the Mix stage; decks, sample players and chain slots apply the strip to their own
    output themselves. "Solo" is a stored, learnable switch only: the owner that mixes several strips
    decides what soloing one of them does to the others.

    Threads: `prepareToPlay`, the state and the MIDI-map calls run on the message thread (state also
    on the load-save thread); everything marked audio thread allocates nothing and takes no lock. The
    meters are atomics that the views read at any time.
*/
class AudioNode : public juce::Value::Listener
{
public:
    AudioNode();
    ~AudioNode() override;

    /** Sizes the own buffer for the block size (2 channels, contents kept) and the meters for the
        channel count, and sets the ramp length for the rate. Message thread (the owner's prepare). */
    void prepareToPlay (double sampleRate, int blockSize, int numChannels);

    /** Re-reads the shared sample rate: the ramp length becomes 10 ms of it for the next target
        change (a ramp in progress keeps its pace). Audio thread. */
    void prepare() noexcept;

    //==============================================================================
    /** Meters of the block entering the processor. Audio thread. */
    void meterInput (const juce::AudioBuffer<float>& block) noexcept;
    /** Meters of the block leaving it. Audio thread. */
    void meterOutput (const juce::AudioBuffer<float>& block) noexcept;
    /** Output meters from the own buffer, with its slower ballistics. Audio thread. */
    void meterOwnBuffer() noexcept;

    /** Recomputes the gain targets from the four parameters: mute gives 0 on both sides; otherwise
        the volume in dB times the pan law (-3 dB each side at the centre, 3 - 3 / (1 - p) dB left and
        3 - 3 / p dB right, p the pan position clamped to 0.01..0.99). Audio thread. */
    void updateGains() noexcept;

    /** Multiplies channel 0 by the left and channel 1 by the right gain, ramping across the block
        while a gain moves. Further channels are inputs of the top-level processor and are left as
        they are. Nothing happens without a shared sample rate. Audio thread. */
    void applyGains (juce::AudioBuffer<float>& block) noexcept;
    /** The same on the own buffer. Audio thread. */
    void applyGainsToOwnBuffer() noexcept;

    /** MIDI learn of the four parameters. Audio thread. */
    void applyMidiLearn (const juce::MidiBuffer& midi, juce::MidiBuffer& learnOutput);

    //==============================================================================
    /** The four parameters' states ("Volume", "Pan", "Mute", "Solo") in the processor's tree. */
    void writeState (juce::ValueTree tree);
    void readState (juce::ValueTree tree);
    /** Each parameter adopts the MIDI map tree. */
    void readMidiMaps (juce::ValueTree tree);

    //==============================================================================
    /** Mean output RMS of the first two channels (half the first with one channel). Any thread. */
    float getMeanLevel() const noexcept;

    const LevelMeterSet& getInputMeters() const noexcept { return inputMeters; }
    const LevelMeterSet& getOutputMeters() const noexcept { return outputMeters; }

    /** The own buffer and the length the owners render into. Audio thread. */
    juce::AudioBuffer<float>& getOwnBuffer() noexcept { return ownBuffer; }
    int getOwnBufferLength() const noexcept { return ownBufferLength; }
    void clearOwnBuffer() noexcept { ownBuffer.clear(); }

    /** The gains now (after the last block). Audio thread. */
    float getLeftGain() const noexcept { return leftGain.getCurrent(); }
    float getRightGain() const noexcept { return rightGain.getCurrent(); }

    MidiParam& getVolumeParam() noexcept { return *volumeParam; }
    MidiParam& getPanParam() noexcept { return *panParam; }
    MidiParam& getMuteParam() noexcept { return *muteParam; }
    MidiParam& getSoloParam() noexcept { return *soloParam; }

    void valueChanged (juce::Value&) override {}

    static constexpr double rampSeconds = 0.01;

private:
    void applyRamps (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    std::shared_ptr<ProcessorServices> sharedData;
    juce::AudioBuffer<float> ownBuffer{2, 512}; // resized on the message thread only
    GainRamp leftGain, rightGain;               // audio thread
    LevelMeterSet inputMeters, outputMeters;    // audio thread writes; views read
    int ownBufferLength = 512;                  // message thread writes in prepare; audio reads
    std::unique_ptr<MidiParam> volumeParam, panParam, muteParam, soloParam;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioNode)
};
