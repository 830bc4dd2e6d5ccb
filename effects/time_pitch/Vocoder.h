#pragma once

#include "effects/filter_modulation/FFTProcessor.h"

#include <complex>
#include <vector>

/** The phase-vocoder pitch shifter ("Vocoder", type id 28): transposes its input by -24..+24 semitones
    without changing its speed. Each frame measures the true frequency of every bin from the phase
    advance since the previous frame, moves the bin's energy to the transposed bin and resynthesises
    it with accumulated phases.

    The frame schedule is its own, independent of the host's blocks: input gathers in a FIFO of one
    hop (a quarter frame); every full hop runs one frame of a fixed size and hands one hop of finished
    output back, so any block size (down to one sample) gives the same, seamless result, delayed by
    one frame (reported to the host as the latency). Frames are Hann-windowed before analysis
    and after synthesis; at 0 semitones the overlap-added frames reproduce the input exactly.

    Only channel 0 is analysed; both output channels carry the result and nothing of the dry signal.

    Parameters, in this order: "Mix" (the base's, re-exposed; not applied by the effect) and
    "Pitch Shift" (semitones, continuous).

    Threads: process on the audio thread (allocation-free); prepare under the callback lock; the
    parameter listener on the message or host thread only posts a change message for the editor.
*/
class Vocoder : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixParam = 0,
        pitchShiftParam,
        numParams
    };

    Vocoder();
    ~Vocoder() override;

    static constexpr int vocoderTypeId = 28;
    static constexpr int overlap = 4;

    /** The frame length for a sample rate: 2048 up to 50 kHz, 4096 above, so a frame spans about the
        same time at every rate. */
    static int frameSizeForRate (double sampleRate) noexcept;

    const juce::String getName() const override { return "Vocoder"; }
    void releaseResources() override {}

    /** Sizes the frames for the rate (never for the block size), clears the history and reports the
        latency. */
    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Audio thread. A block with a non-finite sample comes out silent and clears the history. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    void setPlayHead (juce::AudioPlayHead* playHead) override;

    /** Tells the editor, once the program runs; the state is not marked changed. */
    void parameterValueChanged (int parameterIndex, float newValue) override;

    /** A new VocoderUI on this processor (message thread). */
    juce::Component* createEffectUI() override;

    /** The frame length in use and the delay through the effect, in samples. */
    int getFrameSize() const noexcept { return frameSize; }
    int getLatency() const noexcept { return frameSize; }

    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }

private:
    void clearHistory() noexcept;
    void processFrame (float ratio) noexcept;

    FFTProcessor fft; // the transform engine of the frame size; never run as an effect

    // Audio thread; sized in prepare.
    int frameSize = 0, hop = 0, fill = 0;
    std::vector<float> window;        // periodic Hann
    std::vector<float> synthesisGain; // the window again, scaled so overlapped frames sum to 1
    std::vector<float> inputFrame;    // the newest frameSize input samples
    std::vector<float> outputHop;     // finished output, handed out sample by sample
    std::vector<float> accumulator;   // overlap-add of the frames still open
    std::vector<float> frame;         // time-domain work frame
    std::vector<std::complex<float>> spectrum, synthesis;
    std::vector<float> magnitude, trueBin, lastPhase;
    std::vector<float> synthesisMagnitude, synthesisBin, phaseSum;
};
