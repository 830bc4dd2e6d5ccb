#pragma once

#include "effects/filter_modulation/CrossoverBandBank.h"
#include "effects/filter_modulation/FFTProcessor.h"
#include "effects/filter_modulation/SubBlockMidi.h"

#include <array>
#include <atomic>
#include <complex>

/** The multiband EQ ("MultiBand EQ", type id 5): four parallel bands split by fixed second-order
    Butterworth crossovers at 300, 1200 and 2200 Hz, each with its own gain, summed again. Also the
    band splitter that the overdrive, the multiband compressor and the convolution reverb own.

    Parameters, in this order (owners re-expose them by index): "Mix" (the base's, not applied by the
    effect), "Low", "Mid", "Mid Hi", "Hi" (band gains, -80..6 dB, ramped linearly over 10 ms), "Freq
    Lo" and "Freq Hi" (stored and automatable; the crossovers do not follow them).

    The 64-point display curve on the mel axis is rebuilt on the audio thread when a gain moves; the
    editor reads it without a lock (each point is atomic). The output feeds the FFT block.

    Threads: process on the audio thread; parameters and state on the message and load-save threads;
    `getResponse` and the curve from any thread.
*/
class MultiBandEQProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixParam = 0,
        lowParam,
        midParam,
        midHiParam,
        hiParam,
        freqLoParam,
        freqHiParam,
        numParams
    };

    MultiBandEQProcessor();
    ~MultiBandEQProcessor() override;

    static constexpr int multiBandTypeId = 5;
    static constexpr int numBands = 4;
    static constexpr std::array<double, numBands - 1> crossovers{300.0, 1200.0, 2200.0};
    static constexpr int curvePoints = 64;

    const juce::String getName() const override { return "MultiBand EQ"; }
    void releaseResources() override {}

    /** Designs the crossovers afresh (history cleared), ends any gain ramp and prepares the FFT block. */
    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Sums the four weighted bands into the block and feeds the FFT block; a block with a
        non-finite sample becomes silence and clears the filters' history. Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** Stores the play head and hands it to the FFT block. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;

    /** The effect's own editor. */
    juce::Component* createEffectUI() override;

    /** Complex response of the four bands at the gains the parameters ask for, at a frequency in Hz
        for a sample rate: what the effect settles to. Any thread. */
    static std::complex<double> designResponse (const std::array<float, numBands>& gains, double frequency,
                                                double sampleRate);
    std::complex<double> getResponse (double frequency) const;

    /** The display curve: point p on the mel axis from 20 Hz, the bands' magnitudes weighted by their
        current gains. Any thread. */
    float getCurvePoint (int point) const noexcept
    {
        return responseCurve[(size_t) point].load (std::memory_order_relaxed);
    }
    /** Recomputes the display curve from the crossovers and the current gains. */
    void updateResponseCurve() noexcept;

    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }
    FFTProcessor& getSpectrum() noexcept { return fftBlock; }
    /** The band splitter; read it only while the audio thread stands still. */
    const CrossoverBandBank& getBands() const noexcept { return bands; }

private:
    std::array<float, numBands> gainsFromParameters() const noexcept;
    void processChunk (juce::AudioBuffer<float>& block, int start, int numSamples, juce::MidiBuffer& midi) noexcept;

    CrossoverBandBank bands; // prepare, then the audio thread
    FFTProcessor fftBlock;
    std::array<std::atomic<float>, curvePoints> responseCurve{}; // audio thread writes; views read
    juce::AudioBuffer<float> sumBuffer{2, 512};                  // audio thread; sized in prepare
    SubBlockMidi subBlockMidi; // the inner processors' MIDI; audio thread, reserved in prepare
};
