#pragma once

#include "effects/filter_modulation/CrossoverBandBank.h"
#include "effects/filter_modulation/FFTProcessor.h"
#include "effects/filter_modulation/SubBlockMidi.h"

#include <atomic>
#include <complex>
#include <vector>

/** The graphic EQ ("Graphic Equalizer", type id 39): 31 bands at equal mel steps from 20 Hz, each
    cut out of the signal by a low-pass at its upper and a high-pass at its lower edge (one common
    "Q"), weighted by its own gain and summed. Also the pre-filter the saturation effect owns.

    Parameters, in this order (owners re-expose them by index): "Mix" (the base's, not applied by the
    effect), "Q" (0.1..20) and one gain per band, -100..20 dB, identifiers "test0" .. "test30", shown
    as "Freq " and the band's frequency. A band at -100 dB is silent and costs nothing; its filters
    keep their history meanwhile.

    A "Q" change reaches the filters at the start of the next block, which compares "Q" with the
    value the bands were designed for (coefficients redesigned in place, gain ramps ended there), so
    nothing is replaced under a running block and an automated "Q" sounds in its block.

    Threads: process on the audio thread; state on the message and load-save threads; `getResponse`
    from any thread.
*/
class GraphicEQProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixParam = 0,
        qParam,
        firstBandParam
    };

    GraphicEQProcessor();
    ~GraphicEQProcessor() override;

    static constexpr int graphicEqTypeId = 39;
    static constexpr int bandCount = 31;

    const juce::String getName() const override { return "Graphic Equalizer"; }
    void releaseResources() override {}

    /** Designs every band for the rate and the present "Q" and prepares the FFT block. */
    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Sums the weighted bands into the block and feeds the FFT block; a block with a non-finite
        sample becomes silence and clears the filters' history. Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** Stores the play head and hands it to the FFT block. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;

    /** The effect's own editor. */
    juce::Component* createEffectUI() override;

    /** Band k's upper edge: 31 equal mel steps from 20 Hz (band 30 has no upper edge). */
    static double bandFrequency (int band) noexcept;

    /** "Q" as the filters use it (0.01..20). Any thread. */
    float getDesignQ() const noexcept;

    /** Complex response of the bands at the given gains and Q, at a frequency in Hz for a sample rate. */
    static std::complex<double> designResponse (const std::vector<float>& gains, double q, double frequency,
                                                double sampleRate);
    /** The response the effect settles to at the present parameters. Any thread. */
    std::complex<double> getResponse (double frequency) const;

    MidiParam& getBandParam (int band) const noexcept { return *getParamAt (firstBandParam + band); }
    FFTProcessor& getSpectrum() noexcept { return fftBlock; }
    /** The Q the filters were last designed with. Any thread. */
    float getAppliedQ() const noexcept { return appliedQ.load (std::memory_order_relaxed); }

private:
    void rebuildBands() noexcept;
    void setGainTargets() noexcept;
    void processChunk (juce::AudioBuffer<float>& block, int start, int numSamples, juce::MidiBuffer& midi) noexcept;

    FFTProcessor fftBlock;
    std::atomic<int> sampleRate{0};             // prepare writes; any thread reads
    std::atomic<float> appliedQ{0.0f};          // the audio thread (or prepare) writes; any thread reads
    CrossoverBandBank bands;                    // prepare, then the audio thread
    juce::AudioBuffer<float> sumBuffer{2, 512}; // audio thread; sized in prepare
    SubBlockMidi subBlockMidi;                  // the inner processors' MIDI; audio thread, reserved in prepare
};
